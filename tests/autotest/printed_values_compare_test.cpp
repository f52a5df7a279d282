// Values written by the library's own writers and compared again: a master
// log and a new log that print one value each, changed or unchanged. What
// the writer can write, the comparison reads back as written, and a changed
// value is a difference whatever its kind.
#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "basalt/zyxml.h"
#include "compare_fixture.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/test_print.hpp"
#include "kelcore/variant.hpp"

namespace {

// Builds on PrintedLogsTest, whose WriteDocument, Compare, Verdict, Read, Write and Path these
// tests use to write pairs of logs and compare them.
class PrintedValues : public PrintedLogsTest {
protected:
    // A log with one method whose result the body prints.
    void WriteLog(const std::string &name, const std::function<void()> &body) {
        // Every log written this way has the same single method "GetValue" around the body. The
        // two logs of a pair can then differ only in what the bodies print.
        WriteDocument(name, [&] {
            KEL_test_print_method_start("GetValue");
            body();
            KEL_test_print_method_end("GetValue");
        });
    }

    // Whether the two bodies print values the comparison takes as equal;
    // a failure must be the comparison's own verdict, not a parse error.
    bool Match(const std::function<void()> &master, const std::function<void()> &fresh) {
        // Each call writes m.xml and n.xml again and compares master against new.
        WriteLog("m.xml", master);
        WriteLog("n.xml", fresh);
        const CompareOutcome outcome = Compare("m.xml", "n.xml");
        // A raise with any message other than the comparison's own failure also fails the test.
        // Match still returns false in that case, so a parse error is never taken for a plain
        // mismatch.
        if (outcome.raised) {
            EXPECT_EQ(outcome.message, "XML comparison failed") << outcome.log;
        }
        return !outcome.raised;
    }
};

// Each builder fills the variant as {kind, count, value}. The count is 0 for a single value and
// the element count for an array.
KEL_variant_s Int(int value) {
    KEL_variant_s v{KEL_variant_int, 0, {}};
    v.value.int_value = value;
    return v;
}
KEL_variant_s Double(double value) {
    KEL_variant_s v{KEL_variant_double, 0, {}};
    v.value.double_value = value;
    return v;
}
KEL_variant_s Logical(bool value) {
    KEL_variant_s v{KEL_variant_logical, 0, {}};
    v.value.logical_value = value ? 1 : 0;
    return v;
}
// Only the pointer is stored, so the characters must outlive the variant; string literals do. The
// cast only satisfies the union member's non-const type.
KEL_variant_s String(const char *value) {
    KEL_variant_s v{KEL_variant_string, 0, {}};
    v.value.string_value = const_cast<char *>(value);
    return v;
}
// The tag is stored as given. The comparison judges it by the object's class, so the host must
// already hold the object.
KEL_variant_s Tag(unsigned tag) {
    KEL_variant_s v{KEL_variant_tag, 0, {}};
    v.value.tag_value = tag;
    return v;
}
KEL_variant_s Null() {
    return KEL_variant_s{KEL_variant_null, 0, {}};
}
// The kind is the element kind combined with the array flag, and the value points into the
// vector's own storage. The vector must outlive the variant and must not grow while the variant is
// in use, which is why the test declares its vectors before the table of cases.
template <typename T> KEL_variant_s Array(int type, std::vector<T> &values) {
    KEL_variant_s v{type | KEL_variant_array, static_cast<int>(values.size()), {}};
    v.value.array = values.data();
    return v;
}

// Starts the fake host first, so that tags printed in variants refer to live objects with classes.
TEST_F(PrintedValues, VariantsAreComparedByWhatTheyHold) {
    fake_host::Start();
    const unsigned feature_a = fake_host::NewObject("Feature");
    const unsigned feature_b = fake_host::NewObject("Feature");
    const unsigned body = fake_host::NewObject("Body");

    std::vector<int> ints{1, 2, 3}, other_ints{1, 2, 4}, fewer_ints{1, 2};
    // near_doubles moves the first element by 1e-7, which is expected to pass. far_doubles turns
    // 2.5 into 250, which is expected to be a difference.
    std::vector<double> doubles{1.5, 2.5}, near_doubles{1.5000001, 2.5}, far_doubles{1.5, 250};
    std::vector<unsigned char> logicals{1, 0}, other_logicals{1, 1};
    std::vector<const char *> strings{"open", "shut"}, other_strings{"open", "closed"};
    // other_object_tags swaps feature_a for feature_b, another object of the same class, and must
    // still match. other_class_tags puts a Feature where the Body stood, and fewer_tags drops an
    // element; both must differ.
    std::vector<unsigned> tags{feature_a, body}, other_object_tags{feature_b, body},
        other_class_tags{feature_a, feature_b}, fewer_tags{feature_a};
    // One variant of each of int, string, tag and logical. Each variant below changes exactly one
    // of them, or adds a null at the end.
    std::vector<KEL_variant_s> mixed{Int(1), String("a b"), Tag(feature_a), Logical(true)};
    std::vector<KEL_variant_s> mixed_other_object{Int(1), String("a b"), Tag(feature_b),
                                                  Logical(true)};
    std::vector<KEL_variant_s> mixed_changed_int{Int(2), String("a b"), Tag(feature_a),
                                                 Logical(true)};
    std::vector<KEL_variant_s> mixed_changed_string{Int(1), String("a c"), Tag(feature_a),
                                                    Logical(true)};
    std::vector<KEL_variant_s> mixed_changed_logical{Int(1), String("a b"), Tag(feature_a),
                                                     Logical(false)};
    std::vector<KEL_variant_s> mixed_more{Int(1), String("a b"), Tag(feature_a), Logical(true),
                                          Null()};

    // Each case pairs a master value with a new value and the expected verdict. "what" names the
    // case in failure messages.
    const struct {
        const char *what;
        KEL_variant_s master;
        KEL_variant_s fresh;
        bool match;
    } cases[] = {
        {"the same int", Int(5), Int(5), true},
        {"another int", Int(5), Int(7), false},
        {"the same double", Double(1.5), Double(1.5), true},
        {"a double within the tolerance", Double(1.5), Double(1.5000001), true},
        {"another double", Double(1.5), Double(250), false},
        {"an int and a double of one value", Int(5), Double(5), false},
        {"the same string", String("open"), String("open"), true},
        {"another string", String("open"), String("closed"), false},
        {"a number in a string within the tolerance", String("width 10"),
         String("width 10.0000001"), true},
        {"the same logical", Logical(true), Logical(true), true},
        {"another logical", Logical(true), Logical(false), false},
        {"another object of the class", Tag(feature_a), Tag(feature_b), true},
        {"an object of another class", Tag(feature_a), Tag(body), false},
        {"null and null", Null(), Null(), true},
        {"null and a value", Null(), Int(0), false},
        {"the same int array", Array(KEL_variant_int, ints), Array(KEL_variant_int, ints), true},
        {"an int array element", Array(KEL_variant_int, ints), Array(KEL_variant_int, other_ints),
         false},
        {"an int array count", Array(KEL_variant_int, ints), Array(KEL_variant_int, fewer_ints),
         false},
        {"a double array within the tolerance", Array(KEL_variant_double, doubles),
         Array(KEL_variant_double, near_doubles), true},
        {"a double array element", Array(KEL_variant_double, doubles),
         Array(KEL_variant_double, far_doubles), false},
        {"a logical array element", Array(KEL_variant_logical, logicals),
         Array(KEL_variant_logical, other_logicals), false},
        {"the same string array", Array(KEL_variant_string, strings),
         Array(KEL_variant_string, strings), true},
        {"a string array element", Array(KEL_variant_string, strings),
         Array(KEL_variant_string, other_strings), false},
        {"a tag array of other objects", Array(KEL_variant_tag, tags),
         Array(KEL_variant_tag, other_object_tags), true},
        {"a tag array of another class", Array(KEL_variant_tag, tags),
         Array(KEL_variant_tag, other_class_tags), false},
        {"a tag array count", Array(KEL_variant_tag, tags), Array(KEL_variant_tag, fewer_tags),
         false},
        {"an int array and a double array", Array(KEL_variant_int, ints),
         Array(KEL_variant_double, doubles), false},
        {"variants holding other objects", Array(KEL_variant_variant, mixed),
         Array(KEL_variant_variant, mixed_other_object), true},
        {"variants with an int changed", Array(KEL_variant_variant, mixed),
         Array(KEL_variant_variant, mixed_changed_int), false},
        {"variants with a string changed", Array(KEL_variant_variant, mixed),
         Array(KEL_variant_variant, mixed_changed_string), false},
        {"variants with a logical changed", Array(KEL_variant_variant, mixed),
         Array(KEL_variant_variant, mixed_changed_logical), false},
        {"variants with one more", Array(KEL_variant_variant, mixed),
         Array(KEL_variant_variant, mixed_more), false},
    };
    // Each case is printed as the result "value" of the GetValue method in both logs, so only the
    // variant itself differs.
    for (const auto &c : cases) {
        const bool match =
            Match([&] { KEL_test_print_param_variant(c.master, "value", KEL_TEST_PRINT_RESULT); },
                  [&] { KEL_test_print_param_variant(c.fresh, "value", KEL_TEST_PRINT_RESULT); });
        EXPECT_EQ(match, c.match) << c.what;
    }
}

// Elements nested in one another, each kind as a print function nests it;
// the outermost struct and the innermost element hold the value.
void NestStructs(int depth, int value) {
    // The outermost struct is the method's result and the rest are elements. Past the writers'
    // nesting bound the inner levels and the leaf are left out, so "top", printed only at the
    // outermost level, is what lets a changed value still show up.
    KEL_test_print_method_start("GetDeep");
    for (int i = 0; i < depth; ++i) {
        KEL_test_print_struct_start("Level",
                                    i == 0 ? KEL_TEST_PRINT_RESULT : KEL_TEST_PRINT_ELEMENT);
        if (i == 0)
            KEL_test_print_param_int(value, "top", KEL_TEST_PRINT_ELEMENT);
    }
    KEL_test_print_param_int(value, "leaf", KEL_TEST_PRINT_ELEMENT);
    // Levels close innermost first, each with the role it was opened with.
    for (int i = depth - 1; i >= 0; --i)
        KEL_test_print_struct_end("Level", i == 0 ? KEL_TEST_PRINT_RESULT : KEL_TEST_PRINT_ELEMENT);
    KEL_test_print_method_end("GetDeep");
}

// Each level opens an array and one struct element inside it, so every level adds two nested
// elements: 600 levels nest as deep as 1200 single elements.
void NestArrays(int depth, int value) {
    KEL_test_print_method_start("GetDeep");
    for (int i = 0; i < depth; ++i) {
        KEL_test_print_array_start("items", "Level",
                                   i == 0 ? KEL_TEST_PRINT_RESULT : KEL_TEST_PRINT_ELEMENT);
        KEL_test_print_array_struct_start("Level", KEL_TEST_PRINT_ARRAY_ELEMENT);
    }
    KEL_test_print_param_int(value, "leaf", KEL_TEST_PRINT_ELEMENT);
    for (int i = depth - 1; i >= 0; --i) {
        KEL_test_print_array_struct_end("Level", KEL_TEST_PRINT_ARRAY_ELEMENT);
        KEL_test_print_array_end("items", "Level",
                                 i == 0 ? KEL_TEST_PRINT_RESULT : KEL_TEST_PRINT_ELEMENT);
    }
    KEL_test_print_method_end("GetDeep");
}

void NestMethods(int depth, int value) {
    for (int i = 0; i < depth; ++i) {
        KEL_test_print_object_start("Link", "link1", 1);
        KEL_test_print_method_start("GetNext");
    }
    KEL_test_print_param_int(value, "leaf", KEL_TEST_PRINT_RESULT);
    for (int i = 0; i < depth; ++i) {
        KEL_test_print_method_end("GetNext");
        KEL_test_print_tag_end();
    }
}

// What a method prints as its result, the method around it.
std::function<void()> InMethod(const std::function<void()> &print) {
    // The print function is copied into the returned function, so cases stored in a table can run
    // after the argument is gone.
    return [print] {
        KEL_test_print_method_start("GetValue");
        print();
        KEL_test_print_method_end("GetValue");
    };
}

// The variant is copied by value, but its string or array pointers are still shared, so their
// storage must live until the case runs.
std::function<void()> VariantResult(KEL_variant_s value) {
    return InMethod(
        [value] { KEL_test_print_param_variant(value, "value", KEL_TEST_PRINT_RESULT); });
}

// Every change a log the library writes can hold is seen, wherever it
// stands; what the rules tolerate on purpose stays tolerated.
TEST_F(PrintedValues, TheVerdictSeesEveryChangeALogCanHold) {
    fake_host::Start();
    const unsigned feature = fake_host::NewObject("Feature");
    const unsigned body = fake_host::NewObject("Body");
    // long_a2 has long_a's class. long_b's class name runs on past the whole of long_a's, so the
    // two names are equal for the full length of the shorter one.
    const unsigned long_a = fake_host::NewObject("Features.AnExtrudedFeatureOfALongName");
    const unsigned long_b = fake_host::NewObject("Features.AnExtrudedFeatureOfALongNameToo");
    const unsigned long_a2 = fake_host::NewObject("Features.AnExtrudedFeatureOfALongName");
    // moved_doubles changes 100000.2 to 100000.4, while near_doubles changes it by only 1e-7.
    std::vector<double> doubles{1.5, 100000.2}, moved_doubles{1.5, 100000.4};
    std::vector<double> near_doubles{1.5, 100000.2000001};
    // null_tags keeps the first element and puts tag 0 where body stood.
    const unsigned tags[] = {feature, body}, other_class_tags[] = {feature, feature},
                   null_tags[] = {feature, 0};
    const int ints[] = {1, 2}, other_ints[] = {1, 3};

    // Custom data "a" with the given value, printed wherever the wrapper around it places it.
    const auto data = [](const char *value) {
        return [value] { KEL_test_print_custom_data("a", value); };
    };
    // A Point struct as the method's result, with a fixed x, and the tested print as its second
    // element.
    const auto in_struct = [](const std::function<void()> &print) {
        return InMethod([print] {
            KEL_test_print_struct_start("Point", KEL_TEST_PRINT_RESULT);
            KEL_test_print_param_int(1, "x", KEL_TEST_PRINT_ELEMENT);
            print();
            KEL_test_print_struct_end("Point", KEL_TEST_PRINT_RESULT);
        });
    };
    const auto in_array = [](const std::function<void()> &print) {
        return InMethod([print] {
            KEL_test_print_array_start("points", "Point", KEL_TEST_PRINT_RESULT);
            print();
            KEL_test_print_array_end("points", "Point", KEL_TEST_PRINT_RESULT);
        });
    };
    // Up to four objects with the same variable and line, each of another class; the types table
    // allows no more than four. The "one more" case expects the extra object in the new log to be
    // tolerated.
    const auto objects_of_one_variable = [](int count) {
        return [count] {
            const char *const types[] = {"Edge", "Face", "Body", "Curve"};
            for (int i = 0; i < count; ++i) {
                KEL_test_print_object_start(types[i], "entity1", 7);
                KEL_test_print_tag_end();
            }
        };
    };
    // Captures the nesting function, depth and value by value, so the case can run after the table
    // is built.
    const auto deep = [](void (*nest)(int, int), int depth, int value) {
        return [=] { nest(depth, value); };
    };
    // An array-element struct printed on its own, outside any array or method.
    const auto top_struct = [](const char *type, int value) {
        return [=] {
            KEL_test_print_array_struct_start(type, KEL_TEST_PRINT_ARRAY_ELEMENT);
            KEL_test_print_param_int(value, "x", KEL_TEST_PRINT_ELEMENT);
            KEL_test_print_array_struct_end(type, KEL_TEST_PRINT_ARRAY_ELEMENT);
        };
    };
    // A method outside any object, with its result "v".
    const auto method_named = [](const char *name, int value) {
        return [=] {
            KEL_test_print_method_start(name);
            KEL_test_print_param_int(value, "v", KEL_TEST_PRINT_RESULT);
            KEL_test_print_method_end(name);
        };
    };

    // The two messages the comparison gives, used as the expected verdicts.
    const char *const same = "No differences found";
    const char *const differs = "XML comparison failed";
    const struct {
        const char *what;
        std::function<void()> master;
        std::function<void()> fresh;
        const char *verdict;
    } cases[] = {
        {"control: the same log", VariantResult(Double(1234.5678)),
         VariantResult(Double(1234.5678)), same},
        {"a variant double within the tolerance", VariantResult(Double(1234.5678)),
         VariantResult(Double(1234.5678000001)), same},
        {"a variant double moved in its fifth digit", VariantResult(Double(1234.5678)),
         VariantResult(Double(1234.5699)), differs},
        {"a variant double moved in its seventh digit", VariantResult(Double(1234567)),
         VariantResult(Double(1234568)), differs},
        {"a variant double array element within the tolerance",
         VariantResult(Array(KEL_variant_double, doubles)),
         VariantResult(Array(KEL_variant_double, near_doubles)), same},
        {"a variant double array element moved", VariantResult(Array(KEL_variant_double, doubles)),
         VariantResult(Array(KEL_variant_double, moved_doubles)), differs},
        {"a variant object of a long class name, another object", VariantResult(Tag(long_a)),
         VariantResult(Tag(long_a2)), same},
        {"a variant object of a long class name, another class", VariantResult(Tag(long_a)),
         VariantResult(Tag(long_b)), differs},
        {"a tag array element of another class",
         InMethod([&] { KEL_test_print_param_tag_array(tags, 2, "items", KEL_TEST_PRINT_RESULT); }),
         InMethod([&] {
             // feature stands where body stood, so the second element's class changes while the
             // count stays 2.
             KEL_test_print_param_tag_array(other_class_tags, 2, "items", KEL_TEST_PRINT_RESULT);
         }),
         differs},
        {"a tag array element become null",
         InMethod([&] { KEL_test_print_param_tag_array(tags, 2, "items", KEL_TEST_PRINT_RESULT); }),
         InMethod(
             [&] { KEL_test_print_param_tag_array(null_tags, 2, "items", KEL_TEST_PRINT_RESULT); }),
         differs},
        {"custom data outside any object, the same", data("1"), data("1"), same},
        {"custom data outside any object, changed", data("1"), data("DIFFERENT"), differs},
        {"custom data in a method, changed", InMethod(data("1")), InMethod(data("DIFFERENT")),
         differs},
        {"custom data in a struct, the same", in_struct(data("1")), in_struct(data("1")), same},
        {"custom data in a struct, changed", in_struct(data("1")), in_struct(data("DIFFERENT")),
         differs},
        {"custom data in an array, changed", in_array(data("1")), in_array(data("DIFFERENT")),
         differs},
        {"a value outside any method, changed",
         [] { KEL_test_print_param_int(1, "v", KEL_TEST_PRINT_RESULT); },
         [] { KEL_test_print_param_int(2, "v", KEL_TEST_PRINT_RESULT); }, differs},
        {"an array outside any method, an element changed",
         [&] { KEL_test_print_param_int_array(ints, 2, "v", KEL_TEST_PRINT_RESULT); },
         [&] { KEL_test_print_param_int_array(other_ints, 2, "v", KEL_TEST_PRINT_RESULT); },
         differs},
        {"a struct outside any method, another type", top_struct("Point", 1),
         top_struct("Vector", 1), differs},
        {"a struct outside any method, an element changed", top_struct("Point", 1),
         top_struct("Point", 2), differs},
        {"a method outside any object, renamed", method_named("GetA", 1), method_named("GetB", 1),
         differs},
        {"a method outside any object, its result changed", method_named("GetA", 1),
         method_named("GetA", 2), differs},
        {"a method error outside any object, another code", [] { KEL_test_print_error("Get", 1); },
         [] { KEL_test_print_error("Get", 2); }, differs},
        {"a string with a number after a blank or without one",
         InMethod([] { KEL_test_print_param_string("Hole 1", "s", KEL_TEST_PRINT_RESULT); }),
         InMethod([] { KEL_test_print_param_string("Hole1", "s", KEL_TEST_PRINT_RESULT); }), same},
        {"objects of one variable and line, one more in the new log", objects_of_one_variable(3),
         objects_of_one_variable(4), same},
        {"structs nested past the parser's bound", deep(NestStructs, 1100, 1),
         deep(NestStructs, 1100, 1), same},
        {"structs nested past the parser's bound, the top changed", deep(NestStructs, 1100, 1),
         deep(NestStructs, 1100, 2), differs},
        {"arrays of structs nested past the parser's bound", deep(NestArrays, 600, 1),
         deep(NestArrays, 600, 1), same},
        {"objects and methods nested past the parser's bound", deep(NestMethods, 600, 1),
         deep(NestMethods, 600, 1), same},
    };
    // Verdict returns the message the comparison of the two logs gives, and each case names itself
    // when it fails.
    for (const auto &c : cases)
        EXPECT_EQ(Verdict(c.master, c.fresh), c.verdict) << c.what;
}

// An enum value outside its enum is written as a number: equal numbers match, other numbers
// differ, and it never matches a named enum value.
TEST_F(PrintedValues, AnEnumValueOutsideItsEnumIsComparedAsItsNumber) {
    const auto invalid = [](int value) {
        return [value] { KEL_test_print_param_invalid_enum(value, "mode", KEL_TEST_PRINT_RESULT); };
    };
    EXPECT_TRUE(Match(invalid(3), invalid(3)));
    EXPECT_FALSE(Match(invalid(3), invalid(4)));
    EXPECT_FALSE(Match(
        invalid(3), [] { KEL_test_print_param_enum("Mode.On", "mode", KEL_TEST_PRINT_RESULT); }));
}

// Line breaks and tabs are part of the value: a parser reads them raw in an
// attribute as blanks, so they are written as character references.
TEST_F(PrintedValues, WhiteSpaceInValuesReadsBackAsWritten) {
    // Each pair differs only in white space: tab against blank, line feed against blank, or CR LF
    // against LF.
    const struct {
        const char *master;
        const char *fresh;
        bool match;
    } cases[] = {
        {"first line\nsecond line", "first line\nsecond line", true},
        {"first line\nsecond line", "first line second line", false},
        {"a\tb", "a b", false},
        {"a\r\nb", "a\nb", false},
        {"a\r\nb", "a\r\nb", true},
        {"tab\tand\nbreak", "tab\tand\nbreak", true},
    };
    // Each case is checked twice: once as a string result, and once as custom data inside an
    // object, because custom data are written only within an object.
    for (const auto &c : cases) {
        EXPECT_EQ(Match([&] { KEL_test_print_param_string(c.master, "s", KEL_TEST_PRINT_RESULT); },
                        [&] { KEL_test_print_param_string(c.fresh, "s", KEL_TEST_PRINT_RESULT); }),
                  c.match)
            << c.master << " / " << c.fresh;
        // Custom data belong to an object.
        const auto datum = [](const char *value) {
            return [value] {
                KEL_test_print_object_start("Gauge", "gauge1", 1);
                KEL_test_print_custom_data("note", value);
                KEL_test_print_tag_end();
            };
        };
        EXPECT_EQ(Match(datum(c.master), datum(c.fresh)), c.match)
            << "custom data " << c.master << " / " << c.fresh;
    }
    // The writer puts blanks around the "=" of an attribute. Tab, carriage return and line feed
    // are written as the references &#9;, &#13; and &#10;.
    WriteLog("w.xml", [] { KEL_test_print_param_string("a\tb\r\nc", "s", KEL_TEST_PRINT_RESULT); });
    EXPECT_NE(Read(Path("w.xml")).find("value = \"a&#9;b&#13;&#10;c\""), std::string::npos)
        << Read(Path("w.xml"));
}

// Digits a double cannot hold exactly (ids, serial numbers, nanosecond
// times) are compared as the digits they are; shorter numbers keep their
// tolerance.
TEST_F(PrintedValues, LongDigitRunsInStringsAreComparedAsText) {
    // Runs of 16 or more digits must match digit for digit. Leading zeros are ignored but the sign
    // is not. The last two cases show that a 15-digit number keeps its tolerance.
    const struct {
        const char *master;
        const char *fresh;
        bool match;
    } cases[] = {
        {"ID 12345678901234567", "ID 12345678901234567", true},
        {"ID 12345678901234567", "ID 12345678901234568", false},
        {"ID 1234567890123456789", "ID 1234567890123455789", false},
        {"ID 9007199254740993", "ID 9007199254740992", false},    // one past what a double holds
        {"ID 0012345678901234567", "ID 12345678901234567", true}, // leading zeros
        {"ID -12345678901234567", "ID 12345678901234567", false},
        {"t=12345678901234567.5 s", "t=12345678901234567.5 s", true},
        {"t=12345678901234567.5 s", "t=12345678901234567.6 s", false},
        {"n 123456789012345", "n 123456789012345.0000001", true}, // within the tolerance
        {"n 123456789012345", "n 123456789012346", false},
    };
    // Each pair is printed as a string result "s".
    for (const auto &c : cases)
        EXPECT_EQ(Match([&] { KEL_test_print_param_string(c.master, "s", KEL_TEST_PRINT_RESULT); },
                        [&] { KEL_test_print_param_string(c.fresh, "s", KEL_TEST_PRINT_RESULT); }),
                  c.match)
            << c.master << " / " << c.fresh;
}

// Escaped markup in quantity reads back as written.
TEST_F(PrintedValues, EscapedMarkupInQuantityIsNoEntityReference) {
    // 60000 copies of an eight-character string, 480000 characters, in which every <, &, " and >
    // must be escaped when written and read back unchanged.
    std::string value;
    for (int i = 0; i < 60000; ++i)
        value += "a<b&\"c\">";
    const auto print = [&] {
        KEL_test_print_param_string(value.c_str(), "s", KEL_TEST_PRINT_RESULT);
    };
    EXPECT_TRUE(Match(print, print));
}

// A value as long as a log may hold is read back whole, and compared.
TEST_F(PrintedValues, AValueOfTwelveMegabytesComparesWithItself) {
    // 12 MiB is 12582912 characters. "start" replaces the first five, so the length stays the
    // same.
    std::string value(12 * 1024 * 1024, 'x');
    value.replace(0, 5, "start");
    const auto print = [&] {
        KEL_test_print_param_string(value.c_str(), "s", KEL_TEST_PRINT_RESULT);
    };
    EXPECT_TRUE(Match(print, print));
    // Read to its end: a change in its last character is one.
    value.back() = 'y';
    // Only the new log is written again; m.xml from the Match call above remains the master.
    WriteLog("n.xml", print);
    const CompareOutcome outcome = Compare("m.xml", "n.xml");
    EXPECT_EQ(outcome.message, "XML comparison failed");
}

// A chain of objects, each printing the next one in full inside its own
// element, as a getter printed with its object's details does.
std::vector<unsigned> g_chain;

// The print function registered for DeepLink. The slot holds the object's tag, and a call without
// a variable returns without writing anything.
void print_link(void *slot, const char *variable, int line) {
    const unsigned tag = *static_cast<unsigned *>(slot);
    if (variable == nullptr)
        return;
    KEL_test_print_tag_start(tag, variable, line);
    KEL_test_print_method_start("GetNext");
    const auto at = std::find(g_chain.begin(), g_chain.end(), tag);
    // The next link is the tag after this one in g_chain. The last link, or a tag not in the
    // chain, gets 0, which ends the chain.
    const unsigned next = at != g_chain.end() && at + 1 != g_chain.end() ? *(at + 1) : 0;
    // Printing the next object as the result is how each link's element comes to contain the next
    // link's.
    KEL_test_print_param_object(next, "next", "DeepLink", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetNext");
    KEL_test_print_tag_end();
}

// How deep the elements of a log as the writer lays it out nest, the
// document element at depth 1.
int Depth(const std::string &log) {
    // Reads the log line by line, assuming one element per line as the writer lays it out.
    // Declarations, comments and lines not starting with '<' are skipped. A closing tag lowers the
    // depth. An opening tag records its own depth, and raises the depth unless it closes on the
    // same line. For "<a>", "<b />", "</a>", a is at depth 1 and b at depth 2, so the result is 2.
    std::istringstream lines(log);
    int depth = 0, deepest = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line[at] != '<' || line.compare(at, 2, "<?") == 0 ||
            line.compare(at, 4, "<!--") == 0)
            continue;
        if (line[at + 1] == '/') {
            --depth;
            continue;
        }
        deepest = std::max(deepest, depth + 1);
        if (line.find("/>") == std::string::npos)
            ++depth;
    }
    return deepest;
}

// The printer stops nesting objects where the comparison stops reading: the
// deepest log it writes is compared like any other.
TEST_F(PrintedValues, TheDeepestLogThePrinterWritesComparesWithItself) {
    // The class is created only if the registry does not hold it yet, so the test also runs when
    // DeepLink already exists.
    fake_host::Start();
    if (KEL_lookup_class("DeepLink") == nullptr)
        KEL_create_class("DeepLink", "TaggedObject");
    KEL_test_register_print_fn("DeepLink", print_link);
    g_chain.clear();
    // 500 links, each nesting at least an object, a method and the next link's element, go far
    // beyond the bound.
    for (int i = 0; i < 500; ++i)
        g_chain.push_back(fake_host::NewObject("DeepLink"));
    const auto print = [] { KEL_test_print_tag_of_class(g_chain[0], "DeepLink", "link1", 1); };

    // Cleared first, so the note checked below comes from this write alone.
    basalt_test::ClearSyslog();
    WriteLog("deep.xml", print);
    EXPECT_NE(basalt_test::SyslogText().find("not printed in full: objects nested in the test log "
                                             "deeper than"),
              std::string::npos)
        << basalt_test::SyslogText();
    const int depth = Depth(Read(Path("deep.xml")));
    EXPECT_LE(depth, ZYXML_MAX_DEPTH);
    // The printer must stop within 70 levels of the bound, not far short of it.
    EXPECT_GT(depth, ZYXML_MAX_DEPTH - 70) << "the printer stops well short of the bound";
    EXPECT_TRUE(Match(print, print));

    // One element deeper than the parser's bound is refused with its reason.
    std::string deep = "<?xml version=\"1.0\"?>\n";
    for (int i = 0; i < ZYXML_MAX_DEPTH; ++i)
        deep += "<struct type=\"s\">\n";
    deep += "<object type=\"int\" value=\"1\" />\n";
    for (int i = 0; i < ZYXML_MAX_DEPTH; ++i)
        deep += "</struct>\n";
    Write("too-deep.xml", deep);
    const CompareOutcome outcome = Compare("too-deep.xml", "too-deep.xml");
    EXPECT_NE(outcome.message.find("Excessive depth in document"), std::string::npos)
        << outcome.message;
}

// Every element the writers open counts towards their bound: a print that
// nests methods, arrays or structs past it leaves the deeper ones out, with
// one note, and writes a log the comparison reads (the table above compares
// such logs).
TEST_F(PrintedValues, ElementsNestedPastTheBoundAreLeftOutWithANote) {
    // For each kind of nesting: the depth that passes the bound, and the start of the note
    // expected once the deeper elements are left out.
    const struct {
        const char *what;
        void (*nest)(int, int);
        int depth;
        const char *note;
    } cases[] = {
        {"structs", NestStructs, 1100,
         "Struct Level not printed: elements nested in the test log "
         "deeper than"},
        {"arrays of structs", NestArrays, 600,
         "not printed: elements nested in the test log "
         "deeper than"},
        {"objects and methods", NestMethods, 600,
         "not printed: elements nested in the test log "
         "deeper than"},
    };
    for (const auto &c : cases) {
        basalt_test::ClearSyslog();
        // Written without the GetValue wrapper, so only the nesting function's own elements count
        // toward the depth.
        WriteDocument("deep.xml", [&] { c.nest(c.depth, 1); });
        const std::string notes = basalt_test::SyslogText();
        const std::size_t at = notes.find(c.note);
        EXPECT_NE(at, std::string::npos) << c.what << "\n" << notes;
        // No second " not printed" note may follow the first, so a whole left-out subtree gives
        // one note.
        EXPECT_EQ(notes.find(" not printed", at + std::strlen(c.note)), std::string::npos)
            << c.what << ": one note for the element left out\n"
            << notes;
        EXPECT_EQ(notes.find("closed with"), std::string::npos) << c.what << "\n" << notes;
        // The writer still stops near the bound for every kind of nesting, as the deep chain of
        // objects does.
        const int depth = Depth(Read(Path("deep.xml")));
        EXPECT_LE(depth, ZYXML_MAX_DEPTH) << c.what;
        EXPECT_GT(depth, ZYXML_MAX_DEPTH - 70) << c.what << ": the writers stop well short";
    }
}

} // namespace
