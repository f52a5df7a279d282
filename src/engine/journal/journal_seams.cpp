#include "engine/journal/journal_seams.hpp"

#include "kelcore/autotest.hpp"
#include "kelcore/test_print.hpp"

// The printing of the journaled objects between undo marks belongs to the
// object printer; until it exists the pass only closes the test output.
void kel_autotest_print_at_close() {
    if (Orv::Kel::Autotest::IsEnabled())
        KEL_test_close_output_file();
}
