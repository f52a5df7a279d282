// The implementation functions of the KELTEST bindings, by tag and by
// pointer, with good and bad subjects at both checking levels.
#include <gtest/gtest.h>

#include <string>

#include "basalt/exception.hpp"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "bindings/wj_kel_test_namespace_omppsubobject_kel.hpp"
#include "bindings/wj_kel_test_namespace_ompptagged_kel.hpp"
#include "bindings/wj_kel_test_namespace_subobject_kel.hpp"
#include "bindings/wj_kel_test_namespace_tagged_kel.hpp"

namespace {

using namespace Orv;

// CodeOf runs a wrapper that takes only a tag and turns the outcome into a number: the askCode of
// any Orv::Error::Exception it throws, or 0 if it returns normally. Exceptions of any other type
// are not caught and reach the test.
int CodeOf(void (*call)(unsigned), unsigned tag) {
    try {
        call(tag);
    } catch (const Orv::Error::Exception &e) {
        return e.askCode();
    }
    return 0;
}

// An object made with factory argument 0 reports id 1, and its subobject reports 1001. The
// subobject pointer returned through the tag is the same one the object holds, so calling get_id
// on it directly also gives 1001.
TEST(KeltestByTag, AnswersThroughTheTag) {
    KELTEST_tagged_object *o = KELTEST_tagged_objectFactory::make_one(0);
    unsigned tag = OM_ask_object_tag(o);
    int id = 0;
    EXPECT_EQ(WJX_KELTEST_TAGGED_get_id(tag, &id), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(WJX_KELTEST_TAGGED_get_subobject_id(tag, &id), 0);
    EXPECT_EQ(id, 1001);
    KELTEST_subobject *sub = nullptr;
    EXPECT_EQ(WJX_KELTEST_TAGGED_get_subobject(tag, &sub), 0);
    EXPECT_EQ(sub, o->get_subobject());
    EXPECT_EQ(WJX_KELTEST_SUBOBJECT_get_id(sub, &id), 0);
    EXPECT_EQ(id, 1001);

    KELTEST_subobject **subs = nullptr;
    EXPECT_EQ(WJX_KELTEST_TAGGED_get_subobjects(tag, 3, &subs), 0);
    // SM_length counts bytes, so three pointers take 3 * sizeof(void *). Every slot holds the one
    // current subobject.
    ASSERT_EQ(SM_length(subs), static_cast<int>(3 * sizeof(void *)));
    EXPECT_TRUE(subs[0] == sub && subs[1] == sub && subs[2] == sub);
    SM_free(subs);

    KELTEST_subobject *const list[] = {nullptr, sub, sub};
    int index = 99;
    // owns_one_of gives the index of the first owned entry among the first n. Here list[0] is
    // null, so the answer is 1. With n = 1 only the null is scanned, and with n = 0 nothing is, so
    // both give -1.
    EXPECT_EQ(WJX_KELTEST_TAGGED_owns_one_of(tag, 3, list, &index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(WJX_KELTEST_TAGGED_owns_one_of(tag, 1, list, &index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(WJX_KELTEST_TAGGED_owns_one_of(tag, 0, list, &index), 0);
    EXPECT_EQ(index, -1);

    // new_subobject replaces the subobject. The old pointer sub is no longer owned while the new
    // one from get_subobject is, and the subobject id moves from 1001 to 1002.
    EXPECT_EQ(WJX_KELTEST_TAGGED_new_subobject(tag), 0);
    bool owns = true;
    EXPECT_EQ(WJX_KELTEST_TAGGED_owns_subobject(tag, sub, &owns), 0);
    EXPECT_FALSE(owns);
    EXPECT_EQ(WJX_KELTEST_TAGGED_owns_subobject(tag, o->get_subobject(), &owns), 0);
    EXPECT_TRUE(owns);
    EXPECT_EQ(WJX_KELTEST_TAGGED_get_subobject_id(tag, &id), 0);
    EXPECT_EQ(id, 1002);

    // A subclass's tag is accepted.
    unsigned t2 = OM_ask_object_tag(KELTEST_tagged2b_objectFactory::make_one(9));
    // The subclass object was made with 9, and get_id through its tag answers 9. This shows the
    // base-class wrapper accepts a tag of a derived class.
    EXPECT_EQ(WJX_KELTEST_TAGGED_get_id(t2, &id), 0);
    EXPECT_EQ(id, 9);
}

// Counts of 0 and -2 both succeed and hand back an SM array of length 0, and SM_free is still
// called on each one.
TEST(KeltestByTag, EmptyAndNegativeCountsGiveEmptyArrays) {
    unsigned tag = OM_ask_object_tag(KELTEST_tagged_objectFactory::make_one(0));
    for (int n : {0, -2}) {
        KELTEST_subobject **subs = nullptr;
        EXPECT_EQ(WJX_KELTEST_TAGGED_get_subobjects(tag, n, &subs), 0);
        EXPECT_EQ(SM_length(subs), 0) << n;
        SM_free(subs);
    }
}

// The int parameter is written into MACH__checking_level, so every bad-tag case runs once at each
// level listed in the instantiation.
class KeltestBadTag : public ::testing::TestWithParam<int> {}; // checking level

// There are five subjects: tag 0, the tag of a deleted object, a number no object was given, an
// object of the OM++ family, and a subobject's special tag. The first three must give
// OM_ERROR_NO_OBJECT and the last two OM_ERROR_WRONG_CLASS, for both a getter and a mutator.
TEST_P(KeltestBadTag, DeadOrForeignTagsRaiseTheObjectManagersError) {
    MACH__checking_level = GetParam();
    unsigned foreign = OM_ask_object_tag(KELTEST_tagged_ompp_objectFactory::make_one(0));
    KELTEST_tagged_object *dead = KELTEST_tagged_objectFactory::make_one(0);
    unsigned dead_tag = OM_ask_object_tag(dead);
    OM_delete_object(dead);
    unsigned special =
        OM_ask_special_tag(KELTEST_tagged_objectFactory::make_one(0)->get_subobject());

    auto get_id = [](unsigned tag) {
        int id;
        WJX_KELTEST_TAGGED_get_id(tag, &id);
    };
    auto new_sub = [](unsigned tag) { WJX_KELTEST_TAGGED_new_subobject(tag); };
    // The unary + turns each captureless lambda into a plain function pointer, so both fit the
    // void (*)(unsigned) that CodeOf takes.
    for (auto call : {+get_id, +new_sub}) {
        EXPECT_EQ(CodeOf(call, 0), OM_ERROR_NO_OBJECT);
        EXPECT_EQ(CodeOf(call, dead_tag), OM_ERROR_NO_OBJECT);
        EXPECT_EQ(CodeOf(call, 424242), OM_ERROR_NO_OBJECT);
        EXPECT_EQ(CodeOf(call, foreign), OM_ERROR_WRONG_CLASS);
        EXPECT_EQ(CodeOf(call, special), OM_ERROR_WRONG_CLASS);
    }
}

// The name generator turns the levels 0 and 1 into the suffixes CheckingLevel0 and CheckingLevel1.
INSTANTIATE_TEST_SUITE_P(Levels, KeltestBadTag, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "CheckingLevel" + std::to_string(info.param);
                         });

// OM++ wrappers take the object pointer instead of a tag. Over {sub, sub}, owns_one_of answers 0
// because the first entry already matches, and a count of -1 scans nothing and answers -1.
TEST(KeltestByPointer, AnswersAndOwnsOneOf2ByTheSubobjectsSpecialTag) {
    KELTEST_tagged_ompp_object *o = KELTEST_tagged_ompp_objectFactory::make_one(0);
    int id = 0;
    EXPECT_EQ(WJX_KELTEST_OMPP_TAGGED_get_id(o, &id), 0);
    EXPECT_EQ(id, 1);
    KELTEST_subobject_ompp *sub = nullptr;
    EXPECT_EQ(WJX_KELTEST_OMPP_TAGGED_get_subobject(o, &sub), 0);
    EXPECT_EQ(WJX_KELTEST_OMPPSubobject_get_id(sub, &id), 0);
    EXPECT_EQ(id, 1001);

    const KELTEST_subobject_ompp *list[] = {sub, sub};
    int index = 99;
    EXPECT_EQ(WJX_KELTEST_OMPP_TAGGED_owns_one_of(o, 2, list, &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(WJX_KELTEST_OMPP_TAGGED_owns_one_of(o, -1, list, &index), 0);
    EXPECT_EQ(index, -1);

    unsigned special = OM_ask_special_tag(sub);
    const unsigned tags[] = {OM_ask_object_tag(o), 0, special, special};
    index = 99;
    // owns_one_of2 matches by tag. The object's own tag and 0 do not match, so the first special
    // tag of sub, at index 2, is the answer. With n = 2 neither special tag is reached, so the
    // result is -1.
    EXPECT_EQ(WJX_KELTEST_OMPP_TAGGED_owns_one_of2(o, 4, tags, &index), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(WJX_KELTEST_OMPP_TAGGED_owns_one_of2(o, 2, tags, &index), 0);
    EXPECT_EQ(index, -1);

    EXPECT_EQ(WJX_KELTEST_OMPP_TAGGED_new_subobject(o), 0);
    bool owns = true;
    EXPECT_EQ(WJX_KELTEST_OMPP_TAGGED_owns_subobject(o, sub, &owns), 0);
    EXPECT_FALSE(owns);
    EXPECT_EQ(WJX_KELTEST_OMPP_TAGGED_get_subobject_id(o, &id), 0);
    EXPECT_EQ(id, 1002);

    KELTEST_subobject_ompp **subs = nullptr;
    EXPECT_EQ(WJX_KELTEST_OMPP_TAGGED_get_subobjects(o, 2, &subs), 0);
    // After new_subobject, the array of two holds the current subobject, checked here at index 1.
    EXPECT_EQ(subs[1], o->get_subobject());
    SM_free(subs);
}

// The reinterpret_cast passes a plain-family object where an OM++ one is expected, and the wrapper
// must answer OM_ERROR_WRONG_CLASS. A subobject whose owner was deleted and a null subobject
// pointer must each throw as well.
TEST(KeltestByPointer, NullDeadAndForeignSubjectsRaise) {
    int id = 0;
    try {
        WJX_KELTEST_OMPP_TAGGED_get_id(nullptr, &id);
        FAIL();
    } catch (const Orv::Error::Exception &e) {
        EXPECT_EQ(e.askCode(), OM_ERROR_NO_OBJECT);
    }
    // A plain-family object passed as an OM++ one.
    auto *plain =
        reinterpret_cast<KELTEST_tagged_ompp_object *>(KELTEST_tagged_objectFactory::make_one(0));
    try {
        WJX_KELTEST_OMPP_TAGGED_new_subobject(plain);
        FAIL();
    } catch (const Orv::Error::Exception &e) {
        EXPECT_EQ(e.askCode(), OM_ERROR_WRONG_CLASS);
    }
    KELTEST_tagged_ompp_object *gone = KELTEST_tagged_ompp_objectFactory::make_one(0);
    KELTEST_subobject_ompp *sub = gone->get_subobject();
    OM_delete_object(gone);
    EXPECT_THROW(WJX_KELTEST_OMPPSubobject_get_id(sub, &id), Orv::Error::Exception);
    EXPECT_THROW(WJX_KELTEST_SUBOBJECT_get_id(nullptr, &id), Orv::Error::Exception);
}

} // namespace
