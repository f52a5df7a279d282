// Where the recording thread's journal writes meet an exit() made on another
// thread (a host quitting from a watchdog or a worker): the exit handler
// closes the journal on the exiting thread, so it must not write while the
// recording thread is inside a statement, and nothing may be written after
// the journal's closing lines.
//
// The recording thread marks each stretch in which it writes the journal
// (a statement from its start to its flush, text written outside a
// statement, a capture, an open or close) with one atomic add and one
// subtract; nothing is locked. The exit handler of another thread first
// marks the journal closing, then waits, a bounded time, until no stretch
// is open. A stretch that starts once the journal is closing never starts:
// its thread is stopped there for good (the process is ending), so no
// statement follows the closing lines; the tag-event handlers and event-loop
// functions it is inside are then over, and an unregistration made during
// the exit does not wait for them. A stretch nested in one already open
// goes on, so that the statement under way is written whole.
#ifndef KELCORE_ENGINE_JOURNAL_EXIT_GATE_HPP
#define KELCORE_ENGINE_JOURNAL_EXIT_GATE_HPP

#include <atomic>
#include <csignal>

#include "kelcore/export.h"

namespace Orv {
namespace Kel {
namespace internal {

// The closing mark, the mark that the exit handler has taken the journal
// (no stretch of another thread was open then), and one unit per open
// writing stretch above them.
constexpr unsigned kJournalClosing = 1;
constexpr unsigned kJournalTaken = 2;
constexpr unsigned kJournalWriter = 4;
KEL_INTERNAL extern std::atomic<unsigned> g_journal_writers;

// Set by the main thread while it hands a statement's bytes to the journal.
// An exit made there (a host's signal handler that exits) would write the
// same bytes again after those that reached the file: the exit handler
// instead cuts the journal back to g_journal_whole_bytes, its length up to
// its last statement written whole, as a kill would leave it. Plain stores,
// read by the handler on the thread that made them.
KEL_INTERNAL extern volatile std::sig_atomic_t g_journal_bytes_in_flight;
KEL_INTERNAL extern long long g_journal_whole_bytes;

// A stretch began while the journal was closing (the word before it was
// added is seen): answers on the thread that closes, and inside a stretch
// already open before the journal was taken; otherwise it never answers.
KEL_INTERNAL void JournalClosingMet(unsigned seen);
// A bound call began once the journal was taken: answers only on the
// thread that closes.
KEL_INTERNAL void CallAfterJournalTaken();

} // namespace internal
} // namespace Kel
} // namespace Orv

inline void kel_begin_journal_write() {
    using namespace Orv::Kel::internal;
    const unsigned seen = g_journal_writers.fetch_add(kJournalWriter, std::memory_order_acquire);
    if (__builtin_expect((seen & kJournalClosing) != 0, 0))
        JournalClosingMet(seen);
}

inline void kel_end_journal_write() {
    using namespace Orv::Kel::internal;
    g_journal_writers.fetch_sub(kJournalWriter, std::memory_order_release);
}

// At the start of a bound call and of every write of the test log: once the
// journal has been taken by an exit handler on another thread, the process
// is ending and the library's own state is about to be torn down; the main
// thread stops there, outside any call and between two writes of the log.
inline void kel_stop_calls_after_exit() {
    using namespace Orv::Kel::internal;
    if (__builtin_expect((g_journal_writers.load(std::memory_order_relaxed) & kJournalTaken) != 0,
                         0))
        CallAfterJournalTaken();
}

// Takes the journal for the exit handler: on the main thread at once, as
// any close there (its own stretches cannot be open meanwhile, unless it
// exits from inside one); on another thread once the main thread has left
// every writing stretch, after which only this thread writes; it then waits
// a short while for the main thread to stop at its next call or stretch, so
// that neither the closing lines nor the static objects the process then
// destroys are read while the main thread changes them (a main thread that
// makes no call meanwhile is idle in host code).
// False when that did not happen in time (the main thread may be blocked in
// host code inside a statement): the journal is then left as it is, every
// statement written so far in it, and the system log says so.
KEL_INTERNAL bool kel_take_journal_at_exit();
// True once a thread other than the closing one has stopped for the end of
// the process (the main thread, which records and prints).
KEL_INTERNAL bool kel_main_thread_stopped_for_exit();
// True on the thread whose exit handler closes the journal.
KEL_INTERNAL bool kel_is_journal_closing_thread();
// The journal and the test log are the main thread's, which writes them:
// another thread may not end them while the process goes on (its stop or
// close is refused with a note), only the exit handler that takes them.
KEL_INTERNAL bool kel_may_end_files_here();
// The exit handler has taken the journal and the test log, on whichever
// thread: no new one is opened in the process (a later exit handler's, or
// the main thread's while a worker's exit closes), which would replace a
// whole file of that name with one nothing closes.
KEL_INTERNAL void kel_mark_files_taken_at_exit();
KEL_INTERNAL bool kel_files_taken_at_exit();

// A writing stretch as a scope.
class JournalWriteScope {
public:
    JournalWriteScope() { kel_begin_journal_write(); }
    ~JournalWriteScope() { kel_end_journal_write(); }
    JournalWriteScope(const JournalWriteScope &) = delete;
    JournalWriteScope &operator=(const JournalWriteScope &) = delete;
};

#endif
