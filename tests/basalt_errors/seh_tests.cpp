// The structured-exception guard with synthetic raises: filter decisions,
// nesting, resume, C++ exceptions passing through and hold release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "basalt/error.h"
#include "basalt/seh.hpp"
#include "basalt/testing.h"
#include "basalt/threading.hpp"

namespace {

namespace seh = basalt::seh;

// One filter call as the test sees it: which filter ran (1 inner, 2 outer), the code it got, and
// whether the information described a synthetic raise.
struct FilterCall {
    int guard;
    unsigned code;
    bool synthetic;
};
// Shared by both filters and cleared in each fixture's SetUp, so a test sees only its own calls,
// in order.
std::vector<FilterCall> g_calls;
// 1 handles, 0 passes the fault to the next guard outward, and -1 resumes after the raise, as the
// nesting cases show.
int g_inner_decision = 1;
int g_outer_decision = 1;

int inner_filter(int code, void *information) {
    auto *info = static_cast<seh::ExceptionInformation *>(information);
    // A null information pointer counts as not synthetic instead of being dereferenced.
    g_calls.push_back({1, static_cast<unsigned>(code), info && info->synthetic});
    return g_inner_decision;
}

int outer_filter(int code, void *information) {
    auto *info = static_cast<seh::ExceptionInformation *>(information);
    g_calls.push_back({2, static_cast<unsigned>(code), info && info->synthetic});
    return g_outer_decision;
}

// Every test starts with no filter calls seen and filters that handle.
class SehGuard : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_inner_decision = 1;
        g_outer_decision = 1;
    }
};

// With no raise, the guard returns the body's own result and never calls the filter.
TEST_F(SehGuard, BodyResultWhenNothingIsRaised) {
    EXPECT_EQ(seh::Guarded(inner_filter, 65, [] { return 7; }), 7);
    EXPECT_TRUE(g_calls.empty());
}

// When the filter handles, Guarded returns its fault status (65) instead of the body's result, and
// the statement after the raise never runs. kAccessViolation reaches the filter as 0xC0000005,
// flagged as synthetic.
TEST_F(SehGuard, SyntheticRaiseGivesTheFaultStatusAndOneFilterCall) {
    bool after_raise = false;
    int status = seh::Guarded(inner_filter, 65, [&] {
        seh::RaiseException(seh::kAccessViolation);
        after_raise = true;
        return 0;
    });
    EXPECT_EQ(status, 65);
    EXPECT_FALSE(after_raise);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].code, 0xC0000005u);
    EXPECT_TRUE(g_calls[0].synthetic);
}

// ERROR_filter_exception works directly as a guard filter. With its decision reset to 1 it
// handles, and it records the code it saw.
TEST_F(SehGuard, BasaltFilterDecidesThroughItsTestSwitch) {
    int status = seh::Guarded(ERROR_filter_exception, 65, [] {
        seh::RaiseException(seh::kAccessViolation);
        return 0;
    });
    EXPECT_EQ(status, 65);
    EXPECT_EQ(basalt_test::FilterCalls(), std::vector<unsigned>{0xC0000005u});
}

// A C++ exception thrown in the body reaches the caller with its derived type and extra field
// intact, and no filter is called.
TEST_F(SehGuard, CxxExceptionPassesThroughUntouched) {
    struct Thrown : std::runtime_error {
        using std::runtime_error::runtime_error;
        int payload = 0;
    };
    try {
        seh::Guarded(inner_filter, 65, []() -> int {
            Thrown t("through");
            t.payload = 42;
            throw t;
        });
        FAIL() << "the exception was swallowed";
    } catch (const Thrown &t) {
        EXPECT_EQ(t.payload, 42);
        EXPECT_STREQ(t.what(), "through");
    }
    EXPECT_TRUE(g_calls.empty());
    // The guard is gone: a later raise reaches only the new guard's filter.
    EXPECT_EQ(seh::Guarded(outer_filter, 65,
                           [] {
                               seh::RaiseException(seh::kAccessViolation);
                               return 0;
                           }),
              65);
    ASSERT_EQ(g_calls.size(), 1u);
    // Only outer_filter (guard 2) is asked, so the earlier guard left nothing installed.
    EXPECT_EQ(g_calls[0].guard, 2);
}

// One nesting scenario: the inner filter's decision, the status each guard should return, and the
// order in which the filters should be asked.
struct NestingCase {
    const char *name;
    int inner_decision;
    int expected_inner;
    int expected_outer;
    std::vector<int> filters;
};

void PrintTo(const NestingCase &c, std::ostream *os) {
    *os << c.name;
}

class SehNesting : public ::testing::TestWithParam<NestingCase> {
protected:
    void SetUp() override {
        g_calls.clear();
        g_outer_decision = 1;
    }
};

TEST_P(SehNesting, InnerDecisionChoosesTheGuard) {
    const NestingCase &c = GetParam();
    g_inner_decision = c.inner_decision;
    // -100 means "never assigned". It stays when the outer guard handles, because the inner
    // Guarded then never returns.
    int inner_status = -100;
    int outer_status = seh::Guarded(outer_filter, 65, [&] {
        inner_status = seh::Guarded(inner_filter, 66, [] {
            seh::RaiseException(seh::kIntegerDivideByZero);
            return 1;
        });
        return 2;
    });
    EXPECT_EQ(inner_status, c.expected_inner);
    EXPECT_EQ(outer_status, c.expected_outer);
    std::vector<int> filters;
    for (const auto &call : g_calls) {
        filters.push_back(call.guard);
        EXPECT_EQ(call.code, 0xC0000094u);
    }
    EXPECT_EQ(filters, c.filters);
}

// Decision 1: the inner guard returns 66 and the outer body finishes with 2. Decision 0: the
// inner, then the outer filter is asked, so the outer returns 65 and -100 stays. Decision -1:
// execution resumes after the raise, so the inner body returns 1.
INSTANTIATE_TEST_SUITE_P(Decisions, SehNesting,
                         ::testing::Values(NestingCase{"inner_handles", 1, 66, 2, {1}},
                                           NestingCase{"outer_handles", 0, -100, 65, {1, 2}},
                                           NestingCase{"resume", -1, 1, 2, {1}}),
                         [](const auto &info) { return std::string(info.param.name); });

// The optional fourth argument runs only when a fault is handled, never when the body returns
// normally.
TEST_F(SehGuard, OnFaultCallbackRunsOnlyWhenTheGuardHandles) {
    int hooks = 0;
    seh::Guarded(
        inner_filter, 65, [] { return 0; }, [&] { hooks++; });
    EXPECT_EQ(hooks, 0);
    seh::Guarded(
        inner_filter, 65,
        [] {
            seh::RaiseException(seh::kAccessViolation);
            return 0;
        },
        [&] { hooks++; });
    EXPECT_EQ(hooks, 1);
}

// Holds taken inside the guarded body are released when the fault ends it, while the hold taken
// before the guard stays. The holding thread can lock this mutex again, which the three lock calls
// rely on.
TEST_F(SehGuard, MutexHoldsTakenInsideAreReleasedAfterAFault) {
    using Orv::System::Threading::Mutex;
    // Made with new and never deleted, so it outlives the test.
    static Mutex *module_mutex = new Mutex; // made once and kept, as callers do
    module_mutex->lock();                   // held before the guard: kept
    int status = seh::Guarded(inner_filter, 65, [] {
        module_mutex->lock();
        module_mutex->lock();
        seh::RaiseException(seh::kAccessViolation);
        return 0;
    });
    EXPECT_EQ(status, 65);
    // Of the three holds taken, only the one from before the guard is still counted.
    EXPECT_EQ(Orv::System::Threading::detail::HoldCount(), 1u);
    module_mutex->unlock();
    bool other_locked = false;
    // A second thread taking the lock shows the mutex is really free after the unlock, not just
    // uncounted.
    std::thread([&] {
        other_locked = module_mutex->try_lock();
        if (other_locked)
            module_mutex->unlock();
    }).join();
    EXPECT_TRUE(other_locked);
}

// A raise inside unguarded work is not offered to the guards outside it.
TEST(SehGuardDeathTest, RaiseInUnguardedWorkEndsTheProcessNamingIt) {
    // The threadsafe style re-runs the test program for the death test instead of forking it,
    // which suits a process that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            g_outer_decision = 1;
            seh::Guarded(outer_filter, 65, [] {
                // The raise inside Unguarded is not offered to the surrounding guard:
                // outer_filter, though set to handle, is never asked. The process ends with the
                // given description in the message, so _Exit is never reached.
                seh::Unguarded("unloading lib.so",
                               [] { seh::RaiseException(seh::kIntegerDivideByZero); });
                return 0;
            });
            std::_Exit(0);
        },
        "unhandled structured exception c0000094 while unloading lib.so");
}

// A raise whose only filter passes it on (decision 0), or a raise outside any guard, ends the
// process with a message naming the code in hex.
TEST(SehGuardDeathTest, UnhandledRaiseEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            g_inner_decision = 0;
            seh::Guarded(inner_filter, 65, [] {
                seh::RaiseException(seh::kAccessViolation);
                return 0;
            });
        },
        "unhandled structured exception c0000005");
    EXPECT_DEATH(seh::RaiseException(seh::kIllegalInstruction),
                 "unhandled structured exception c000001d");
}

} // namespace
