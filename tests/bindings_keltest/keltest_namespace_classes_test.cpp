// The thirteen test namespace and pointer classes as the type registry knows
// them once their files are initialised: names, parents, attributes, the
// files each initialises first, enums, structs and property accessors.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "basalt/testing.h"
#include "bindings/wj_kel_test_namespace_subspace_ompptagged2_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_tagged2_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_transient_obj_b_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_transient_obj_kel.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/types.hpp"

namespace {

// file is the short name; it is used for the first lookup and as the test's name. transient is
// checked only after the class is resolved.
struct ClassCase {
    const char *file; // the short name
    const char *full;
    const char *parent;
    bool subobject;
    bool transient;
};

// The thirteen classes, with each parent given as the full name that the registry stores.
const ClassCase kClasses[] = {
    {"OMPPSubobject", "KelTestNamespace.OMPPSubobject", "TaggedObject", true, false},
    {"OMPPTagged", "KelTestNamespace.OMPPTagged", "TaggedObject", false, false},
    {"Subobject", "KelTestNamespace.Subobject", "TaggedObject", true, false},
    {"Tagged", "KelTestNamespace.Tagged", "TaggedObject", false, false},
    {"OMPPTagged2", "KelTestNamespace.Subspace.OMPPTagged2", "KelTestNamespace.OMPPTagged", false,
     false},
    {"OMPPTagged2b", "KelTestNamespace.Subspace.OMPPTagged2b",
     "KelTestNamespace.Subspace.OMPPTagged2", false, false},
    {"OMPPTagged2c", "KelTestNamespace.Subspace.OMPPTagged2c",
     "KelTestNamespace.Subspace.OMPPTagged2", false, false},
    {"Tagged2", "KelTestNamespace.Subspace.Tagged2", "KelTestNamespace.Tagged", false, false},
    {"Tagged2b", "KelTestNamespace.Subspace.Tagged2b", "KelTestNamespace.Subspace.Tagged2", false,
     false},
    {"TransientObj", "KelTestNamespace.Subspace.TransientObj", "TransientObject", false, true},
    {"TransientObjB", "KelTestNamespace.Subspace.TransientObjB",
     "KelTestNamespace.Subspace.TransientObj", false, true},
    {"KelTestPointer", "KelTestPointer", "TransientObject", false, true},
    {"KelTestPointerSubclass", "KelTestPointerSubclass", "KelTestPointer", false, true},
};

// gtest uses this to label each parameter by its short name.
void PrintTo(const ClassCase &c, std::ostream *os) {
    *os << c.file;
}

class KeltestNamespaceClass : public ::testing::TestWithParam<ClassCase> {};

// Each process starts with no class defined: the lookup by short name runs
// the file's init function, and whatever it initialises first.
TEST_P(KeltestNamespaceClass, IsDefinedByItsFileOnFirstLookup) {
    const ClassCase &c = GetParam();
    // Reports are cleared first, so that any report raised while the file defines its classes
    // fails this case.
    basalt_test::ClearReports();
    KEL_type_class_s *klass = KEL_lookup_class(c.file);
    ASSERT_NE(klass, nullptr);
    EXPECT_STREQ(klass->full_name, c.full);
    EXPECT_STREQ(klass->parent_name, c.parent);
    EXPECT_EQ((klass->attributes & KEL_CLASS_SUBOBJECT) != 0, c.subobject);
    // transient is checked only after this call.
    kel_resolve_class(klass); // as the first call of the class does
    EXPECT_EQ(klass->transient != 0, c.transient) << "objects are named by pointer";
    EXPECT_NE(klass->test_print_fn, nullptr);
    // Lookup by the full name must give back the same record as lookup by the short name.
    EXPECT_EQ(KEL_lookup_class(c.full), klass);
    for (const basalt_test::Report &report : basalt_test::Reports())
        ADD_FAILURE() << "reported: " << report.text;
}

// The short names serve as test names, so they must stay unique and made only of letters.
INSTANTIATE_TEST_SUITE_P(Files, KeltestNamespaceClass, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<ClassCase> &info) {
                             return std::string(info.param.file);
                         });

// A file that looks up its parent's struct defines the parent's file first.
TEST(KeltestNamespaceFiles, DependenciesAreDefinedFirst) {
    basalt_test::ClearReports();
    // Each file initialised here looks up its parent's struct. Once they have run, the parents
    // must have print functions even though they were never initialised directly.
    Orv::Kel::FileInitializer::Initialize("OMPPTagged2c");
    Orv::Kel::FileInitializer::Initialize("Tagged2b");
    Orv::Kel::FileInitializer::Initialize("KelTestPointerSubclass");
    Orv::Kel::FileInitializer::Initialize("OMPPTagged");
    for (const char *defined :
         {"KelTestNamespace.Subspace.OMPPTagged2", "KelTestNamespace.Subspace.Tagged2",
          "KelTestPointer", "KelTestNamespace.OMPPSubobject"}) {
        KEL_type_class_s *klass = KEL_lookup_or_create_class(defined);
        EXPECT_NE(klass->test_print_fn, nullptr) << defined;
    }
    // gtest evaluates the streamed message only on failure, so front() is called only when the
    // list is not empty.
    EXPECT_TRUE(basalt_test::Reports().empty()) << basalt_test::Reports().front().text;
}

// The enum's list runs newest first, so each member is inserted at the front to restore definition
// order: a list C, B, A comes back as A, B, C. A null list gives an empty vector.
std::vector<std::pair<std::string, int>> Members(const char *name) {
    std::vector<std::pair<std::string, int>> members;
    for (KEL_enum_member_s *m = KEL_get_enum_members(KEL_lookup_enum(name)); m; m = m->next)
        members.insert(members.begin(), {m->name, m->value}); // newest first
    return members;
}

TEST(KeltestNamespaceFiles, EnumsWithTheirMembersInOrder) {
    Orv::Kel::FileInitializer::Initialize("OMPPTagged2");
    Orv::Kel::FileInitializer::Initialize("Tagged2");
    Orv::Kel::FileInitializer::Initialize("TransientObj");
    using M = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(Members("KelTestNamespace.Subspace.OMPPTagged2.ObjType"),
              (M{{"TypeTwo", 0}, {"TypeTwoB", 1}, {"TypeTwoC", 2}}));
    EXPECT_EQ(Members("KelTestNamespace.Subspace.Tagged2.ObjType"),
              (M{{"TypeTwo", 0}, {"TypeTwoB", 1}}));
    EXPECT_EQ(Members("KelTestNamespace.Subspace.TransientObj.ObjType"),
              (M{{"Zero", 0}, {"One", 1}}));
    // This enum record's size is 4.
    EXPECT_EQ(KEL_lookup_enum("KelTestNamespace.Subspace.Tagged2.ObjType")->size, 4u);
}

// Equality and PrintTo let gtest compare vectors of fields and print the ones that differ.
struct Field {
    std::string name;
    KEL_basic_type_t type;
    unsigned offset;
    bool operator==(const Field &o) const {
        return name == o.name && type == o.type && offset == o.offset;
    }
};
void PrintTo(const Field &f, std::ostream *os) {
    *os << f.name << ":" << f.type << "@" << f.offset;
}

// The field list is circular, and s->fields points at the last field. Walking field_count steps
// from its successor visits the fields in order. A null struct or field list gives an empty
// vector.
std::vector<Field> Fields(KEL_type_struct_s *s) {
    std::vector<Field> fields;
    if (s == nullptr || s->fields == nullptr)
        return fields;
    KEL_struct_field_s *f = s->fields->next; // the last field leads to the first
    for (int i = 0; i < s->field_count; ++i, f = f->next)
        fields.push_back({f->name, f->basic_type, f->offset});
    return fields;
}

TEST(KeltestNamespaceFiles, StructsHaveTheLayoutOfTheirCTypes) {
    Orv::Kel::FileInitializer::Initialize("OMPPTagged2");
    Orv::Kel::FileInitializer::Initialize("Tagged2");
    Orv::Kel::FileInitializer::Initialize("TransientObjB");
    Orv::Kel::FileInitializer::Initialize("TransientObj");
    const std::vector<Field> struct1 = {{"I", KEL_basic_int, 0}, {"D", KEL_basic_double, 8}};
    for (const char *name : {"KelTestNamespace.Subspace.OMPPTagged2.Struct1",
                             "KelTestNamespace.Subspace.Tagged2.Struct1",
                             "KelTestNamespace.Subspace.TransientObj.Struct1"}) {
        KEL_type_struct_s *s = KEL_lookup_struct(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->size, 16u) << name;
        EXPECT_EQ(Fields(s), struct1) << name;
    }
    static_assert(sizeof(WJ_KELTEST_TAGGED2_struct1) == 16, "I, padding, D");
    KEL_type_struct_s *s2 = KEL_lookup_struct("KelTestNamespace.Subspace.TransientObjB.Struct2");
    ASSERT_NE(s2, nullptr);
    // Struct2's size and the offset of S are taken from the C type, so the check follows the
    // platform's layout.
    EXPECT_EQ(s2->size, sizeof(WJ_KELTEST_TRANSIENT_OBJB_struct2));
    EXPECT_EQ(Fields(s2),
              (std::vector<Field>{
                  {"B", KEL_basic_logical, 0},
                  {"S", KEL_basic_string,
                   static_cast<unsigned>(offsetof(WJ_KELTEST_TRANSIENT_OBJB_struct2, S))},
              }));
}

TEST(KeltestNamespaceFiles, TheOwnersOfSubobjectsDeclareTheirPointerProperty) {
    // Each owner of a sub-object declares exactly one pointer property, named Subobject, and no
    // tag property.
    for (const char *name : {"KelTestNamespace.OMPPTagged", "KelTestNamespace.Tagged"}) {
        KEL_type_class_s *klass = KEL_lookup_class(name);
        ASSERT_NE(klass, nullptr);
        ASSERT_NE(klass->ptr_property_accessors, nullptr) << name;
        EXPECT_STREQ(klass->ptr_property_accessors->name, "Subobject");
        EXPECT_EQ(klass->ptr_property_accessors->next, nullptr);
        EXPECT_EQ(klass->tag_property_accessors, nullptr);
    }
}

} // namespace
