// Steps of the journal that belong to subsystems not built yet: the
// autotest pass that prints the journaled objects when a journal closes. The
// work that builds each subsystem replaces the function with the real call.
#ifndef KELCORE_ENGINE_JOURNAL_JOURNAL_SEAMS_HPP
#define KELCORE_ENGINE_JOURNAL_JOURNAL_SEAMS_HPP

#include "kelcore/export.h"

// The pass run when a journal closes: prints the journaled objects between
// undo marks and closes the test output.
KEL_INTERNAL void kel_autotest_print_at_close();

#endif
