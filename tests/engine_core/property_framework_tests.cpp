// Property owners by class name, the framework's owner of an object, and the
// builder walk over the sub-object and builder relations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/registry/tag_relation_map.hpp"
#include "kelcore/property_framework.hpp"
#include "test_support.hpp"

using Orv::Kel::PropertyMapper;

namespace {

class CountOwner : public Orv::Kel::TaggedObjectPropertyOwner {
public:
    // Answers only the property Count, with a new Integer 7, and returns null for any other name.
    // The attribute-value test expects the text "7" from it.
    Orv::Property::Value *GetProperty(Orv::OM::Object *, const char *name) const override {
        return std::string(name) == "Count" ? new Orv::Property::Integer(7) : nullptr;
    }
};

class PropertyFramework : public ::testing::Test {
protected:
    // Each test starts with no recorded reports, so the expected report lists hold only that
    // test's own reports.
    void SetUp() override { basalt_test::ClearReports(); }
};

// The library's own bound classes register owners at load, so the listing is
// compared before and after the test's registration.
std::vector<std::string> ListedClasses() {
    int count = -1;
    char **names = nullptr;
    // KEL_get_classes fills a count and an array of names. Each name and then the array are freed
    // with SM_free, and the copy is sorted so listings compare regardless of order.
    KEL_get_classes(&count, &names);
    std::vector<std::string> got;
    for (int i = 0; i < count; ++i) {
        got.emplace_back(names[i]);
        SM_free(names[i]);
    }
    SM_free(names);
    std::sort(got.begin(), got.end());
    return got;
}

// Registering under "PropertyTests.Counted" also makes the short name "Counted" findable. Both
// names appear in the listing. The listing writes a "There are N classes" line to the syslog,
// which is cleared just before.
TEST_F(PropertyFramework, OwnersAreFoundByFullAndShortName) {
    const std::vector<std::string> before = ListedClasses();
    CountOwner owner;
    PropertyMapper::RegisterPropertyOwner("PropertyTests.Counted", &owner);
    EXPECT_EQ(PropertyMapper::GetPropertyOwner("PropertyTests.Counted"), &owner);
    EXPECT_EQ(PropertyMapper::GetPropertyOwner("Counted"), &owner);
    basalt_test::ClearSyslog();
    std::vector<std::string> expected = before;
    expected.push_back("PropertyTests.Counted");
    expected.push_back("Counted");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListedClasses(), expected);
    EXPECT_NE(basalt_test::SyslogText().find("There are " + std::to_string(expected.size()) +
                                             " classes\n"),
              std::string::npos);
}

TEST_F(PropertyFramework, EveryListedClassHasItsOwner) {
    // Every listed name, short names included, resolves to a non-null owner.
    for (const std::string &name : ListedClasses())
        EXPECT_NE(PropertyMapper::GetPropertyOwner(name.c_str()), nullptr) << name;
}

// A second registration under one name trips the assertion on the owner map's find, and the later
// owner replaces the earlier one.
TEST_F(PropertyFramework, SecondOwnerUnderOneNameIsAssertedAndWins) {
    basalt_test::ScopedCheckingLevel level(1);
    CountOwner first, second;
    PropertyMapper::RegisterPropertyOwner("Twice.Owned", &first);
    PropertyMapper::RegisterPropertyOwner("Twice.Owned", &second);
    EXPECT_EQ(engine_core_test::Assertions(),
              std::vector<std::string>{"ownerMap->find(name) == ownerMap->end()"});
    EXPECT_EQ(PropertyMapper::GetPropertyOwner("Twice.Owned"), &second);
}

// An unregistered name still yields a default owner whose GetProperty returns null, and a note is
// reported. The attribute value of an object of that class comes back as an empty string, which
// the caller frees with SM_free.
TEST_F(PropertyFramework, UnknownClassGetsADefaultOwnerThatFindsNothing) {
    Orv::Property::Owner *owner = PropertyMapper::GetPropertyOwner("No.Owner");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->GetProperty(nullptr, "Anything"), nullptr);
    EXPECT_EQ(engine_core_test::ReportTexts(basalt_test::ReportKind::Note),
              std::vector<std::string>{"Cant find property owner for No.Owner"});

    basalt_test::SidObject *object = basalt_test::MakeSidObject("No.Owner");
    char *text = nullptr;
    KEL_ask_named_attribute_value(object, "Count", &text);
    EXPECT_STREQ(text, "");
    SM_free(text);
}

// The framework picks the owner by the object's class name, so Count is formatted from
// CountOwner's Integer 7. An object with no class name still gets a non-null owner, and the note
// prints its name as (null).
TEST_F(PropertyFramework, ValueOfANamedAttributeThroughTheObjectsOwner) {
    CountOwner owner;
    PropertyMapper::RegisterPropertyOwner("Prop.Counter", &owner);
    basalt_test::SidObject *object = basalt_test::MakeSidObject("Prop.Counter");
    EXPECT_EQ(KEL_get_property_framework()->GetPropertyOwner(object), &owner);
    char *text = nullptr;
    KEL_ask_named_attribute_value(object, "Count", &text);
    EXPECT_STREQ(text, "7");
    SM_free(text);

    basalt_test::SidObject *nameless = basalt_test::MakeSidObject(nullptr);
    EXPECT_NE(KEL_get_property_framework()->GetPropertyOwner(nameless), nullptr);
    EXPECT_EQ(engine_core_test::ReportTexts(basalt_test::ReportKind::Note),
              std::vector<std::string>{"Cant find property owner for (null)"});
}

// Holds (tag, builder or sub-object) pairs in the order the walk calls back.
std::vector<std::pair<unsigned, unsigned>> g_visits;

void Visit(unsigned tag, unsigned builder, void *) { g_visits.push_back({tag, builder}); }

// Objects of the class reach the callback with the builder, or with the
// sub-object they were found under; a relation that leads back is not
// followed again.
TEST_F(PropertyFramework, BuilderWalkDescendsThroughSubobjects) {
    const int sid_class = basalt_test::SidObjectClassId();
    const int sub_class = basalt_test::SubObjClassId();
    const unsigned builder = basalt_test::MakeSidObject()->ask_tag();
    const unsigned direct = basalt_test::MakeSidObject()->ask_tag();
    const unsigned below = basalt_test::MakeSidObject()->ask_tag();
    const unsigned sub = OM_ask_special_tag(basalt_test::MakeSubObj());
    // The sub-object is not of the searched class, so the walk passes through it without reporting
    // it.
    ASSERT_FALSE(Orv::OM::IsSubClass(sub_class, sid_class));

    kel_subobject_relation().AddRelation(builder, sub);
    // Tag 0 adds no visit and no report. The unallocated tag 999999 below yields the only
    // assertion.
    kel_subobject_relation().AddRelation(builder, 0);
    kel_subobject_relation().AddRelation(sub, below);
    kel_subobject_relation().AddRelation(sub, builder);  // leads back
    kel_builder_relation().AddRelation(builder, direct);
    kel_builder_relation().AddRelation(builder, 999999);

    g_visits.clear();
    KEL_for_all_object_properties_in_builder(builder, sid_class, nullptr, Visit);
    // Sub-object relations are walked before builder relations. below and builder are found under
    // sub, the builder through the relation that leads back, and only once. direct comes last
    // under the builder.
    EXPECT_EQ(g_visits, (std::vector<std::pair<unsigned, unsigned>>{{below, sub},
                                                                     {builder, sub},
                                                                     {direct, builder}}));
    EXPECT_EQ(engine_core_test::Assertions(),
              std::vector<std::string>{"tag 999999 is not allocated"});
}

} // namespace
