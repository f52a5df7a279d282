// The KELTEST classes: registration, ids per family, sub-object replacement,
// arithmetic of the derived classes and journal class names.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "kelcore/keltest_classes.hpp"

namespace {

using namespace Orv;

// The class's attribute ids include inherited ones. With own_only set, only the ids whose defining
// class is cls itself are kept. The names are copied into strings before the id array is freed
// with SM_free.
std::vector<std::string> Attributes(int cls, bool own_only) {
    int n = 0;
    OM::AttributeId *ids = nullptr;
    OM_ask_class_attributes(cls, &n, &ids);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        if (!own_only || OM_ask_defining_class_of_att(cls, ids[i]) == cls)
            names.push_back(OM_ask_attribute_name(ids[i]));
    SM_free(ids);
    return names;
}

TEST(KeltestRegistration, SchemaHoldsTheNineClassesInRegistrationOrder) {
    OM::Schema *schema = OM_lookup_current_schema("KELTEST");
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(OM_lookup_current_schema("Orv::KELTEST"), schema);
    int count = 0;
    // Classes come back in registration order; the array is the caller's to free.
    int *ids = OM_ask_classes_in_schema(schema, &count);
    std::vector<std::string> names;
    std::vector<unsigned> numbers;
    for (int i = 0; i < count; ++i) {
        names.push_back(OM_ask_class_name(ids[i]));
        numbers.push_back(static_cast<unsigned>(OM_ask_class_number(ids[i])));
    }
    SM_free(ids);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Orv::KELTEST_tagged_ompp_object", "Orv::KELTEST_subobject_ompp",
                         "Orv::KELTEST_tagged_object", "Orv::KELTEST_subobject",
                         "Orv::KELTEST_tagged2_object", "Orv::KELTEST_tagged2_ompp_object",
                         "Orv::KELTEST_tagged2b_ompp_object", "Orv::KELTEST_tagged2b_object",
                         "Orv::KELTEST_tagged2c_ompp_object"}));
    std::vector<unsigned> expected;
    // The nine class numbers are consecutive: 0x8000000A up to 0x80000012 inclusive.
    for (unsigned n = 0x8000000A; n <= 0x80000012; ++n)
        expected.push_back(n);
    EXPECT_EQ(numbers, expected);
    // Lookup by the unqualified name gives the same id that the class exposes as its static
    // ThisClassId, which is the very same object.
    EXPECT_EQ(OM_lookup_class("KELTEST_tagged2b_object"), KELTEST_tagged2b_objectClassId);
    EXPECT_EQ(&KELTEST_tagged2b_object::ThisClassId, &KELTEST_tagged2b_objectClassId);
}

TEST(KeltestRegistration, ClassTreeAndAttributes) {
    EXPECT_EQ(OM_ask_superclass(KELTEST_tagged2b_objectClassId), KELTEST_tagged2_objectClassId);
    EXPECT_EQ(OM_ask_superclass(KELTEST_tagged2c_ompp_objectClassId),
              KELTEST_tagged2_ompp_objectClassId);
    EXPECT_TRUE(OM::IsSubClass(KELTEST_subobjectClassId, OM::SubObjectClassId));
    EXPECT_TRUE(OM::IsSubClass(KELTEST_tagged2_objectClassId, OM::TaggedObjectClassId));
    EXPECT_FALSE(OM::IsSubClass(KELTEST_tagged2_ompp_objectClassId, KELTEST_tagged_objectClassId));

    // my_subobject and id are defined by the tagged OM++ class itself. tagged2b defines none of
    // its own: it inherits my_subobject and id through tagged, and d and i through tagged2.
    EXPECT_EQ(Attributes(KELTEST_tagged_ompp_objectClassId, true),
              (std::vector<std::string>{"my_subobject", "id"}));
    EXPECT_EQ(Attributes(KELTEST_tagged2b_objectClassId, false),
              (std::vector<std::string>{"my_subobject", "id", "d", "i"}));
    EXPECT_TRUE(Attributes(KELTEST_tagged2b_objectClassId, true).empty());
    // The type codes are compared as raw numbers.
    EXPECT_EQ(OM_ask_attribute_type(KELTEST_tagged2b_objectClassId,
                                    KELTEST_tagged_object::my_subobjectAttId),
              4);
    EXPECT_EQ(OM_ask_attribute_type(KELTEST_tagged2_objectClassId, KELTEST_tagged2_object::dAttId),
              6);
    EXPECT_EQ(OM_ask_attribute_type(KELTEST_subobjectClassId, KELTEST_subobject::idAttId), 3);
    EXPECT_EQ(KELTEST_subobject_ompp::idAttId.class_id, KELTEST_subobject_omppClassId);
}

TEST(KeltestFamilies, IdsCountPerFamilyAndTagged2UsesOneUp) {
    // The numbers below assume that no object of these families was made earlier in the process.
    // The tagged family hands out ids 1, 2, 3 and sub-object ids 1001, 1002, 1003. tagged2 is
    // given 42 as its id, yet it still uses up id 2, so b gets 3. The OM++ family counts on its
    // own: p gets 1 and 1001, and the tagged2c OM++ object then gets 1002.
    KELTEST_tagged_object *a = KELTEST_tagged_objectFactory::make_one(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_id(), 1);
    EXPECT_EQ(a->get_subobject_id(), 1001);
    KELTEST_tagged_ompp_object *p = KELTEST_tagged_ompp_objectFactory::make_one(0);
    EXPECT_EQ(p->get_id(), 1);
    EXPECT_EQ(p->get_subobject_id(), 1001);

    KELTEST_tagged2_object *t2 = KELTEST_tagged2_objectFactory::make_one(42);
    EXPECT_EQ(t2->get_id(), 42);
    EXPECT_EQ(t2->get_subobject_id(), 1002);
    KELTEST_tagged_object *b = KELTEST_tagged_objectFactory::make_one(0);
    EXPECT_EQ(b->get_id(), 3);
    EXPECT_EQ(b->get_subobject_id(), 1003);
    EXPECT_EQ(KELTEST_tagged2c_ompp_objectFactory::make_one(7)->get_subobject_id(), 1002);

    // Every new object is tagged, newly created and sits in its family's file.
    unsigned tag = OM_ask_object_tag(a);
    EXPECT_TRUE(a->IsNewlyCreated());
    EXPECT_STREQ(TAG_ask_filename_of_file_id(TAG_ask_file_id_of_tag(tag)), "KELTEST module root");
    EXPECT_STREQ(TAG_ask_filename_of_file_id(TAG_ask_file_id_of_tag(OM_ask_object_tag(p))),
                 "KELTEST module root OM++");
    EXPECT_EQ(TAG_ask_sub_file_id_of_tag(OM_ask_object_tag(b)), 3);
}

TEST(KeltestFamilies, NewSubobjectReplacesAndDeletesTheOldOne) {
    KELTEST_tagged_object *a = KELTEST_tagged_objectFactory::make_one(0);
    KELTEST_subobject *old = a->get_subobject();
    unsigned old_special = OM_ask_special_tag(old);
    // The fresh sub-object takes the next sub-object id, 1002. The old one is deleted, and its
    // special tag no longer resolves to a pointer.
    a->new_subobject();
    EXPECT_NE(a->get_subobject(), old);
    EXPECT_EQ(a->get_subobject_id(), 1002);
    EXPECT_EQ(TAG_ask_pointer_of_tag(old_special), nullptr);
    EXPECT_TRUE(basalt_test::IsDeleted(old));

    // Deleting the owner deletes the sub-object it owns.
    KELTEST_subobject *current = a->get_subobject();
    OM_delete_object(a);
    EXPECT_TRUE(basalt_test::IsDeleted(current));
}

TEST(KeltestFamilies, MissingSubobjectIsRefusedNotFollowed) {
    KELTEST_tagged_ompp_object *p = KELTEST_tagged_ompp_objectFactory::make_one(0);
    // A null sub-object pointer makes get_subobject_id throw code 3520022. It does not dereference
    // the pointer; FAIL is reached only if nothing is thrown.
    OM_set_pointer(p, KELTEST_tagged_ompp_object::my_subobjectAttId, nullptr);
    try {
        p->get_subobject_id();
        FAIL();
    } catch (const Orv::Error::Exception &e) {
        EXPECT_EQ(e.askCode(), 3520022);
    }
}

TEST(KeltestFamilies, AttributesAreLoggedBeforeEachChangeAndPrintAtTheirOffsets) {
    KELTEST_tagged2_ompp_object *o = KELTEST_tagged2_ompp_objectFactory::make_one(5);
    // Clearing the logged flags makes o count as unlogged. set_attributes then logs it once, even
    // though it changes both i and d.
    basalt_test::ClearLoggedFlags();
    int before = basalt_test::LogCount(o);
    o->set_attributes(17, 2.5);
    EXPECT_EQ(basalt_test::LogCount(o), before + 1); // the second log is skipped: already logged
    int i = 0;
    double d = 0;
    o->get_attributes(&i, &d);
    EXPECT_EQ(i, 17);
    EXPECT_EQ(d, 2.5);

    basalt_test::ClearSyslog();
    // The full print writes each attribute as two spaces, its name, " = ", its value and a
    // newline.
    OM_error_print_object_in_full(o);
    std::string log = basalt_test::SyslogText();
    EXPECT_NE(log.find("  id = 5\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  i = 17\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  d = 2.5\n"), std::string::npos) << log;
}

struct Arithmetic {
    double got;
    double expected;
};

// The results are compared bit for bit with memcmp, so even 0.0 against -0.0 would fail.
// Multiplying by a stored reciprocal gives 7 * 0.1 = 0.7000000000000001 and 3 * 0.1 =
// 0.30000000000000004, where true division would give 0.7 and 0.3.
TEST(KeltestArithmetic, ProductsWithStoredReciprocalsAreBitExact) {
    auto *b = KELTEST_tagged2b_objectFactory::make_one(1);
    auto *bo = KELTEST_tagged2b_ompp_objectFactory::make_one(1);
    auto *c = KELTEST_tagged2c_ompp_objectFactory::make_one(1);
    const Arithmetic cases[] = {
        {b->divide_by_10(7), 0.7000000000000001},
        {b->divide_by_10(3), 0.30000000000000004},
        {bo->divide_by_10(7), 0.7000000000000001},
        {c->divide_by_30(3), 0.1},
        {c->divide_by_30(-30), -1.0},
        {b->divide_by_10(0), 0.0},
    };
    for (const Arithmetic &a : cases)
        EXPECT_EQ(std::memcmp(&a.got, &a.expected, sizeof(double)), 0)
            << a.got << " vs " << a.expected;
}

TEST(KeltestArithmetic, IdArithmeticAndTypeCodes) {
    auto *t = KELTEST_tagged2_objectFactory::make_one(10);
    // With id 10: 10 - 3 = 7, and 10 + (-15) = -5.
    EXPECT_EQ(t->negate_and_add_id(3), 7);
    EXPECT_EQ(t->add_to_id(-15), -5);
    // Extremes wrap as 32-bit ints instead of being undefined.
    EXPECT_EQ(t->negate_and_add_id(INT_MIN), static_cast<int>(10u + 0x80000000u));
    EXPECT_EQ(t->add_to_id(INT_MAX), static_cast<int>(10u + 0x7fffffffu));

    // The type codes are 0 for the tagged2 classes, 1 for the tagged2b classes and 2 for tagged2c.
    EXPECT_EQ(t->get_type(), 0);
    EXPECT_EQ(KELTEST_tagged2_ompp_objectFactory::make_one(1)->get_type(), 0);
    EXPECT_EQ(KELTEST_tagged2b_objectFactory::make_one(1)->get_type(), 1);
    EXPECT_EQ(KELTEST_tagged2b_ompp_objectFactory::make_one(1)->get_type(), 1);
    KELTEST_tagged2_ompp_object *c = KELTEST_tagged2c_ompp_objectFactory::make_one(1);
    EXPECT_EQ(c->get_type(), 2); // through the base's slot
}

TEST(KeltestJournalNames, EachClassAnswersAFreshCopyOfItsName) {
    struct Case {
        OM::MethodicObject *object;
        const char *name;
    };
    KELTEST_tagged_object *t = KELTEST_tagged_objectFactory::make_one(0);
    KELTEST_tagged_ompp_object *p = KELTEST_tagged_ompp_objectFactory::make_one(0);
    const Case cases[] = {
        {t, "KelTestNamespace.Tagged"},
        {t->get_subobject(), "KelTestNamespace.Subobject"},
        {p, "KelTestNamespace.OMPPTagged"},
        {p->get_subobject(), "KelTestNamespace.OMPPSubobject"},
        {KELTEST_tagged2_objectFactory::make_one(1), "KelTestNamespace.Subspace.Tagged2"},
        {KELTEST_tagged2_ompp_objectFactory::make_one(1), "KelTestNamespace.Subspace.OMPPTagged2"},
        {KELTEST_tagged2b_objectFactory::make_one(1), "KelTestNamespace.Subspace.Tagged2b"},
        {KELTEST_tagged2b_ompp_objectFactory::make_one(1),
         "KelTestNamespace.Subspace.OMPPTagged2b"},
        {KELTEST_tagged2c_ompp_objectFactory::make_one(1),
         "KelTestNamespace.Subspace.OMPPTagged2c"},
    };
    // Each call returns a new SM block, so the two pointers differ, and both must be freed.
    for (const Case &c : cases) {
        char *first = c.object->ask_journal_class_name();
        char *second = c.object->ask_journal_class_name();
        EXPECT_STREQ(first, c.name);
        EXPECT_NE(first, second);
        EXPECT_TRUE(basalt_test::IsSmBlock(first));
        SM_free(first);
        SM_free(second);
    }
}

} // namespace
