// The implementations behind the bindings of the tagged2, transient and
// pointer classes: their answers, and their refusal of null, dead and
// wrong-class subjects at every checking level.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "bindings/wj_kel_test_namespace_subspace_ompptagged2b_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_ompptagged2c_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_tagged2b_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_transient_obj_b_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_transient_obj_kel.hpp"
#include "bindings/wj_kel_test_pointer_kel.hpp"
#include "bindings/wj_kel_test_pointer_subclass_kel.hpp"
#include "kelcore/keltest_pointer.hpp"

namespace {

using namespace Orv;
using Orv::Kel::KelTest::TransientClass;
using Orv::Kel::KelTest::TransientClassB;

// The codes the tests expect in an exception for a null argument, for a pointer object that is
// freed or not one at all, and for a transient subject of the wrong class; the tagged classes
// raise the object manager's OM_ERROR codes instead.
constexpr int kNull = 3520011;
constexpr int kGone = 3520012;
constexpr int kWrongType = 3520027;

// The code of the error the call raises; 0 when it returns.
template <class Call> int CodeOf(Call call) {
    // Only Orv::Error::Exception is caught, so any other exception leaves the test. The lambdas
    // drop the entry's own return value, so a call that returns normally counts as 0 whatever it
    // returned.
    try {
        call();
    } catch (const Orv::Error::Exception &e) {
        return e.askCode();
    }
    return 0;
}

// The object manager's tag for the object. The WJX tagged2 entries below take this tag rather than
// the pointer.
unsigned TagOf(OM::Object *object) {
    return OM_ask_object_tag(object);
}

// The ids are 42, 10 and 5. negate_and_add_id negates its argument and adds the id: -2 + 42 = 40,
// then 5 + 10 = 15 on the tagged2b, which the tagged2 entry accepts as a subclass.
TEST(KeltestTagged2ByTag, AnswersForTheClassAndItsSubclasses) {
    unsigned t2 = TagOf(KELTEST_tagged2_objectFactory::make_one(42));
    unsigned t2b = TagOf(KELTEST_tagged2b_objectFactory::make_one(10));
    unsigned t2c = TagOf(KELTEST_tagged2c_ompp_objectFactory::make_one(5));
    int n = 0;
    EXPECT_EQ(WJX_KELTEST_TAGGED2_negate_and_add_id(t2, 2, &n), 0);
    EXPECT_EQ(n, 40);
    EXPECT_EQ(WJX_KELTEST_TAGGED2_negate_and_add_id(t2b, -5, &n), 0);
    EXPECT_EQ(n, 15);
    double d = 0;
    // The comparison is exact. 0.7000000000000001 is the double that 7 * 0.1 gives, while 7 / 10.0
    // gives 0.7, so only a bit-identical result passes.
    EXPECT_EQ(WJX_KELTEST_TAGGED2_divide_by_10(t2b, 7, &d), 0);
    EXPECT_EQ(d, 0.7000000000000001);
    EXPECT_EQ(WJX_KELTEST_OMPPTAGGED2C_divide_by_30(t2c, 3, &d), 0);
    EXPECT_EQ(d, 0.1);
}

// The parameter is the checking level, 0 or 1 from the instantiation below.
class KeltestTagged2BadTag : public ::testing::TestWithParam<int> {}; // checking level

// A tag of another class reaches no operation at any level: tagged2 has no
// divide_by_10, tagged2b_ompp no divide_by_30.
TEST_P(KeltestTagged2BadTag, RefusedWithTheObjectManagersError) {
    // The level holds for the rest of this test body.
    basalt_test::ScopedCheckingLevel level(GetParam());
    unsigned t2 = TagOf(KELTEST_tagged2_objectFactory::make_one(1));
    unsigned t2b_ompp = TagOf(KELTEST_tagged2b_ompp_objectFactory::make_one(1));
    // The tag is taken before the delete, so it names an object that no longer lives.
    KELTEST_tagged2b_object *gone = KELTEST_tagged2b_objectFactory::make_one(1);
    unsigned dead = TagOf(gone);
    OM_delete_object(gone);
    unsigned tagged = TagOf(KELTEST_tagged_objectFactory::make_one(0));
    int n = 0;
    double d = 0;
    // Captureless lambdas convert to this plain function pointer. That is why every case takes
    // both out pointers and ignores the one it does not use.
    struct Case {
        const char *what;
        int code;
        int (*call)(unsigned, int *, double *);
        unsigned tag;
    } cases[] = {
        {"NegateAndAddId on a plain tagged object", OM_ERROR_WRONG_CLASS,
         [](unsigned t, int *i, double *) {
             return WJX_KELTEST_TAGGED2_negate_and_add_id(t, 1, i);
         },
         tagged},
        {"NegateAndAddId on tag 0", OM_ERROR_NO_OBJECT,
         [](unsigned t, int *i, double *) {
             return WJX_KELTEST_TAGGED2_negate_and_add_id(t, 1, i);
         },
         0},
        {"DivideBy10 on a tagged2 object", OM_ERROR_WRONG_CLASS,
         [](unsigned t, int *, double *x) { return WJX_KELTEST_TAGGED2_divide_by_10(t, 1, x); },
         t2},
        {"DivideBy10 on a dead tag", OM_ERROR_NO_OBJECT,
         [](unsigned t, int *, double *x) { return WJX_KELTEST_TAGGED2_divide_by_10(t, 1, x); },
         dead},
        {"DivideBy30 on an OM++ tagged2b object", OM_ERROR_WRONG_CLASS,
         [](unsigned t, int *, double *x) {
             return WJX_KELTEST_OMPPTAGGED2C_divide_by_30(t, 1, x);
         },
         t2b_ompp},
        {"DivideBy30 on a plain tagged2 object", OM_ERROR_WRONG_CLASS,
         [](unsigned t, int *, double *x) {
             return WJX_KELTEST_OMPPTAGGED2C_divide_by_30(t, 1, x);
         },
         t2},
    };
    // n and d are shared by all cases; only the raised code is checked.
    for (const Case &c : cases)
        EXPECT_EQ(CodeOf([&] { c.call(c.tag, &n, &d); }), c.code) << c.what;
    // t2 is also of the wrong class, yet kNull is expected at both levels, so the null output is
    // reported before the subject's class.
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TAGGED2_divide_by_10(t2, 1, nullptr); }), kNull);
}

// Names the instances CheckingLevel0 and CheckingLevel1 instead of gtest's default index suffix.
INSTANTIATE_TEST_SUITE_P(Levels, KeltestTagged2BadTag, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "CheckingLevel" + std::to_string(info.param);
                         });

// These entries take the object pointer directly and also answer for subclasses of each family.
TEST(KeltestTagged2ByPointer, SharedOperationsOfBothFamilies) {
    KELTEST_tagged2_object *t2 = KELTEST_tagged2_objectFactory::make_one(7);
    KELTEST_tagged2b_object *t2b = KELTEST_tagged2b_objectFactory::make_one(8);
    KELTEST_tagged2_ompp_object *o2 = KELTEST_tagged2_ompp_objectFactory::make_one(20);
    KELTEST_tagged2b_ompp_object *o2b = KELTEST_tagged2b_ompp_objectFactory::make_one(30);
    KELTEST_tagged2c_ompp_object *o2c = KELTEST_tagged2c_ompp_objectFactory::make_one(40);

    // Seeded with a value other than the expected one, so the check proves that the entry wrote
    // it.
    WJ_KELTEST_TAGGED2_obj_type type = WJ_KELTEST_TAGGED2_obj_type_TypeTwoB;
    EXPECT_EQ(WJX_KELTEST_TAGGED2_get_type(t2, &type), 0);
    EXPECT_EQ(type, WJ_KELTEST_TAGGED2_obj_type_TypeTwo);
    EXPECT_EQ(WJX_KELTEST_TAGGED2_get_type(t2b, &type), 0);
    EXPECT_EQ(type, WJ_KELTEST_TAGGED2_obj_type_TypeTwoB);
    // Seeded the same way, for the OM++ family.
    WJ_KELTEST_OMPPTAGGED2_obj_type otype = WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoB;
    EXPECT_EQ(WJX_KELTEST_OMPPTAGGED2_get_type(o2, &otype), 0);
    EXPECT_EQ(otype, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwo);
    EXPECT_EQ(WJX_KELTEST_OMPPTAGGED2_get_type(o2c, &otype), 0);
    EXPECT_EQ(otype, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoC);

    // The ids are 7, 30 and 20: 7 + 3 = 10, 30 - 1 = 29, and negate_and_add_id gives -25 + 20 =
    // -5.
    int n = 0;
    EXPECT_EQ(WJX_KELTEST_TAGGED2_add_to_id(t2, 3, &n), 0);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(WJX_KELTEST_OMPPTAGGED2_add_to_id(o2b, -1, &n), 0);
    EXPECT_EQ(n, 29);
    EXPECT_EQ(WJX_KELTEST_OMPPTAGGED2_negate_and_add_id(o2, 25, &n), 0);
    EXPECT_EQ(n, -5);
    double d = 0;
    // Exact again: 3 * 0.1 is 0.30000000000000004 as a double.
    EXPECT_EQ(WJX_KELTEST_OMPPTAGGED2_divide_by_10(o2b, 3, &d), 0);
    EXPECT_EQ(d, 0.30000000000000004);

    const WJ_KELTEST_TAGGED2_struct1 in{4, 2.5};
    EXPECT_EQ(WJX_KELTEST_TAGGED2_set_struct(t2b, &in), 0);
    WJ_KELTEST_TAGGED2_struct1 out{};
    EXPECT_EQ(WJX_KELTEST_TAGGED2_get_struct(t2b, &out), 0);
    EXPECT_EQ(out.I, 4);
    EXPECT_EQ(out.D, 2.5);
    const WJ_KELTEST_OMPPTAGGED2_struct1 oin{-6, 0.25};
    // Set through the OMPPTagged2 entry on a tagged2c object and read back through the
    // OMPPTagged2C entry get_struct2, so both reach the same stored struct.
    EXPECT_EQ(WJX_KELTEST_OMPPTAGGED2_set_struct(o2c, &oin), 0);
    WJ_KELTEST_OMPPTAGGED2_struct1 oout{};
    EXPECT_EQ(WJX_KELTEST_OMPPTAGGED2C_get_struct2(o2c, &oout), 0);
    EXPECT_EQ(oout.I, -6);
    EXPECT_EQ(oout.D, 0.25);
    // o2b was never set, and oout still holds -6 from above, so 0 proves that the entry overwrote
    // it.
    EXPECT_EQ(WJX_KELTEST_OMPPTAGGED2_get_struct(o2b, &oout), 0);
    EXPECT_EQ(oout.I, 0) << "a new object's attributes are 0";
}

TEST(KeltestTagged2ByPointer, NullDeadAndForeignObjectsAreRefused) {
    // The cast only satisfies the compiler. The entry still finds that the object is not a
    // tagged2b and raises OM_ERROR_WRONG_CLASS.
    auto *t2 = reinterpret_cast<KELTEST_tagged2b_object *>(
        KELTEST_tagged2_objectFactory::make_one(1)); // not a tagged2b
    KELTEST_tagged2_ompp_object *gone = KELTEST_tagged2_ompp_objectFactory::make_one(1);
    OM_delete_object(gone);
    WJ_KELTEST_TAGGED2_struct1 out{};
    int n = 0;
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TAGGED2_get_struct(t2, &out); }), OM_ERROR_WRONG_CLASS);
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_OMPPTAGGED2_add_to_id(gone, 1, &n); }), OM_ERROR_NO_OBJECT);
    // A null subject counts as no object here. A null output argument instead raises kNull below.
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TAGGED2_add_to_id(nullptr, 1, &n); }), OM_ERROR_NO_OBJECT);
    KELTEST_tagged2_object *t = KELTEST_tagged2_objectFactory::make_one(1);
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TAGGED2_set_struct(t, nullptr); }), kNull);
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TAGGED2_get_type(t, nullptr); }), kNull);
}

// live_count is read relative to its start, because other tests may leave instances alive. A
// TransientClassB counts in TransientClass's count too, hence start + 2.
TEST(KeltestTransientObjects, OperationsAndTheLiveCount) {
    const int start = TransientClass::live_count;
    auto *a = new TransientClass;
    auto *b = new TransientClassB;
    EXPECT_EQ(TransientClass::live_count, start + 2);

    // Seeded with One so that the Zero read for a proves the entry wrote it.
    WJ_KELTEST_TRANSIENT_OBJ_obj_type type = WJ_KELTEST_TRANSIENT_OBJ_obj_type_One;
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJ_get_type(a, &type), 0);
    EXPECT_EQ(type, WJ_KELTEST_TRANSIENT_OBJ_obj_type_Zero);
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJ_get_type(b, &type), 0);
    EXPECT_EQ(type, WJ_KELTEST_TRANSIENT_OBJ_obj_type_One);

    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJ_set_int_id(b, 5), 0);
    int id = 0;
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJ_get_int_id(b, &id), 0);
    EXPECT_EQ(id, 5);
    const WJ_KELTEST_TRANSIENT_OBJ_struct1 in{9, 1.5};
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJ_set_struct(a, &in), 0);
    WJ_KELTEST_TRANSIENT_OBJ_struct1 out{};
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJ_get_struct(a, &out), 0);
    EXPECT_EQ(out.I, 9);
    EXPECT_EQ(out.D, 1.5);

    char *name = nullptr;
    // The name is a storage-manager string that the caller owns and frees.
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJ_get_typename(a, &name), 0);
    EXPECT_STREQ(name, "KelTestNamespace.Subspace.TransientObj");
    SM_free(name);
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJ_get_typename(b, &name), 0);
    EXPECT_STREQ(name, "KelTestNamespace.Subspace.TransientObjB");
    SM_free(name);

    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJ_dispose(a), 0);
    // Disposing of null returns 0 and changes no count.
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJ_dispose(nullptr), 0) << "a null object is left alone";
    EXPECT_EQ(TransientClass::live_count, start + 1);
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJ_dispose(b), 0);
    EXPECT_EQ(TransientClass::live_count, start);
}

TEST(KeltestTransientObjects, StructBCopiesTheNameBothWays) {
    // A stack object, never disposed of through the binding.
    TransientClassB b;
    // Seeded with B true, so the false read proves that the entry wrote it.
    WJ_KELTEST_TRANSIENT_OBJB_struct2 out{true, nullptr};
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJB_get_struct_b(&b, &out), 0);
    EXPECT_FALSE(out.B);
    EXPECT_EQ(out.S, nullptr) << "a name never set";

    char text[] = "short";
    const WJ_KELTEST_TRANSIENT_OBJB_struct2 in{true, text};
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJB_set_struct_b(&b, &in), 0);
    // Changing the caller's buffer after the set leaves the stored name as it was, so set_struct_b
    // keeps a copy of its own.
    text[0] = 'X';
    EXPECT_EQ(WJX_KELTEST_TRANSIENT_OBJB_get_struct_b(&b, &out), 0);
    EXPECT_TRUE(out.B);
    EXPECT_STREQ(out.S, "short");
    EXPECT_NE(out.S, b.name) << "a fresh copy";
    EXPECT_EQ(SM_validate(out.S), 0) << "a storage-manager block the caller frees";
    SM_free(out.S);
}

TEST(KeltestTransientObjects, NullAndWrongClassObjectsAreRefused) {
    TransientClass plain;
    // A plain TransientClass passed as a B. The B entries raise kWrongType, a different code from
    // the tagged classes' OM_ERROR_WRONG_CLASS.
    auto *not_b = reinterpret_cast<TransientClassB *>(&plain);
    WJ_KELTEST_TRANSIENT_OBJB_struct2 s{true, nullptr};
    int id = 0;
    char *name = nullptr;
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TRANSIENT_OBJB_set_struct_b(not_b, &s); }), kWrongType);
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TRANSIENT_OBJB_get_struct_b(not_b, &s); }), kWrongType);
    // For transient objects a null subject raises kNull, where a null tagged2 pointer raised
    // OM_ERROR_NO_OBJECT.
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TRANSIENT_OBJ_get_int_id(nullptr, &id); }), kNull);
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TRANSIENT_OBJ_set_int_id(nullptr, 1); }), kNull);
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TRANSIENT_OBJ_get_typename(nullptr, &name); }), kNull);
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TRANSIENT_OBJ_get_struct(&plain, nullptr); }), kNull);
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_TRANSIENT_OBJB_get_struct_b(nullptr, &s); }), kNull);
}

TEST(KeltestPointerObjects, IdsFrom99NamesAndSubclassNames) {
    // The argument picks the subclass: second reports KelTestPointerSubclass below.
    WJ_KELTEST_pointer_object_s *first = wjx_keltest_new_pointer_object(false);
    WJ_KELTEST_pointer_object_s *second = wjx_keltest_new_pointer_object(true);
    // Ids count up from 99 per process, so this holds only while no earlier test in the process
    // has made a pointer object.
    EXPECT_EQ(first->id, 99) << "the first pointer object of the process";
    EXPECT_EQ(second->id, 100);
    EXPECT_EQ(SM_ask_type(first), SM_TYPE_PERSISTENT);

    char *s = nullptr;
    EXPECT_EQ(WJX_KELTEST_POINTER_get_name(second, &s), 0);
    // The name is "Object" followed by the id, here 100.
    EXPECT_STREQ(s, "Object100");
    SM_free(s);
    EXPECT_EQ(WJX_KELTEST_POINTER_get_subclass_name(first, &s), 0);
    EXPECT_STREQ(s, "KelTestPointer");
    SM_free(s);
    EXPECT_EQ(WJX_KELTEST_POINTER_get_subclass_name(second, &s), 0);
    EXPECT_STREQ(s, "KelTestPointerSubclass");
    SM_free(s);

    EXPECT_EQ(WJX_KELTEST_POINTER_dispose(first), 0);
    EXPECT_EQ(WJX_KELTEST_POINTER_SUBCLASS_dispose(second), 0);
    // SM_validate gives nonzero once the subclass entry has freed the block.
    EXPECT_NE(SM_validate(second), 0) << "freed";
}

TEST(KeltestPointerObjects, NullFreedAndForeignBlocksAreRefused) {
    // Disposed of at once, so gone points at a freed block.
    WJ_KELTEST_pointer_object_s *gone = wjx_keltest_new_pointer_object(false);
    WJX_KELTEST_POINTER_dispose(gone);
    char *text = SM_string_copy("not a pointer object");
    char *s = nullptr;
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_POINTER_get_name(nullptr, &s); }), kNull);
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_POINTER_get_name(gone, &s); }), kGone);
    // A valid storage-manager string that is not a pointer object also raises kGone, the same as a
    // freed block.
    EXPECT_EQ(CodeOf([&] { WJX_KELTEST_POINTER_get_subclass_name(text, &s); }), kGone);
    // None of the failed calls wrote the output.
    EXPECT_EQ(s, nullptr);
    // A null pointer object is disposed of without raising.
    EXPECT_EQ(WJX_KELTEST_POINTER_dispose(nullptr), 0);
    SM_free(text);
}

} // namespace
