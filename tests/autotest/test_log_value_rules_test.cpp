// The value rules on small hand-written logs: single values by type,
// doubles and their tolerances, and the rules for methods, results, arrays,
// structs and custom data, each with the report it gives.
#include <string>
#include <vector>

#include "compare_fixture.hpp"

namespace {

// Fixture whose one helper writes a fresh pair of logs on each call, so each case in a loop reuses
// the same two file names and overwrites the previous pair before comparing.
class ValueRules : public CompareLogsTest {
protected:
    // Compares two logs made of the bodies.
    CompareOutcome CompareBodies(const std::string &master, const std::string &fresh) {
        Write("m.xml", Log(master));
        Write("n.xml", Log(fresh));
        return Compare("m.xml", "n.xml");
    }
};

// Builds one self-closing value object with its attributes placed after the value. With empty
// attributes it leaves a space before "/>", which is still well-formed XML: Value("int", "5", "")
// gives <object type="int" value="5" />.
std::string Value(const std::string &type, const std::string &value,
                  const std::string &attributes) {
    return "<object type=\"" + type + "\" value=\"" + value + "\" " + attributes + "/>\n";
}

TEST_F(ValueRules, SingleValuesByType) {
    // Beyond the tolerance rows, the table fixes several results. With 1% relative tolerance, 100
    // against 100.9 matches and against 101.5 differs. Near zero, 1e-9 against -5e-9 matches until
    // zero_tolerance is set to 1e-9. NaN of either sign matches NaN, while inf and -inf differ.
    // Numbered names such as p12 and p13 may change their numbers and values, but a change from p
    // to radius is a difference.
    const struct {
        const char *type;
        const char *master;
        const char *fresh;
        const char *master_attributes;
        const char *new_attributes;
        // True means the pair must compare without anything being raised. False means the
        // comparison must fail and report both values.
        bool match;
    } cases[] = {
        {"int", "5", "05", "", "", false},
        {"int", "5", "5", "", "", true},
        {"bool", "true", "false", "", "", false},
        {"enum", "Red", "Red", "", "", true},
        {"Part", "a.prt", "b.prt", "", "", false},
        {"Part", "a.prt", "a.prt", "", "", true},
        {"double", "1", "1.0000001", "", "", true},
        {"double", "100", "100.0000015", "", "", true},
        {"double", "100", "100.000003", "", "", false},
        {"double", "1", "1.00001", "", "", false},
        {"double", "1e12", "1000000001500", "", "", true},
        {"double", "1e12", "1000000002500", "", "", false},
        {"double", "1", "1.9", "tolerance=\"0.5\"", "tolerance=\"0.5\"", true},
        {"double", "1", "1.9", "tolerance=\"0.5\"", "", false}, // the new side keeps 1e-6
        {"double", "1", "2", "tolerance=\"0.5\"", "tolerance=\"0.5\"", true}, // touching
        {"double", "100", "100.9", "tolerance=\"0.01\" tolerance_type=\"relative\"",
         "tolerance=\"0.01\" tolerance_type=\"relative\"", true},
        {"double", "100", "101.5", "tolerance=\"0.01\" tolerance_type=\"relative\"",
         "tolerance=\"0.01\" tolerance_type=\"relative\"", false},
        {"double", "100", "100.9", "tolerance=\"0.01\" tolerance_type=\"relative\"", "", true},
        {"double", "1e-9", "-5e-9", "tolerance=\"0.01\" tolerance_type=\"relative\"",
         "tolerance_type=\"relative\"", true},
        {"double", "1e-9", "-5e-9",
         "tolerance=\"0.01\" tolerance_type=\"relative\" "
         "zero_tolerance=\"1e-9\"",
         "", false},
        {"double", "0.5", "-0.5", "zero_tolerance=\"1\"", "", true},
        {"double", "inf", "inf", "", "", true},
        {"double", "nan", "-nan", "", "", true},
        {"double", "inf", "-inf", "", "", false},
        {"string", "Length 10.0000001 mm", "Length 10 mm", "", "", true},
        {"string", "Length 10 mm", "Width 10 mm", "", "", false},
        {"string", "it's", "its", "", "", true},
        {"string", "GUID-12", "GUID-34", "", "", true},
        {"string", "p12=3.5", "p13=7", "", "", true},
        {"string", "radius2=5", "radius7=9", "", "", true},
        {"string", "p12", "radius2", "", "", false},
        {"Expression", "p1", "p2", "", "", true},
        {"Expression", "p1", "x+y", "", "", false},
        {"Expression", "radius1", "length2", "", "", true},
        {"Expression", "radius1", "p1", "", "", false},
        {"Expression", "a+b", "c*d", "", "", true},
        {"FieldExpression", "sys_field1", "sys_field(22)", "", "", true},
        {"FieldExpression", "sys_field1", "x", "", "", false},
        {"Color", "1", "186", "", "", true},
        {"Plane", "ENTITY 1", "ENTITY 2", "", "", true},
        {"Plane", "1 2 3 4 5 6", "1 2 3 4 5 7", "", "", false},
        {"Feature", "HANDLE R-1001", "HANDLE R-2002", "", "", true},
        {"Feature", "BLOCK(3)", "BLOCK(4)", "", "", true}, // identities may change
        {"Feature", "1 2 3 4 5 6", "1.0000001 2 3 4 5 6", "", "", true},
        {"Feature", "1 2 3 4 5 6", "1.001 2 3 4 5 6", "", "", false},
        {"Feature", "1 2 3 4 5 6", "BLOCK(3)", "", "", true},
        {"Feature", "1 2 3 4 5 6", "1.001 2 3 4 5 6", "tolerance=\"0.01\"", "", true},
        {"Feature", "100 0 0 0 0 0", "100.5 0 0 0 0 0",
         "tolerance=\"0.01\" tolerance_type=\"relative\"", "", true},
        {"Feature", "100 0 0 0 0 0", "101.5 0 0 0 0 0",
         "tolerance=\"0.01\" tolerance_type=\"relative\"", "", false},
    };
    // Every row is compared in its own pair of freshly written files, so one row's result cannot
    // leak into the next.
    for (const auto &c : cases) {
        // Each side gets its own attribute string, which lets rows give a tolerance to only one
        // side.
        const CompareOutcome outcome = CompareBodies(Value(c.type, c.master, c.master_attributes),
                                                     Value(c.type, c.fresh, c.new_attributes));
        // Label naming the type and both raw values, printed with any failed expectation so the
        // failing row can be found in the table.
        const std::string what =
            std::string(c.type) + " \"" + c.master + "\" and \"" + c.fresh + "\"";
        // For matching rows, the whole comparison log is printed on failure to show which rule
        // reported a difference.
        if (c.match) {
            EXPECT_FALSE(outcome.raised) << what << "\n" << outcome.log;
            continue;
        }
        // For differing rows, the log must quote both values exactly as written, not normalized.
        // The 1e12 row must therefore show "original value 1e12, new value 1000000002500".
        EXPECT_EQ(outcome.message, "XML comparison failed") << what;
        EXPECT_NE(outcome.log.find(std::string("\nNodes differ : original value ") + c.master +
                                   ", new value " + c.fresh + "\n"),
                  std::string::npos)
            << what << "\n"
            << outcome.log;
    }
}

// Objects with one method each, around the method's children.
std::string Method(const std::string &children, const std::string &name = "M") {
    // Wraps the children in an object of type A with a context element before one method, named M
    // unless given. In the struct report below, this object lands at xml_line_number 3, its
    // context at 4 and the method at 5.
    return "<object type=\"A\" value=\"a\" >\n"
           "  <context variable_name=\"a1\" line_number=\"3\" />\n"
           "<method name=\"" +
           name + "\">\n" + children + "</method>\n</object>\n";
}

// Wraps one result's content in a result element. The content is inserted verbatim, so several
// values or a non-value element can be placed inside to test the parser's errors.
std::string Result(const std::string &inner) {
    return "  <result>\n" + inner + "  </result>\n";
}

std::string Int(int value) {
    return "    <object type=\"int\" value = \"" + std::to_string(value) + "\" />\n";
}

// An empty number drops the number attribute entirely. Output("s", "", x) gives <output name="s">,
// which the cases below compare against numbered outputs.
std::string Output(const std::string &name, const std::string &number, const std::string &inner) {
    return "  <output name=\"" + name + "\"" +
           (number.empty() ? "" : " number=\"" + number + "\"") + ">\n" + inner + "  </output>\n";
}

// Message expected when both logs are read but differ.
const char kDiffers[] = "XML comparison failed";
// Message expected when a log holds something the comparison cannot read.
const char kParseError[] = "Error parsing XML file";

// Each row pairs a master and new body with the message expected, if any, and a piece of text the
// log must contain. The rows fix these rules: output 2 matches output 0 and an unnumbered output
// but not output 3. A method named GetColor is not compared. A method missing from the new object
// is not a difference. An object inside a method may change its HANDLE value but not a plain
// value.
TEST_F(ValueRules, MethodsResultsArraysStructsAndCustomData) {
    const struct {
        const char *what;
        std::string master;
        std::string fresh;
        // When set, the outcome's message must equal this text and its code must be 3520033.
        const char *raised; // null: completes normally
        std::string report; // a piece of the system log
    } cases[] = {
        {"a result against a method error", Method(Result(Int(1))),
         Method("<method_error name=\"M\" code=\"5\" />\n"), kDiffers,
         "\nNodes differ : New file has an error in the method call\n"},
        {"a method error against a result", Method("<method_error name=\"M\" code=\"5\" />\n"),
         Method(Result(Int(1))), kDiffers,
         "\nNODE ERROR: Original method returned error, new method does not\nFrom log file:\n"},
        {"different error codes", Method("<method_error name=\"M\" code=\"5\" />\n"),
         Method("<method_error name=\"M\" code=\"6\" />\n"), kDiffers,
         "\nNodes differ : Different error codes\n"},
        {"a result missing from the new method", Method(Result(Int(1))), Method(""), kDiffers,
         "\nNODE ERROR: Cannot find \"result\" attribute in new node\n"},
        {"output 2 against output 0", Method(Output("s", "2", Int(1))),
         Method(Output("s", "0", Int(1))), nullptr, ""},
        {"output 2 against output 2", Method(Output("s", "2", Int(1))),
         Method(Output("s", "2", Int(1))), nullptr, ""},
        {"output 2 against an unnumbered output", Method(Output("s", "2", Int(1))),
         Method(Output("s", "", Int(1))), nullptr, ""},
        {"output 2 against output 3", Method(Output("s", "2", Int(1))),
         Method(Output("s", "3", Int(1))), kDiffers,
         "\nNODE ERROR: Cannot find \"output\" attribute s 2 in new method node \"M\"\n"},
        {"output values", Method(Output("s", "1", Int(1))), Method(Output("s", "1", Int(2))),
         kDiffers, "\nNodes differ : original value 1, new value 2\n"},
        {"an unknown method child", Method("<param_error name=\"x\" code=\"7\" />\n"),
         Method("<param_error name=\"x\" code=\"7\" />\n"), kParseError,
         "\nNODE ERROR: Unknown method child param_error\n<object type=\"A\" value=\"a\" "},
        {"a result of two values", Method(Result(Int(1) + Int(2))), Method(Result(Int(1))),
         kParseError, "\nNODE ERROR: Node has 2 children - should only be 1\n"},
        {"different result types", Method(Result(Int(1))),
         Method(Result("<array type=\"int\">\n</array>\n")), kDiffers,
         "\nNodes differ : Different result types\n"},
        {"an unknown result type", Method(Result("<list/>\n")), Method(Result("<list/>\n")),
         kParseError, "\nNODE ERROR: Unknown result type list\n"},
        {"an unknown element outside objects", "<list/>\n", "<list/>\n", kParseError,
         "\nNODE ERROR: Unknown node list\n"},
        {"an unknown object child", "<object type=\"A\" value=\"a\" >\n<list/>\n</object>\n",
         "<object type=\"A\" value=\"a\" >\n<list/>\n</object>\n", kParseError,
         "\nNODE ERROR: Unknown object child list\n"},
        {"elements of other names outside objects", "<custom_data name=\"k\" value=\"1\" />\n",
         "<method_error name=\"k\" code=\"1\" />\n", kDiffers,
         "\nNodes differ : Different elements custom_data and method_error\n"},
        {"two results matched in order", Method(Result(Int(1)) + Result("<array type=\"int\"/>\n")),
         Method(Result(Int(1)) + Result("<array type=\"int\"/>\n")), nullptr, ""},
        {"different array types",
         Method(Result("<array type=\"int\">\n<elem value=\"1\"/>\n</array>\n")),
         Method(Result("<array type=\"bool\">\n<elem value=\"1\"/>\n</array>\n")), kDiffers,
         "\nNodes differ : Different array types\n"},
        {"a longer array",
         Method(
             Result("<array type=\"int\">\n<elem value=\"1\"/>\n<elem value=\"2\"/>\n</array>\n")),
         Method(Result("<array type=\"int\">\n<elem value=\"1\"/>\n<elem value=\"5\"/>\n"
                       "<elem value=\"6\"/>\n</array>\n")),
         kDiffers, "\nNodes differ : Different number of array elements original 2 new 3\n"},
        {"a shorter array",
         Method(
             Result("<array type=\"int\">\n<elem value=\"1\"/>\n<elem value=\"2\"/>\n</array>\n")),
         Method(Result("<array type=\"int\">\n<elem value=\"1\"/>\n</array>\n")), kDiffers,
         "\nNodes differ : Different number of array elements original 2 new 1\n"},
        {"array elements by the array's type",
         Method(Result("<array type=\"double\">\n<elem value=\"1\"/>\n</array>\n")),
         Method(Result("<array type=\"double\">\n<elem value=\"1.0000001\"/>\n</array>\n")),
         nullptr, ""},
        {"an unknown array element",
         Method(Result("<array type=\"int\">\n<item value=\"1\"/>\n</array>\n")),
         Method(Result("<array type=\"int\">\n<item value=\"1\"/>\n</array>\n")), kParseError,
         "\nNODE ERROR: Unsupported component node type item in array.\n\n"},
        {"different struct types", Method(Result("<struct type=\"P\">\n</struct>\n")),
         Method(Result("<struct type=\"Q\">\n</struct>\n")), kDiffers,
         "\nNodes differ : Different struct types P and Q\n"},
        {"a struct the new log does not compare",
         Method(
             Result("<struct type=\"P\">\n<elem name=\"x\">\n" + Int(1) + "</elem>\n</struct>\n")),
         Method(Result("<struct type=\"P\" ignoreForComparison=\"ignore\">\n<elem name=\"x\">\n" +
                       Int(2) + "</elem>\n</struct>\n")),
         nullptr, ""},
        {"struct elements by name",
         Method(Result("<struct type=\"P\">\n<elem name=\"x\">\n" + Int(1) +
                       "</elem>\n<elem name=\"y\">\n" + Int(2) + "</elem>\n</struct>\n")),
         Method(Result("<struct type=\"P\">\n<elem name=\"y\">\n" + Int(2) +
                       "</elem>\n<elem name=\"x\">\n" + Int(3) + "</elem>\n</struct>\n")),
         kDiffers, "\nNodes differ : original value 1, new value 3\n"},
        {"struct elements only in one log",
         Method(
             Result("<struct type=\"P\">\n<elem name=\"x\">\n" + Int(1) + "</elem>\n</struct>\n")),
         Method(
             Result("<struct type=\"P\">\n<elem name=\"z\">\n" + Int(1) + "</elem>\n</struct>\n")),
         nullptr,
         // The path of an element: its chain from the object down, then its children.
         "Struct element only in new:\n"
         "<object type=\"A\" value=\"a\" xml_line_number=\"3\" />\n"
         " <context variable_name=\"a1\" line_number=\"3\" xml_line_number=\"4\" />\n"
         "  <method name=\"M\" xml_line_number=\"5\" />\n"
         "    <result xml_line_number=\"6\" />\n"
         "      <struct type=\"P\" xml_line_number=\"7\" />\n"
         "        <elem name=\"z\" xml_line_number=\"8\" />\n"
         "          <object type=\"int\" value=\"1\" xml_line_number=\"9\" />\n"
         "Struct element only in master:\n"
         "<object type=\"A\" value=\"a\" xml_line_number=\"3\" />\n"},
        {"GetColor is not compared", Method(Result(Int(1)), "GetColor"),
         Method(Result(Int(2)), "GetColor"), nullptr, ""},
        {"a method missing from the new object", Method(Result(Int(1))),
         "<object type=\"A\" value=\"a\" >\n  <context variable_name=\"a1\" line_number=\"3\" />\n"
         "</object>\n",
         nullptr, ""},
        {"an output of an object missing from the new object",
         "<object type=\"A\" value=\"a\" >\n" + Output("o", "1", Int(1)) + "</object>\n",
         "<object type=\"A\" value=\"a\" >\n</object>\n", kDiffers,
         "\nNODE ERROR: Cannot find \"output\" attribute o in new node\n"},
        {"custom data values",
         "<object type=\"A\" value=\"a\" >\n<custom_data name=\"k\" value=\"1\" />\n</object>\n",
         "<object type=\"A\" value=\"a\" >\n<custom_data name=\"k\" value=\"2\" />\n</object>\n",
         kDiffers, "\nNodes differ : original value 1, new value 2\n"},
        {"custom data missing from the new object",
         "<object type=\"A\" value=\"a\" >\n<custom_data name=\"k\" value=\"1\" />\n</object>\n",
         "<object type=\"A\" value=\"a\" >\n</object>\n", kDiffers,
         "\nNodes differ : original value 1, new value (none)\n"},
        {"two custom data of one name matched in order",
         "<object type=\"A\" value=\"a\" >\n<custom_data name=\"k\" value=\"1\" />\n"
         "<custom_data name=\"k\" value=\"2\" />\n</object>\n",
         "<object type=\"A\" value=\"a\" >\n<custom_data name=\"k\" value=\"1\" />\n"
         "<custom_data name=\"k\" value=\"2\" />\n</object>\n",
         nullptr, ""},
        {"an object of a method with another handle",
         Method("<object type=\"F\" value=\"HANDLE R-1\" >\n"
                "  <context variable_name=\"f\" line_number=\"3\" />\n</object>\n"),
         Method("<object type=\"F\" value=\"HANDLE R-2\" >\n"
                "  <context variable_name=\"f\" line_number=\"3\" />\n</object>\n"),
         nullptr, ""},
        {"an object of a method with another value",
         Method("<object type=\"F\" value=\"s1\" >\n"
                "  <context variable_name=\"f\" line_number=\"3\" />\n</object>\n"),
         Method("<object type=\"F\" value=\"s2\" >\n"
                "  <context variable_name=\"f\" line_number=\"3\" />\n</object>\n"),
         kDiffers, "\nNODE ERROR: Cannot find \"object\" attribute in new node\n"},
        {"mixed tolerance types", Value("double", "1", "tolerance_type=\"absolute\""),
         Value("double", "1", "tolerance_type=\"relative\""), kDiffers,
         "\nNodes differ : Different \"tolerance_type\" attributes\n"},
        {"an unreadable master double", Value("double", "one", ""), Value("double", "1", ""),
         kParseError, "\nNODE ERROR: Cannot parse original double value one\n\n"},
        {"an unreadable new double", Value("double", "1", ""), Value("double", "one", ""),
         kParseError, "\nNODE ERROR: Cannot parse new double value one\n\n"},
        {"an invalid tolerance type", Value("double", "1", "tolerance_type=\"sideways\""),
         Value("double", "1", ""), kParseError,
         "\nNODE ERROR: Invalid tolerance type sideways\n<object"},
        {"an unreadable tolerance", Value("double", "1", ""),
         Value("double", "1", "tolerance=\"wide\""), kParseError,
         "\nNODE ERROR: Cannot read tolerance wide\n\n"},
        {"an unreadable zero tolerance", Value("double", "1", "zero_tolerance=\"z\""),
         Value("double", "1", ""), kParseError, "\nNODE ERROR: Cannot read zero tolerance z\n\n"},
        {"an unreadable six-number tolerance", Value("Point", "1 2 3 4 5 6", "tolerance=\"wide\""),
         Value("Point", "1 2 3 4 5 7", ""), kParseError,
         "\nNODE ERROR: Cannot parse tolerance wide\n\n"},
        {"an invalid six-number tolerance type",
         Value("Point", "1 2 3 4 5 6", "tolerance_type=\"sideways\""),
         Value("Point", "1 2 3 4 5 7", ""), kParseError,
         "\nNODE ERROR: Invalid tolerance type sideways\n\n"},
        {"different node types", Value("int", "1", ""), Value("enum", "1", ""), kDiffers,
         "\nNodes differ : Different node types\n"},
        {"a value without its value attribute", "<object type=\"int\" />\n", Value("int", "1", ""),
         kParseError, "\nNODE ERROR: Node has no attribute named \"value\"\n"},
        // A start tag with something after it on its line gets no line number.
        {"an object without attributes", "<object /> <!-- no line number -->\n",
         Value("int", "1", ""), kParseError, "\nNODE ERROR: Node has no attributes\n"},
    };
    // Rows are compared one at a time, each in freshly written files.
    for (const auto &c : cases) {
        const CompareOutcome outcome = CompareBodies(c.master, c.fresh);
        // For rows that must not raise, the message and log are printed on failure so an
        // unexpected rule can be seen.
        if (c.raised == nullptr) {
            EXPECT_FALSE(outcome.raised) << c.what << ": " << outcome.message << "\n"
                                         << outcome.log;
        } else {
            // Both kinds of raised outcome, differences and parse errors, must carry the same code
            // checked on the next line.
            EXPECT_EQ(outcome.message, c.raised) << c.what << "\n" << outcome.log;
            EXPECT_EQ(outcome.code, 3520033) << c.what;
        }
        // The report is searched as a substring, so it may be only the start of a log entry. For
        // example, the struct row checks the full path of the new-only element but only the first
        // line of the master-only one.
        EXPECT_NE(outcome.log.find(c.report), std::string::npos) << c.what << ": no\n"
                                                                 << c.report << "\nin\n"
                                                                 << outcome.log;
    }
}

// Uses the same name, M, as the default method so the error belongs to that method.
std::string Error(int code) {
    return "<method_error name=\"M\" code=\"" + std::to_string(code) + "\" />\n";
}

// Every entry shares the name k, so the objects differ only in the values and their order. An
// empty list gives an object with no custom data at all.
std::string Data(const std::vector<std::string> &values) {
    std::string object = "<object type=\"A\" value=\"a\" >\n";
    for (const std::string &value : values)
        object += "<custom_data name=\"k\" value=\"" + value + "\" />\n";
    return object + "</object>\n";
}

// Pairs that once compared equal though they differ, or differed though
// they were equal.
TEST_F(ValueRules, ErrorsResultsAndCustomDataArePairedOnceEach) {
    // Report expected in every row where only the new method gains an error.
    const char *const kNewError = "\nNodes differ : New file has an error in the method call\n";
    // A null report means the pair must compare equal. Otherwise the comparison must fail and the
    // log must contain the report. The rows fix how errors and results pair once each: an error
    // and result in the same order in both logs match, while an error only in the new method is a
    // difference wherever it stands.
    const struct {
        const char *what;
        std::string master;
        std::string fresh;
        const char *report; // null: no difference
    } cases[] = {
        {"an error before a result in both", Method(Error(5) + Result(Int(1))),
         Method(Error(5) + Result(Int(1))), nullptr},
        {"two errors and results in both", Method(Error(5) + Result(Int(1)) + Error(6) + Result(Int(2))),
         Method(Error(5) + Result(Int(1)) + Error(6) + Result(Int(2))), nullptr},
        {"a new error before the result", Method(Result(Int(1))), Method(Error(5) + Result(Int(1))),
         kNewError},
        {"a new error after the result", Method(Result(Int(1))), Method(Result(Int(1)) + Error(5)),
         kNewError},
        {"a second result missing after a new error", Method(Result(Int(1)) + Result(Int(2))),
         Method(Result(Int(1)) + Error(5)), kNewError},
        {"the second result differs", Method(Error(5) + Result(Int(1)) + Result(Int(2))),
         Method(Error(5) + Result(Int(1)) + Result(Int(3))),
         "\nNodes differ : original value 2, new value 3\n"},
        {"a master error the new method lacks", Method(Error(5) + Result(Int(1))),
         Method(Result(Int(1))),
         "\nNODE ERROR: Original method returned error, new method does not\n"},
        {"the second error's code", Method(Error(5) + Error(6)), Method(Error(5) + Error(7)),
         "\nNodes differ : Different error codes\n"},
        {"a new value of one name", Data({"a"}), Data({"a", "b"}),
         "\nNodes differ : original value (none), new value b\n"},
        {"a new value before the old", Data({"a"}), Data({"b", "a"}),
         "\nNodes differ : original value (none), new value b\n"},
        {"a changed second value", Data({"a", "b"}), Data({"a", "c"}),
         "\nNodes differ : original value b, new value c\n"},
        {"values in another order", Data({"a", "b"}), Data({"b", "a"}), nullptr},
        {"a value repeated", Data({"a"}), Data({"a", "a"}),
         "\nNodes differ : original value (none), new value a\n"},
        {"a value left out", Data({"a", "b"}), Data({"a"}),
         "\nNodes differ : original value b, new value (none)\n"},
    };
    // Only the presence of the named report is checked here. The next test checks the full list of
    // custom data differences.
    for (const auto &c : cases) {
        const CompareOutcome outcome = CompareBodies(c.master, c.fresh);
        // Equal pairs print the raised message and log on failure.
        if (c.report == nullptr) {
            EXPECT_FALSE(outcome.raised) << c.what << ": " << outcome.message << "\n" << outcome.log;
            continue;
        }
        // Every unequal row is expected to be a difference, never a parse error.
        EXPECT_EQ(outcome.message, kDiffers) << c.what << "\n" << outcome.log;
        // Locates the row's expected report in the comparison log.
        EXPECT_NE(outcome.log.find(c.report), std::string::npos) << c.what << "\n" << outcome.log;
    }
}

// Outputs of one name are told apart by their numbers, also in a method
// too long to be read in order from its start.
TEST_F(ValueRules, OutputsOfALongMethodInAnotherOrderMeetTheirNumbers) {
    // The two methods hold the same 40 numbered outputs named o, in opposite orders.
    std::string forward, backward;
    // Each output holds an int equal to its number. For example, i = 1 adds output 1 holding 1 to
    // forward and output 40 holding 40 to backward.
    for (int i = 1; i <= 40; ++i) {
        forward += Output("o", std::to_string(i), Int(i));
        // 41 - i runs from 40 down to 1, so backward is the exact reverse of forward.
        backward += Output("o", std::to_string(41 - i), Int(41 - i));
    }
    // Reversed order must still compare equal, because each output is paired by its number.
    CompareOutcome outcome = CompareBodies(Method(forward), Method(backward));
    EXPECT_FALSE(outcome.raised) << outcome.message << "\n" << outcome.log;

    // One output changed: reported once, against its own number.
    std::string changed = backward;
    // Changes only the int inside output 7. The number attribute is written number="7" without
    // spaces, and output 17 holds value = "17", whose quote is followed by 1, so neither is
    // matched by the search.
    changed.replace(changed.find("value = \"7\""), 11, "value = \"8\"");
    // The master still holds 7 in output 7, so exactly one pair now differs.
    outcome = CompareBodies(Method(forward), Method(changed));
    EXPECT_EQ(outcome.message, kDiffers);
    // The difference must be reported against output 7's own value, not against a neighbor reached
    // by position.
    EXPECT_NE(outcome.log.find("\nNodes differ : original value 7, new value 8\n"),
              std::string::npos)
        << outcome.log;
    // A second search, starting one character past the first report, must find nothing, so the
    // change is reported only once.
    EXPECT_EQ(outcome.log.find("Nodes differ", outcome.log.find("Nodes differ") + 1),
              std::string::npos)
        << outcome.log;
}

// Custom data of one name are matched as multisets: each master value meets
// one equal new value; each value of either log left without a partner is
// a difference, shown against the other log's unpaired value of the name in
// order, or against none.
TEST_F(ValueRules, CustomDataOfANameMatchEachValueOnce) {
    // Each row lists the master and new values of the single name k and the differences expected.
    // In "two changed values", c pairs with c, leaving a and b against y and x in order, which
    // gives a/y then b/x.
    const struct {
        const char *what;
        std::vector<std::string> master;
        std::vector<std::string> fresh;
        // Each entry is original/new, with (none) for a side that has no unpaired value left.
        std::vector<std::string> differences; // "original/new" pairs, in report order
    } cases[] = {
        {"equal values in order", {"a", "b"}, {"a", "b"}, {}},
        {"equal values in another order", {"a", "b", "c"}, {"c", "a", "b"}, {}},
        {"equal duplicates", {"a", "a", "b"}, {"a", "b", "a"}, {}},
        {"a master value met by a duplicate", {"a", "b"}, {"a", "a"}, {"b/a"}},
        {"a duplicate met by another value", {"a", "a"}, {"a", "b"}, {"a/b"}},
        {"a master value missing", {"a", "b", "c"}, {"a", "c"}, {"b/(none)"}},
        {"every master value missing", {"a", "b"}, {}, {"a/(none)", "b/(none)"}},
        {"a new value extra", {"a"}, {"b", "a"}, {"(none)/b"}},
        {"two changed values", {"a", "b", "c"}, {"c", "y", "x"}, {"a/y", "b/x"}},
        {"changed and missing", {"a", "b"}, {"x"}, {"a/x", "b/(none)"}},
    };
    // Every row is compared in freshly written logs built by Data.
    for (const auto &c : cases) {
        const CompareOutcome outcome = CompareBodies(Data(c.master), Data(c.fresh));
        // An empty list means the multisets are equal and nothing may be raised.
        if (c.differences.empty()) {
            EXPECT_FALSE(outcome.raised) << c.what << ": " << outcome.message << "\n"
                                         << outcome.log;
            continue;
        }
        // Unpaired values must make the comparison fail as a difference.
        EXPECT_EQ(outcome.message, kDiffers) << c.what << "\n" << outcome.log;
        // Collects every reported pair from the log, in log order, in the same original/new form
        // as the table.
        std::string reported;
        const std::string head = "\nNodes differ : original value ";
        // Each report is found after the previous one. Starting at at + 1 skips the current match,
        // because the head begins with the newline that precedes it.
        for (std::string::size_type at = outcome.log.find(head); at != std::string::npos;
             at = outcome.log.find(head, at + 1)) {
            // Takes the text from after the head to the end of that line. For example, "b, new
            // value (none)" is taken from "original value b, new value (none)".
            const std::string line = outcome.log.substr(
                at + head.size(), outcome.log.find('\n', at + 1) - at - head.size());
            // Splits the line at the separator between the two values.
            const std::string::size_type comma = line.find(", new value ");
            // ", new value " is 12 characters, so "b, new value (none)" becomes "b/(none) ". Each
            // pair ends with a space.
            reported += line.substr(0, comma) + "/" + line.substr(comma + 12) + " ";
        }
        std::string expected;
        for (const std::string &pair : c.differences)
            expected += pair + " ";
        // A missing, extra or reordered report makes the strings differ, and the full log is
        // printed.
        EXPECT_EQ(reported, expected) << c.what << "\n" << outcome.log;
    }
}

} // namespace
