// Pairs of whole logs as the library writes them, with their verdicts: data
// and errors outside objects while the objects differ in number, arrays
// printed element by element, variant values that are not numbers, nodes
// the comparison does not know, and logs that declare entities.
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "compare_fixture.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/test_print.hpp"
#include "kelcore/variant.hpp"

namespace {

const char kSame[] = "No differences found";
const char kDiffers[] = "XML comparison failed";
const char kMissing[] = "Nodes in the master XML file are missing from the log XML file";
const char kParseError[] = "Error parsing XML file";

// One log of a pair: what the library prints, or, for what no writer
// makes, the body of a log as text.
struct Side {
    std::function<void()> print;
    std::string text;
};

class WrittenLogs : public PrintedLogsTest {
protected:
    void WriteSide(const std::string &name, const Side &side) {
        if (side.print)
            WriteDocument(name, side.print);
        else
            Write(name, Log(side.text));
    }

    CompareOutcome ComparePair(const Side &master, const Side &fresh) {
        WriteSide("m.xml", master);
        WriteSide("n.xml", fresh);
        return Compare("m.xml", "n.xml");
    }
};

std::string VerdictOf(const CompareOutcome &outcome) {
    return outcome.raised ? outcome.message : kSame;
}

void Reading(int reading) {
    KEL_test_print_method_start("GetReading");
    KEL_test_print_param_int(reading, "reading", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetReading");
}

// Gauges 1 to count, the first reading first_reading and gauge i reading
// i, then what follows prints outside any object.
Side Gauges(int count, const std::function<void()> &outside = nullptr, int first_reading = 1) {
    return Side{[=] {
                    for (int i = 1; i <= count; ++i) {
                        KEL_test_print_object_start("Gauge", ("gauge" + std::to_string(i)).c_str(),
                                                    i);
                        Reading(i == 1 ? first_reading : i);
                        KEL_test_print_tag_end();
                    }
                    if (outside)
                        outside();
                },
                {}};
}

std::function<void()> Datum(const char *value) {
    return [value] { KEL_test_print_custom_data("units", value); };
}

std::function<void()> Error(int code) {
    return [code] { KEL_test_print_error("GetUnits", code); };
}

// A method whose result the print prints.
Side Result(const std::function<void()> &print) {
    return Side{[print] {
                    KEL_test_print_method_start("GetValue");
                    print();
                    KEL_test_print_method_end("GetValue");
                },
                {}};
}

// An array result whose elements the print prints one at a time, each in
// its own element.
Side OneByOne(const char *type, const std::function<void()> &elements) {
    return Result([type, elements] {
        KEL_test_print_array_start("items", type, KEL_TEST_PRINT_RESULT);
        elements();
        KEL_test_print_array_end("items", type, KEL_TEST_PRINT_RESULT);
    });
}

Side IntsOneByOne(std::vector<int> values) {
    return OneByOne("int", [values] {
        for (std::size_t i = 0; i < values.size(); ++i)
            KEL_test_print_param_int(values[i], ("[" + std::to_string(i) + "]").c_str(),
                                     KEL_TEST_PRINT_ARRAY_ELEMENT);
    });
}

Side PointsOneByOne(std::vector<double> xs) {
    return OneByOne("Point", [xs] {
        for (double x : xs) {
            KEL_test_print_struct_start("Point", KEL_TEST_PRINT_ARRAY_ELEMENT);
            KEL_test_print_param_double(x, "x", KEL_TEST_PRINT_ELEMENT);
            KEL_test_print_struct_end("Point", KEL_TEST_PRINT_ARRAY_ELEMENT);
        }
    });
}

Side ObjectsOneByOne(std::vector<unsigned> tags) {
    return OneByOne("Feature", [tags] {
        for (unsigned tag : tags)
            KEL_test_print_param_tag(tag, "feature", KEL_TEST_PRINT_ARRAY_ELEMENT);
    });
}

// A variant of doubles: one, or an array of them when there are several.
Side VariantDoubles(std::vector<double> values) {
    return Result([values]() mutable {
        KEL_variant_s variant{KEL_variant_double, 0, {}};
        if (values.size() == 1) {
            variant.value.double_value = values[0];
        } else {
            variant = KEL_variant_s{
                KEL_variant_double | KEL_variant_array, static_cast<int>(values.size()), {}};
            variant.value.array = values.data();
        }
        KEL_test_print_param_variant(variant, "value", KEL_TEST_PRINT_RESULT);
    });
}

Side PlainDouble(double value) {
    return Result([value] { KEL_test_print_param_double(value, "value", KEL_TEST_PRINT_RESULT); });
}

TEST_F(WrittenLogs, PairsOfLogsGetTheirVerdicts) {
    fake_host::Start();
    const unsigned feature_a = fake_host::NewObject("Feature");
    const unsigned feature_b = fake_host::NewObject("Feature");
    const unsigned body = fake_host::NewObject("Body");
    const double nan = std::nan("");

    const struct {
        const char *what;
        Side master;
        Side fresh;
        const char *verdict;
    } cases[] = {
        // Data and errors outside objects are found by what they carry:
        // objects more or fewer are judged as they are without them.
        {"no datum, one object more", Gauges(1), Gauges(2), kSame},
        {"a datum outside objects, one object more", Gauges(1, Datum("mm")), Gauges(2, Datum("mm")),
         kSame},
        {"an error outside objects, one object more", Gauges(1, Error(7)), Gauges(2, Error(7)),
         kSame},
        {"a datum and an error outside objects, two objects more",
         Gauges(1,
                [] {
                    Datum("mm")();
                    Error(7)();
                }),
         Gauges(3,
                [] {
                    Datum("mm")();
                    Error(7)();
                }),
         kSame},
        {"a method outside objects, one object more", Gauges(1, [] { Reading(5); }),
         Gauges(2, [] { Reading(5); }), kSame},
        {"a method outside objects changed, one object more", Gauges(1, [] { Reading(5); }),
         Gauges(2, [] { Reading(6); }), kDiffers},
        {"a datum outside objects, one object fewer", Gauges(2, Datum("mm")),
         Gauges(1, Datum("mm")), kMissing},
        {"a datum outside objects changed, one object more", Gauges(1, Datum("mm")),
         Gauges(2, Datum("in")), kMissing},
        {"an error outside objects of another code, one object more", Gauges(1, Error(7)),
         Gauges(2, Error(8)), kMissing},
        {"a datum outside objects changed, as many objects", Gauges(1, Datum("mm")),
         Gauges(1, Datum("in")), kDiffers},
        {"an object changed beside a datum outside objects, one object more",
         Gauges(1, Datum("mm")), Gauges(2, Datum("mm"), 9), kDiffers},

        // Arrays printed element by element read back, and their changes
        // are seen.
        {"ints printed one by one", IntsOneByOne({1, 2, 3}), IntsOneByOne({1, 2, 3}), kSame},
        {"ints printed one by one, one changed", IntsOneByOne({1, 2, 3}), IntsOneByOne({1, 5, 3}),
         kDiffers},
        {"ints printed one by one, one more", IntsOneByOne({1, 2}), IntsOneByOne({1, 2, 3}),
         kDiffers},
        {"structs printed one by one", PointsOneByOne({1.5, 2.5}), PointsOneByOne({1.5, 2.5}),
         kSame},
        {"structs printed one by one, within the tolerance", PointsOneByOne({1.5, 2.5}),
         PointsOneByOne({1.5, 2.5000001}), kSame},
        {"structs printed one by one, one changed", PointsOneByOne({1.5, 2.5}),
         PointsOneByOne({1.5, 3.5}), kDiffers},
        {"objects printed one by one, other objects of the class",
         ObjectsOneByOne({feature_a, body}), ObjectsOneByOne({feature_b, body}), kSame},
        {"objects printed one by one, one of another class", ObjectsOneByOne({feature_a, body}),
         ObjectsOneByOne({feature_a, feature_b}), kDiffers},

        // A NaN is a NaN whatever sign it is printed with, in a variant as
        // in a plain double.
        {"a plain NaN and a negative one", PlainDouble(nan), PlainDouble(-nan), kSame},
        {"a variant NaN and a negative one", VariantDoubles({nan}), VariantDoubles({-nan}), kSame},
        {"a variant NaN and a number", VariantDoubles({nan}), VariantDoubles({1}), kDiffers},
        {"a variant NaN in an array and a negative one", VariantDoubles({1, nan}),
         VariantDoubles({1, -nan}), kSame},
        {"a variant NaN in an array and a number", VariantDoubles({1, nan}), VariantDoubles({1, 2}),
         kDiffers},
    };
    for (const auto &c : cases) {
        const CompareOutcome outcome = ComparePair(c.master, c.fresh);
        EXPECT_EQ(VerdictOf(outcome), c.verdict) << c.what << "\n" << outcome.log;
    }
}

// Every writer, in each role its place takes (arrays printed element by
// element among them), writes a log that compares equal with itself.
TEST_F(WrittenLogs, EveryWriterInTheRolesOfItsPlaceComparesWithItself) {
    fake_host::Start();
    const unsigned tag = fake_host::NewObject("Feature");
    const int ints[] = {1, 2};
    const double doubles[] = {1.5, 2.5};
    const unsigned tags[] = {tag, 0};
    const char *const strings[] = {"a", nullptr};
    const KEL_test_print_type_t error_role = static_cast<KEL_test_print_type_t>(7);
    using Print = std::function<void(KEL_test_print_type_t)>;
    const struct {
        const char *what;
        Print print;
    } values[] = {
        {"an int", [](auto role) { KEL_test_print_param_int(1, "v", role); }},
        {"a double", [](auto role) { KEL_test_print_param_double(1.5, "v", role, 0.1, false); }},
        {"a logical", [](auto role) { KEL_test_print_param_logical(true, "v", role); }},
        {"a string", [](auto role) { KEL_test_print_param_string("s", "v", role); }},
        {"an enum", [](auto role) { KEL_test_print_param_enum("Mode.On", "v", role); }},
        {"an invalid enum", [](auto role) { KEL_test_print_param_invalid_enum(3, "v", role); }},
        {"a variant",
         [](auto role) {
             KEL_variant_s variant{KEL_variant_int, 0, {}};
             variant.value.int_value = 1;
             KEL_test_print_param_variant(variant, "v", role);
         }},
        {"a tag", [&](auto role) { KEL_test_print_param_tag(tag, "v", role); }},
        {"a pointer", [&](auto role) { KEL_test_print_param_ptr(nullptr, "v", "Thing", role); }},
        {"an int array", [&](auto role) { KEL_test_print_param_int_array(ints, 2, "v", role); }},
        {"a double array",
         [&](auto role) { KEL_test_print_param_double_array(doubles, 2, "v", role); }},
        {"a string array",
         [&](auto role) { KEL_test_print_param_string_array(strings, 2, "v", role); }},
        {"a tag array", [&](auto role) { KEL_test_print_param_tag_array(tags, 2, "v", role); }},
        {"a struct",
         [](auto role) {
             KEL_test_print_struct_start("Point", role);
             KEL_test_print_param_int(1, "x", KEL_TEST_PRINT_ELEMENT);
             KEL_test_print_struct_end("Point", role);
         }},
        {"an array printed element by element",
         [](auto role) {
             KEL_test_print_array_start("sizes", "int", role);
             KEL_test_print_param_int(1, "[0]", KEL_TEST_PRINT_ARRAY_ELEMENT);
             KEL_test_print_param_double(2, "[1]", KEL_TEST_PRINT_ARRAY_ELEMENT);
             KEL_test_print_array_end("sizes", "int", role);
         }},
        {"custom data", [](auto) { KEL_test_print_custom_data("units", "mm"); }},
    };
    using Around = std::function<void(const std::function<void()> &)>;
    const struct {
        const char *where;
        Around around;
        std::vector<KEL_test_print_type_t> roles;
    } places[] = {
        {"outside objects",
         [](auto &print) { print(); },
         {KEL_TEST_PRINT_RESULT, KEL_TEST_PRINT_OUTPUT, KEL_TEST_PRINT_ELEMENT,
          KEL_TEST_PRINT_ARRAY_ELEMENT, error_role}},
        {"in an object",
         [](auto &print) {
             KEL_test_print_object_start("Gauge", "gauge1", 1);
             print();
             KEL_test_print_tag_end();
         },
         {KEL_TEST_PRINT_RESULT, KEL_TEST_PRINT_OUTPUT, KEL_TEST_PRINT_ELEMENT,
          KEL_TEST_PRINT_ARRAY_ELEMENT, error_role}},
        {"in a method",
         [](auto &print) {
             KEL_test_print_object_start("Gauge", "gauge1", 1);
             KEL_test_print_method_start("GetValue");
             print();
             KEL_test_print_method_end("GetValue");
             KEL_test_print_tag_end();
         },
         {KEL_TEST_PRINT_RESULT, KEL_TEST_PRINT_OUTPUT}},
        {"in a struct",
         [](auto &print) {
             KEL_test_print_method_start("GetValue");
             KEL_test_print_struct_start("Holder", KEL_TEST_PRINT_RESULT);
             print();
             KEL_test_print_struct_end("Holder", KEL_TEST_PRINT_RESULT);
             KEL_test_print_method_end("GetValue");
         },
         {KEL_TEST_PRINT_OUTPUT, KEL_TEST_PRINT_ELEMENT, KEL_TEST_PRINT_ARRAY_ELEMENT}},
        {"in an array",
         [](auto &print) {
             KEL_test_print_method_start("GetValue");
             KEL_test_print_array_start("items", "Item", KEL_TEST_PRINT_RESULT);
             print();
             KEL_test_print_array_end("items", "Item", KEL_TEST_PRINT_RESULT);
             KEL_test_print_method_end("GetValue");
         },
         {KEL_TEST_PRINT_ELEMENT, KEL_TEST_PRINT_ARRAY_ELEMENT}},
    };
    for (const auto &place : places)
        for (const auto &value : values)
            for (const KEL_test_print_type_t role : place.roles) {
                // Twice: equal neighbours are paired once each.
                const auto print = [&] {
                    place.around([&] {
                        value.print(role);
                        value.print(role);
                    });
                };
                EXPECT_EQ(Verdict(print, print), kSame)
                    << value.what << " " << place.where << ", role " << role;
            }
}

// A node the comparison does not know is a parse error wherever it stands,
// in the master or in the new log, and the report names it.
TEST_F(WrittenLogs, AnUnknownNodeIsAParseErrorInEitherLog) {
    const std::string context = "  <context variable_name=\"gauge1\" line_number=\"1\" />\n";
    const std::string value = "    <object type=\"int\" value = \"1\" />\n";
    const std::string unknown = "<gizmo name=\"g\" value=\"1\" />\n";
    const auto object = [&](const std::string &inside) {
        return "<object type=\"Gauge\" value=\"\" >\n" + context + inside + "</object>\n\n";
    };
    const auto method = [&](const std::string &inside) {
        return object("<method name=\"GetReading\">\n" + inside + "</method>\n");
    };
    const auto result = [&](const std::string &inside) {
        return method("  <result>\n" + inside + "  </result>\n");
    };
    const std::string datum = "<custom_data name=\"units\" value=\"mm\" />\n";
    const struct {
        const char *where;
        std::string known;   // the log without the node
        std::string holding; // the log with the node in place of, or beside, a known one
    } places[] = {
        {"outside objects", object("") + datum, object("") + unknown},
        {"outside objects, objects differing in number", object("") + datum,
         object("") + object("") + unknown + datum},
        {"in an object", object(""), object(unknown)},
        {"in a method", method("  <result>\n" + value + "  </result>\n"),
         method("  <result>\n" + value + "  </result>\n" + unknown)},
        {"as a result", result(value), result(unknown)},
        {"in an array", result("   <array type=\"int\">\n<elem value=\"1\"/>\n   </array>\n"),
         result("   <array type=\"int\">\n" + unknown + "   </array>\n")},
        {"in a struct",
         result("   <struct type=\"Point\">\n  <elem name=\"x\">\n" + value +
                "  </elem>\n   </struct>\n"),
         result("   <struct type=\"Point\">\n  <elem name=\"x\">\n" + value + "  </elem>\n" +
                unknown + "   </struct>\n")},
    };
    for (const auto &place : places) {
        for (const bool in_master : {true, false}) {
            const Side with{nullptr, place.holding}, without{nullptr, place.known};
            const CompareOutcome outcome =
                in_master ? ComparePair(with, without) : ComparePair(without, with);
            const std::string what =
                std::string(place.where) + (in_master ? ", in the master" : ", in the new log");
            EXPECT_EQ(outcome.message, kParseError) << what << "\n" << outcome.log;
            const std::size_t error = outcome.log.find("NODE ERROR: ");
            const std::string message =
                error == std::string::npos
                    ? ""
                    : outcome.log.substr(error, outcome.log.find('\n', error) - error);
            EXPECT_NE(message.find("gizmo"), std::string::npos) << what << "\n" << outcome.log;
        }
        // The log that holds it is not read as equal to itself either.
        const Side with{nullptr, place.holding};
        EXPECT_EQ(ComparePair(with, with).message, kParseError) << place.where;
    }
}

// A log declaring entities is refused at once, before any is expanded: a
// test log never declares any.
TEST_F(WrittenLogs, ALogDeclaringEntitiesIsRefusedAtOnce) {
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE document [\n<!ENTITY a0 \"ha\">\n";
    for (int i = 1; i <= 9; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            bomb += "&a" + std::to_string(i - 1) + ";";
        bomb += "\">\n";
    }
    bomb += "]>\n<document>\n<object type=\"string\" value=\"&a9;\" />\n</document>\n";
    Write("bomb.xml", bomb);
    WriteDocument("m.xml", [] { KEL_test_print_custom_data("units", "mm"); });
    for (const bool bomb_is_master : {true, false}) {
        const auto start = std::chrono::steady_clock::now();
        const CompareOutcome outcome =
            bomb_is_master ? Compare("bomb.xml", "m.xml") : Compare("m.xml", "bomb.xml");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(outcome.code, 3520033);
        EXPECT_NE(outcome.message.find("Failed to parse " + Path("bomb.xml")), std::string::npos)
            << outcome.message;
        EXPECT_NE(outcome.message.find("entity a0"), std::string::npos) << outcome.message;
        EXPECT_LT(seconds, 0.5);
    }
}

} // namespace
