// Small helpers shared by the engine-core tests.
#ifndef KELCORE_TESTS_ENGINE_CORE_TEST_SUPPORT_HPP
#define KELCORE_TESTS_ENGINE_CORE_TEST_SUPPORT_HPP

#include <string>
#include <vector>

#include "basalt/testing.h"
#include "support/reports.hpp"

namespace engine_core_test {

using kel_test::ReportTexts;

// Texts of the currently recorded reports of kind Internal.
inline std::vector<std::string> InternalErrors() {
    return ReportTexts(basalt_test::ReportKind::Internal);
}

// Texts of the recorded Assertion reports. Tests compare these lists whole, so earlier reports
// must be cleared first.
inline std::vector<std::string> Assertions() {
    return ReportTexts(basalt_test::ReportKind::Assertion);
}

} // namespace engine_core_test

#endif
