// Comparing a new test log with its master log: a golden round trip through
// the library's own writers, one change of each kind with the system-log
// lines it gives, the walk over children of unequal lists, and logs that
// cannot be compared.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/zyxml.h"
#include "compare_fixture.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/keltest_classes.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/test_print.hpp"
#include "support/child_process.hpp"

namespace {

const std::string kOpenRule = std::string(47, '=') + "\n";
const std::string kRule = std::string(89, '=') + "\n";

// What one replay of the session printed; each member is one kind of change.
struct Session {
    int t2_i = 7;
    double t1_d = 2.5;
    const char *handle = "HANDLE R-1001";
    int sizes = 2;
    bool corner_y = true;
    bool with_t2 = true;
    bool with_t3 = false;
};

class CompareOutput : public CompareLogsTest {
protected:
    void SetUp() override {
        CompareLogsTest::SetUp();
        basalt_test::SetUserName("qa");
        basalt_test::SetNodeName("bench7");
        basalt_test::SetOs("Linux", "6.1.0");
        basalt_test::SetVersionString("QX 2306.1");
        basalt_test::SetPatchText("P17");
        basalt_test::SetDateString("05-Mar-2024 09:15:00");
        label_.emplace("ZYII_BUILD_LABEL", "build_42");
        dms_.emplace("DMS_CLIENT", nullptr);
    }
    void TearDown() override {
        KEL_test_close_output_file();
        CompareLogsTest::TearDown();
    }

    // The three test objects of the session and a feature known by its
    // handle, as the objects of a recording and of its replay.
    void MakeObjects(const Session &session) {
        t1_ = Orv::KELTEST_tagged2_objectFactory::make_one(1);
        t2_ = Orv::KELTEST_tagged2_objectFactory::make_one(2);
        t3_ = Orv::KELTEST_tagged2_objectFactory::make_one(3);
        ASSERT_NE(t1_, nullptr);
        ASSERT_NE(t2_, nullptr);
        ASSERT_NE(t3_, nullptr);
        t1_->set_attributes(4, session.t1_d);
        t2_->set_attributes(session.t2_i, 0.25);
        t3_->set_attributes(9, 0.5);
        auto *feature = static_cast<basalt_test::SidObject *>(
            OM_create_object(basalt_test::SidObjectClassId()));
        ASSERT_NE(feature, nullptr);
        feature->config().has_journal_class = true;
        feature->config().journal_class = "Feature";
        feature->config().has_sid = true;
        feature->config().sid = session.handle;
        feature_ = OM_ask_object_tag(feature);
    }

    // The print function of the class: its getters, one method each.
    static void PrintTagged2(Orv::KELTEST_tagged2_object *object, const char *variable, int line) {
        KEL_test_print_tag_start(OM_ask_object_tag(object), variable, line);
        KEL_test_print_method_start("GetType");
        KEL_test_print_param_enum("ObjType.TypeTwo", "result", KEL_TEST_PRINT_RESULT);
        KEL_test_print_method_end("GetType");
        KEL_test_print_method_start("GetId");
        KEL_test_print_param_int(object->get_id(), "id", KEL_TEST_PRINT_RESULT);
        KEL_test_print_method_end("GetId");
        int i = 0;
        double d = 0;
        object->get_attributes(&i, &d);
        KEL_test_print_method_start("GetAttributes");
        KEL_test_print_param_int(i, "i", KEL_TEST_PRINT_OUTPUT);
        KEL_test_print_param_double(d, "d", KEL_TEST_PRINT_OUTPUT);
        KEL_test_print_method_end("GetAttributes");
    }

    // A log of the session: t1 with its custom part, then t2 and t3.
    void WriteSession(const std::string &name, const Session &session) {
        MakeObjects(session);
        KEL_test_set_output_file(Path(name).c_str(), 2);
        PrintTagged2(t1_, "t1", 3);
        KEL_test_print_method_start("GetFeature");
        KEL_test_print_param_tag(feature_, "feature", KEL_TEST_PRINT_RESULT);
        KEL_test_print_method_end("GetFeature");
        const double sizes[] = {1.5, 2.5, 3.5};
        KEL_test_print_method_start("GetSizes");
        KEL_test_print_param_double_array(sizes, session.sizes, "sizes", KEL_TEST_PRINT_RESULT);
        KEL_test_print_method_end("GetSizes");
        KEL_test_print_method_start("GetCorner");
        KEL_test_print_struct_start("Point", KEL_TEST_PRINT_RESULT);
        KEL_test_print_param_int(1, "x", KEL_TEST_PRINT_ELEMENT);
        if (session.corner_y)
            KEL_test_print_param_int(2, "y", KEL_TEST_PRINT_ELEMENT);
        KEL_test_print_struct_end("Point", KEL_TEST_PRINT_RESULT);
        KEL_test_print_method_end("GetCorner");
        KEL_test_print_tag_end();
        if (session.with_t2) {
            PrintTagged2(t2_, "t2", 5);
            KEL_test_print_tag_end();
        }
        if (session.with_t3) {
            PrintTagged2(t3_, "t3", 6);
            KEL_test_print_tag_end();
        }
        KEL_test_close_output_file();
    }

    std::string Opening(const std::string &master, const std::string &fresh) const {
        return kOpenRule + "Comparing files " + Path(master) + " and " + Path(fresh) + "\n";
    }

    Orv::KELTEST_tagged2_object *t1_ = nullptr;
    Orv::KELTEST_tagged2_object *t2_ = nullptr;
    Orv::KELTEST_tagged2_object *t3_ = nullptr;
    unsigned feature_ = 0;
    std::optional<basalt_test::ScopedEnv> label_;
    std::optional<basalt_test::ScopedEnv> dms_;
};

const char kNoDifferences[] = "No differences found\n";
const std::string kDifferences = kRule + "Differences found in XML comparison\n" + kRule;
const char kFailed[] = "XML comparison failed";
const char kMissing[] = "Nodes in the master XML file are missing from the log XML file";

// A test object's line with its context, at an indentation.
std::string ObjectLines(int indent, const char *variable, int journal_line, int line) {
    const std::string pad(indent, ' ');
    return pad + "<object type=\"KelTestNamespace.Subspace.Tagged2\" value=\"None\" " +
           "xml_line_number=\"" + std::to_string(line) + "\" />\n" + pad + " <context " +
           "variable_name=\"" + variable + "\" line_number=\"" + std::to_string(journal_line) +
           "\" xml_line_number=\"" + std::to_string(line + 1) + "\" />\n";
}

// The path of a test object: its lines, then its context and methods.
std::string ObjectPath(const char *variable, int journal_line, int line) {
    const std::string context = std::string("variable_name=\"") + variable + "\" line_number=\"" +
                                std::to_string(journal_line) + "\" xml_line_number=\"" +
                                std::to_string(line + 1) + "\"";
    return ObjectLines(0, variable, journal_line, line) + "  <context " + context + " />\n" +
           "  <method name=\"GetType\" xml_line_number=\"" + std::to_string(line + 2) + "\" />\n" +
           "  <method name=\"GetId\" xml_line_number=\"" + std::to_string(line + 7) + "\" />\n" +
           "  <method name=\"GetAttributes\" xml_line_number=\"" + std::to_string(line + 12) +
           "\" />\n";
}

// The document of the master log of the session with its two objects.
const std::string kMasterDocument = "<document xml_line_number=\"14\" />\n" +
                                    ObjectLines(2, "t1", 3, 15) + ObjectLines(2, "t2", 5, 62);

TEST_F(CompareOutput, ALogOfTheSessionMatchesItsReplay) {
    WriteSession("s--master.xml", Session{});
    basalt_test::ResetObjects();
    WriteSession("s--new.xml", Session{});
    const CompareOutcome outcome = Compare("s--master.xml", "s--new.xml");
    EXPECT_FALSE(outcome.raised) << outcome.message;
    EXPECT_EQ(outcome.log, Opening("s--master.xml", "s--new.xml") + kNoDifferences + kOpenRule);
}

TEST_F(CompareOutput, EachKindOfChangeGivesItsReport) {
    Session value;
    value.t2_i = 8;
    Session missing;
    missing.with_t2 = false;
    Session extra;
    extra.with_t3 = true;
    Session longer;
    longer.sizes = 3;
    Session no_y;
    no_y.corner_y = false;
    Session inside;
    inside.t1_d = 2.5000015;
    Session outside;
    outside.t1_d = 2.5000025;
    Session handle;
    handle.handle = "HANDLE R-2002";

    const std::string t1 = ObjectLines(0, "t1", 3, 15);
    const std::string t2 = ObjectLines(0, "t2", 5, 62);
    const struct {
        const char *what;
        Session fresh;
        const char *raised;
        std::string report; // after the opening lines, before the verdict
    } cases[] = {
        {"a value", value, kFailed,
         kDifferences +
             "\nNodes differ : original value 7, new value 8\n"
             "Difference: (line numbers are in the new file)\n" +
             t2 +
             "  <method name=\"GetAttributes\" xml_line_number=\"74\" />\n"
             "    <output name=\"i\" number=\"1\" xml_line_number=\"75\" />\n"
             "      <object type=\"int\" value=\"7\" xml_line_number=\"76\" /> *** changed to *** "
             "<object type=\"int\" value=\"8\" xml_line_number=\"76\" />\n" +
             t2 +
             "  <method name=\"GetAttributes\" xml_line_number=\"74\" />\n"
             "    <output name=\"i\" number=\"1\" xml_line_number=\"75\" />\n"},
        {"a missing object", missing, kMissing,
         kRule + "Child nodes from master XML file are missing in the log XML file\n" + kRule +
             "Original node from master file:\n" + kMasterDocument + "From master file:\n" +
             ObjectPath("t2", 5, 62)},
        {"an extra object", extra, nullptr,
         kRule + "Extra child nodes found in XML comparison\n" + kRule +
             "Original node from master file:\n" + kMasterDocument + "From new file:\n" +
             ObjectPath("t3", 6, 84)},
        {"an array length", longer, kFailed,
         kDifferences +
             "\nNodes differ : Different number of array elements original 2 new 3\n"
             "Difference: (line numbers are in the new file)\n" +
             t1 +
             "  <method name=\"GetSizes\" xml_line_number=\"40\" />\n"
             "    <result xml_line_number=\"41\" />\n"
             "      <array type=\"double\" xml_line_number=\"42\" /> *** changed to *** "
             "<array type=\"double\" xml_line_number=\"42\" />\n" +
             t1 +
             "  <method name=\"GetSizes\" xml_line_number=\"40\" />\n"
             "    <result xml_line_number=\"41\" />\n"},
        {"a struct field", no_y, nullptr,
         "Struct element only in master:\n" + t1 +
             "  <method name=\"GetCorner\" xml_line_number=\"48\" />\n"
             "    <result xml_line_number=\"49\" />\n"
             "      <struct type=\"Point\" xml_line_number=\"50\" />\n"
             "        <elem name=\"y\" xml_line_number=\"54\" />\n"
             "          <object type=\"int\" value=\"2\" xml_line_number=\"55\" />\n"},
        {"a double inside its tolerance", inside, nullptr, ""},
        {"a double outside its tolerance", outside, kFailed,
         kDifferences +
             "\nNodes differ : original value 2.5, new value 2.5000025\n"
             "Difference: (line numbers are in the new file)\n" +
             t1 +
             "  <method name=\"GetAttributes\" xml_line_number=\"27\" />\n"
             "    <output name=\"d\" number=\"2\" xml_line_number=\"31\" />\n"
             "      <object type=\"double\" value=\"2.5\" xml_line_number=\"32\" /> *** changed "
             "to *** <object type=\"double\" value=\"2.5000025\" xml_line_number=\"32\" />\n" +
             t1 +
             "  <method name=\"GetAttributes\" xml_line_number=\"27\" />\n"
             "    <output name=\"d\" number=\"2\" xml_line_number=\"31\" />\n"},
        {"a handle of a replay", handle, nullptr, ""},
    };
    WriteSession("s--master.xml", Session{});
    for (const auto &c : cases) {
        basalt_test::ResetObjects();
        WriteSession("s--new.xml", c.fresh);
        const CompareOutcome outcome = Compare("s--master.xml", "s--new.xml");
        if (c.raised) {
            EXPECT_EQ(outcome.message, c.raised) << c.what;
            EXPECT_EQ(outcome.code, 3520033) << c.what;
        } else {
            EXPECT_FALSE(outcome.raised) << c.what << ": " << outcome.message;
        }
        // The last line before the closing rule is the verdict.
        const std::string verdict =
            (c.raised ? std::string(c.raised) + "\n" : std::string(kNoDifferences)) + kOpenRule;
        EXPECT_EQ(outcome.log, Opening("s--master.xml", "s--new.xml") + c.report + verdict)
            << c.what;
    }
}

// Logs printed by the print functions of the test classes, as the printing
// passes call them: each object of the journal with its variable and line.
TEST_F(CompareOutput, LogsOfThePrintFunctionsOfTheTestClasses) {
    Orv::Kel::FileInitializer::Initialize("Tagged2");
    const KEL_type_class_s *klass = KEL_lookup_class("Tagged2");
    ASSERT_TRUE(klass != nullptr && klass->test_print_fn != nullptr);
    // The sub-object ids count on through the process; each log prints a
    // set of objects of its own with the same ids, as a replay in its own
    // process would.
    auto print = [&](const std::string &name, bool replay_makes_a_2b) {
        auto *o1 = Orv::KELTEST_tagged2_objectFactory::make_one(1);
        Orv::KELTEST_tagged2_object *o2 =
            replay_makes_a_2b ? Orv::KELTEST_tagged2b_objectFactory::make_one(2)
                              : Orv::KELTEST_tagged2_objectFactory::make_one(2);
        unsigned t1 = OM_ask_object_tag(o1);
        unsigned t2 = OM_ask_object_tag(o2);
        o1->get_subobject()->set_id(1001);
        o2->get_subobject()->set_id(1002);
        KEL_test_set_output_file(Path(name).c_str(), 2);
        klass->test_print_fn(&t1, "t1", 3);
        klass->test_print_fn(&t2, "t2", 4);
        KEL_test_close_output_file();
    };
    print("p--master.xml", false);
    print("p--new.xml", false);
    CompareOutcome outcome = Compare("p--master.xml", "p--new.xml");
    EXPECT_FALSE(outcome.raised) << outcome.message << "\n" << outcome.log;

    print("p--new.xml", true);
    outcome = Compare("p--master.xml", "p--new.xml");
    EXPECT_EQ(outcome.message, kFailed);
    const std::string::size_type first = outcome.log.find("\nNodes differ : ");
    ASSERT_NE(first, std::string::npos) << outcome.log;
    EXPECT_EQ(outcome.log.substr(first, outcome.log.find('\n', first + 1) + 1 - first),
              "\nNodes differ : Different node types\n");
    EXPECT_NE(outcome.log.find("\nNodes differ : original value ObjType.TypeTwo, new value "
                               "ObjType.TypeTwoB\n"),
              std::string::npos)
        << outcome.log;
}

// Objects at the document level, as the printing passes write them.
std::string TopObject(const char *type, const char *value, const char *variable, int line) {
    return std::string("<object type=\"") + type + "\" value=\"" + value + "\" >\n" +
           "  <context variable_name=\"" + variable + "\" line_number=\"" + std::to_string(line) +
           "\" />\n</object>\n\n";
}

TEST_F(CompareOutput, EqualChildrenAreMatchedOnceEach) {
    // The same object printed twice at one journal line, then once.
    const std::string twice = TopObject("A", "x", "a1", 4) + TopObject("A", "x", "a1", 4);
    Write("m.xml", Log(twice + TopObject("B", "y", "b1", 5)));
    Write("n.xml", Log(TopObject("A", "x", "a1", 4)));
    CompareOutcome outcome = Compare("m.xml", "n.xml");
    EXPECT_EQ(outcome.message, kMissing);
    const std::string::size_type from = outcome.log.find("From master file:\n");
    ASSERT_NE(from, std::string::npos) << outcome.log;
    const std::string both_missing =
        "From master file:\n"
        "<object type=\"A\" value=\"x\" xml_line_number=\"7\" />\n"
        " <context variable_name=\"a1\" line_number=\"4\" xml_line_number=\"8\" />\n"
        "  <context variable_name=\"a1\" line_number=\"4\" xml_line_number=\"8\" />\n"
        "From master file:\n"
        "<object type=\"B\" value=\"y\" xml_line_number=\"11\" />\n"
        " <context variable_name=\"b1\" line_number=\"5\" xml_line_number=\"12\" />\n"
        "  <context variable_name=\"b1\" line_number=\"5\" xml_line_number=\"12\" />\n";
    EXPECT_EQ(outcome.log.substr(from), both_missing + kMissing + "\n" + kOpenRule);

    // Extra objects alone do not fail, and are matched once each too.
    outcome = Compare("n.xml", "m.xml");
    EXPECT_FALSE(outcome.raised) << outcome.message;
    EXPECT_NE(outcome.log.find("From new file:\n<object type=\"A\" value=\"x\" "
                               "xml_line_number=\"7\" />\n"),
              std::string::npos)
        << outcome.log;
}

TEST_F(CompareOutput, MissingChildrenAreReportedWhicheverListIsLonger) {
    const std::string b1 = TopObject("B", "x", "b1", 1);
    const std::string b2 = TopObject("B", "x", "b2", 2);
    const std::string b3 = TopObject("B", "x", "b3", 3);
    const std::string b4 = TopObject("B", "x", "b4", 4);
    const std::string missing_b2 = "From master file:\n<object type=\"B\" value=\"x\" "
                                   "xml_line_number=\"7\" />\n";
    const struct {
        const char *what;
        std::string master;
        std::string fresh;
        std::vector<std::string> reported;
    } cases[] = {
        {"a longer new list", b1 + b2, b1 + b3 + b4,
         {"Extra child nodes found", "From new file:\n<object type=\"B\" value=\"x\" "
                                     "xml_line_number=\"7\" />\n",
          "Child nodes from master XML file are missing", missing_b2}},
        {"a shorter new list", b1 + b2 + b3, b1 + b4, {missing_b2}},
    };
    for (const auto &c : cases) {
        Write("m.xml", Log(c.master));
        Write("n.xml", Log(c.fresh));
        const CompareOutcome outcome = Compare("m.xml", "n.xml");
        EXPECT_EQ(outcome.message, kMissing) << c.what << "\n" << outcome.log;
        for (const std::string &text : c.reported)
            EXPECT_NE(outcome.log.find(text), std::string::npos) << c.what << ": no\n"
                                                                 << text << "\nin\n"
                                                                 << outcome.log;
    }
}

// The children of an object are matched by name through queues: the time
// grows with the size of the logs, not with its square.
TEST_F(CompareOutput, ManyMethodsInAnotherOrderCompareInLinearTime) {
    const int count = 10000;
    std::string forward, backward;
    for (int i = 0; i < count; ++i) {
        const auto method = [](int n) {
            return "<method name=\"M" + std::to_string(n) + "\">\n  <result>\n"
                   "    <object type=\"int\" value = \"" + std::to_string(n) +
                   "\" />\n  </result>\n</method>\n";
        };
        forward += method(i);
        backward += method(count - 1 - i);
    }
    const std::string head = "<object type=\"A\" value=\"a\" >\n"
                             "  <context variable_name=\"a1\" line_number=\"1\" />\n";
    Write("m.xml", Log(head + forward + "</object>\n"));
    Write("n.xml", Log(head + backward + "</object>\n"));
    const auto start = std::chrono::steady_clock::now();
    const CompareOutcome outcome = Compare("m.xml", "n.xml");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(outcome.raised) << outcome.message;
    // Checked builds on a busy machine are slow, but a quadratic walk takes
    // many minutes here (a release build compares these logs in a fraction
    // of a second).
    EXPECT_LT(seconds, 60.0);
}

TEST_F(CompareOutput, ChildrenOfUnequalListsNeedTheirKeys) {
    Write("m.xml", Log("<object type=\"A\" />\n<object type=\"A\" />\n"));
    Write("n.xml", Log("<object type=\"A\" />\n"));
    const CompareOutcome outcome = Compare("m.xml", "n.xml");
    EXPECT_EQ(outcome.message, "Error parsing XML file");
    EXPECT_EQ(outcome.log, Opening("m.xml", "n.xml") +
                               "\nNODE ERROR: Node has no attribute named \"value\"\n"
                               "<object type=\"A\" xml_line_number=\"3\" />\n"
                               "Error parsing XML file\n" +
                               kOpenRule);
}

TEST_F(CompareOutput, AFailedComparisonLeavesNothingForTheNext) {
    Write("m.xml", Log(TopObject("int", "1", "a", 1)));
    Write("n.xml", Log(TopObject("int", "2", "a", 1) + TopObject("int", "3", "b", 2)));
    EXPECT_EQ(Compare("m.xml", "n.xml").message, kFailed);
    Write("bad.xml", "<document>\n<object");
    EXPECT_TRUE(Compare("m.xml", "bad.xml").raised);
    const CompareOutcome again = Compare("m.xml", "m.xml");
    EXPECT_FALSE(again.raised) << again.message;
    EXPECT_EQ(again.log, Opening("m.xml", "m.xml") + kNoDifferences + kOpenRule);
}

// Whatever the outcome, the report ends in one line that says it, before
// the closing rule: the message raised, or "No differences found" when
// nothing made the comparison fail.
TEST_F(CompareOutput, TheLastLineIsTheVerdict) {
    const std::string a = TopObject("int", "1", "a", 1);
    const std::string b = TopObject("int", "2", "b", 2);
    const std::string a_changed = TopObject("int", "5", "a", 1);
    const struct {
        const char *what;
        std::string master;
        std::string fresh;
        std::string verdict;
    } cases[] = {
        {"identical logs", Log(a + b), Log(a + b), "No differences found"},
        {"an extra object alone", Log(a), Log(a + b), "No differences found"},
        {"a changed value", Log(a + b), Log(a_changed + b), kFailed},
        {"a missing object", Log(a + b), Log(a), kMissing},
        {"a missing object and a changed value", Log(a + b + TopObject("int", "3", "c", 3)),
         Log(a_changed + b), kFailed},
        {"a node without its keys", Log("<object type=\"A\" />\n<object type=\"A\" />\n"),
         Log("<object type=\"A\" />\n"), "Error parsing XML file"},
        {"a log that cannot be parsed", Log(a), "<document>\n<object",
         "Failed to parse " + Path("n.xml") + ", status "},
    };
    for (const auto &c : cases) {
        Write("m.xml", c.master);
        Write("n.xml", c.fresh);
        const CompareOutcome outcome = Compare("m.xml", "n.xml");
        const std::string::size_type rule = outcome.log.rfind(kOpenRule);
        ASSERT_NE(rule, std::string::npos) << c.what << "\n" << outcome.log;
        EXPECT_EQ(rule + kOpenRule.size(), outcome.log.size()) << c.what << "\n" << outcome.log;
        const std::string::size_type line = outcome.log.rfind('\n', rule - 2) + 1;
        const std::string last = outcome.log.substr(line, rule - 1 - line);
        EXPECT_EQ(last.compare(0, c.verdict.size(), c.verdict), 0)
            << c.what << ": the last line is " << last << "\n"
            << outcome.log;
        if (outcome.raised) {
            EXPECT_EQ(last, outcome.message) << c.what;
            EXPECT_EQ(outcome.log.find(kNoDifferences), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(c.verdict, "No differences found") << c.what << ": " << outcome.message;
        }
    }
}

TEST_F(CompareOutput, LogsThatCannotBeOpened) {
    Write("m.xml", Log(TopObject("int", "1", "a", 1)));
    ASSERT_EQ(mkdir(Path("dir.xml").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(Path("fifo.xml").c_str(), 0600), 0);
    const struct {
        const char *master;
        const char *fresh;
        std::string unopened;
    } cases[] = {
        {"none.xml", "m.xml", Path("none.xml")},
        {"m.xml", "none.xml", Path("none.xml")},
        {"dir.xml", "m.xml", Path("dir.xml")},
        {"m.xml", "dir.xml", Path("dir.xml")},
        // Refused before it is opened: opening a FIFO waits for a writer.
        {"fifo.xml", "m.xml", Path("fifo.xml")},
        {"m.xml", "fifo.xml", Path("fifo.xml")},
    };
    for (const auto &c : cases) {
        basalt_test::ClearReports();
        const CompareOutcome outcome = Compare(c.master, c.fresh);
        EXPECT_EQ(outcome.code, 3520033) << c.unopened;
        EXPECT_EQ(outcome.message, "could not open " + c.unopened);
        const std::vector<basalt_test::Report> reports = basalt_test::Reports();
        ASSERT_EQ(reports.size(), 1u) << c.unopened;
        EXPECT_EQ(reports[0].kind, basalt_test::ReportKind::Internal);
        EXPECT_EQ(reports[0].text, "could not open " + c.unopened);
        EXPECT_EQ(outcome.log.find(kNoDifferences), std::string::npos);
    }
    // Internal errors that raise end the comparison the same way.
    basalt_test::SetInternalErrorMode(basalt_test::ErrorMode::Throw);
    const CompareOutcome thrown = Compare("m.xml", "none.xml");
    basalt_test::SetInternalErrorMode(basalt_test::ErrorMode::Return);
    EXPECT_EQ(thrown.code, basalt_test::kInternalErrorCode);
    EXPECT_EQ(thrown.message, "could not open " + Path("none.xml"));
}

// Nothing beside the logs is written or removed: whatever lies at the names
// of line-numbered copies ("<log>_xln": a tester's file, a link, a log of
// that name) stays as it is.
TEST_F(CompareOutput, NamesBesideTheLogsAreLeftAlone) {
    const std::string master = Log(TopObject("int", "1", "a", 1));
    const std::string fresh = Log(TopObject("int", "2", "a", 1));
    const std::string own = "a tester's own file";
    const struct {
        const char *what;
        const char *master;
        const char *fresh;
        const char *link;   // when set, the new log is a link of this name to it
        const char *beside; // when set, a file of this name beside the logs...
        bool beside_link;   // ... or a link of that name to a neighbour's file
    } cases[] = {
        {"a tester's file named like a copy", "a.xml", "b.xml", nullptr, "a.xml_xln", false},
        {"a link named like a copy", "a.xml", "b.xml", nullptr, "b.xml_xln", true},
        {"the new log named like the master's copy", "a.xml", "a.xml_xln", nullptr, nullptr, false},
        {"the master named like the new log's copy", "a.xml_xln", "a.xml", nullptr, nullptr, false},
        {"a link named like the master's copy", "a.xml", "real.xml", "a.xml_xln", nullptr, false},
    };
    Write("victim", "a neighbour's file");
    for (const auto &c : cases) {
        Write(c.master, master);
        Write(c.fresh, fresh);
        std::string fresh_name = c.fresh;
        if (c.link != nullptr) {
            ASSERT_EQ(symlink(Path(c.fresh).c_str(), Path(c.link).c_str()), 0);
            fresh_name = c.link;
        }
        if (c.beside != nullptr && c.beside_link)
            ASSERT_EQ(symlink(Path("victim").c_str(), Path(c.beside).c_str()), 0) << c.what;
        else if (c.beside != nullptr)
            Write(c.beside, own);
        const CompareOutcome outcome = Compare(Path(c.master), Path(fresh_name));
        EXPECT_EQ(outcome.message, "XML comparison failed") << c.what;
        EXPECT_EQ(Read(Path(c.master)), master) << c.what;
        EXPECT_EQ(Read(Path(fresh_name)), fresh) << c.what;
        EXPECT_EQ(Read(Path(c.fresh)), fresh) << c.what;
        EXPECT_EQ(Read(Path("victim")), "a neighbour's file") << c.what;
        if (c.beside != nullptr && !c.beside_link) {
            EXPECT_EQ(Read(Path(c.beside)), own) << c.what;
        }
        for (const char *name : {c.master, c.fresh, c.link, c.beside}) {
            if (name != nullptr) {
                EXPECT_EQ(unlink(Path(name).c_str()), 0) << c.what << ": " << name;
            }
        }
    }
}

// A master log kept where its tester may read but not write (an installed
// or shared reference set) compares with a new log.
TEST_F(CompareOutput, AMasterInAReadOnlyFolderCompares) {
    const std::string body = TopObject("int", "1", "a", 1);
    ASSERT_EQ(mkdir(Path("reference").c_str(), 0755), 0);
    Write("reference/m.xml", Log(body));
    Write("n.xml", Log(body));
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(Path("reference").c_str(), 0555), 0);
    const std::string verdict = kel_test::RunInChild([&]() -> std::string {
        if (!kel_test::BecomeNobody())
            return "could not become nobody";
        try {
            KEL_test_compare_output(Path("reference/m.xml").c_str(), Path("n.xml").c_str());
        } catch (const Orv::Error::Exception &error) {
            return error.askMessage();
        }
        return "";
    });
    EXPECT_EQ(verdict, "");
    EXPECT_EQ(LeftBehind(), "");
    EXPECT_EQ(chmod(Path("reference").c_str(), 0755), 0);
}

// Logs a hand may write: every well-formed log compares equal with itself,
// also where the new log's lines are numbered one further on.
TEST_F(CompareOutput, WellFormedLogsCompareWithThemselves) {
    const std::string value = "<object type=\"int\" value=\"1\" >\n";
    const struct {
        const char *what;
        std::string body;
    } cases[] = {
        {"a CDATA section", value + "<![CDATA[\n<d]]>\n</object>\n"},
        {"a CDATA section of markup", value + "<![CDATA[<a>\n<b x=\"1\">\n]]></object>\n"},
        {"a comment of markup", value + "<!-- <a>\n<b>\n-->\n</object>\n"},
        {"a processing instruction", value + "<?note <a>\n<b>\n?>\n</object>\n"},
        {"a double-quoted value with '>'",
         "<object type=\"string\" value=\"a>\nb>\n\" >\n</object>\n"},
        {"a single-quoted value with '>'",
         "<object type='string' value='a>\nb>\n' >\n</object>\n"},
        {"single-quoted attributes", "<object type='int' value='1' >\n</object>\n"},
        {"a tag over several lines", "<object\n type=\"int\"\n value=\"1\"\n>\n</object>\n"},
        {"an attribute of the name", "<object type=\"int\" value=\"1\" xml_line_number=\"9\">\n"
                                     "</object>\n"},
    };
    for (const auto &c : cases) {
        Write("m.xml", Log(c.body));
        Write("n.xml", Log("<!-- one line more -->\n" + c.body));
        const CompareOutcome outcome = Compare("m.xml", "n.xml");
        EXPECT_FALSE(outcome.raised) << c.what << ": " << outcome.message << "\n" << outcome.log;
    }
    // A declaration with an internal subset, before the document.
    const std::string subset = "<?xml version=\"1.0\"?>\n<!DOCTYPE document [\n"
                               "<!ELEMENT document ANY>\n<!-- it's <a> -->\n"
                               "<!ATTLIST object type CDATA '>'>\n]>\n<document>\n" +
                               value + "</object>\n</document>\n";
    Write("m.xml", subset);
    const CompareOutcome outcome = Compare("m.xml", "m.xml");
    EXPECT_FALSE(outcome.raised) << outcome.message << "\n" << outcome.log;
}

TEST_F(CompareOutput, MalformedAndHostileLogsAreParseErrors) {
    Write("m.xml", Log(TopObject("int", "1", "a", 1)));
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE document [\n<!ENTITY l0 \"ha\">\n";
    for (int i = 1; i <= 12; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + std::string("&l") +
                  std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" +
                  std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";\">\n";
    laughs += "]>\n<document>\n<object type=\"int\" value=\"&l12;\" >\n</object>\n</document>\n";
    const struct {
        const char *what;
        std::string text;
        const char *why; // in the parser's message
    } cases[] = {
        {"malformed", "<?xml version=\"1.0\"?>\n<document>\n<object type=\"int\" value=\"1\" >\n",
         ""},
        {"an unclosed attribute", Log("<object type=\"int\" value=\"1 />\n"), ""},
        // Refused at its first entity declaration.
        {"billions of laughs", laughs, "entity"},
        {"an external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE document [\n<!ENTITY x SYSTEM \"file:///etc/passwd\">"
         "\n]>\n<document>\n<object type=\"int\" value=\"&x;\" >\n</object>\n</document>\n",
         "declares entity x"},
        {"a huge value",
         Log("<object type=\"int\" value=\"" + std::string(ZYXML_MAX_VALUE_BYTES + 1, '7') +
             "\" />\n"),
         "AttValue length too long"},
        {"a lying declaration", Log(TopObject("string", "caf\xE9", "a", 1), "UTF-8"), "UTF-8"},
        {"no document element", "<?xml version=\"1.0\"?>\n", ""},
    };
    for (const auto &c : cases) {
        Write("n.xml", c.text);
        const CompareOutcome outcome = Compare("m.xml", "n.xml");
        EXPECT_EQ(outcome.code, 3520033) << c.what;
        // The log by the name it was given.
        const std::string head = "Failed to parse " + Path("n.xml") + ", status ";
        EXPECT_EQ(outcome.message.compare(0, head.size(), head), 0)
            << c.what << ": " << outcome.message;
        EXPECT_NE(outcome.message.find(c.why), std::string::npos) << outcome.message;
        EXPECT_EQ(outcome.log.find(kNoDifferences), std::string::npos) << c.what;
    }
}

TEST_F(CompareOutput, TheXmlLibraryOrItsParserCannotBeSetUp) {
    Write("m.xml", Log(TopObject("int", "1", "a", 1)));
    basalt_test::SetZyxmlInitStatus(17);
    EXPECT_EQ(Compare("m.xml", "m.xml").message, "Failed to load ZYXML library - status 17\n");
    basalt_test::SetZyxmlInitStatus(0);
    basalt_test::SetParserCreateStatus(9);
    EXPECT_EQ(Compare("m.xml", "m.xml").message, "Failed to initialize XML parser status 9\n");
    basalt_test::SetParserCreateStatus(0);
    EXPECT_FALSE(Compare("m.xml", "m.xml").raised);
}

TEST_F(CompareOutput, TextsAreComparedAsTheBytesTheLogsHold) {
    // Logs that hold UTF-8 text, declared as Latin-1 by an older writer and
    // as UTF-8 by a newer one, compare alike; a real difference is still
    // one, and is reported in the logs' own bytes.
    const std::string body = TopObject("string",
                                       "Gr\xC3\xBC\xC3\x9F"
                                       "e",
                                       "a", 1);
    Write("old.xml", Log(body, "iso-8859-1"));
    Write("new.xml", Log(body, "UTF-8"));
    Write("other.xml", Log(TopObject("string",
                                     "Gr\xC3\xBC\xC3\x9F"
                                     "en",
                                     "a", 1),
                           "UTF-8"));
    Write("latin.xml", Log(TopObject("string",
                                     "Gr\xFC\xDF"
                                     "e",
                                     "a", 1),
                           "ISO-8859-1"));
    EXPECT_FALSE(Compare("old.xml", "new.xml").raised);
    EXPECT_FALSE(Compare("new.xml", "old.xml").raised);
    EXPECT_FALSE(Compare("latin.xml", "latin.xml").raised);
    const CompareOutcome outcome = Compare("old.xml", "other.xml");
    EXPECT_EQ(outcome.message, kFailed);
    EXPECT_NE(outcome.log.find("original value Gr\xC3\xBC\xC3\x9F"
                               "e, new value Gr\xC3\xBC\xC3\x9F"
                               "en\n"),
              std::string::npos)
        << outcome.log;
}

TEST_F(CompareOutput, AMasterWithCrLfLineEndsGetsItsLineNumbers) {
    std::string crlf;
    for (char c : Log(TopObject("int", "1", "a", 1)))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Write("m.xml", crlf);
    Write("n.xml", Log(TopObject("int", "2", "a", 1)));
    const CompareOutcome outcome = Compare("m.xml", "n.xml");
    EXPECT_EQ(outcome.message, kFailed);
    // The master's object line, its context, and the new object.
    EXPECT_NE(outcome.log.find("<object type=\"int\" value=\"1\" xml_line_number=\"3\" />"
                               " <context variable_name=\"a\" line_number=\"1\" "
                               "xml_line_number=\"4\" />\n *** changed to *** "
                               "<object type=\"int\" value=\"2\" xml_line_number=\"3\" />\n"),
              std::string::npos)
        << outcome.log;
}

} // namespace
