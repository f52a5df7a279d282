// Recursive mutex, main-thread test, UI event callbacks and wake function.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "basalt/sys.h"
#include "basalt/testing.h"
#include "basalt/threading.hpp"

namespace {

using Orv::System::Threading::Mutex;
using Orv::System::Threading::MutexHolder;
using Orv::System::Threading::Thread;

// Tries the lock from a fresh thread, because a recursive mutex always lets its own holder lock
// again, so a try on the calling thread would prove nothing. A lock that is taken is released at
// once, so the mutex is left as it was found. The join makes `locked` safe to read afterwards.
bool other_thread_can_lock(Mutex &mutex) {
    bool locked = false;
    std::thread([&] {
        locked = mutex.try_lock();
        if (locked)
            mutex.unlock();
    }).join();
    return locked;
}

TEST(Mutex, RecursiveAndFreeOnlyAfterTheLastUnlock) {
    Mutex mutex;
    mutex.lock();
    // The count of holds goes 1, 2, then back through 1 to 0. Only at 0 may another thread take
    // the mutex, which is why the first unlock still leaves it refused.
    mutex.lock(); // the holder takes it again
    EXPECT_FALSE(other_thread_can_lock(mutex));
    mutex.unlock();
    EXPECT_FALSE(other_thread_can_lock(mutex));
    mutex.unlock();
    EXPECT_TRUE(other_thread_can_lock(mutex));
}

TEST(Mutex, HolderReleasesWhenAnExceptionLeavesTheScope) {
    Mutex mutex;
    try {
        // Both holders are destroyed while the exception unwinds, and each takes one hold off.
        // Only when both are gone is the mutex free for the check below.
        MutexHolder hold(mutex);
        MutexHolder again(mutex);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(other_thread_can_lock(mutex));
}

TEST(Mutex, UnlockWithoutHoldIsReportedAndIgnored) {
    Mutex mutex;
    // This thread does not hold the mutex. The unlock must leave exactly one internal report and
    // must not leave the mutex in a state that blocks other threads.
    mutex.unlock();
    ASSERT_EQ(basalt_test::Reports().size(), 1u);
    EXPECT_EQ(basalt_test::Reports()[0].kind, basalt_test::ReportKind::Internal);
    EXPECT_TRUE(other_thread_can_lock(mutex));
}

TEST(MainThread, RealAnswerAndForcedAnswer) {
    EXPECT_TRUE(Thread::IsMainThread());
    bool on_other = true;
    std::thread([&] { on_other = Thread::IsMainThread(); }).join();
    EXPECT_FALSE(on_other);

    // A forced answer overrides the real one on any thread, as the forced true seen from another
    // thread shows. Passing nullopt brings back the real check.
    basalt_test::ForceIsMainThread(false);
    EXPECT_FALSE(Thread::IsMainThread());
    basalt_test::ForceIsMainThread(true);
    std::thread([&] { on_other = Thread::IsMainThread(); }).join();
    EXPECT_TRUE(on_other);
    basalt_test::ForceIsMainThread(std::nullopt);
    EXPECT_TRUE(Thread::IsMainThread());
}

std::vector<std::string> g_ui_calls;

bool record_ui_call(void *data) {
    // Records the string handed in as callback data, or "null" for a null pointer, so both the
    // order of calls and the data each call got can be compared.
    g_ui_calls.push_back(data ? static_cast<const char *>(data) : "null");
    return false;
}

TEST(UiEvents, EveryCallbackRunsInOrderWithItsData) {
    EXPECT_EQ(basalt_test::FireUiEvent(), 0);
    static char first[] = "first";
    SYS_add_ui_event_callback(record_ui_call, first);
    SYS_add_ui_event_callback(record_ui_call, nullptr);
    // A null callback is not added. That is why the count stays 2, the fire runs 2 callbacks, and
    // one report is left.
    SYS_add_ui_event_callback(nullptr, nullptr); // refused with a report
    EXPECT_EQ(basalt_test::UiCallbackCount(), 2);
    EXPECT_EQ(basalt_test::FireUiEvent(), 2);
    EXPECT_EQ(g_ui_calls, (std::vector<std::string>{"first", "null"}));
    EXPECT_EQ(basalt_test::Reports().size(), 1u);
}

std::atomic<int> g_woken{0};

TEST(WakeFunction, NoneUntilATestSetsOne) {
    EXPECT_EQ(SYS_ask_wake_evt_loop_fn(), nullptr);
    basalt_test::SetWakeFunction([] { g_woken++; });
    SYS_wake_fn_t wake = SYS_ask_wake_evt_loop_fn();
    ASSERT_NE(wake, nullptr);
    // Each call through the returned function is counted by WakeCount and also runs the function
    // that was set. Two calls therefore give 2 in both counters.
    wake();
    wake();
    EXPECT_EQ(basalt_test::WakeCount(), 2);
    EXPECT_EQ(g_woken.load(), 2);
    basalt_test::SetWakeFunction(nullptr);
    EXPECT_EQ(SYS_ask_wake_evt_loop_fn(), nullptr);
}

} // namespace
