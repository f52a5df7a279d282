// The marshalling entries: the record each kind appends, and the journal
// code written for inputs (at once for arrays and structs, with the
// statement for scalars) in Visual Basic and C#.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/text.h"
#include "engine/values/value_types.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "values_fixture.hpp"

using values_test::JournalValuesTest;

namespace {

// The caller's values of the table below.
const bool kTrue = true;
const bool kLogicals[] = {true, false};
const int kInt = -12;
const int kInts[] = {3, 4};
const double kDouble = 2.5;
// Half of pi, which the Angle case writes as 90.0 degrees converted back to radians.
const double kRightAngle = 1.5707963267948966;
const double kDoubles[] = {1.0, 0.25};
// One string holds a quote, which Visual Basic doubles and C# escapes with a backslash; the null
// element becomes Nothing or null.
const char *const kStrings[] = {"a\"b", nullptr};
// 2 is the value of the Round member and 7 of none, so 7 is written as a bare number in Visual
// Basic and as a cast in C#.
const short kShorts[] = {2, 7};

struct Point {
    int x;
    int y;
    double z;
};

struct Tagged {
    int n;
    unsigned tag;
};

// The function-local static creates the enum once, however many cases and test runs call Shape.
KEL_type_enum_s *Shape() {
    static KEL_type_enum_s *e = [] {
        KEL_type_enum_s *made = KEL_create_enum("Shapes.Kind", sizeof(short));
        KEL_add_enum_member(made, "Round", 2);
        return made;
    }();
    return e;
}

KEL_type_struct_s *PointStruct() {
    static KEL_type_struct_s *s = [] {
        KEL_type_struct_s *made = KEL_create_struct("Geometry.Point", sizeof(Point));
        KEL_add_field(made, "x", KEL_basic_int, offsetof(Point, x), 0);
        KEL_add_field(made, "y", KEL_basic_int, offsetof(Point, y), 0);
        KEL_add_field(made, "z", KEL_basic_double, offsetof(Point, z), 0);
        return made;
    }();
    return s;
}

KEL_type_struct_s *TaggedStruct() {
    static KEL_type_struct_s *s = [] {
        KEL_type_struct_s *made = KEL_create_struct("Geometry.Tagged", sizeof(Tagged));
        KEL_add_field(made, "n", KEL_basic_int, offsetof(Tagged, n), 0);
        // The object field at tag holds 0 in the StructFields case, which each language writes as
        // its null.
        KEL_add_field(made, "tag", KEL_basic_object, offsetof(Tagged, tag), 0);
        return made;
    }();
    return s;
}

// Scalar inputs write nothing when reported, so their cases call this to write the last record
// through its own type and have the value appear in the captured text.
void WriteLast() {
    Argument &arg = values_test::Last();
    arg.type->WriteValue(arg);
}

// One table row: name gives the test its suffix, report makes the marshalling calls, and vb and cs
// are the whole captured text expected for each language.
struct InputCase {
    const char *name;
    std::function<void()> report;
    const char *vb;
    const char *cs;
};

// Prints a case by its name, which gtest then uses in messages instead of the raw bytes of the
// struct.
void PrintTo(const InputCase &c, std::ostream *os) { *os << c.name; }

// Names each instance after its row, as in EveryKind/InputCode.VisualBasic/Int.
std::string CaseName(const ::testing::TestParamInfo<InputCase> &info) { return info.param.name; }

const InputCase kInputCases[] = {
    {"Logical", [] { KEL_in_logical(&kTrue, "flag"), WriteLast(); }, "True", "true"},
    {"Int", [] { KEL_in_int(&kInt, "n"), WriteLast(); }, "-12", "-12"},
    {"Double", [] { KEL_in_double(&kDouble, "d", 0), WriteLast(); }, "2.5", "2.5"},
    {"Angle",
     [] { KEL_in_double(&kRightAngle, "a", KEL_PARAMETER_ANGLE), WriteLast(); },
     "( 90.0 * Math.Pi/180.0 )", "( 90.0 * Math.PI/180.0 )"},
    {"String", [] { KEL_in_string("say \"hi\"", "s"), WriteLast(); }, "\"say \"\"hi\"\"\"",
     "\"say \\\"hi\\\"\""},
    {"NullString", [] { KEL_in_string(nullptr, "s"), WriteLast(); }, "Nothing", "null"},
    {"Text",
     [] {
         static TEXT_s *text = TEXT_create_string("t\xC3\xA9");
         KEL_in_utf8_string(text, "t"), WriteLast();
     },
     "\"t\" & ChrW(233)", "\"t\\u00e9\""},
    {"VariantInt",
     [] {
         // The braced 7 initialises the first member of value.
         static KEL_variant_s v{KEL_variant_int, 0, {7}};
         KEL_in_variant(&v, "v"), WriteLast();
     },
     "7", "7"},
    {"VariantDouble",
     [] {
         // The double is set by name after construction, inside a lambda that runs once for the
         // static.
         static KEL_variant_s v = [] {
             KEL_variant_s made{KEL_variant_double, 0, {}};
             made.value.double_value = 2.0;
             return made;
         }();
         KEL_in_variant(&v, "v"), WriteLast();
     },
     // A double, not the int 2.
     "2.0", "2.0"},
    {"VariantNull",
     [] {
         static KEL_variant_s v{KEL_variant_null, 0, {}};
         KEL_in_variant(&v, "v"), WriteLast();
     },
     "Nothing", "null"},
    {"VariantIntArray",
     [] {
         static KEL_variant_s v = [] {
             // The array flag is combined with the element kind and the count is 2; Visual Basic
             // declares the upper bound 1, then WriteLast adds the bare variable v1.
             KEL_variant_s made{KEL_variant_array | KEL_variant_int, 2, {}};
             made.value.ints = const_cast<int *>(kInts);
             return made;
         }();
         KEL_in_variant(&v, "v"), WriteLast();
     },
     "Dim v1(1) As Integer\nv1(0) = 3\nv1(1) = 4\nv1",
     "int[] v1 = new int[2];\nv1[0] = 3;\nv1[1] = 4;\nv1"},
    {"EnumMember",
     [] { KEL_in_enum(Shape(), &kShorts[0], "k"), WriteLast(); }, "Shapes.Kind.Round",
     "QXOpen.Shapes.Kind.Round"},
    {"EnumNumber", [] { KEL_in_enum(Shape(), &kShorts[1], "k"), WriteLast(); }, "7",
     "(QXOpen.Shapes.Kind)7"},
    {"StructConstructor",
     [] {
         static const Point p{1, 2, 0.5};
         // Point is declared with a constructor call on the Dim line, and WriteLast then writes p1
         // as the value.
         KEL_in_struct(PointStruct(), &p, "p"), WriteLast();
     },
     "Dim p1 As Geometry.Point = New Geometry.Point(1, 2, 0.5)\np1",
     "QXOpen.Geometry.Point p1 = new QXOpen.Geometry.Point(1, 2, 0.5);\np1"},
    {"StructFields",
     [] {
         static const Tagged t{5, 0};
         // Tagged is declared empty and filled field by field, the 0 tag written as Nothing or
         // null.
         KEL_in_struct(TaggedStruct(), &t, "t"), WriteLast();
     },
     "Dim t1 As Geometry.Tagged\nt1.n = 5\nt1.tag = Nothing\nt1",
     "QXOpen.Geometry.Tagged t1;\nt1.n = 5;\nt1.tag = null;\nt1"},
    {"IntArray", [] { KEL_in_int_array(2, kInts, "ns"); },
     "Dim ns1(1) As Integer\nns1(0) = 3\nns1(1) = 4\n",
     "int[] ns1 = new int[2];\nns1[0] = 3;\nns1[1] = 4;\n"},
    {"EmptyIntArray", [] { KEL_in_int_array(0, nullptr, "ns"); }, "Dim ns1(-1) As Integer\n",
     "int[] ns1 = new int[0];\n"},
    {"LogicalArray", [] { KEL_in_logical_array(2, kLogicals, "fs"); },
     "Dim fs1(1) As Boolean\nfs1(0) = True\nfs1(1) = False\n",
     "bool[] fs1 = new bool[2];\nfs1[0] = true;\nfs1[1] = false;\n"},
    {"DoubleArray", [] { KEL_in_double_array(2, kDoubles, "ds"); },
     "Dim ds1(1) As Double\nds1(0) = 1.0\nds1(1) = 0.25\n",
     "double[] ds1 = new double[2];\nds1[0] = 1.0;\nds1[1] = 0.25;\n"},
    {"StringArray",
     [] { KEL_in_string_array(2, const_cast<const char **>(kStrings), "ss"); },
     "Dim ss1(1) As String\nss1(0) = \"a\"\"b\"\nss1(1) = Nothing\n",
     "String[] ss1 = new String[2];\nss1[0] = \"a\\\"b\";\nss1[1] = null;\n"},
    {"EnumArray", [] { KEL_in_enum_array(Shape(), 2, kShorts, "ks"); },
     "Dim ks1(1) As Shapes.Kind\nks1(0) = Shapes.Kind.Round\nks1(1) = 7\n",
     "QXOpen.Shapes.Kind[] ks1 = new QXOpen.Shapes.Kind[2];\nks1[0] = QXOpen.Shapes.Kind.Round;\nks1[1] = "
     "(QXOpen.Shapes.Kind)7;\n"},
    {"StructArray",
     [] {
         static const Point ps[] = {{1, 2, 0.5}, {3, 4, 1.5}};
         // Each element's fields are assigned in turn, ps1(0) before ps1(1).
         KEL_in_struct_array(PointStruct(), 2, ps, "ps");
     },
     "Dim ps1(1) As Geometry.Point\nps1(0).x = 1\nps1(0).y = 2\nps1(0).z = 0.5\nps1(1).x = "
     "3\nps1(1).y = 4\nps1(1).z = 1.5\n",
     "QXOpen.Geometry.Point[] ps1 = new QXOpen.Geometry.Point[2];\nps1[0].x = 1;\nps1[0].y = 2;\nps1[0].z = "
     "0.5;\nps1[1].x = 3;\nps1[1].y = 4;\nps1[1].z = 1.5;\n"},
    {"TagArray",
     [] {
         static const unsigned tags[] = {0};
         // With a null class the array is declared of QXObject.
         KEL_in_tag_array(nullptr, 1, tags, "objs");
     },
     "Dim objs1(0) As QXObject\nobjs1(0) = Nothing\n",
     "QXObject[] objs1 = new QXObject[1];\nobjs1[0] = null;\n"},
    {"VariantArray",
     [] {
         // The nested array is written as a second variable vs2, declared and filled after vs1's
         // Dim but before any element of vs1 is assigned.
         static KEL_variant_s vs[3] = {{KEL_variant_int, 0, {9}},
                                      {KEL_variant_array | KEL_variant_int, 2, {}},
                                      {KEL_variant_null, 0, {}}};
         // ints is set by name after the aggregate initialisation.
         vs[1].value.ints = const_cast<int *>(kInts);
         KEL_in_variant_array(3, vs, "vs");
     },
     "Dim vs1(2) As Object\nDim vs2(1) As Integer\nvs2(0) = 3\nvs2(1) = 4\nvs1(0) = 9\nvs1(1) = "
     "vs2\nvs1(2) = Nothing\n",
     "Object[] vs1 = new Object[3];\nint[] vs2 = new int[2];\nvs2[0] = 3;\nvs2[1] = 4;\nvs1[0] = "
     "9;\nvs1[1] = vs2;\nvs1[2] = null;\n"},
    {"Pathname", [] { KEL_in_pathname("C:\\a\"b.prt", "path"), WriteLast(); },
     "Nothing.ModifyOriginalPath(\"C:\\a\"\"b.prt\")",
     "null.ModifyOriginalPath(\"C:\\\\a\\\"b.prt\")"},
};

class InputCode : public JournalValuesTest,
                  public ::testing::WithParamInterface<InputCase> {};

// Recording starts in the language before Captured runs the row's calls and returns what they
// wrote.
TEST_P(InputCode, VisualBasic) {
    StartRecording(KEL_LANGUAGE_VB);
    EXPECT_EQ(Captured(GetParam().report), GetParam().vb);
}

TEST_P(InputCode, CSharp) {
    StartRecording(KEL_LANGUAGE_CS);
    EXPECT_EQ(Captured(GetParam().report), GetParam().cs);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, InputCode, ::testing::ValuesIn(kInputCases), CaseName);

} // namespace
