#include "engine/journal/journal_exit_gate.hpp"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "basalt/error.h"
#include "basalt/threading.hpp"
#include "engine/call/tag_events.hpp"
#include "engine/journal/journal_file.hpp"

namespace Orv {
namespace Kel {
namespace internal {

std::atomic<unsigned> g_journal_writers{0};
volatile std::sig_atomic_t g_journal_bytes_in_flight = 0;
long long g_journal_whole_bytes = 0;

namespace {

// Set on the thread that runs the exit handler, once it has marked the
// journal closing: its own writes (the closing lines) go through.
thread_local bool t_closing_thread = false;

// How long the exit handler waits for the main thread to end the statement
// it is writing. A statement takes well under a millisecond; a main thread
// still inside one after this long is blocked, and the process must still
// end.
constexpr auto kExitWait = std::chrono::seconds(2);
// How long it waits, once it has taken the journal, for a main thread still
// making calls to stop at the next one.
constexpr auto kStopWait = std::chrono::milliseconds(100);

} // namespace

namespace {

// Set by a thread stopped for the end of the process.
std::atomic<bool> g_stopped{false};

std::atomic<bool> g_files_taken{false};

// Set by fork's preparation on the thread that forks.
thread_local bool t_forking_from_main = false;

void note_forking_thread() {
    t_forking_from_main = Orv::System::Threading::Thread::IsMainThread();
}

// A child forked from another thread than the main one has only that
// thread: the writing stretches counted are the parent's main thread's,
// which does not exist there, and nothing of the parent's exit is under
// way in it. A child forked from the main thread keeps its own stretches.
void forget_other_threads_in_child() {
    if (!t_forking_from_main)
        g_journal_writers.store(0, std::memory_order_relaxed);
}

[[maybe_unused]] const bool g_fork_handled =
    pthread_atfork(note_forking_thread, nullptr, forget_other_threads_in_child) == 0;

[[noreturn]] void stop_for_exit() {
    // Nothing waits, during the exit, for a call on this thread: it will
    // not run again.
    kel_end_calls_of_stopped_thread();
    g_stopped.store(true, std::memory_order_release);
    for (;;)
        pause();
}

} // namespace

void CallAfterJournalTaken() {
    if (!t_closing_thread)
        stop_for_exit();
}

void JournalClosingMet(unsigned seen) {
    // Until the journal is taken, an open stretch can only be the main
    // thread's own: the one nested in it goes on, so that the statement
    // under way is finished.
    if (t_closing_thread || ((seen & kJournalTaken) == 0 && seen >= kJournalWriter))
        return;
    // The process is ending on another thread, which now writes the
    // journal's closing lines: this thread writes nothing more, and waits
    // for the end there.
    g_journal_writers.fetch_sub(kJournalWriter, std::memory_order_release);
    stop_for_exit();
}

} // namespace internal
} // namespace Kel
} // namespace Orv

bool kel_take_journal_at_exit() {
    using namespace Orv::Kel::internal;
    if (Orv::System::Threading::Thread::IsMainThread())
        return true;
    t_closing_thread = true;
    unsigned seen = g_journal_writers.fetch_or(kJournalClosing, std::memory_order_acq_rel);
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    // Taken only when no stretch is open, in one step: a stretch the main
    // thread begins meanwhile makes the exchange fail, and is waited for.
    for (;;) {
        if (seen < kJournalWriter &&
            g_journal_writers.compare_exchange_weak(seen, seen | kJournalTaken,
                                                    std::memory_order_acq_rel)) {
            const auto stop_deadline = std::chrono::steady_clock::now() + kStopWait;
            while (!g_stopped.load(std::memory_order_acquire) &&
                   std::chrono::steady_clock::now() < stop_deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        }
        if (seen < kJournalWriter)
            continue;
        if (std::chrono::steady_clock::now() >= deadline) {
            const char *path = kel_journal_path();
            ERROR_note(__FILE__, __LINE__,
                       "KEL - journal %s left without its closing lines: the process ended on "
                       "another thread while the main thread was writing it",
                       path != nullptr ? path : "<no path>");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen = g_journal_writers.load(std::memory_order_acquire);
    }
}

bool kel_is_journal_closing_thread() { return Orv::Kel::internal::t_closing_thread; }

void kel_mark_files_taken_at_exit() {
    Orv::Kel::internal::g_files_taken.store(true, std::memory_order_release);
}

bool kel_files_taken_at_exit() {
    return Orv::Kel::internal::g_files_taken.load(std::memory_order_acquire);
}

bool kel_may_end_files_here() {
    return Orv::System::Threading::Thread::IsMainThread() || kel_is_journal_closing_thread();
}

bool kel_main_thread_stopped_for_exit() {
    return Orv::Kel::internal::g_stopped.load(std::memory_order_acquire);
}
