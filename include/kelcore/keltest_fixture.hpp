// The handles of the test fixture "KelTest": persistent storage-manager
// records that carry two validation codes. The session's "NewKelTest" makes
// them and the fixture's "Dispose" frees them; the process counts both.
#ifndef KELCORE_KELTEST_FIXTURE_HPP
#define KELCORE_KELTEST_FIXTURE_HPP

#include "kelcore/export.h"

struct WJ_KELTEST_s {
    int first_code;  // always 69
    int second_code; // always 0xBEEFEE
    int unused;      // 0
};

// A new handle with its codes set; counts one handle made. Raises when the
// block cannot be had.
KEL_INTERNAL WJ_KELTEST_s *wjx_keltest_new_handle();
// The handles made and disposed of since load; neither count ever falls.
KEL_INTERNAL void wjx_keltest_handle_counts(int *made, int *disposed);

#endif
