// Small journal flags and lists the host keeps in the library: error mode,
// UI flags, the selection list, the stack of executing journals, the
// write-checking callback reasons.
#ifndef KELCORE_ENGINE_JOURNAL_CONTROL_HPP
#define KELCORE_ENGINE_JOURNAL_CONTROL_HPP

#include "kelcore/export.h"
#include "kelcore/journal_state.h"

// The selection list the host set for the journal (count 0 and null when none).
KEL_INTERNAL int kel_sel_list_count();
KEL_INTERNAL const unsigned *kel_sel_list();
// Frees the selection list (at journal close).
KEL_INTERNAL void kel_free_sel_list();

#endif
