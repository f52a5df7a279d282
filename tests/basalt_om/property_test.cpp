// Property values, lists, owners and the framework's delegation.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "basalt/om.hpp"
#include "basalt/property.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"

namespace {

using namespace Orv::Property;

// The string form is freed here after copying, and a null result becomes "(null)" so it can be
// compared.
std::string Text(const Value &v) {
    char *s = v.GetDataInStringForm(0);
    std::string out = s ? s : "(null)";
    SM_free(s);
    return out;
}

TEST(PropertyValue, TextFormsRoundTripAndRefuseForeignText) {
    Integer i;
    EXPECT_EQ(i.GetType(), TypeInteger);
    EXPECT_TRUE(i.SetDataFromStringForm("-42"));
    EXPECT_EQ(i.GetValue(), -42);
    EXPECT_EQ(Text(i), "-42");
    // A failed parse leaves the value unchanged: empty text, trailing junk, a number too large, or
    // null all fail, and -42 remains.
    for (const char *bad : {"", "4x", "99999999999", static_cast<const char *>(nullptr)}) {
        EXPECT_FALSE(i.SetDataFromStringForm(bad)) << (bad ? bad : "(null)");
        EXPECT_EQ(i.GetValue(), -42);
    }
    Tag t;
    EXPECT_EQ(t.GetType(), TypeTag);
    // Tag parses unsigned values: 4000000000 is accepted, and a minus sign is refused.
    EXPECT_TRUE(t.SetDataFromStringForm("4000000000"));
    EXPECT_EQ(t.GetTag(), 4000000000u);
    EXPECT_FALSE(t.SetDataFromStringForm("-1"));
    Value empty;
    EXPECT_EQ(empty.GetType(), TypeEmpty);
    // An empty value prints as empty text, not as null.
    EXPECT_EQ(Text(empty), "");
    Subobject sub;
    EXPECT_EQ(sub.GetType(), TypeSubobject);
}

TEST(PropertyValue, EnumKnowsOnlyItsNames) {
    // The names are split at the comma and the space after it is dropped, so the second name is
    // "TypeTwoB". The map pairs the names with the values in order.
    static Enum::StringVector *names = Enum::CreateStringVector("TypeTwo, TypeTwoB");
    static const int values[] = {0, 1};
    static Enum::EnumMap *map = Enum::CreateEnumMap(names, values);
    ASSERT_EQ(names->size(), 2u);
    EXPECT_EQ((*names)[1], "TypeTwoB");
    Enum e(map, names);
    e.SetValue(1);
    EXPECT_EQ(Text(e), "TypeTwoB");
    EXPECT_FALSE(e.IsKnownValue(2));
    e.SetValue(2);
    // A value without a name prints as its number, and parsing accepts only names that are in the
    // map.
    EXPECT_EQ(Text(e), "2");
    EXPECT_TRUE(e.SetDataFromStringForm("TypeTwo"));
    EXPECT_EQ(e.GetValue(), 0);
    EXPECT_FALSE(e.SetDataFromStringForm("TypeTwoC"));
}

TEST(PropertyValue, LivesInCppMemory) {
    // Each Integer counts as one live C++ block, so the count rises by 1 and falls back on delete.
    long before = basalt_test::LiveCppBlocks();
    Value *v = new Integer(3);
    EXPECT_EQ(basalt_test::LiveCppBlocks(), before + 1);
    delete v;
    EXPECT_EQ(basalt_test::LiveCppBlocks(), before);
}

TEST(PropertyList, KeepsInsertionOrderAndOwnsItsValues) {
    List list;
    list.SetValue("Type", new Integer(1));
    list.SetValue("Subobject", new Tag(7));
    list.SetValue("Id", new Integer(3));
    list.SetValue("Type", new Integer(2));  // replaced in place, old one freed
    list.SetValue(nullptr, new Integer(9)); // refused and freed
    // The replacement keeps the first position, so the three names stay in first-insertion order.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_STREQ(list.NameAt(0), "Type");
    EXPECT_STREQ(list.NameAt(1), "Subobject");
    EXPECT_STREQ(list.NameAt(2), "Id");
    EXPECT_EQ(static_cast<Integer *>(list.GetProperty("Type"))->GetValue(), 2);
    // Lookup by name is case-sensitive, and NameAt past the end gives null.
    EXPECT_EQ(list.GetProperty("type"), nullptr);
    EXPECT_EQ(list.NameAt(3), nullptr);
}

// A framework over a table of owners, the way a library derives one.
class CountingOwner : public Owner {
public:
    // The counter is mutable so that the const GetProperties can count its calls.
    mutable int gets = 0;
    int sets = 0;
    void GetProperties(Orv::OM::Object *object, List *list) const override {
        ++gets;
        // The tag comes from OM_ask_object_tag, which gives 0 in the by-class call below, where no
        // object is passed.
        list->SetValue("Tag", new Tag(OM_ask_object_tag(object)));
    }
    Value *GetProperty(Orv::OM::Object *, const char *name) const override {
        // Only "Answer" is known; the new Integer goes to the caller, who deletes it.
        return std::strcmp(name, "Answer") == 0 ? new Integer(42) : nullptr;
    }
    void SetProperty(Orv::OM::Object *, const char *, const Value *) override { ++sets; }
};

class TableFramework : public Framework {
public:
    std::map<std::string, Owner *> owners;
    Owner *GetPropertyOwner(const char *name) override {
        // A null name is looked up as an empty key, so no std::string is built from null.
        auto it = owners.find(name ? name : "");
        return it == owners.end() ? nullptr : it->second;
    }
    Owner *GetPropertyOwner(Orv::OM::Object *object) override {
        auto *m = static_cast<Orv::OM::MethodicObject *>(object);
        // The owner is chosen by the object's journal class name, which is freed once the lookup
        // is done.
        char *name = object ? m->ask_journal_class_name() : nullptr;
        Owner *owner = GetPropertyOwner(name);
        SM_free(name);
        return owner;
    }
};

TEST(PropertyFramework, HandsCallsToTheOwnerOfTheObject) {
    CountingOwner owner;
    TableFramework fw;
    fw.owners["Test.Thing"] = &owner;
    basalt_test::SidObject *thing = basalt_test::MakeSidObject("Test.Thing");
    basalt_test::SidObject *stranger = basalt_test::MakeSidObject("Test.Other");

    std::unique_ptr<Value> answer(fw.GetProperty(thing, "Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(static_cast<Integer *>(answer.get())->GetValue(), 42);
    // The stranger's class has no owner in the table, so the framework returns null.
    EXPECT_EQ(fw.GetProperty(stranger, "Answer"), nullptr);
    Integer v(1);
    fw.SetProperty(thing, "Answer", &v);
    fw.SetProperty(stranger, "Answer", &v);
    // Only the set on thing reaches the owner; the set on the stranger is dropped.
    EXPECT_EQ(owner.sets, 1);

    List list;
    fw.GetProperties("Test.Thing", &list); // by class: no object
    EXPECT_EQ(static_cast<Tag *>(list.GetProperty("Tag"))->GetTag(), 0u);

    // Sub-object values are filled from their object's owner.
    List outer;
    outer.SetValue("Child", new Subobject(thing));
    // Each Subobject is filled from its object's owner; this second GetProperties call brings gets
    // to 2.
    fw.GetSubobjectProperties(&outer);
    auto *sub = static_cast<Subobject *>(outer.GetProperty("Child"));
    EXPECT_EQ(static_cast<Tag *>(sub->GetList().GetProperty("Tag"))->GetTag(),
              OM_ask_object_tag(thing));
    EXPECT_EQ(owner.gets, 2);

    // The base framework finds no owner and changes nothing.
    Framework plain;
    // The base framework finds no owner, so a get returns null and GetProperties leaves the list
    // empty.
    EXPECT_EQ(plain.GetProperty(thing, "Answer"), nullptr);
    List none;
    plain.GetProperties(thing, &none);
    EXPECT_EQ(none.Count(), 0);
}

} // namespace
