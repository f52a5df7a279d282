// The internal errors reported so far (basalt_test::ClearReports starts
// the count again).
#ifndef KELCORE_TESTS_BASALT_MEMORY_INTERNAL_REPORTS_HPP
#define KELCORE_TESTS_BASALT_MEMORY_INTERNAL_REPORTS_HPP

#include "basalt/testing.h"

inline int InternalReports() {
    int n = 0;
    for (const auto &report : basalt_test::Reports())
        n += report.kind == basalt_test::ReportKind::Internal;
    return n;
}

#endif
