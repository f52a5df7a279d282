// The journal state: starting recording opens the journal, stopping it
// closes it; pausing and unpausing.
#include "engine/journal/journal_state.hpp"

#include <exception>

#include "basalt/error.h"

#include "engine/call/call_frames.hpp"
#include "engine/call/deferred_disposers.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_exit_gate.hpp"
#include "engine/journal/journal_file.hpp"
#include "engine/journal/journal_reset.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/process_state.hpp"

using Orv::Kel::JournalState;

namespace {
ProcessState<JournalState> g_journal_state;
} // namespace

bool Orv::Kel::internal::g_writing_journal_end = false;

JournalState &kel_journal_state() { return *g_journal_state; }

namespace {

// Asked before every piece of journal text: kept inline here.
inline bool is_recording() {
    const JournalState &state = kel_journal_state();
    return state.IsRecording() && !state.IsPaused() && !state.IsInternallyPaused() &&
           kel_current_call_records();
}

} // namespace

bool KEL_is_recording() {
    return is_recording();
}

bool kel_should_write_journal() {
    // Once an exit handler on another thread has taken the journal, only
    // that thread writes, and it writes the closing lines whatever the main
    // thread's call or pause says.
    if (__builtin_expect((Orv::Kel::internal::g_journal_writers.load(std::memory_order_relaxed) &
                          Orv::Kel::internal::kJournalTaken) != 0,
                         0))
        return kel_journal_file() != nullptr && kel_is_journal_closing_thread();
    return kel_journal_file() != nullptr &&
           (is_recording() || Orv::Kel::internal::g_writing_journal_end);
}

bool kel_is_journal_being_written() {
    return KEL_is_recording() || kel_journal_state() == JournalState(true, false, true);
}

bool KEL_is_replaying() { return kel_journal_state().IsReplaying(); }

bool KEL_is_in_wj_call() { return kel_current_call() != nullptr; }

bool KEL_is_wj_context() { return KEL_is_in_wj_call(); }

void KEL_set_journal_state_compiled(bool) {}

JournalState KEL_get_journal_state() { return kel_journal_state(); }

JournalState KEL_set_journal_state(const JournalState &requested) {
    const JournalState next = requested; // requested may alias the current state
    if (!next.IsRecording() && kel_journal_file() != nullptr && !kel_may_end_files_here())
        [[unlikely]] {
        // The main thread may be in the middle of a statement: closing
        // lines written now would come between its lines. Its state is not
        // even read here: with a journal open, it is recording.
        ERROR_note(__FILE__, __LINE__,
                   "KEL - journal %s not stopped: recording is stopped on the main thread, "
                   "which writes the journal; at the end of the process the library closes it",
                   kel_journal_path() != nullptr ? kel_journal_path() : "<no path>");
        return JournalState(true, false, false);
    }
    JournalState &current = kel_journal_state();
    const JournalState old = current;
    if (next == old)
        return old;
    if (next.IsRecording() && !old.IsRecording()) {
        current = next;
        // The journal's head, with the lines its reset writes (the work
        // part's variable), is no call's text: host code a statement asked
        // something may be starting it.
        const Orv::Kel::JournalOutsideStatement outside(false);
        try {
            kel_open_journal();
        } catch (...) {
            // The open has closed what it opened; no journal is left half-open.
            current = old;
            throw;
        }
        kel_reset_journal();
    }
    if (!next.IsRecording() && old.IsRecording()) {
        // Closes the file while the old state is in force (so the epilogue
        // passes the gate); with no file it still applies a language
        // requested during the recording. On an exception the file is closed
        // already and the new state takes effect all the same.
        try {
            kel_close_journal();
        } catch (...) {
            current = next;
            throw;
        }
    }
    current = next;
    // The drain leaves the queue empty under the module mutex itself, so
    // nothing another thread queues meanwhile is thrown away.
    if (!current.IsReplaying())
        kel_run_deferred_disposers();
    return old;
}

JournalState KEL_pause_recording() {
    JournalState &current = kel_journal_state();
    if (current.IsPaused())
        return current;
    const JournalState old = current;
    current.SetPaused(true);
    return old;
}

void KEL_unpause_recording(JournalState saved) {
    const JournalState current = kel_journal_state();
    if (!current.IsPaused())
        return;
    if (saved.IsRecording() != current.IsRecording() ||
        saved.IsReplaying() != current.IsReplaying()) {
        // Recording or replaying changed while paused (a journal stopped or
        // a replay ended): going back to the saved state would restart or
        // stop a journal behind the caller's back. Only the pause ends.
        JournalState next = current;
        next.SetPaused(saved.IsPaused());
        next.SetInternallyPaused(saved.IsInternallyPaused());
        saved = next;
    }
    KEL_set_journal_state(saved);
}
