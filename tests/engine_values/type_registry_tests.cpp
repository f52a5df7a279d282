// The registry of enums, structs and id classes, and the struct walks that
// read fields at their registered offsets.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/text.h"
#include "engine/registry/type_registry_types.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/types.hpp"

namespace {

// Collects the text of every report gathered so far, in order, so that tests can compare the exact
// messages.
std::vector<std::string> ReportTexts() {
    std::vector<std::string> texts;
    for (const auto &report : basalt_test::Reports())
        texts.push_back(report.text);
    return texts;
}

// A creator with fixed answers: method "Find", the argument printed in decimal, owning object 0
// and class "Owner". Its only use is to give KEL_create_idclass a non-null creator.
class NullCreator : public Orv::Kel::IdClassObjectCreator {
public:
    const char *GetCreatorMethod() override { return "Find"; }
    char *GetCreatorMethodArgs(int value) override { return SM_sprintf("%d", value); }
    unsigned GetCreatorOwningObject() override { return 0; }
    const char *GetCreatorClassName() override { return "Owner"; }
};

// Remembers the address of each tag field it is given.
class FieldCollector : public Orv::Kel::TagProcessor {
public:
    // Appends to both vectors together, so index i of each describes the i-th tag field the walk
    // visited.
    void ProcessTag(int direction, unsigned *field) override {
        directions.push_back(direction);
        fields.push_back(field);
    }
    std::vector<int> directions;
    std::vector<unsigned *> fields;
};

} // namespace

// Asking again with size 4 returns the record made with size 2 and leaves its size at 2. The
// record's value type points back at the record and carries the enum's name.
TEST(EnumRegistry, ExistingEnumKeepsItsSize) {
    KEL_type_enum_s *created = KEL_create_enum("Sizes.Small", 2);
    EXPECT_EQ(KEL_lookup_or_create_enum("Sizes.Small", 4), created);
    EXPECT_EQ(created->size, 2u);
    EXPECT_EQ(created->value_type->type_record, created);
    EXPECT_EQ(created->value_type->journal_class_name, "Sizes.Small");
}

// Members are prepended: after Val1 and then Val2, the list starts at Val2 and ends after Val1,
// and member_count counts both.
TEST(EnumRegistry, MembersAreNewestFirst) {
    KEL_type_enum_s *e = KEL_create_enum("Order", 4);
    KEL_add_enum_member(e, "Val1", 1);
    KEL_add_enum_member(e, "Val2", 2);
    KEL_enum_member_s *members = KEL_get_enum_members(e);
    ASSERT_NE(members, nullptr);
    EXPECT_STREQ(members->name, "Val2");
    EXPECT_STREQ(members->next->name, "Val1");
    EXPECT_EQ(members->next->next, nullptr);
    EXPECT_EQ(e->member_count, 2);
}

// Creating the same name twice makes two distinct records, and lookup by name returns the later
// one.
TEST(EnumRegistry, LookupFindsTheNewestOfAName) {
    KEL_type_enum_s *older = KEL_create_enum("Twice", 4);
    KEL_type_enum_s *newer = KEL_create_enum("Twice", 4);
    EXPECT_NE(older, newer);
    EXPECT_EQ(KEL_lookup_enum("Twice"), newer);
}

// Each failed lookup returns null and adds one "not defined yet" report, in the order of the
// calls.
TEST(TypeRegistry, UnknownNamesAreReported) {
    basalt_test::ClearReports();
    EXPECT_EQ(KEL_lookup_enum("Nope"), nullptr);
    EXPECT_EQ(KEL_lookup_struct("Nope"), nullptr);
    EXPECT_EQ(ReportTexts(), (std::vector<std::string>{"enum Nope not defined yet",
                                                       "struct Nope not defined yet"}));
}

// Five calls are refused here: a null enum name, a null struct name, a null enum record, a null
// struct record and a null creator. Each adds one report, which gives the count of 5.
TEST(TypeRegistry, NullRecordsAndNamesAreRefused) {
    basalt_test::ClearReports();
    EXPECT_EQ(KEL_create_enum(nullptr, 4), nullptr);
    EXPECT_EQ(KEL_create_struct(nullptr, 4), nullptr);
    KEL_add_enum_member(nullptr, "A", 1);
    KEL_add_field(nullptr, "f", KEL_basic_int, 0, 0);
    EXPECT_EQ(KEL_create_idclass("Ids.NoCreator", nullptr), nullptr);
    EXPECT_EQ(basalt_test::Reports().size(), 5u);
}

// Which fields clear the constructor-syntax flag.
struct FlagCase {
    const char *name;
    void (*add)(KEL_type_struct_s *);
    unsigned char flag_after;
};

class StructFlag : public ::testing::TestWithParam<FlagCase> {};

// Three int fields at offsets 0, 4 and 8 leave the flag at 1. The case then adds a fourth field:
// an enum or double field keeps the flag at 1, while an object, class or nested struct field
// clears it to 0.
TEST_P(StructFlag, FollowsTheKindOfField) {
    KEL_type_struct_s *s = KEL_create_struct(GetParam().name, 64);
    for (unsigned offset : {0u, 4u, 8u})
        KEL_add_field(s, "i", KEL_basic_int, offset, 0);
    ASSERT_EQ(s->constructor_syntax, 1);
    GetParam().add(s);
    EXPECT_EQ(s->constructor_syntax, GetParam().flag_after);
    // Four fields: the three ints plus the one the case added.
    EXPECT_EQ(s->field_count, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, StructFlag,
    ::testing::Values(
        FlagCase{"EnumField",
                 [](KEL_type_struct_s *s) {
                     // Offset 12 comes right after the three ints at 0, 4 and 8, and lies well
                     // inside the 64-byte struct.
                     KEL_add_enum_field(s, "e", KEL_create_enum("E", 4), 12, 0);
                 },
                 1},
        FlagCase{"DoubleField",
                 [](KEL_type_struct_s *s) { KEL_add_field(s, "d", KEL_basic_double, 16, 0); }, 1},
        FlagCase{"TagField",
                 [](KEL_type_struct_s *s) { KEL_add_field(s, "t", KEL_basic_object, 12, 0); }, 0},
        FlagCase{"ClassField",
                 [](KEL_type_struct_s *s) {
                     // The class record itself is passed as the field's type.
                     KEL_add_field(s, "o", KEL_lookup_or_create_class("Things.Thing"), 12u, 0);
                 },
                 0},
        FlagCase{"NestedField",
                 [](KEL_type_struct_s *s) {
                     // A nested struct field at offset 16, of size 8, also fits within 64 bytes.
                     KEL_add_struct_field(s, "n", KEL_create_struct("Inner", 8), 16, 0);
                 },
                 0}),
    [](const ::testing::TestParamInfo<FlagCase> &info) { return info.param.name; });

// In an 8-byte struct, a double at offset 4 would end at byte 12, offset 0xFFFFFFFF lies past the
// end, and the struct cannot be its own field. All three are refused with one report each, so no
// field is added.
TEST(StructRegistry, FieldOutsideTheStructIsRefused) {
    basalt_test::ClearReports();
    KEL_type_struct_s *s = KEL_create_struct("Small", 8);
    KEL_add_field(s, "d", KEL_basic_double, 4, 0);
    KEL_add_field(s, "i", KEL_basic_int, 0xFFFFFFFFu, 0);
    KEL_add_struct_field(s, "self", s, 0, 0);
    EXPECT_EQ(s->field_count, 0);
    EXPECT_EQ(s->fields, nullptr);
    EXPECT_EQ(basalt_test::Reports().size(), 3u);
}

// The walk reaches every object field, in the order the fields were added,
// however deep the nesting.
TEST(StructWalk, VisitsObjectFieldsInOrderOfAdditionThroughNesting) {
    struct Inner {
        int n;
        unsigned tag;
    };
    struct Middle {
        Inner inner;
        unsigned tag;
    };
    struct Outer {
        unsigned first;
        Middle middle;
        double d;
        unsigned last;
    };
    // Each description copies its C++ layout through offsetof. Inner is added to Middle before
    // Middle's own tag.
    KEL_type_struct_s *inner = KEL_create_struct("Inner", sizeof(Inner));
    KEL_add_field(inner, "n", KEL_basic_int, offsetof(Inner, n), 0);
    KEL_add_field(inner, "tag", KEL_basic_object, offsetof(Inner, tag), 0);
    KEL_type_struct_s *middle = KEL_create_struct("Middle", sizeof(Middle));
    KEL_add_struct_field(middle, "inner", inner, offsetof(Middle, inner), 0);
    KEL_add_field(middle, "tag", KEL_basic_object, offsetof(Middle, tag), 0);
    KEL_type_struct_s *outer = KEL_create_struct("Outer", sizeof(Outer));
    KEL_add_field(outer, "first", KEL_basic_object, offsetof(Outer, first), 0);
    KEL_add_struct_field(outer, "middle", middle, offsetof(Outer, middle), 0);
    KEL_add_field(outer, "d", KEL_basic_double, offsetof(Outer, d), 0);
    KEL_add_field(outer, "last", KEL_basic_object, offsetof(Outer, last), 0);

    Outer value{};
    FieldCollector collector;
    // The direction 2 is handed unchanged to every ProcessTag call.
    kel_walk_struct_tags(2, &value, outer, collector);
    // The order is depth-first in order of addition: first, then Inner's tag inside Middle, then
    // Middle's own tag, then last. The int and the double are skipped.
    EXPECT_EQ(collector.fields, (std::vector<unsigned *>{&value.first, &value.middle.inner.tag,
                                                         &value.middle.tag, &value.last}));
    EXPECT_EQ(collector.directions, (std::vector<int>{2, 2, 2, 2}));
}

// Every basic type read at its offsetof place, through the debug print.
TEST(StructLayout, FieldsAreReadAtTheirOffsets) {
    struct Sample {
        bool flag;
        double x;
        char *name;
        int count;
        TEXT_s *text;
        unsigned tag;
        short kind;
        int id;
    };
    // The enum has the size of a short, so the field at kind is read as a signed 2-byte value.
    KEL_type_enum_s *kind = KEL_create_enum("Kind", sizeof(short));
    KEL_add_enum_member(kind, "Minus", -1);
    KEL_type_struct_s *s = KEL_create_struct("Sample", sizeof(Sample));
    KEL_add_field(s, "flag", KEL_basic_logical, offsetof(Sample, flag), 0);
    KEL_add_field(s, "x", KEL_basic_double, offsetof(Sample, x), 0);
    KEL_add_field(s, "name", KEL_basic_string, offsetof(Sample, name), 0);
    KEL_add_field(s, "count", KEL_basic_int, offsetof(Sample, count), 0);
    KEL_add_field(s, "text", KEL_basic_text, offsetof(Sample, text), 0);
    KEL_add_field(s, "tag", KEL_basic_object, offsetof(Sample, tag), 0);
    KEL_add_enum_field(s, "kind", kind, offsetof(Sample, kind), 0);
    KEL_add_field(s, "id", KEL_basic_idclass, offsetof(Sample, id), 0);

    char name[] = "nm";
    TEXT_s *text = TEXT_create_string("tx");
    Sample value{true, 2.5, name, -7, text, 42u, -1, 9};
    basalt_test::ClearSyslog();
    kel_debug_print_struct(&value, s);
    // Strings and text are quoted and the bool prints as true. The enum prints its number -1
    // rather than the member name Minus, and the id class field prints as 9.
    EXPECT_EQ(basalt_test::SyslogText(), "{true, 2.5, \"nm\", -7, \"tx\", 42, -1, 9}");
    // The text is freed only after printing, since the struct refers to it by pointer.
    TEXT_free(text);
}

// A 1-byte enum holding 200 reads as 200, without sign extension. A 2-byte enum holding 0xFFFF
// reads as -1. Size 3 is not handled: it reads 0 and adds a report.
TEST(EnumValues, ReadBySize) {
    KEL_type_enum_s *byte = KEL_create_enum("Byte", 1);
    KEL_type_enum_s *word = KEL_create_enum("Word", 2);
    KEL_type_enum_s *odd = KEL_create_enum("Odd", 3);
    unsigned char b = 200;
    unsigned short w = 0xFFFF;
    int i = 5;
    EXPECT_EQ(kel_read_enum_value(byte, &b), 200);
    EXPECT_EQ(kel_read_enum_value(word, &w), -1);
    basalt_test::ClearReports();
    EXPECT_EQ(kel_read_enum_value(odd, &i), 0);
    EXPECT_EQ(ReportTexts(), std::vector<std::string>{"unexpected enum size 3"});
}

// An id class is made under "Object" and gets one ArgTypeIdClass value type, which holds the given
// creator and the class name.
TEST(IdClassRegistry, CreatesARecordUnderObjectAndOneValueType) {
    NullCreator creator;
    KEL_type_class_s *klass = KEL_create_idclass("Colors.Color", &creator);
    ASSERT_NE(klass, nullptr);
    EXPECT_STREQ(klass->parent_name, "Object");
    Orv::Kel::ArgTypeIdClass *type = kel_find_id_class_type(klass);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Creator(), &creator);
    EXPECT_EQ(type->journal_class_name, "Colors.Color");
}

// A second create of the same name returns the first record and reports a duplicate, and no second
// value type is added.
TEST(IdClassRegistry, DuplicateIsReportedAndGetsNoSecondType) {
    NullCreator creator;
    KEL_type_class_s *first = KEL_create_idclass("Ids.Twice", &creator);
    basalt_test::ClearReports();
    KEL_type_class_s *second = KEL_create_idclass("Ids.Twice", &creator);
    EXPECT_EQ(first, second);
    EXPECT_EQ(ReportTexts(), std::vector<std::string>{"duplicate class Ids.Twice"});
    EXPECT_EQ(kel_id_class_types()->size(), 1u);
}

// For a plain class, the lookup reports a null vector while no id class exists. Once one exists,
// it reports the name as not found; both lookups return null.
TEST(IdClassRegistry, LookupErrors) {
    KEL_type_class_s *plain = KEL_lookup_or_create_class("Plain.Class");
    basalt_test::ClearReports();
    EXPECT_EQ(kel_find_id_class_type(plain), nullptr);
    NullCreator creator;
    KEL_create_idclass("Ids.One", &creator);
    EXPECT_EQ(kel_find_id_class_type(plain), nullptr);
    // Completing the class may report that it has no binding file; the
    // registry's own reports follow.
    std::vector<std::string> ours;
    for (const std::string &text : ReportTexts())
        if (text.rfind("Trying to initialize", 0) != 0)
            ours.push_back(text);
    EXPECT_EQ(ours, (std::vector<std::string>{"argTypeIdClassVector should not be NULL",
                                              "IDClassType Plain.Class not found"}));
}
