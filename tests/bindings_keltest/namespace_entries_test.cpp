// The guarded C entries of the test namespace and pointer classes: the
// statuses they return for bad subjects and outputs, the Dispose entries
// called from another thread, and the replay of recorded calls through the
// replay callbacks their bindings register.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "engine/call/deferred_disposers.hpp"
#include "kelcore/call.hpp"
#include "keltest_session.hpp"

namespace {

using Orv::Kel::Call;
using Orv::Kel::KelTest::TransientClass;
using Orv::Kel::KelTest::TransientClassB;

class NamespaceEntries : public KelTestSession {};

// A tag of another class is refused at checking level 0 as above it: the
// object manager's error is the call's status, and no operation runs.
TEST_F(NamespaceEntries, WrongClassTagsAreRefusedAtLevelZero) {
    basalt_test::ScopedCheckingLevel level(0);
    const unsigned tagged2 = CreateTagged2Object(1, WJ_KELTEST_TAGGED2_obj_type_TypeTwo);
    const unsigned ompp2b =
        OM_ask_object_tag(CreateOmppTagged2Object(2, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoB));
    const unsigned plain = CreateTaggedObject();
    double d = -1;
    int n = -1;
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED2_divide_by_10(tagged2, 7, &d); }),
              OM_ERROR_WRONG_CLASS);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPPTAGGED2C_divide_by_30(ompp2b, 3, &d); }),
              OM_ERROR_WRONG_CLASS);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED2_negate_and_add_id(plain, 1, &n); }),
              OM_ERROR_WRONG_CLASS);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED_get_id(ompp2b, &n); }), OM_ERROR_WRONG_CLASS);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(n, -1);
}

TEST_F(NamespaceEntries, NullSubjectsAndOutputsGiveAStatusNotACrash) {
    int n = 0;
    char **no_string = nullptr;
    TransientClass transient;
    Orv::KELTEST_tagged_ompp_object *o = CreateOmppTaggedObject();
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_get_id(nullptr, &n); }),
              OM_ERROR_NO_OBJECT);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_get_id(o, nullptr); }), 3520011);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_get_int_id(nullptr, &n); }), 3520011);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_set_struct(&transient, nullptr); }),
              3520011);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_get_name(nullptr, no_string); }), 3520011);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED_get_subobjects(0, -4, nullptr); }), 3520011);
}

// Off the main thread a Dispose is queued and answered with 0; the object
// goes when the queue runs on the main thread.
TEST_F(NamespaceEntries, DisposeFromAnotherThreadIsQueued) {
    auto *transient = new TransientClassB;
    WJ_KELTEST_pointer_object_s *pointer = wjx_keltest_new_pointer_object(true);
    const int live = TransientClass::live_count;
    basalt_test::ForceIsMainThread(false);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_dispose(transient); }), 0);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_SUBCLASS_dispose(pointer); }), 0);
    basalt_test::ForceIsMainThread(std::nullopt);
    EXPECT_EQ(TransientClass::live_count, live);
    EXPECT_EQ(SM_validate(pointer), 0) << "not freed yet";
    EXPECT_EQ(kel_deferred_disposer_count(), 2);
    kel_run_deferred_disposers();
    EXPECT_EQ(TransientClass::live_count, live - 1);
    EXPECT_NE(SM_validate(pointer), 0);
    EXPECT_EQ(kel_deferred_disposer_count(), 0);
}

// ---- replay ------------------------------------------------------------------

// The replay callback and subject of the last call that ended.
struct Recorded {
    KEL_replay_fn_t replay = nullptr;
    unsigned tag = 0;
    void *ptr = nullptr;
};
Recorded g_last;

void RememberCall(int, const void *, void *) {
    const Call *call = kel_current_call();
    g_last = {call->callback, call->subject_tag, call->subject_ptr};
}

// A recorded value: a scalar, or an array with its element count.
struct RecordedValue {
    const void *value;
    int count = -1;
};

std::vector<Argument> Records(std::initializer_list<RecordedValue> values) {
    std::vector<Argument> records;
    for (const RecordedValue &v : values) {
        Argument arg;
        arg.value = const_cast<void *>(v.value);
        arg.count = v.count;
        records.push_back(std::move(arg));
    }
    return records;
}

class NamespaceReplay : public KelTestSession {
protected:
    void SetUp() override {
        KelTestSession::SetUp();
        KEL_add_end_cb(RememberCall, nullptr);
    }
    // Replays the last call with the given records; its status.
    static int Replay(std::vector<Argument> records) {
        Recorded recorded = g_last;
        EXPECT_NE(recorded.replay, nullptr);
        Call call;
        call.subject_tag = recorded.tag;
        call.subject_ptr = recorded.ptr;
        for (Argument &arg : records)
            call.args.push_back(std::move(arg));
        call.return_code = -99;
        recorded.replay(call);
        return call.return_code;
    }
};

TEST_F(NamespaceReplay, ObjectsByPointerAndByTag) {
    Orv::KELTEST_tagged_ompp_object *o = CreateOmppTaggedObject();
    Orv::KELTEST_subobject_ompp *sub = o->get_subobject();
    int id = 0;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_OMPPSubobject_get_id(sub, &id); }), 0);
    int replayed_id = 0;
    EXPECT_EQ(Replay(Records({{&replayed_id}})), 0);
    EXPECT_EQ(replayed_id, 1001);

    // An input array takes its count from the record; a negative count
    // counts as one element.
    const Orv::KELTEST_subobject_ompp *list[] = {nullptr, sub};
    int index = 0;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_owns_one_of(o, 2, list, &index); }), 0);
    for (auto [count, expected] : {std::pair{2, 1}, std::pair{-1, -1}}) {
        int replayed = 7;
        EXPECT_EQ(Replay(Records({{list, count}, {&replayed}})), 0);
        EXPECT_EQ(replayed, expected) << "count " << count;
    }

    // The result array's count is the input n.
    Orv::KELTEST_subobject_ompp **subs = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_get_subobjects(o, 1, &subs); }), 0);
    SM_free(subs);
    int n = 3;
    Orv::KELTEST_subobject_ompp **replayed_subs = nullptr;
    EXPECT_EQ(Replay(Records({{&n}, {&replayed_subs}})), 0);
    ASSERT_NE(replayed_subs, nullptr);
    EXPECT_EQ(SM_length(replayed_subs), static_cast<int>(3 * sizeof(void *)));
    EXPECT_EQ(replayed_subs[2], sub);
    SM_free(replayed_subs);

    // By tag: the recorded subject tag reaches the wrapper.
    const unsigned c =
        OM_ask_object_tag(CreateOmppTagged2Object(9, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoC));
    double d = 0;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_OMPPTAGGED2C_divide_by_30(c, 3, &d); }), 0);
    EXPECT_EQ(g_last.tag, c);
    int input = 30;
    double replayed_d = 0;
    EXPECT_EQ(Replay(Records({{&input}, {&replayed_d}})), 0);
    EXPECT_EQ(replayed_d, 1.0);
}

TEST_F(NamespaceReplay, StructsStringsSettersAndDispose) {
    auto *b = static_cast<TransientClassB *>(
        CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type_One));
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_set_int_id(b, 1); }), 0);
    int id = 12;
    EXPECT_EQ(Replay(Records({{&id}})), 0);
    EXPECT_EQ(b->id, 12);

    WJ_KELTEST_TRANSIENT_OBJB_struct2 in{true, const_cast<char *>("first")};
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJB_set_struct_b(b, &in); }), 0);
    WJ_KELTEST_TRANSIENT_OBJB_struct2 again{false, const_cast<char *>("second")};
    EXPECT_EQ(Replay(Records({{&again}})), 0);
    EXPECT_FALSE(b->flag);
    EXPECT_STREQ(b->name, "second");

    WJ_KELTEST_pointer_object_s *p = OutPointerSubclassObject(false);
    char *s = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_get_name(p, &s); }), 0);
    SM_free(s);
    s = nullptr;
    EXPECT_EQ(Replay(Records({{&s}})), 0);
    EXPECT_STREQ(s, "Object99");
    SM_free(s);
    SM_free(p);

    // A replayed Dispose deletes the object it was recorded with.
    TransientClass *a = CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type_Zero);
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_dispose(b); }), 0);
    const int live = TransientClass::live_count;
    g_last.ptr = a; // the dispose replayed on the object the redo maps to
    EXPECT_EQ(Replay({}), 0);
    EXPECT_EQ(TransientClass::live_count, live - 1);
}

} // namespace
