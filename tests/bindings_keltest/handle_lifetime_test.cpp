// Handles of the test fixture and pointer objects disposed of stay refused
// for the life of the process, however many are made and disposed of after
// them, and never harm the live ones. Also run in a release build, where the
// storage manager holds freed blocks back itself and then hands their room
// to new blocks.
#include <gtest/gtest.h>

#include <string>

#include "basalt/sm.h"
#include "keltest_session.hpp"

namespace {

constexpr int kBadHandle = 3520001;
constexpr int kGone = 3520012;

class HandleLifetime : public KelTestSession {};

// A handle disposed of stays refused for good, however many handles are
// made and disposed of after it: its calls fail with 3520001, and its
// second Dispose neither counts nor touches the live handle of the moment.
TEST_F(HandleLifetime, ADisposedHandleStaysRefusedWhileHandlesComeAndGo) {
    WJ_KELTEST_s *stale = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KEL_SESSION_new_kel_test(&stale); }), 0);
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_dispose(stale); }), 0);
    WJ_KEL_SESSION_allocation_statistics before{};
    ASSERT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_allocation_statistics(&before); }), 0);
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        WJ_KELTEST_s *live = nullptr;
        ASSERT_EQ(Managed([&] { return XWJ_KEL_SESSION_new_kel_test(&live); }), 0);
        int out = 0;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_ret_int(stale, 1, &out); }), kBadHandle)
            << "round " << round;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_dispose(stale); }), 0);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_ret_int(live, 1, &out); }), 0)
            << "round " << round;
        EXPECT_EQ(out, 4);
        ASSERT_EQ(Managed([&] { return XWJ_KELTEST_dispose(live); }), 0);
    }
    WJ_KEL_SESSION_allocation_statistics after{};
    ASSERT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_allocation_statistics(&after); }), 0);
    EXPECT_EQ(after.NumKelTestsAllocated, before.NumKelTestsAllocated + kRounds);
    EXPECT_EQ(after.NumKelTestsDeallocated, before.NumKelTestsDeallocated + kRounds);
}

// A pointer object disposed of stays refused as gone for good, however many
// are made and disposed of after it; its second dispose leaves the live
// object of the moment alone.
TEST_F(HandleLifetime, ADisposedPointerObjectStaysRefusedWhileObjectsComeAndGo) {
    WJ_KELTEST_s *h = Fixture();
    WJ_KELTEST_pointer_object_s *stale = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_out_pointer_object(h, &stale); }), 0);
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_dispose(stale); }), 0);
    for (int round = 0; round < 300; ++round) {
        WJ_KELTEST_pointer_object_s *live = nullptr;
        ASSERT_EQ(Managed([&] { return XWJ_KELTEST_out_pointer_object(h, &live); }), 0);
        char *name = nullptr;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_get_name(stale, &name); }), kGone)
            << "round " << round;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_dispose(stale); }), kGone);
        ASSERT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_get_name(live, &name); }), 0)
            << "round " << round;
        EXPECT_EQ(std::string(name), "Object" + std::to_string(live->id));
        SM_free(name);
        ASSERT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_dispose(live); }), 0);
    }
}

} // namespace
