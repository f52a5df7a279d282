// The global journal state and the text gate. Main thread only.
#ifndef KELCORE_ENGINE_JOURNAL_STATE_HPP
#define KELCORE_ENGINE_JOURNAL_STATE_HPP

#include "kelcore/export.h"
#include "kelcore/journal_state.h"

// The current state itself (the entries in kelcore/journal_state.h change it
// with all their steps; this is for code that must set one flag directly).
KEL_INTERNAL Orv::Kel::JournalState &kel_journal_state();

// The text gate: a journal file is open and KEL_is_recording().
KEL_INTERNAL bool kel_should_write_journal();
// A journal is being written: KEL_is_recording(), or recording and merely
// paused (not replaying, not internally paused).
KEL_INTERNAL bool kel_is_journal_being_written();

#endif
