// Variants and property values: without a conversion the entries give null
// variants and empty values, say so once, and keep lists and variants
// consistent; the text of a tag variant names its object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basalt/om.h"
#include "basalt/property.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/testing_om.h"
#include "kelcore/variant.hpp"

namespace {

// Keeps only note reports, in order; InternalErrors below does the same for internal reports.
std::vector<std::string> Notes() {
    std::vector<std::string> notes;
    for (const basalt_test::Report &report : basalt_test::Reports())
        if (report.kind == basalt_test::ReportKind::Note)
            notes.push_back(report.text);
    return notes;
}

std::vector<std::string> InternalErrors() {
    std::vector<std::string> errors;
    for (const basalt_test::Report &report : basalt_test::Reports())
        if (report.kind == basalt_test::ReportKind::Internal)
            errors.push_back(report.text);
    return errors;
}

class VariantProperty : public ::testing::Test {
protected:
    // Reports are cleared before each test, so counts cover only that test.
    void SetUp() override { basalt_test::ClearReports(); }
};

TEST_F(VariantProperty, ValueGivesANullVariantAndANote) {
    const Orv::Property::Integer value(42);
    // An output variant may hold anything; nothing of it is read or freed.
    KEL_variant_s variant{KEL_variant_int, 7, {}};
    variant.value.int_value = 42;
    // The output variant is overwritten whatever it held before: type null, count 0, array null,
    // with one note.
    KEL_ask_variant_of_value(&value, &variant);
    EXPECT_EQ(variant.type, KEL_variant_null);
    EXPECT_EQ(variant.count, 0);
    EXPECT_EQ(variant.value.array, nullptr);
    EXPECT_EQ(Notes(), std::vector<std::string>{"KEL_ask_variant_of_value not yet implemented"});
    // A null output variant is passed too; the test checks only that the call returns.
    KEL_ask_variant_of_value(&value, nullptr);
}

TEST_F(VariantProperty, OnlyAVariantWithDataIsNotedWhenMadeAValue) {
    struct Case {
        const char *name;
        KEL_variant_s variant;
        bool noted;
    };
    KEL_variant_s number{KEL_variant_int, 0, {}};
    number.value.int_value = 3;
    // Every case gives an empty value. A note is added only when the variant carries a type: an
    // int, or an array flag even with count 0. A null variant adds none.
    const Case cases[] = {{"int", number, true},
                          {"null", {KEL_variant_null, 0, {}}, false},
                          {"empty array", {KEL_variant_array | KEL_variant_int, 0, {}}, true}};
    for (const Case &c : cases) {
        basalt_test::ClearReports();
        Orv::Property::Value *value = KEL_create_value_for_variant(&c.variant);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->GetType(), Orv::Property::TypeEmpty) << c.name;
        EXPECT_EQ(Notes().size(), c.noted ? 1u : 0u) << c.name;
        delete value;
    }
    // A null variant pointer also gives an empty value.
    Orv::Property::Value *value = KEL_create_value_for_variant(nullptr);
    EXPECT_EQ(value->GetType(), Orv::Property::TypeEmpty);
    delete value;
}

TEST_F(VariantProperty, ListEntriesGoThroughTheValueConversion) {
    Orv::Property::List list;
    list.SetValue("Size", new Orv::Property::Integer(5));
    KEL_variant_s number{KEL_variant_int, 0, {}};
    number.value.int_value = 9;
    // Adding under "Size" replaces the existing value in place with an empty one, while "Name" is
    // appended after it.
    KEL_add_variant_to_list(&list, "Size", &number);
    KEL_add_variant_to_list(&list, "Name", &number);
    // An existing name keeps its place and takes the new (empty) value.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.NameAt(0), "Size");
    EXPECT_EQ(list.ValueAt(0)->GetType(), Orv::Property::TypeEmpty);
    EXPECT_STREQ(list.NameAt(1), "Name");

    // Reading an existing name, a missing name or a null list each leaves the variant null,
    // without any internal error.
    KEL_variant_s read{KEL_variant_int, 1, {}};
    KEL_ask_variant_of_list(&list, "Size", &read);
    EXPECT_EQ(read.type, KEL_variant_null);
    KEL_variant_s missing{KEL_variant_int, 1, {}};
    KEL_ask_variant_of_list(&list, "Colour", &missing);
    EXPECT_EQ(missing.type, KEL_variant_null);
    KEL_ask_variant_of_list(nullptr, "Size", &missing);
    EXPECT_EQ(missing.type, KEL_variant_null);
    EXPECT_TRUE(InternalErrors().empty());
}

TEST_F(VariantProperty, NoListOrNoNameAddsNothing) {
    KEL_variant_s number{KEL_variant_int, 0, {}};
    // A null list and a null name each add one internal error, and nothing is added.
    KEL_add_variant_to_list(nullptr, "Size", &number);
    Orv::Property::List list;
    KEL_add_variant_to_list(&list, nullptr, &number);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(InternalErrors(), (std::vector<std::string>{
                                    "variant added to no property list",
                                    "variant added to a property without a name"}));
}

// The text of a tag names the object as the reflection classes do; objects
// without a name and dead tags leave the name empty.
TEST(VariantTagText, NamesMetaObjectsAndNothingElse) {
    // The tag of the class object of SidObject; its text ends with the class name in brackets.
    const unsigned meta = OM_ask_object_tag(OM_ask_class_of_class_id(basalt_test::SidObjectClassId()));
    Orv::OM::Object *plain = basalt_test::MakeSidObject();
    const unsigned plain_tag = OM_ask_object_tag(plain);
    KEL_variant_s variant{KEL_variant_tag, 0, {}};

    variant.value.tag_value = meta;
    char *text = KEL_ask_string_of_variant(&variant);
    const std::string meta_text = text;
    SM_free(text);
    EXPECT_EQ(meta_text.substr(meta_text.size() - std::string(", basalt_test::SidObject]").size()),
              ", basalt_test::SidObject]")
        << meta_text;

    // After its object is deleted, the tag's text keeps the brackets with an empty name.
    OM_delete_object(plain);
    variant.value.tag_value = plain_tag;
    text = KEL_ask_string_of_variant(&variant);
    EXPECT_STREQ(text, "tag: [, ]");
    SM_free(text);
}

} // namespace
