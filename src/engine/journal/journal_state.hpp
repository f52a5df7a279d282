// The global journal state and the text gate. Main thread only.
#ifndef KELCORE_ENGINE_JOURNAL_STATE_HPP
#define KELCORE_ENGINE_JOURNAL_STATE_HPP

#include "kelcore/export.h"
#include "kelcore/journal_state.h"

// The current state itself (the entries in kelcore/journal_state.h change it
// with all their steps; this is for code that must set one flag directly).
KEL_INTERNAL Orv::Kel::JournalState &kel_journal_state();

// The text gate: a journal file is open and KEL_is_recording(), or the
// journal's closing lines are being written.
KEL_INTERNAL bool kel_should_write_journal();

namespace Orv {
namespace Kel {
namespace internal {
// Set while a journal's closing lines are written.
KEL_INTERNAL extern bool g_writing_journal_end;
} // namespace internal
} // namespace Kel
} // namespace Orv

// Opens the text gate to a journal's closing lines, whatever the pause or
// the current frame says: a journal whose head was written gets its end,
// however it is stopped.
class JournalEndGate {
public:
    JournalEndGate() { Orv::Kel::internal::g_writing_journal_end = true; }
    ~JournalEndGate() { Orv::Kel::internal::g_writing_journal_end = false; }
    JournalEndGate(const JournalEndGate &) = delete;
    JournalEndGate &operator=(const JournalEndGate &) = delete;
};
// A journal is being written: KEL_is_recording(), or recording and merely
// paused (not replaying, not internally paused).
KEL_INTERNAL bool kel_is_journal_being_written();

#endif
