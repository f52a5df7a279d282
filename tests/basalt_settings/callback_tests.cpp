// Callback reasons and lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basalt/callback.h"
#include "basalt/testing.h"

namespace {

// What the functions of one test saw, and what they do to the list.
struct Recorder {
    // Entries of the form "name:reason:data", in call order, appended by record.
    std::vector<std::string> calls;
    int reason = 0;
    // Handles that functions use to remove themselves or another function mid-call. added receives
    // the function that fn_a_changes_list registers.
    CALLBACK_registered_fn_s *self_a = nullptr;
    CALLBACK_registered_fn_s *b = nullptr;
    CALLBACK_registered_fn_s *added = nullptr;
};

// Global so that plain callback functions can reach the current test's Recorder. SetUp sets it and
// TearDown clears it.
Recorder *recorder = nullptr;

// For function B, reason 5 and data "d" this appends "B:5:d". Null data is written as "null".
void record(const char *what, int reason, const void *data) {
    recorder->calls.push_back(std::string(what) + ":" + std::to_string(reason) + ":" +
                              (data ? static_cast<const char *>(data) : "null"));
}

void fn_c(int reason, const void *data, void *) {
    record("C", reason, data);
}

void fn_b(int reason, const void *data, void *) {
    record("B", reason, data);
}

// Removes itself and adds C during the call.
void fn_a_changes_list(int reason, const void *data, void *) {
    record("A", reason, data);
    CALLBACK_remove_function(recorder->self_a);
    // Adds C to the same reason while that reason's list is being run.
    recorder->added = CALLBACK_add_function(reason, fn_c, nullptr);
}

// Removes B, which comes later in the same call.
void fn_a_removes_b(int reason, const void *data, void *) {
    record("A", reason, data);
    CALLBACK_remove_function(recorder->b);
}

void fn_user_data(int, const void *, void *user_data) {
    ++*static_cast<int *>(user_data);
}

class Callbacks : public ::testing::Test {
protected:
    // Reports are cleared so that each test counts only its own.
    void SetUp() override {
        recorder = &rec_;
        basalt_test::ClearReports();
    }
    void TearDown() override { recorder = nullptr; }
    Recorder rec_;
};

// Adding a name that is already known returns its existing number, while asking for a name that
// was never added answers 0.
TEST_F(Callbacks, ReasonsByName) {
    int start = CALLBACK_add_reason("KEL start call");
    int end = CALLBACK_add_reason("KEL end call");
    EXPECT_GT(start, 0);
    EXPECT_NE(start, end);
    EXPECT_EQ(CALLBACK_add_reason("KEL start call"), start);
    EXPECT_EQ(CALLBACK_ask_reason_number("KEL end call"), end);
    EXPECT_EQ(CALLBACK_ask_reason_number("ZYII: pre change work part"), 0);
    EXPECT_EQ(basalt_test::EnsureReason("KEL end call"), end);
}

// Functions run in the order they were added, and a function added twice runs twice. fn_user_data
// records nothing, so only count shows its call, while FunctionCount still counts all four.
TEST_F(Callbacks, RunInOrderWithReasonDataAndUserData) {
    int reason = CALLBACK_add_reason("ordered");
    int count = 0;
    CALLBACK_add_function(reason, fn_b, nullptr);
    CALLBACK_add_function(reason, fn_c, nullptr);
    CALLBACK_add_function(reason, fn_user_data, &count);
    CALLBACK_add_function(reason, fn_b, nullptr);
    CALLBACK_call_list(reason, "d");
    std::string r = std::to_string(reason);
    EXPECT_EQ(rec_.calls,
              (std::vector<std::string>{"B:" + r + ":d", "C:" + r + ":d", "B:" + r + ":d"}));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(basalt_test::FunctionCount(reason), 4);
    // Calling by name runs the same list again, which raises count to 2.
    basalt_test::CallReason("ordered", nullptr);
    EXPECT_EQ(count, 2);
}

// In the first call, A removes itself and adds C, but the run follows the list as it stood at the
// start: B still runs and C does not. By the second call A is gone and C sits at the end.
TEST_F(Callbacks, CallRunsOverSnapshotWhenAFunctionRemovesItselfAndAddsAnother) {
    int reason = CALLBACK_add_reason("snapshot");
    rec_.self_a = CALLBACK_add_function(reason, fn_a_changes_list, nullptr);
    CALLBACK_add_function(reason, fn_b, nullptr);

    CALLBACK_call_list(reason, "1");
    std::string r = std::to_string(reason);
    EXPECT_EQ(rec_.calls, (std::vector<std::string>{"A:" + r + ":1", "B:" + r + ":1"}));
    ASSERT_NE(rec_.added, nullptr);

    rec_.calls.clear();
    CALLBACK_call_list(reason, "2");
    EXPECT_EQ(rec_.calls, (std::vector<std::string>{"B:" + r + ":2", "C:" + r + ":2"}));
    EXPECT_TRUE(basalt_test::Reports().empty());
}

// A removal during a call takes effect at once: B, removed by A, is skipped in that same call,
// leaving A and C registered.
TEST_F(Callbacks, FunctionRemovedDuringTheCallDoesNotRunAfterwards) {
    int reason = CALLBACK_add_reason("removal");
    CALLBACK_add_function(reason, fn_a_removes_b, nullptr);
    rec_.b = CALLBACK_add_function(reason, fn_b, nullptr);
    CALLBACK_add_function(reason, fn_c, nullptr);
    CALLBACK_call_list(reason, nullptr);
    std::string r = std::to_string(reason);
    EXPECT_EQ(rec_.calls, (std::vector<std::string>{"A:" + r + ":null", "C:" + r + ":null"}));
    EXPECT_EQ(basalt_test::FunctionCount(reason), 2);
}

// Reason 0, an unknown number and a reason with no functions each run nothing and report nothing.
TEST_F(Callbacks, ReasonZeroUnknownAndEmptyListsAreHarmless) {
    CALLBACK_call_list(0, "x");
    CALLBACK_call_list(987654, "x");
    CALLBACK_call_list(CALLBACK_add_reason("empty"), "x");
    EXPECT_TRUE(rec_.calls.empty());
    EXPECT_TRUE(basalt_test::Reports().empty());
}

// An unknown reason or a null function gives a null handle, and a null name gives reason 0.
// Removing the same handle twice, or removing null, answers nonzero.
TEST_F(Callbacks, BadRegistrationsAreReported) {
    int reason = CALLBACK_add_reason("bad input");
    EXPECT_EQ(CALLBACK_add_function(987654, fn_b, nullptr), nullptr);
    EXPECT_EQ(CALLBACK_add_function(reason, nullptr, nullptr), nullptr);
    EXPECT_EQ(CALLBACK_add_reason(nullptr), 0);
    CALLBACK_registered_fn_s *f = CALLBACK_add_function(reason, fn_b, nullptr);
    EXPECT_EQ(CALLBACK_remove_function(f), 0);
    EXPECT_NE(CALLBACK_remove_function(f), 0);
    EXPECT_NE(CALLBACK_remove_function(nullptr), 0);
    EXPECT_EQ(basalt_test::Reports().size(), 4u);
}

// Removing a reason drops its functions and forgets its name, and a second removal fails. Old
// handles become invalid, and adding the name again yields a different number.
TEST_F(Callbacks, RemovedReasonForgetsItsFunctionsAndNumber) {
    int reason = CALLBACK_add_reason("KEL_om_write_checking_enable");
    CALLBACK_registered_fn_s *f = CALLBACK_add_function(reason, fn_b, nullptr);
    EXPECT_EQ(CALLBACK_remove_reason(reason), 0);
    EXPECT_NE(CALLBACK_remove_reason(reason), 0);
    CALLBACK_call_list(reason, nullptr);
    EXPECT_TRUE(rec_.calls.empty());
    EXPECT_EQ(CALLBACK_ask_reason_number("KEL_om_write_checking_enable"), 0);
    // The old handle is gone with its reason; a new reason gets a new number.
    EXPECT_NE(CALLBACK_remove_function(f), 0);
    EXPECT_NE(CALLBACK_add_reason("KEL_om_write_checking_enable"), reason);
}

} // namespace

namespace {

// A list keeps running what it holds as functions come and go, for the
// reasons whose function counts a call reads without the lock and for those
// made after them.
TEST_F(Callbacks, ListsEmptiedAndFilledAgainRunWhatTheyHold) {
    // 1100 reasons are made so that both the first and the last of them are exercised.
    std::vector<int> reasons;
    for (int i = 0; i < 1100; ++i)
        reasons.push_back(CALLBACK_add_reason(("reason " + std::to_string(i)).c_str()));
    // For each reason the list goes from B and C, to C only, to empty, to B only, and then to
    // removed, so only calls one, two and four record anything.
    for (int reason : {reasons.front(), reasons.back()}) {
        rec_.calls.clear();
        CALLBACK_registered_fn_s *b = CALLBACK_add_function(reason, fn_b, nullptr);
        CALLBACK_registered_fn_s *c = CALLBACK_add_function(reason, fn_c, nullptr);
        CALLBACK_call_list(reason, "one");
        EXPECT_EQ(CALLBACK_remove_function(b), 0);
        CALLBACK_call_list(reason, "two");
        EXPECT_EQ(CALLBACK_remove_function(c), 0);
        CALLBACK_call_list(reason, "three");
        b = CALLBACK_add_function(reason, fn_b, nullptr);
        CALLBACK_call_list(reason, "four");
        EXPECT_EQ(CALLBACK_remove_reason(reason), 0);
        CALLBACK_call_list(reason, "five");
        const std::string r = std::to_string(reason);
        EXPECT_EQ(rec_.calls, (std::vector<std::string>{"B:" + r + ":one", "C:" + r + ":one",
                                                        "C:" + r + ":two", "B:" + r + ":four"}))
            << "reason " << reason;
    }
    EXPECT_TRUE(basalt_test::Reports().empty());
}

} // namespace
