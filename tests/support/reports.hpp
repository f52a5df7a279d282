// The texts of the reports of one kind written to the system log, in order.
#ifndef KELCORE_TESTS_SUPPORT_REPORTS_HPP
#define KELCORE_TESTS_SUPPORT_REPORTS_HPP

#include <string>
#include <vector>

#include "basalt/testing.h"

namespace kel_test {

inline std::vector<std::string> ReportTexts(basalt_test::ReportKind kind) {
    std::vector<std::string> texts;
    for (const basalt_test::Report &report : basalt_test::Reports())
        if (report.kind == kind)
            texts.push_back(report.text);
    return texts;
}

// How many reports of one kind were written.
inline int ReportCount(basalt_test::ReportKind kind) {
    return static_cast<int>(ReportTexts(kind).size());
}

} // namespace kel_test

#endif
