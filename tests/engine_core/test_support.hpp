// Small helpers shared by the engine-core tests.
#ifndef KELCORE_TESTS_ENGINE_CORE_TEST_SUPPORT_HPP
#define KELCORE_TESTS_ENGINE_CORE_TEST_SUPPORT_HPP

#include <string>
#include <vector>

#include "basalt/testing.h"

namespace engine_core_test {

// Texts of the reports of one kind written so far.
inline std::vector<std::string> ReportTexts(basalt_test::ReportKind kind) {
    std::vector<std::string> texts;
    for (const basalt_test::Report &report : basalt_test::Reports()) {
        if (report.kind == kind)
            texts.push_back(report.text);
    }
    return texts;
}

inline std::vector<std::string> InternalErrors() {
    return ReportTexts(basalt_test::ReportKind::Internal);
}

inline std::vector<std::string> Assertions() {
    return ReportTexts(basalt_test::ReportKind::Assertion);
}

} // namespace engine_core_test

#endif
