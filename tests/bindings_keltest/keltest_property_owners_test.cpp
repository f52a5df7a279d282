// The property owners of the test namespace classes, found by journal class
// name as the property framework finds them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/om.hpp"
#include "basalt/property.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "kelcore/keltest_classes.hpp"
#include "kelcore/property_framework.hpp"

namespace {

using namespace Orv;
using Orv::Kel::PropertyMapper;
using Orv::Property::Value;

// Reports are cleared first, so that any report left after the lookup is taken as the lookup's
// failure. The owner is returned as found either way.
Orv::Property::Owner *OwnerOf(const char *name) {
    basalt_test::ClearReports();
    Orv::Property::Owner *owner = PropertyMapper::GetPropertyOwner(name);
    EXPECT_TRUE(basalt_test::Reports().empty()) << "no owner registered for " << name;
    return owner;
}

// Gives -1 with a failed expectation when the value is absent or is not an Integer.
int IntegerOf(const Value *value) {
    auto *integer = dynamic_cast<const Orv::Property::Integer *>(value);
    EXPECT_NE(integer, nullptr);
    return integer ? integer->GetValue() : -1;
}

// Keeps the names in the list's own order, which the list test compares exactly.
std::vector<std::string> Names(const Orv::Property::List &list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.emplace_back(list.NameAt(i));
    return names;
}

// Each class is looked up by its qualified name and by its short name. Both must give the same
// owner, and no two classes may share one.
TEST(KeltestPropertyOwners, EveryClassHasItsOwnerUnderBothNames) {
    const char *names[][2] = {
        {"KelTestNamespace.OMPPSubobject", "OMPPSubobject"},
        {"KelTestNamespace.Subobject", "Subobject"},
        {"KelTestNamespace.OMPPTagged", "OMPPTagged"},
        {"KelTestNamespace.Tagged", "Tagged"},
        {"KelTestNamespace.Subspace.OMPPTagged2", "OMPPTagged2"},
        {"KelTestNamespace.Subspace.OMPPTagged2b", "OMPPTagged2b"},
        {"KelTestNamespace.Subspace.OMPPTagged2c", "OMPPTagged2c"},
        {"KelTestNamespace.Subspace.Tagged2", "Tagged2"},
        {"KelTestNamespace.Subspace.Tagged2b", "Tagged2b"},
    };
    std::vector<Orv::Property::Owner *> seen;
    for (const auto &name : names) {
        Orv::Property::Owner *owner = OwnerOf(name[0]);
        EXPECT_EQ(OwnerOf(name[1]), owner) << name[1];
        // Each owner is compared against every earlier one, so the nine owners are pairwise
        // distinct.
        for (Orv::Property::Owner *other : seen)
            EXPECT_NE(owner, other) << name[0] << " has an owner of its own";
        seen.push_back(owner);
    }
}

TEST(KeltestPropertyOwners, NamesAreMatchedWithoutRegardToCase) {
    // make_one(0) gives an object whose Id reads 1 and whose SubobjectId reads 1001 below.
    auto *object = KELTEST_tagged_objectFactory::make_one(0);
    Orv::Property::Owner *owner = OwnerOf("KelTestNamespace.Tagged");
    // Case and underscores make no difference: all four spellings reach SubobjectId.
    for (const char *name : {"SUBOBJECTID", "subobject_id", "SubObject_ID", "subobjectid"}) {
        // The caller owns each returned value, hence the unique_ptr.
        std::unique_ptr<Value> value(owner->GetProperty(object, name));
        EXPECT_EQ(IntegerOf(value.get()), 1001) << name;
    }
    // A name with a space, a near miss, an empty name and a null name all find nothing and return
    // null.
    for (const char *name : {"subobject id", "Ids", "", static_cast<const char *>(nullptr)})
        EXPECT_EQ(owner->GetProperty(object, name), nullptr) << (name ? name : "(null)");
    std::unique_ptr<Value> id(owner->GetProperty(object, "ID"));
    EXPECT_EQ(IntegerOf(id.get()), 1);
    // Subobject reads as a Tag holding the special tag of the object's subobject, which is
    // nonzero.
    std::unique_ptr<Value> sub(owner->GetProperty(object, "subobject"));
    auto *tag = dynamic_cast<Orv::Property::Tag *>(sub.get());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetTag(), OM_ask_special_tag(object->get_subobject()));
    EXPECT_NE(tag->GetTag(), 0u);
}

TEST(KeltestPropertyOwners, DerivedOwnersAnswerTypeAndForwardTheRest) {
    // Id 33 is answered through the OMPPTagged owner; only Type belongs to the OMPPTagged2b owner
    // itself.
    auto *o2b = KELTEST_tagged2b_ompp_objectFactory::make_one(33);
    Orv::Property::Owner *owner = OwnerOf("KelTestNamespace.Subspace.OMPPTagged2b");
    std::unique_ptr<Value> id(owner->GetProperty(o2b, "Id"));
    EXPECT_EQ(IntegerOf(id.get()), 33) << "answered by the OMPPTagged owner";
    std::unique_ptr<Value> type(owner->GetProperty(o2b, "type"));
    auto *e = dynamic_cast<Orv::Property::Enum *>(type.get());
    ASSERT_NE(e, nullptr);
    // The enum's value is 1 and its names run to TypeTwoC at 2. The tagged2 enum below stops at 1.
    EXPECT_EQ(e->GetValue(), 1);
    EXPECT_STREQ(e->NameOf(2), "TypeTwoC");
    // An unknown property name returns null.
    EXPECT_EQ(owner->GetProperty(o2b, "Nothing"), nullptr);

    auto *t2 = KELTEST_tagged2_objectFactory::make_one(4);
    std::unique_ptr<Value> t2type(OwnerOf("Tagged2")->GetProperty(t2, "Type"));
    auto *e2 = dynamic_cast<Orv::Property::Enum *>(t2type.get());
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(e2->GetValue(), 0);
    EXPECT_STREQ(e2->NameOf(1), "TypeTwoB");
    EXPECT_EQ(e2->NameOf(2), nullptr) << "the plain family knows two types";
}

TEST(KeltestPropertyOwners, ListsHoldTypeFirstThenTheBasesProperties) {
    auto *t2 = KELTEST_tagged2_objectFactory::make_one(7);
    Orv::Property::List list;
    // Type comes first, then the base class's three properties in the base owner's order.
    OwnerOf("KelTestNamespace.Subspace.Tagged2")->GetProperties(t2, &list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Type", "Subobject", "Id", "SubobjectId"}));
    EXPECT_EQ(IntegerOf(list.GetProperty("Id")), 7);

    Orv::Property::List sub_list;
    // The subobject of a fresh OMPPTagged object, whose Id is 1001.
    auto *subobject = KELTEST_tagged_ompp_objectFactory::make_one(0)->get_subobject();
    OwnerOf("OMPPSubobject")->GetProperties(subobject, &sub_list);
    EXPECT_EQ(Names(sub_list), (std::vector<std::string>{"Id"}));
    EXPECT_EQ(IntegerOf(sub_list.GetProperty("Id")), 1001);
}

// A null object is answered with 0 in lists and by name alike.
TEST(KeltestPropertyOwners, NullObjectAnswersZero) {
    // Two derived owners and one base owner.
    for (const char *name : {"KelTestNamespace.Subspace.OMPPTagged2c",
                             "KelTestNamespace.Subspace.Tagged2b", "Subobject"}) {
        Orv::Property::List list;
        Orv::Property::Owner *owner = OwnerOf(name);
        // Every property still appears without an object. ASSERT_GT keeps the loop from passing on
        // an empty list.
        owner->GetProperties(nullptr, &list);
        ASSERT_GT(list.Count(), 0) << name;
        for (int i = 0; i < list.Count(); ++i) {
            // The string form is a storage-manager block, freed after the check. "TypeTwo" is the
            // name the Type enum gives to 0.
            char *text = list.ValueAt(i)->GetDataInStringForm(0);
            const std::string property = list.NameAt(i);
            EXPECT_TRUE(std::string(text) == "0" || std::string(text) == "TypeTwo")
                << name << "." << property << " = " << text;
            SM_free(text);
            // Each name from the list is also asked for singly and must answer the same way.
            std::unique_ptr<Value> single(owner->GetProperty(nullptr, property.c_str()));
            ASSERT_NE(single, nullptr) << property;
            text = single->GetDataInStringForm(0);
            EXPECT_TRUE(std::string(text) == "0" || std::string(text) == "TypeTwo") << text;
            SM_free(text);
        }
    }
}

// Setting is silently ignored: nothing is raised, and the id and type keep 12 and 0.
TEST(KeltestPropertyOwners, NothingCanBeSet) {
    Orv::Property::Owner *owner = OwnerOf("KelTestNamespace.Subspace.OMPPTagged2");
    auto *o2 = KELTEST_tagged2_ompp_objectFactory::make_one(12);
    Orv::Property::Integer value(99);
    owner->SetProperty(o2, "Id", &value);
    owner->SetProperty(o2, "Type", &value);
    Orv::Property::List list;
    list.SetValue("Id", new Orv::Property::Integer(98));
    owner->SetProperties(o2, &list);
    EXPECT_EQ(o2->get_id(), 12);
    EXPECT_EQ(o2->get_type(), 0);
    // The passed value is neither changed nor taken over.
    EXPECT_EQ(value.GetValue(), 99) << "the value stays the caller's";
}

TEST(KeltestPropertyOwners, ObjectsOfAnotherClassOrDeadAreRefused) {
    auto *plain = KELTEST_tagged_objectFactory::make_one(0);
    auto *gone = KELTEST_tagged_ompp_objectFactory::make_one(0);
    OM_delete_object(gone);
    Orv::Property::Owner *ompp = OwnerOf("KelTestNamespace.OMPPTagged");
    Orv::Property::Owner *tagged2 = OwnerOf("KelTestNamespace.Subspace.Tagged2");
    // Works like CodeOf in the other test file: it gives only Orv::Error::Exception codes, and 0
    // when the call returns.
    auto code_of = [](auto call) {
        try {
            call();
        } catch (const Orv::Error::Exception &e) {
            return e.askCode();
        }
        return 0;
    };
    // Each result is deleted in case a call does return. The wrong class raises before any value
    // is made.
    EXPECT_EQ(code_of([&] { delete ompp->GetProperty(plain, "Id"); }), OM_ERROR_WRONG_CLASS);
    EXPECT_EQ(code_of([&] { delete ompp->GetProperty(gone, "Id"); }), OM_ERROR_NO_OBJECT);
    EXPECT_EQ(code_of([&] { delete tagged2->GetProperty(plain, "Type"); }), OM_ERROR_WRONG_CLASS);
    Orv::Property::List list;
    // gone was an OMPPTagged, yet the tagged2 owner reports no object rather than the wrong class,
    // so the liveness check comes first.
    EXPECT_EQ(code_of([&] { tagged2->GetProperties(gone, &list); }), OM_ERROR_NO_OBJECT);
}

} // namespace
