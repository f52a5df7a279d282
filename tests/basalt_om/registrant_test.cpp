// Class registrants: any arrival order, filled variables, refused duplicates.
#include <gtest/gtest.h>

#include "basalt/om.hpp"
#include "basalt/testing.h"
#include "registrant_order.hpp"

namespace {

// Schema names used by the registrants that these tests create at run time.
const char *const kSchema[] = {"RUNTIME", "runtime"};

// By the time tests run, all three static registrants have completed. The ids are positive, the
// chain Parent to Child to GrandChild is linked, and each class is found by its short name or its
// full name.
TEST(Registrant, StaticRegistrantsInAnyFileOrderAreAllProcessed) {
    using namespace ordertest;
    ASSERT_GT(ParentClassId, 0);
    ASSERT_GT(ChildClassId, 0);
    ASSERT_GT(GrandChildClassId, 0);
    EXPECT_TRUE(Orv::OM::IsSubClass(GrandChildClassId, ParentClassId));
    EXPECT_TRUE(Orv::OM::IsSubClass(ChildClassId, Orv::OM::TaggedObjectClassId));
    EXPECT_FALSE(Orv::OM::IsSubClass(ParentClassId, ChildClassId));
    EXPECT_EQ(OM_ask_superclass(GrandChildClassId), ChildClassId);
    EXPECT_EQ(OM_lookup_class("Child"), ChildClassId);
    EXPECT_EQ(OM_lookup_class("ordertest::GrandChild"), GrandChildClassId);
    EXPECT_EQ(OM_ask_class_number(ChildClassId), static_cast<int>(0x80000002));

    // Constant-initialised attribute ids keep what registration wrote.
    EXPECT_GT(childExtraAttId.index, 0);
    EXPECT_EQ(childExtraAttId.class_id, ChildClassId);
    EXPECT_EQ(childExtraAttId.position, 0);
    EXPECT_GT(parentSizeAttId.index, 0);
    EXPECT_NE(parentSizeAttId.index, childExtraAttId.index);
    EXPECT_STREQ(OM_ask_attribute_name(childExtraAttId), "extra");
}

// A registrant whose parent is not yet known stays pending: its id and attribute index stay 0, and
// its short name is not found. Registering the parent then completes the child as well, filling
// child_id and child_att.
TEST(Registrant, ChildWaitsForItsParent) {
    static int parent_id = 0, child_id = 0;
    static Orv::OM::AttributeId child_att = {0, -1, -1};
    const char *const child_short[] = {"RtChild"};
    Orv::OM::ClassAttributeStruct attrs[] = {
        {&child_id,
         &child_att,
         OM_null_attribute,
         "extra",
         7,
         0,
         3,
         1,
         BASALT_OM_OFFSETOF(ordertest::Thing, extra),
         {},
         0,
         nullptr,
         {}},
    };
    Orv::OM::ClassRegistrant child("rt::Child", 1, child_short, &child_id, 2, 0x1000, 1, attrs,
                                   "rt::Parent", "runtime", 2, kSchema, 0, ordertest::Thing::Create,
                                   ordertest::Thing::SizeOf, nullptr, nullptr);
    EXPECT_EQ(child_id, 0);
    EXPECT_EQ(child_att.index, 0);
    EXPECT_EQ(OM_lookup_class("RtChild"), -1);
    // Asking the factory for class id -1 gives null instead of an object.
    EXPECT_EQ(Orv::OM::ObjectFactory::CreateObject(-1, 1, nullptr), nullptr);

    Orv::OM::ClassRegistrant parent("rt::Parent", 0, nullptr, &parent_id, 1, 0x1000, 0, nullptr,
                                    "Orv::OM::TaggedObject", "runtime", 2, kSchema, 0,
                                    ordertest::Thing::Create, ordertest::Thing::SizeOf, nullptr,
                                    nullptr);
    ASSERT_GT(parent_id, 0);
    ASSERT_GT(child_id, 0);
    EXPECT_EQ(OM_ask_superclass(child_id), parent_id);
    EXPECT_EQ(child_att.class_id, child_id);
    EXPECT_EQ(OM_ask_defining_class_of_att(child_id, child_att), child_id);

    // The object is built through the registered create callback, Thing::Create.
    auto *o = static_cast<ordertest::Thing *>(OM_create_object(child_id));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ask_class_id(), child_id);
    // Members the constructor leaves alone read as zero: the memory was zero-filled.
    EXPECT_EQ(o->size, 0);
    EXPECT_EQ(o->extra, 0);
}

// ClearReports runs first so that only this test's report is counted. A second registrant with an
// existing name is refused: its id variable stays 0 and one report mentioning "duplicate" is
// raised.
TEST(Registrant, SecondClassOfTheSameNameIsRefused) {
    basalt_test::ClearReports();
    static int first = 0, second = 0;
    Orv::OM::ClassRegistrant a("rt::Twice", 0, nullptr, &first, 1, 0, 0, nullptr,
                               "Orv::OM::TaggedObject", "runtime", 2, kSchema, 0, nullptr, nullptr,
                               nullptr, nullptr);
    Orv::OM::ClassRegistrant b("rt::Twice", 0, nullptr, &second, 1, 0, 0, nullptr,
                               "Orv::OM::TaggedObject", "runtime", 2, kSchema, 0, nullptr, nullptr,
                               nullptr, nullptr);
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, 0);
    ASSERT_EQ(basalt_test::Reports().size(), 1u);
    EXPECT_NE(basalt_test::Reports()[0].text.find("duplicate"), std::string::npos);
    // A class without a create callback has no objects.
    EXPECT_EQ(OM_create_object(first), nullptr);
}

} // namespace
