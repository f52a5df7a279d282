// What other threads may do while the main thread records: queue disposers
// (a managed finaliser disposing of an object, directly or through a
// generated Dispose entry), register and unregister tag-event handlers,
// take the module mutex. Each test runs the threads
// against a main thread that keeps working, so that ThreadSanitizer (`make
// tsan`) sees every access that could race; the asserts check that nothing
// was lost on the way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "basalt/threading.hpp"
#include "bindings/wj_kel_session_kel.hpp"
#include "bindings/wj_kel_test_kel.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/call/deferred_disposers.hpp"
#include "engine/call/module_mutex.hpp"
#include "engine/call/tag_events.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.hpp"
#include "kelcore/module.h"

namespace {

constexpr int kWorkers = 4;
constexpr int kPerWorker = 200;

// Counted on the main thread only: disposers run there.
int g_disposed = 0;
int Dispose(void *) {
    ++g_disposed;
    return 0;
}

// One managed call on the main thread; its end drains the queue.
void ManagedCall() {
    KEL_start_automation_call(KEL_LANGUAGE_CS);
    KEL_start_call(nullptr, "Work", nullptr);
    KEL_end_of_arguments();
    KEL_end_call(0);
}

class ThreadSafety : public ::testing::Test {
protected:
    void SetUp() override {
        fake_host::Start();
        g_disposed = 0;
    }
};

// Runs work(w) on each of the workers while the main thread keeps making
// managed calls, each draining the queue; one more call once all are done.
template <class Work> void WhileManagedCallsRun(Work work) {
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            work(w);
            ++done;
        });
    }
    while (done.load() < kWorkers)
        ManagedCall();
    for (std::thread &worker : workers)
        worker.join();
    ManagedCall();
}

TEST_F(ThreadSafety, DisposersQueuedByWorkersAllRunOnTheMainThread) {
    WhileManagedCallsRun([](int) {
        for (int i = 0; i < kPerWorker; ++i) {
            // A managed finaliser: its call disposes of one object.
            KEL_start_automation_call(KEL_LANGUAGE_CS);
            EXPECT_EQ(KEL_run_disposer(Dispose, nullptr), 0);
        }
    });
    EXPECT_EQ(g_disposed, kWorkers * kPerWorker);
    EXPECT_EQ(kel_deferred_disposer_count(), 0);
}

// A managed caller on another thread (a finaliser disposing of an object)
// sets the automation language for its own call; the main thread, about to
// make a managed call of its own, must keep the language it set.
TEST_F(ThreadSafety, AWorkersManagedCallLeavesTheMainThreadsLanguageAlone) {
    KEL_start_wrapped_call();
    std::thread worker([] {
        KEL_start_automation_call(KEL_LANGUAGE_CS);
        EXPECT_EQ(KEL_run_disposer(Dispose, nullptr), 0);
    });
    worker.join();
    EXPECT_EQ(kel_automation_language_word(), KEL_LANGUAGE_VB);
    KEL_start_call(nullptr, "Work", nullptr);
    EXPECT_EQ(KEL_ask_automation_language(), KEL_LANGUAGE_VB);
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(g_disposed, 1) << "the disposer ran when the managed call ended";
}

// A generated Dispose entry called by a managed finaliser on its own
// thread queues the disposal; the entry's guard keeps no frame depth there,
// the frames being the main thread's.
TEST_F(ThreadSafety, DisposeEntriesCalledByWorkersQueueTheirDisposal) {
    std::vector<WJ_KELTEST_s *> handles(kWorkers * kPerWorker);
    for (WJ_KELTEST_s *&handle : handles)
        ASSERT_EQ(XWJ_KEL_SESSION_new_kel_test(&handle), 0);
    WJ_KEL_SESSION_allocation_statistics before{};
    ASSERT_EQ(XWJ_KEL_SESSION_get_allocation_statistics(&before), 0);
    WhileManagedCallsRun([&](int w) {
        for (int i = 0; i < kPerWorker; ++i) {
            KEL_start_automation_call(KEL_LANGUAGE_CS);
            EXPECT_EQ(XWJ_KELTEST_dispose(handles[w * kPerWorker + i]), 0);
        }
    });
    WJ_KEL_SESSION_allocation_statistics after{};
    ASSERT_EQ(XWJ_KEL_SESSION_get_allocation_statistics(&after), 0);
    EXPECT_EQ(after.NumKelTestsDeallocated - before.NumKelTestsDeallocated, kWorkers * kPerWorker);
    EXPECT_EQ(kel_deferred_disposer_count(), 0);
}

std::atomic<int> g_handled{0};
void Handler(TAG_event_t, unsigned) { ++g_handled; }

TEST_F(ThreadSafety, HandlersRegisteredByWorkersWhileEventsFire) {
    int kept = 0;
    ASSERT_EQ(KEL_register_tag_event_handler(Handler, &kept), 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < kPerWorker; ++i) {
                int id = 0;
                EXPECT_EQ(KEL_register_managed_tag_event_handler(Handler, &id), 0);
                EXPECT_EQ(KEL_unregister_tag_event_handler(id), 0);
            }
        });
    }
    int fired = 0;
    std::thread stopper([&] {
        for (std::thread &worker : workers)
            worker.join();
        stop = true;
    });
    while (!stop.load()) {
        kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
        ++fired;
    }
    stopper.join();
    g_handled = 0;
    kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
    EXPECT_EQ(g_handled.load(), 1) << "only the handler that stayed is called";
    EXPECT_GT(fired, 0);
    KEL_unregister_tag_event_handler(kept);
}

// A handler being called when another thread unregisters it: the
// unregistration returns only once the call has ended, and the handler is
// not called again.
std::atomic<bool> g_slow_started{false};
std::atomic<bool> g_slow_ended{false};
std::atomic<int> g_slow_calls{0};
void SlowHandler(TAG_event_t, unsigned) {
    ++g_slow_calls;
    g_slow_started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_slow_ended = true;
}

TEST_F(ThreadSafety, UnregisteringOnAnotherThreadWaitsForTheCallUnderWay) {
    int id = 0;
    ASSERT_EQ(KEL_register_managed_tag_event_handler(SlowHandler, &id), 0);
    bool ended_when_returned = false;
    std::thread worker([&] {
        while (!g_slow_started.load())
            std::this_thread::yield();
        EXPECT_EQ(KEL_unregister_tag_event_handler(id), 0);
        ended_when_returned = g_slow_ended.load();
    });
    kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
    worker.join();
    EXPECT_TRUE(ended_when_returned);
    kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
    EXPECT_EQ(g_slow_calls.load(), 1);
}

TEST_F(ThreadSafety, ModuleMutexIsRecursiveAndExclusive) {
    int counter = 0; // guarded by the module mutex
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < kPerWorker; ++i) {
                Orv::System::Threading::MutexHolder outer(kel_module_mutex());
                Orv::System::Threading::MutexHolder inner(kel_module_mutex());
                ++counter;
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(counter, kWorkers * kPerWorker);
}

} // namespace
