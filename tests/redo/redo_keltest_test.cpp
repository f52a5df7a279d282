// A session of the library's own test fixture "KelTest" undone and redone:
// the objects made under an undo mark of the host are deleted by the undo,
// and the redo replays the recorded calls through the fixture's bindings,
// so the objects are made again and the later calls act on the new ones
// (named by tag, by OM++ pointer, in arrays, and pointer objects the undo
// left alone). The outputs the replay hands back (arrays of numbers,
// strings, variants and structs) are the journal's to free.
#include <string>
#include <vector>

#include "basalt/callback.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "bindings/wj_kel_session_kel.hpp"
#include "bindings/wj_kel_test_kel.hpp"
#include "bindings/wj_kel_test_pointer_kel.hpp"
#include "kelcore/kel_session.hpp"
#include "kelcore/keltest_classes.hpp"
#include "kelcore/session_tags.h"
#include "kelcore/variant.hpp"
#include "redo_fixture.hpp"

namespace redo_test {
namespace {

class RedoKelTest : public RedoSessionTest {
protected:
    void SetUp() override {
        RedoSessionTest::SetUp();
        const unsigned session = fake_host::NewObject("KelSession");
        WJUTL_KEL_SESSION_set_session_tag(session);
        KEL_set_static_session_tags(fake_host::SessionTag(), fake_host::PartCollectionTag(), 0, 0,
                                    session);
        // Made before the mark, so the replay works on the same handle.
        ASSERT_EQ(Managed([&] { return XWJ_KEL_SESSION_new_kel_test(&m_fixture); }), 0);
    }
    void TearDown() override {
        for (void *block : m_blocks)
            SM_free(block);
        if (m_fixture != nullptr)
            WJX_KELTEST_dispose(m_fixture);
        RedoSessionTest::TearDown();
    }

    template <class Entry> static int Managed(Entry entry) {
        KEL_start_wrapped_call();
        return entry();
    }
    // A block the test received from an entry; freed at TearDown.
    template <class T> T *Received(T *block) {
        m_blocks.push_back(block);
        return block;
    }

    // The live objects of the class (or a class derived from it) with that id.
    template <class T> static std::vector<T *> Live(int class_id, int id) {
        std::vector<T *> found;
        for (unsigned tag = 1; tag < 4096; ++tag) {
            Orv::OM::Object *object = TAG_allocated_tag(tag) ? fake_host::ObjectOf(tag) : nullptr;
            if (object != nullptr && Orv::OM::IsSubClass(object->ask_class_id(), class_id) &&
                static_cast<T *>(object)->get_id() == id)
                found.push_back(static_cast<T *>(object));
        }
        return found;
    }

    WJ_KELTEST_s *m_fixture = nullptr;
    std::vector<void *> m_blocks;
};

// Every pointer object an "OutPointerObject" call handed out, recorded or
// replayed, in order.
std::vector<WJ_KELTEST_pointer_object_s *> g_pointer_objects;
void RememberPointerObject(int, const void *, void *) {
    const Orv::Kel::Call *call = kel_current_call();
    if (call != nullptr && call->return_code == 0 && call->method_name != nullptr &&
        std::string(call->method_name) == "OutPointerObject")
        g_pointer_objects.push_back(
            *static_cast<WJ_KELTEST_pointer_object_s **>(call->args[0].value));
}

KEL_variant_s IntVariant(int value) {
    KEL_variant_s v;
    KEL_init_variant(&v);
    v.type = KEL_variant_int;
    v.value.int_value = value;
    return v;
}

TEST_F(RedoKelTest, ObjectsMadeUnderTheMarkAreMadeAgainAndLaterCallsActOnTheNewOnes) {
    WJ_KELTEST_s *h = m_fixture;
    const int mark = fake_host::SetUndoMark();

    unsigned a = 0;
    ASSERT_EQ(Managed([&] {
                  return XWJ_KELTEST_create_tagged2_object(h, 11,
                                                           WJ_KELTEST_TAGGED2_obj_type_TypeTwo, &a);
              }),
              0);
    const WJ_KELTEST_TAGGED2_struct1 t2{7, 0.25};
    ASSERT_EQ(Managed([&] { return X83WJ_KELTEST_set_struct(h, a, &t2); }), 0);
    Orv::KELTEST_tagged2_ompp_object *b = nullptr;
    ASSERT_EQ(Managed([&] {
                  return XWJ_KELTEST_create_ompp_tagged2_object(
                      h, 12, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoB, &b);
              }),
              0);
    const unsigned b_tag = OM_ask_object_tag(b);
    const WJ_KELTEST_OMPPTAGGED2_struct1 o2{8, 0.5};
    ASSERT_EQ(Managed([&] { return X84WJ_KELTEST_set_struct(h, b, &o2); }), 0);
    // Arrays of objects in and numbers out.
    Orv::KELTEST_tagged2_ompp_object *const objects[] = {b};
    int *ids = nullptr;
    ASSERT_EQ(
        Managed([&] { return XWJ_KELTEST_get_ids_of_ompp_tagged2_objects(h, 1, objects, &ids); }),
        0);
    EXPECT_EQ(Received(ids)[0], 12);
    // Outputs that own blocks of their own.
    int n = 0;
    char **strings = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_out_string_array(h, &n, &strings); }), 0);
    for (int i = 0; i < n; ++i)
        Received(strings[i]);
    Received(strings);
    const KEL_variant_s in[] = {IntVariant(1), IntVariant(2)};
    KEL_variant_s *reversed = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_variants_in_and_out(h, 2, in, &reversed); }), 0);
    Received(reversed);
    const WJ_KELTEST_struct1 one[] = {{5, 1.0, const_cast<char *>("x"), nullptr}};
    WJ_KELTEST_struct1 *z = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_out_struct1_array(h, 1, one, &n, &z); }), 0);
    Received(z[0].S);
    Received(z);
    const std::vector<std::string> recorded = {"CreateTagged2Object",        "SetStruct",
                                               "CreateOmppTagged2Object",    "SetStruct",
                                               "GetIdsOfOmppTagged2Objects", "OutStringArray",
                                               "VariantsInAndOut",           "OutStruct1Array"};
    EXPECT_EQ(Calls(Newest()), recorded);

    fake_host::UndoToMark(mark);
    EXPECT_FALSE(TAG_allocated_tag(a));
    EXPECT_FALSE(TAG_allocated_tag(b_tag));
    ASSERT_EQ(RedoJournal::Redo(), 0);

    const auto tagged2 = Live<Orv::KELTEST_tagged2_object>(Orv::KELTEST_tagged2_objectClassId, 11);
    ASSERT_EQ(tagged2.size(), 1u);
    EXPECT_NE(OM_ask_object_tag(tagged2[0]), a);
    int i = 0;
    double d = 0;
    tagged2[0]->get_attributes(&i, &d);
    EXPECT_EQ(i, 7) << "the struct was set on the new object";
    EXPECT_EQ(d, 0.25);
    const auto ompp =
        Live<Orv::KELTEST_tagged2_ompp_object>(Orv::KELTEST_tagged2_ompp_objectClassId, 12);
    ASSERT_EQ(ompp.size(), 1u);
    EXPECT_NE(ompp[0], b);
    EXPECT_EQ(ompp[0]->get_type(), 1);
    ompp[0]->get_attributes(&i, &d);
    EXPECT_EQ(i, 8) << "the struct was set on the new OM++ object";
    EXPECT_EQ(d, 0.5);
    EXPECT_TRUE(Ids(RedoJournal::m_redoList).empty());
}

// Pointer objects are no objects of the host: the undo leaves them, and the
// replay makes another one, which the later calls are handed instead.
TEST_F(RedoKelTest, PointerObjectsMadeUnderTheMarkAreMadeAgainAndLaterCallsGetTheNewOne) {
    WJ_KELTEST_s *h = m_fixture;
    g_pointer_objects.clear();
    CALLBACK_registered_fn_s *remember = KEL_add_end_cb(RememberPointerObject, nullptr);
    const int mark = fake_host::SetUndoMark();
    WJ_KELTEST_pointer_object_s *p = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_out_pointer_object(h, &p); }), 0);
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_in_pointer_object(h, p); }), 0);
    const std::string recorded = "InPointerObject: " + std::to_string(p->id) + "\n";
    const std::string replayed = "InPointerObject: " + std::to_string(p->id + 1) + "\n";
    EXPECT_NE(basalt_test::SyslogText().find(recorded), std::string::npos);

    fake_host::UndoToMark(mark);
    EXPECT_EQ(RedoJournal::Redo(), 0);
    CALLBACK_remove_function(remember);
    ASSERT_EQ(g_pointer_objects.size(), 2u);
    EXPECT_EQ(g_pointer_objects[0], p);
    EXPECT_NE(g_pointer_objects[1], p);
    EXPECT_NE(basalt_test::SyslogText().find(replayed), std::string::npos)
        << "the replayed call was handed the new object: " << basalt_test::SyslogText();
    for (WJ_KELTEST_pointer_object_s *object : g_pointer_objects)
        EXPECT_EQ(XWJ_KELTEST_POINTER_dispose(object), 0);
}

} // namespace
} // namespace redo_test
