// Reflection over registered classes, attributes, schemas and roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "registrant_order.hpp"

namespace {

// Collects the name of each attribute id that OM_ask_class_attributes reports for cls, in the
// order the ids come back. The id array is allocated by the call, and it is released with SM_free
// once each name has been copied into a std::string. If the call leaves n at 0, the loop does not
// run and the result is empty.
std::vector<std::string> AttributeNames(int cls) {
    int n = 0;
    Orv::OM::AttributeId *ids = nullptr;
    OM_ask_class_attributes(cls, &n, &ids);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back(OM_ask_attribute_name(ids[i]));
    SM_free(ids);
    return names;
}

// Built-in meta classes are found by their registered names. An unknown name or a null name
// answers -1. The root ObjectClassId has no superclass, so it also answers -1. An id that no class
// has, such as 4711, gives a null name rather than an error.
TEST(Reflection, BuiltInClassesAndTheirTree) {
    EXPECT_EQ(OM_lookup_class("OM_schema"), Orv::OM::SchemaClassId);
    EXPECT_EQ(OM_lookup_class("OM_class"), Orv::OM::ClassClassId);
    EXPECT_EQ(OM_lookup_class("OM_attribute"), Orv::OM::AttributeClassId);
    EXPECT_EQ(OM_lookup_class("Orv::ZYTL_node"), -1);
    EXPECT_EQ(OM_lookup_class(nullptr), -1);
    EXPECT_EQ(OM_ask_superclass(Orv::OM::ObjectClassId), -1);
    EXPECT_EQ(OM_ask_superclass(Orv::OM::TaggedObjectClassId), Orv::OM::MethodicObjectClassId);
    EXPECT_EQ(OM_ask_superclass(Orv::OM::SubObjectClassId), Orv::OM::MethodicObjectClassId);
    EXPECT_STREQ(OM_ask_class_name(Orv::OM::TaggedObjectClassId), "Orv::OM::TaggedObject");
    EXPECT_EQ(OM_ask_class_name(4711), nullptr);
}

// A class's attribute list puts inherited attributes first. Child reports Parent's "size" before
// its own "extra", and GrandChild, which registers none of its own, reports the same pair. Asking
// about an attribute on a class that lacks it answers -1 or null.
TEST(Reflection, OwnAndInheritedAttributes) {
    using namespace ordertest;
    EXPECT_EQ(AttributeNames(ParentClassId), std::vector<std::string>{"size"});
    EXPECT_EQ(AttributeNames(ChildClassId), (std::vector<std::string>{"size", "extra"}));
    EXPECT_EQ(AttributeNames(GrandChildClassId), (std::vector<std::string>{"size", "extra"}));
    EXPECT_EQ(OM_ask_defining_class_of_att(GrandChildClassId, parentSizeAttId), ParentClassId);
    EXPECT_EQ(OM_ask_defining_class_of_att(ParentClassId, childExtraAttId), -1);
    EXPECT_EQ(OM_ask_attribute_type(ChildClassId, childExtraAttId), 3);
    EXPECT_EQ(OM_ask_attribute_type(ParentClassId, childExtraAttId), -1);
    EXPECT_EQ(OM_ask_attribute_p(ParentClassId, childExtraAttId), nullptr);

    // Only the first word names the attribute.
    Orv::OM::AttributeId made = OM_null_attribute;
    // Only the index is copied into an otherwise null id, yet the name and type still resolve, so
    // these lookups key on index alone and not on class_id or position.
    made.index = childExtraAttId.index;
    EXPECT_STREQ(OM_ask_attribute_name(made), "extra");
    EXPECT_EQ(OM_ask_attribute_type(GrandChildClassId, made), 3);
}

// Class and attribute meta objects are built on first request and then reused, so a second ask
// returns the same pointer. Each one carries a nonzero tag.
TEST(Reflection, MetaObjectsDescribeClassesAndAttributes) {
    using namespace ordertest;
    Orv::OM::Class *child = OM_ask_class_of_class_id(ChildClassId);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(OM_ask_class_of_class_id(ChildClassId), child); // made once
    EXPECT_EQ(child->ask_id(), ChildClassId);
    EXPECT_TRUE(Orv::OM::IsSubClass(child->ask_class_id(), Orv::OM::ClassClassId));
    unsigned tag = OM_ask_object_tag(child);
    EXPECT_NE(tag, 0u);
    // OM_check_tag_class hands the tag back when the check passes, so equality with tag shows that
    // the Child meta object is accepted as an OM_class.
    EXPECT_EQ(OM_check_tag_class(__FILE__, __LINE__, tag, OM_lookup_class("OM_class")), tag);

    // Asked through GrandChild, the attribute still names Child as its defining class, and it is
    // the same Class pointer obtained above.
    Orv::OM::Attribute *extra = OM_ask_attribute_p(GrandChildClassId, childExtraAttId);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->ask_id().index, childExtraAttId.index);
    EXPECT_STREQ(extra->ask_name(), "extra");
    EXPECT_EQ(extra->ask_defining_class(), child);
    EXPECT_NE(OM_ask_object_tag(extra), 0u);

    // The meta classes describe themselves too.
    EXPECT_EQ(AttributeNames(Orv::OM::AttributeClassId),
              (std::vector<std::string>{"id", "name", "defining_class"}));
    // Schema meta objects expose only their name, and class meta objects expose only their id.
    EXPECT_EQ(AttributeNames(Orv::OM::SchemaClassId), std::vector<std::string>{"name"});
    EXPECT_EQ(AttributeNames(Orv::OM::ClassClassId), std::vector<std::string>{"id"});
}

// announced_ids is static because the handler is a captureless lambda. The handler records each
// class meta object as it is created, then asks for it again to show that lookup already returns
// that same object during the announcement.
TEST(Reflection, MetaObjectsAreCompleteWhenAnnounced) {
    static std::vector<int> announced_ids;
    TAG_register_event_cb(
        [](TAG_event_t event, unsigned tag, void *) {
            auto *o = static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
            if (event == TAG_EVENT_CREATED && o && o->ask_class_id() == Orv::OM::ClassClassId) {
                announced_ids.push_back(static_cast<Orv::OM::Class *>(o)->ask_id());
                // Asking again from the handler finds the same object.
                EXPECT_EQ(OM_ask_class_of_class_id(announced_ids.back()), o);
            }
        },
        nullptr);
    Orv::OM::Class *c = OM_ask_class_of_class_id(ordertest::GrandChildClassId);
    ASSERT_NE(c, nullptr);
    // Exactly one class object is announced during this call, and it is GrandChild's.
    EXPECT_EQ(announced_ids, std::vector<int>{ordertest::GrandChildClassId});
    // Removing the handler keeps it from recording objects created by later tests.
    basalt_test::ClearTagEventCallbacks();
}

// Both names listed in schema_names resolve to the same schema, while ask_name answers with the
// first of them.
TEST(Reflection, SchemasListTheirClassesAndHaveRoots) {
    using namespace ordertest;
    Orv::OM::Schema *schema = OM_lookup_current_schema("ORDERTEST");
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(OM_lookup_current_schema("ordertest"), schema);
    EXPECT_EQ(OM_lookup_current_schema("NOSUCH"), nullptr);
    EXPECT_STREQ(schema->ask_name(), "ORDERTEST");
    EXPECT_EQ(OM_ask_class_schema(ChildClassId), schema);

    int count = 0;
    // The returned array belongs to the caller and is freed with SM_free. Its order is not relied
    // on, so both lists are sorted before they are compared.
    int *ids = OM_ask_classes_in_schema(schema, &count);
    ASSERT_EQ(count, 3);
    std::vector<int> got(ids, ids + count);
    SM_free(ids);
    std::vector<int> all = {ParentClassId, ChildClassId, GrandChildClassId};
    std::sort(got.begin(), got.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(got, all);

    // Every schema has a root whose file head is the schema object.
    int schema_roots = 0;
    bool found = false;
    // Root objects form a chain: passing null starts it, each call gives the next root, and a null
    // result ends it.
    for (Orv::OM::RootObject *r = OM_next_root_object(nullptr); r; r = OM_next_root_object(r)) {
        Orv::OM::Object *head = OM_ask_file_head(r);
        if (head && Orv::OM::IsSubClass(head->ask_class_id(), Orv::OM::SchemaClassId)) {
            ++schema_roots;
            found = found || head == schema;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_GE(schema_roots, 2); // the object manager's own and ORDERTEST
    // For a null schema the call answers null and sets count to 0.
    EXPECT_EQ(OM_ask_classes_in_schema(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
}

} // namespace
