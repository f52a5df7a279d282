// The deferred-disposer queue. Any thread may queue; only the main thread
// drains. The queue lives in the storage manager's thread-safe area and is
// guarded by the module mutex; the disposers run without it, since one may
// wait for another thread (unregistering a tag-event handler that thread is
// calling) that needs the mutex to go on.
#include "engine/call/deferred_disposers.hpp"

#include <climits>
#include <cstring>
#include <exception>
#include <memory>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/sm.h"
#include "basalt/threading.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/call/fault_guard.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/call/module_mutex.hpp"
#include "kelcore/call.hpp"

using Orv::System::Threading::MutexHolder;

namespace {

constexpr int kFirstCapacity = 16;

struct Queue {
    kel_deferred_disposer_s *entries = nullptr;
    int count = 0;
    int capacity = 0;
};

// Plain data, zero at load: usable from any thread before anything else.
Queue g_queue;

// Grows the queue so that it holds at least `needed` entries: 16 the first
// time, then doubling. False (with a report) when it cannot grow.
bool reserve(int needed) {
    if (needed <= g_queue.capacity)
        return true;
    int capacity = g_queue.capacity == 0 ? kFirstCapacity : g_queue.capacity;
    constexpr int kMaxCapacity = INT_MAX / static_cast<int>(sizeof(kel_deferred_disposer_s)) / 2;
    while (capacity < needed) {
        if (capacity > kMaxCapacity) {
            ERROR_internal(__FILE__, __LINE__, "too many deferred disposers");
            return false;
        }
        capacity *= 2;
    }
    auto *entries = static_cast<kel_deferred_disposer_s *>(SM_realloc_in_area(
        SM_ask_threadsafe_area(), g_queue.entries,
        capacity * static_cast<int>(sizeof(kel_deferred_disposer_s))));
    if (entries == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "no memory for deferred disposers");
        return false;
    }
    g_queue.entries = entries;
    g_queue.capacity = capacity;
    return true;
}

// Puts entries that a failed drain did not run back at the head of the
// queue, ahead of anything queued since (the caller holds the mutex).
void requeue(const kel_deferred_disposer_s *entries, int count) {
    if (count <= 0)
        return;
    const int queued = g_queue.count;
    if (!reserve(queued + count)) {
        ERROR_internal(__FILE__, __LINE__, "%d deferred disposers could not be kept", count);
        return;
    }
    std::memmove(g_queue.entries + count, g_queue.entries,
                 static_cast<size_t>(queued) * sizeof(kel_deferred_disposer_s));
    std::memcpy(g_queue.entries, entries, static_cast<size_t>(count) * sizeof(kel_deferred_disposer_s));
    g_queue.count = queued + count;
}

// Puts the automation-language word and the paused flag back, and frees
// the taken array, whichever way the drain is left.
class DrainRestorer {
public:
    explicit DrainRestorer(kel_deferred_disposer_s *entries)
        : entries_(entries), word_(kel_automation_language_word()),
          paused_(kel_journal_state().IsPaused()) {}
    ~DrainRestorer() {
        SM_free(entries_);
        kel_set_automation_language_word(word_);
        kel_journal_state().SetPaused(paused_);
    }
    DrainRestorer(const DrainRestorer &) = delete;
    DrainRestorer &operator=(const DrainRestorer &) = delete;

private:
    kel_deferred_disposer_s *entries_;
    KEL_journal_language_t word_;
    bool paused_;
};

} // namespace

int KEL_run_disposer(KEL_disposer_fn_t disposer, void *data) {
    if (disposer == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "KEL_run_disposer called without a disposer");
        return -1;
    }
    if (Orv::System::Threading::Thread::IsMainThread())
        return disposer(data);
    MutexHolder hold(kel_module_mutex());
    if (!reserve(g_queue.count + 1))
        return -1;
    const KEL_journal_language_t word = kel_automation_language_word();
    g_queue.entries[g_queue.count++] = {disposer, data, word};
    // The managed call that was to dispose ends here.
    if (word != KEL_LANGUAGE_NONE)
        KEL_end_wrapped_call();
    return 0;
}

void kel_run_deferred_disposers() {
    kel_deferred_disposer_s *entries = nullptr;
    int count = 0;
    {
        MutexHolder hold(kel_module_mutex());
        if (g_queue.count == 0)
            return;
        entries = g_queue.entries;
        count = g_queue.count;
        g_queue = Queue();
    }
    ERROR_lprintf("Running %d defered disposers\n", count);

    std::unique_ptr<Orv::Error::Exception> kept;
    {
        DrainRestorer restore(entries);
        kel_journal_state().SetPaused(true);
        int next = 0;
        try {
            while (next < count) {
                const kel_deferred_disposer_s entry = entries[next++];
                if (entry.language != KEL_LANGUAGE_NONE)
                    KEL_start_automation_call(entry.language);
                // A disposer that faults stops the drain as one that throws.
                const unsigned fault = Orv::Kel::internal::RunFaultGuarded(
                    [&entry] { entry.disposer(entry.data); });
                if (fault != 0)
                    ERROR_raise(__FILE__, __LINE__, static_cast<int>(fault),
                                "A deferred disposer failed with exception %08x", fault);
            }
        } catch (const std::exception &error) {
            auto *raised = dynamic_cast<const Orv::Error::Exception *>(&error);
            kept = std::make_unique<Orv::Error::Exception>(
                raised != nullptr ? *raised : Orv::Error::Severe::Convert(error));
            kept->startHandling(__FILE__, __LINE__, 8);
            kept->endHandling(8);
            MutexHolder hold(kel_module_mutex());
            requeue(entries + next, count - next);
        } catch (...) {
            MutexHolder hold(kel_module_mutex());
            requeue(entries + next, count - next);
            throw;
        }
    }
    if (kept)
        kept->reThrow();
}

int kel_deferred_disposer_count() {
    MutexHolder hold(kel_module_mutex());
    return g_queue.count;
}

int kel_deferred_disposer_capacity() {
    MutexHolder hold(kel_module_mutex());
    return g_queue.capacity;
}
