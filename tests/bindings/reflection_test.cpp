// The object-manager reflection classes through their guarded entries, over
// a small schema of two classes, and the "OMClass" property owner.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "bindings/wj_iomname_kel.hpp"
#include "bindings/wj_omattribute_kel.hpp"
#include "bindings/wj_omclass_kel.hpp"
#include "bindings/wj_omschema_kel.hpp"
#include "bindings_fixture.hpp"
#include "kelcore/property_framework.hpp"

namespace refltest {

// Starts at 0, and its address goes to node_registrant and to each node_attributes entry. Every
// test passes it wherever a class id is wanted, so the tests depend on registration having set it
// before they run.
int NodeClassId = 0;
int LeafClassId = 0;
// Holds {0, -1, -1} until registration. Its address sits in the first node_attributes entry, and
// the attribute lookups below read it to find "count".
Orv::OM::AttributeId countAttId = {0, -1, -1};
// The same as countAttId, for "owner", through the second node_attributes entry.
Orv::OM::AttributeId ownerAttId = {0, -1, -1};

// Node: int "count" and tag "owner"; Leaf derives from it and adds nothing.
class Node : public Orv::OM::TaggedObject {
public:
    // Located through BASALT_OM_OFFSETOF in node_attributes and declared there as OM_ATTR_INT.
    // Moving or retyping it must be matched in that table.
    int count;
    // Declared OM_ATTR_TAG in node_attributes. OwnAttributesAndAllAttributeInfo expects that tag
    // type for the second entry.
    unsigned owner;
    // Builds the object with placement new in the storage the caller supplies. A null memory
    // pointer yields nullptr and constructs nothing. Both registrants name this function, so Leaf
    // objects are built as Node too.
    static Orv::OM::Object *Create(void *memory, int kind, void *data) {
        return memory ? new (memory) Node(kind, data) : nullptr;
    }
    // Ignores its argument and always answers sizeof(Node). That is right for Leaf only because
    // Leaf adds no fields.
    static std::size_t SizeOf(void *) { return sizeof(Node); }

protected:
    // Protected, so outside code gets these objects only through Create.
    Node(int kind, void *data) : TaggedObject(kind, data) {}
};

namespace {

// Both registrants pass this array with a count of 2. NamesOfSchemaClassAndAttribute expects the
// schema's name to be the first entry, "REFLTEST".
const char *const schema_names[] = {"REFLTEST", "refltest"};
const char *const node_short[] = {"REFL_node"};
const char *const leaf_short[] = {"REFL_leaf"};

// The order matters: count first, then owner. Both the own-attribute list and the all-attribute
// info are checked in this order. Each offset must point into Node, because these attributes
// describe its fields.
Orv::OM::ClassAttributeStruct node_attributes[] = {
    {&NodeClassId, &countAttId, {0, -1, -1}, "count", 0x80000001, 0, Orv::OM::OM_ATTR_INT, 1,
     BASALT_OM_OFFSETOF(Node, count), {}, 0, nullptr, {}},
    {&NodeClassId, &ownerAttId, {0, -1, -1}, "owner", 0x80000002, 0, Orv::OM::OM_ATTR_TAG, 1,
     BASALT_OM_OFFSETOF(Node, owner), {}, 0, nullptr, {}},
};

// Registers Node with 2 attributes, matching the length of node_attributes, over the base named
// "Orv::OM::TaggedObject". It is defined before leaf_registrant in this translation unit, so it is
// constructed first. ClassesOfASchemaInRegistrationOrder relies on that order, Node before Leaf.
const Orv::OM::ClassRegistrant node_registrant("refltest::Node", 1, node_short, &NodeClassId,
                                               0x80000001, 0x1000, 2, node_attributes,
                                               "Orv::OM::TaggedObject", "refltest", 2,
                                               schema_names, 0, Node::Create, Node::SizeOf,
                                               nullptr, nullptr);
// Registers Leaf with no attribute table and "refltest::Node" as its base. That is why its
// superclass tag is Node's and why its only attributes are the two it inherits.
const Orv::OM::ClassRegistrant leaf_registrant("refltest::Leaf", 1, leaf_short, &LeafClassId,
                                               0x80000002, 0x1000, 0, nullptr, "refltest::Node",
                                               "refltest", 2, schema_names, 0, Node::Create,
                                               Node::SizeOf, nullptr, nullptr);

} // namespace
} // namespace refltest

namespace {

using refltest::LeafClassId;
using refltest::NodeClassId;

// Goes from class id to class object to tag, the form the guarded entries take and answer.
unsigned TagOfClass(int class_id) { return OM_ask_object_tag(OM_ask_class_of_class_id(class_id)); }

// The same path for an attribute of the given class, looked up by its AttributeId.
unsigned TagOfAttribute(int class_id, Orv::OM::AttributeId id) {
    return OM_ask_object_tag(OM_ask_attribute_p(class_id, id));
}

// Copies count tags into a vector, then releases the array with SM_free, so the caller must not
// touch tags afterwards. A count of 0 gives an empty vector.
std::vector<unsigned> TakeTags(int count, unsigned *tags) {
    std::vector<unsigned> result(tags, tags + count);
    SM_free(tags);
    return result;
}

class Reflection : public BindingTest {
protected:
    // The status of a wrapped (managed) call.
    template <class Body> int Wrapped(Body body) {
        // Between KEL_start_wrapped_call and KEL_end_wrapped_call the entries hand failures back
        // as statuses. Every test below that expects an error code goes through here.
        KEL_start_wrapped_call();
        const int status = body();
        KEL_end_wrapped_call();
        return status;
    }
    // Expects status 0 and frees the returned string with SM_free. A null name is mapped to
    // "(null)", so a missing name fails the comparison instead of building a std::string from a
    // null pointer.
    std::string Name(unsigned tag) {
        char *name = nullptr;
        EXPECT_EQ(XWJ_OM_get_object_name(tag, &name), 0);
        std::string text = name != nullptr ? name : "(null)";
        SM_free(name);
        return text;
    }
};

// The schema answers the first of schema_names, the class its full registered name, and the
// attribute its name from node_attributes.
TEST_F(Reflection, NamesOfSchemaClassAndAttribute) {
    EXPECT_EQ(Name(OM_ask_object_tag(OM_ask_class_schema(NodeClassId))), "REFLTEST");
    EXPECT_EQ(Name(TagOfClass(LeafClassId)), "refltest::Leaf");
    EXPECT_EQ(Name(TagOfAttribute(NodeClassId, refltest::ownerAttId)), "owner");
}

// name is seeded with a non-null value so the test can see the entry clear it. A live Node has no
// name and tag 0 names nothing. Both answer status 1 with a null name rather than raising.
TEST_F(Reflection, ObjectsWithoutANameAnswerOneAndNoName) {
    Orv::OM::Object *node = OM_create_object(NodeClassId);
    const unsigned node_tag = OM_ask_object_tag(node);
    for (unsigned tag : {node_tag, 0u}) {
        char *name = reinterpret_cast<char *>(1);
        EXPECT_EQ(XWJ_OM_get_object_name(tag, &name), 1) << tag;
        EXPECT_EQ(name, nullptr);
    }
    // The variant text asks dead tags directly, without a wrapper.
    OM_delete_object(node);
    char *name = reinterpret_cast<char *>(1);
    // node_tag now refers to a deleted object. WJX answers 1 and a null name, the same as the
    // wrapped entry gave for a live object without a name.
    EXPECT_EQ(WJX_OM_get_object_name(node_tag, &name), 1);
    EXPECT_EQ(name, nullptr);
}

// The same tag gives true and two different class tags give false. The second call reuses same, so
// it must overwrite the earlier true.
TEST_F(Reflection, CompareWithComparesTags) {
    const unsigned a = TagOfClass(NodeClassId), b = TagOfClass(LeafClassId);
    bool same = false;
    EXPECT_EQ(XWJ_OM_compare_with(a, a, &same), 0);
    EXPECT_TRUE(same);
    EXPECT_EQ(XWJ_OM_compare_with(a, b, &same), 0);
    EXPECT_FALSE(same);
}

// The schema lists its classes in registration order, Node then Leaf. The array comes back
// SM-allocated and TakeTags releases it.
TEST_F(Reflection, ClassesOfASchemaInRegistrationOrder) {
    int count = -1;
    unsigned *classes = nullptr;
    const unsigned schema = OM_ask_object_tag(OM_ask_class_schema(NodeClassId));
    ASSERT_EQ(XWJ_OMSCHEMA_get_classes(schema, &count, &classes), 0);
    EXPECT_EQ(TakeTags(count, classes),
              (std::vector<unsigned>{TagOfClass(NodeClassId), TagOfClass(LeafClassId)}));
}

// super is seeded with 1 so a written 0 can be told apart from an untouched output. The root class
// ObjectClassId has superclass 0 rather than an error.
TEST_F(Reflection, SuperclassIsATagOrZero) {
    unsigned super = 1;
    ASSERT_EQ(XWJ_OMCLASS_get_superclass(TagOfClass(LeafClassId), &super), 0);
    EXPECT_EQ(super, TagOfClass(NodeClassId));
    ASSERT_EQ(XWJ_OMCLASS_get_superclass(TagOfClass(Orv::OM::ObjectClassId), &super), 0);
    EXPECT_EQ(super, 0u);
}

// get_attributes takes a class pointer, while get_all_attribute_info takes a class tag. Leaf's own
// list is empty, but its array is still freed. The full info lists both inherited entries, with
// Node as defining class and Node's schema. Each Name is freed, then the array.
TEST_F(Reflection, OwnAttributesAndAllAttributeInfo) {
    Orv::OM::Class *node = OM_ask_class_of_class_id(NodeClassId);
    Orv::OM::Class *leaf = OM_ask_class_of_class_id(LeafClassId);
    int count = -1;
    unsigned *attributes = nullptr;
    ASSERT_EQ(XWJ_OMCLASS_get_attributes(node, &count, &attributes), 0);
    const std::vector<unsigned> own = TakeTags(count, attributes);
    EXPECT_EQ(own, (std::vector<unsigned>{TagOfAttribute(NodeClassId, refltest::countAttId),
                                          TagOfAttribute(NodeClassId, refltest::ownerAttId)}));
    ASSERT_EQ(XWJ_OMCLASS_get_attributes(leaf, &count, &attributes), 0);
    EXPECT_EQ(count, 0) << "a class that defines none has no own attributes";
    SM_free(attributes);

    int n = -1;
    WJ_OMATTRIBUTE_info *info = nullptr;
    ASSERT_EQ(XWJ_OMCLASS_get_all_attribute_info(TagOfClass(LeafClassId), &n, &info), 0);
    ASSERT_EQ(n, 2) << "inherited attributes are described";
    const unsigned schema = OM_ask_object_tag(OM_ask_class_schema(NodeClassId));
    EXPECT_STREQ(info[0].Name, "count");
    EXPECT_EQ(info[0].Type, WJ_OMATTRIBUTE_TYPE_Int);
    EXPECT_STREQ(info[1].Name, "owner");
    EXPECT_EQ(info[1].Type, WJ_OMATTRIBUTE_TYPE_Tag);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(info[i].DefiningClass, TagOfClass(NodeClassId));
        EXPECT_EQ(info[i].DefiningSchema, schema);
        SM_free(info[i].Name);
    }
    SM_free(info);
}

// Leaf inherits "count" but is not its defining class, so only Node answers true.
TEST_F(Reflection, IsDefiningClassFor) {
    Orv::OM::Class *node = OM_ask_class_of_class_id(NodeClassId);
    Orv::OM::Class *leaf = OM_ask_class_of_class_id(LeafClassId);
    Orv::OM::Attribute *count = OM_ask_attribute_p(NodeClassId, refltest::countAttId);
    bool result = false;
    EXPECT_EQ(XWJ_OMCLASS_is_defining_class_for(node, count, &result), 0);
    EXPECT_TRUE(result);
    EXPECT_EQ(XWJ_OMCLASS_is_defining_class_for(leaf, count, &result), 0);
    EXPECT_FALSE(result);
}

// Bad subjects and arguments give a status, never a crash.
TEST_F(Reflection, BadInputGivesAStatus) {
    // At level 0 the codes seen are the ones the entries raise themselves.
    // CheckingLevelChecksTheTagFirst shows level 1 answering differently for a zero tag.
    basalt_test::ScopedCheckingLevel level(0);
    Orv::OM::Class *node = OM_ask_class_of_class_id(NodeClassId);
    Orv::OM::Attribute *count = OM_ask_attribute_p(NodeClassId, refltest::countAttId);
    const unsigned attribute_tag = OM_ask_object_tag(count);
    unsigned tag = 0;
    int n = 0;
    unsigned *tags = nullptr;
    bool flag = false;
    WJ_OMATTRIBUTE_info info{};
    WJ_OMATTRIBUTE_info *infos = nullptr;

    // A zero subject tag gives 3520012 from each entry that takes a tag.
    EXPECT_EQ(Wrapped([&] { return XWJ_OMCLASS_get_superclass(0, &tag); }), 3520012);
    EXPECT_EQ(Wrapped([&] { return XWJ_OMSCHEMA_get_classes(0, &n, &tags); }), 3520012);
    EXPECT_EQ(Wrapped([&] { return XWJ_OMATTRIBUTE_get_info(0, &info); }), 3520012);
    EXPECT_EQ(Wrapped([&] { return XWJ_OMCLASS_get_all_attribute_info(0, &n, &infos); }),
              3520012);
    // A null class or attribute pointer gives 3520011 instead.
    EXPECT_EQ(Wrapped([&] { return XWJ_OMCLASS_get_attributes(nullptr, &n, &tags); }), 3520011);
    EXPECT_EQ(Wrapped([&] { return XWJ_OMCLASS_is_defining_class_for(nullptr, count, &flag); }),
              3520011);
    EXPECT_EQ(Wrapped([&] { return XWJ_OMCLASS_is_defining_class_for(node, nullptr, &flag); }),
              3520011);
    // Implementations called directly meet dead tags too.
    try {
        // 987654 is used as a tag with no live object. The WJX implementation throws
        // Orv::Error::Exception carrying 3520012 instead of returning a status, so reaching
        // ADD_FAILURE means nothing was thrown.
        WJX_OMCLASS_get_superclass(987654, &tag);
        ADD_FAILURE() << "a dead tag is an error";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), 3520012);
    }
    // A tag of another class is refused at every checking level.
    EXPECT_EQ(Wrapped([&] { return XWJ_OMCLASS_get_superclass(attribute_tag, &tag); }),
              OM_ERROR_WRONG_CLASS);
    EXPECT_EQ(Wrapped([&] { return XWJ_OMCLASS_get_all_attribute_info(attribute_tag, &n, &infos); }),
              OM_ERROR_WRONG_CLASS);
    // infos was null before the failing call and must still be null after it.
    EXPECT_EQ(infos, nullptr) << "outputs are assigned only when complete";
}

TEST_F(Reflection, CheckingLevelChecksTheTagFirst) {
    // At level 1 a zero tag fails with OM_ERROR_NO_OBJECT, not the 3520012 seen at level 0.
    basalt_test::ScopedCheckingLevel level(1);
    unsigned tag = 0;
    EXPECT_EQ(Wrapped([] {
                  unsigned super = 0;
                  return XWJ_OMCLASS_get_superclass(0, &super);
              }),
              OM_ERROR_NO_OBJECT);
    (void)tag;
}

TEST_F(Reflection, SuperclassPropertyThroughItsOwner) {
    // The owner is found by the name "OMClass".
    Orv::Property::Owner *owner = Orv::Kel::PropertyMapper::GetPropertyOwner("OMClass");
    ASSERT_NE(owner, nullptr);
    Orv::OM::Object *leaf = OM_ask_class_of_class_id(LeafClassId);
    // Property names match regardless of case. Each value is a Tag that the caller frees with
    // delete.
    for (const char *spelling : {"Superclass", "superclass", "SUPERCLASS"}) {
        Orv::Property::Value *value = owner->GetProperty(leaf, spelling);
        ASSERT_NE(value, nullptr) << spelling;
        EXPECT_EQ(static_cast<Orv::Property::Tag *>(value)->GetTag(), TagOfClass(NodeClassId));
        delete value;
    }
    // "Name" is not a property of this owner, so no value is made.
    EXPECT_EQ(owner->GetProperty(leaf, "Name"), nullptr);

    // A null object still gets a Superclass value, holding tag 0.
    Orv::Property::Value *none = owner->GetProperty(nullptr, "Superclass");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(static_cast<Orv::Property::Tag *>(none)->GetTag(), 0u);
    delete none;

    Orv::Property::List list;
    owner->GetProperties(leaf, &list);
    // GetProperties lists exactly one property, Superclass.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_STREQ(list.NameAt(0), "Superclass");
    EXPECT_EQ(static_cast<Orv::Property::Tag *>(list.ValueAt(0))->GetTag(), TagOfClass(NodeClassId));

    Orv::Property::Tag other(12345);
    // Setting a different tag leaves the superclass unchanged, as read back through the guarded
    // entry.
    owner->SetProperty(leaf, "Superclass", &other);
    unsigned super = 0;
    ASSERT_EQ(XWJ_OMCLASS_get_superclass(TagOfClass(LeafClassId), &super), 0);
    EXPECT_EQ(super, TagOfClass(NodeClassId)) << "the property is read-only";
}

TEST_F(Reflection, OwnersOfTheThreeClassesAreRegistered) {
    char **names = nullptr;
    int count = 0;
    // Each name and the array are SM-allocated and freed in turn. Only the presence of the three
    // owners is checked, so other owners may also be registered.
    Orv::Kel::PropertyMapper::GetClasses(&count, &names);
    std::vector<std::string> found;
    for (int i = 0; i < count; ++i) {
        found.push_back(names[i]);
        SM_free(names[i]);
    }
    SM_free(names);
    for (const char *name : {"OMAttribute", "OMClass", "OMSchema"})
        EXPECT_NE(std::find(found.begin(), found.end(), name), found.end()) << name;
}

} // namespace
