// Real faults (null write, integer divide by zero, illegal instruction)
// reaching the structured-exception guard through the signal handler.
#include <gtest/gtest.h>

#include <cstdlib>

#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "basalt/error.h"
#include "basalt/seh.hpp"
#include "basalt/testing.h"
#include "basalt/threading.hpp"

namespace {

namespace seh = basalt::seh;

struct Seen {
    unsigned code;
    void *address;
    int signal;
    bool synthetic;
};
std::vector<Seen> g_seen;
int g_decision = 1;

int recording_filter(int code, void *information) {
    auto *info = static_cast<seh::ExceptionInformation *>(information);
    g_seen.push_back({static_cast<unsigned>(code), info->address, info->signal, info->synthetic});
    return g_decision;
}

int outer_handles(int, void *) {
    return 1;
}

// Every test starts with no filter calls seen and a filter that handles.
class RealFaultGuard : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        g_decision = 1;
    }
};

int null_write() {
    volatile int *volatile target = nullptr;
    *target = 1;
    return 0;
}

int divide_by_zero() {
    // Both operands volatile: the compiler may turn 1 / x into a comparison.
    volatile int dividend = 7;
    volatile int zero = 0;
    volatile int result = dividend / zero;
    return result;
}

int illegal_instruction() {
    __builtin_trap();
}

struct FaultCase {
    const char *name;
    int (*fault)();
    unsigned code;
    int signal;
};

void PrintTo(const FaultCase &c, std::ostream *os) {
    *os << c.name;
}

class RealFault : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        g_seen.clear();
        g_decision = 1;
    }
};

TEST_P(RealFault, GuardReturnsTheFaultStatusAfterOneFilterCall) {
    const FaultCase &c = GetParam();
    EXPECT_EQ(seh::Guarded(recording_filter, 65, c.fault), 65);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].code, c.code);
    EXPECT_EQ(g_seen[0].signal, c.signal);
    EXPECT_FALSE(g_seen[0].synthetic);
}

TEST_P(RealFault, RepeatedFaultsAreAllCaught) {
    // The signal must not stay blocked after landing from the handler.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(seh::Guarded(recording_filter, 65, GetParam().fault), 65);
    EXPECT_EQ(g_seen.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RealFault,
    ::testing::Values(FaultCase{"null_write", null_write, 0xC0000005u, SIGSEGV},
                      FaultCase{"divide_by_zero", divide_by_zero, 0xC0000094u, SIGFPE},
                      FaultCase{"illegal_instruction", illegal_instruction, 0xC000001Du, SIGILL}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RealFaultGuard, NullWriteReportsTheFaultingAddress) {
    seh::Guarded(recording_filter, 65, null_write);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].address, nullptr);
}

TEST_F(RealFaultGuard, InnerFilterZeroLetsTheOuterGuardHandle) {
    g_decision = 0;
    int inner = -1;
    int outer = seh::Guarded(outer_handles, 65, [&] {
        inner = seh::Guarded(recording_filter, 66, null_write);
        return 2;
    });
    EXPECT_EQ(outer, 65);
    EXPECT_EQ(inner, -1);
    EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(RealFaultGuard, FaultOnAnotherThreadReachesThatThreadsGuard) {
    int status = 0;
    std::thread([&] { status = seh::Guarded(outer_handles, 65, null_write); }).join();
    EXPECT_EQ(status, 65);
    EXPECT_EQ(seh::Guarded(outer_handles, 65, [] { return 3; }), 3);
}

TEST_F(RealFaultGuard, MutexHoldTakenInsideIsReleased) {
    static auto *mutex = new Orv::System::Threading::Mutex;
    EXPECT_EQ(seh::Guarded(outer_handles, 65,
                           [] {
                               mutex->lock();
                               return null_write();
                           }),
              65);
    bool other_locked = false;
    std::thread([&] {
        other_locked = mutex->try_lock();
        if (other_locked)
            mutex->unlock();
    }).join();
    EXPECT_TRUE(other_locked);
}

// Work that must not be left by a jump runs unguarded: a fault in it ends
// the process with a report naming that work, even where a guard further
// out would handle it, and the jump to that guard never happens.
TEST(RealFaultGuardDeathTest, FaultInUnguardedWorkEndsTheProcessNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            seh::Guarded(outer_handles, 65,
                         [] { return seh::Unguarded("loading lib.so", null_write); });
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV),
        "unhandled structured exception c0000005 while loading lib.so");
    // An inner guard that passes the fault on reaches the same end.
    EXPECT_EXIT(
        {
            seh::Guarded(outer_handles, 65, [] {
                return seh::Unguarded("loading lib.so", [] {
                    g_decision = 0;
                    return seh::Guarded(recording_filter, 66, null_write);
                });
            });
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV),
        "unhandled structured exception c0000005 while loading lib.so");
}

// A guard entered inside unguarded work handles what it handles, and the
// guards outside are in force again once the work is done.
TEST_F(RealFaultGuard, GuardInsideUnguardedWorkHandlesItsOwnFault) {
    EXPECT_EQ(seh::Unguarded("loading lib.so",
                             [] { return seh::Guarded(outer_handles, 65, null_write); }),
              65);
    EXPECT_EQ(seh::Guarded(outer_handles, 65,
                           [] {
                               seh::Unguarded("loading lib.so", [] { return 0; });
                               return null_write();
                           }),
              65);
}

TEST(RealFaultGuardDeathTest, UnhandledFaultKillsWithItsSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            basalt_test::SetFilterDecision(0);
            seh::Guarded(ERROR_filter_exception, 65, null_write);
        },
        ::testing::KilledBySignal(SIGSEGV), "unhandled structured exception c0000005");
    // A fault outside every guard, once the handlers are in place.
    EXPECT_EXIT(
        {
            seh::Guarded(outer_handles, 65, [] { return 0; });
            divide_by_zero();
        },
        ::testing::KilledBySignal(SIGFPE), "");
    // A signal sent with raise is not a fault: the guard does not take it.
    EXPECT_EXIT(seh::Guarded(outer_handles, 65, [] { return raise(SIGSEGV); }),
                ::testing::KilledBySignal(SIGSEGV), "");
}

} // namespace
