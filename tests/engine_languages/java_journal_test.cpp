// Whole Java journals, the class named after the file, and the results of
// calls with one or several outputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basalt/sm.h"
#include "engine/call/call_frames.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/java_language.hpp"
#include "engine/values/value_types.hpp"
#include "journal_fixture.hpp"
#include "kelcore/call.hpp"
#include "kelcore/registry.hpp"
#include "session.hpp"

namespace languages_test {
namespace {

using journal_test::JournalTest;

std::string JavaGolden(const std::string &class_name, const std::string &literal) {
    return "// Test Version 1.0\n"
           "// Journal created by tester on Mon Jan  1 00:00:00 2024\n"
           "//\n"
           "import qxopen.*;\n"
           "\n"
           "public class " + class_name + "\n"
           "{\n"
           "  public static void main(String [] args) throws QXException, "
           "java.rmi.RemoteException\n"
           "  {\n"
           "    Session theSession = (Session)SessionFactory.get(\"Session\");\n"
           "    int count = 3;\n"
           "    Point3d [] points  = new Point3d[3];\n"
           "    qxopen.features.Feature feature1;\n"
           "    theSession.SetName(" + literal + "); // WARNING: check\n"
           "    // first\n"
           "    //\n"
           "    // second\n"
           "    int markId1 = theSession.setUndoMark(Session.MarkVisibility.INVISIBLE, "
           "\"Start\");\n"
           "    visibility = qxopen.session.MarkVisibility.INVISIBLE;\n"
           "    x = 0.5;\n"
           "  \n"
           "  }\n"
           "  \n"
           "  public static final int getUnloadOption() { return "
           "BaseSession.LibraryUnloadOption.IMMEDIATELY; }\n"
           "  \n"
           "}\n";
}

struct GoldenCase {
    const char *name;
    KEL_file_format_t format;
    const char *literal;
};

void PrintTo(const GoldenCase &c, std::ostream *os) { *os << c.name; }

class JavaGoldenJournal : public JournalTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(JavaGoldenJournal, SessionGivesTheWholeJournal) {
    const GoldenCase &c = GetParam();
    StartJournal(KEL_LANGUAGE_JAVA, c.format, "MyJournal.java");
    RecordSession();
    const std::string bytes = StopJournal();

    EXPECT_EQ(journal_test::DecodeJournal(bytes, c.format),
              WithCrLf(JavaGolden("MyJournal", c.literal)));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, JavaGoldenJournal,
    ::testing::Values(
        GoldenCase{"Ascii", KEL_FILE_FORMAT_ASCII, "\"Caf\\u00e9 \\\"A\\\"\\tB\""},
        GoldenCase{"Utf16Le", KEL_FILE_FORMAT_UTF16LE, "\"Caf\xC3\xA9 \\\"A\\\"\\tB\""}),
    [](const ::testing::TestParamInfo<GoldenCase> &info) { return std::string(info.param.name); });

// The class name comes from the file name; whatever a Java identifier
// cannot hold becomes '_', so a file name cannot put code into the journal.
TEST(JavaClassName, IsTheFileNameMadeAnIdentifier) {
    struct Case {
        const char *path;
        const char *class_name;
    };
    const Case cases[] = {
        {"/tmp/dir/MyJournal.java", "MyJournal"},
        {"/tmp/dir/journal.v2.java", "journal"},
        {"/tmp/dir/my-journal.java", "my_journal"},
        {"/tmp/dir/2nd.java", "_nd"},
        {"/tmp/dir/x{}.java", "x__"},
        {"/tmp/dir/a;b(c).java", "a_b_c_"},
        {"/tmp/dir/Plain", "Plain"},
        {"/tmp/dir/.java", "QXJournal"},
        {"/tmp/dir/class.java", "class_"},
        {"/tmp/dir/null.java", "null_"},
        {nullptr, "QXJournal"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kel_java_class_name(c.path), c.class_name) << (c.path ? c.path : "null");
}

TEST_F(JournalTest, JavaJournalWithUnsafeFileNameDeclaresASafeClass) {
    StartJournal(KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_ASCII, "evil{ }.java");
    const std::string text = StopJournal();

    EXPECT_NE(text.find("public class evil___\r\n{"), std::string::npos) << text;
}

// A call on a registered class in an open frame, with arguments the test
// fills in.
class JavaResults : public JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        StartJournal(KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF8, "J.java");
        KEL_start_call(KEL_create_class("Features.FeatureCollection", nullptr), "CreateFeature",
                       nullptr);
        m_call = kel_current_call();
        ASSERT_NE(m_call, nullptr);
    }
    void TearDown() override {
        for (Argument &argument : m_call != nullptr ? m_call->args : m_none) {
            SM_free(argument.text);
            argument.text = nullptr;
        }
        KEL_recover_from_non_orv_exception_from_wj_call();
        JournalTest::TearDown();
    }
    // An int argument, or, with a class, an object of the class.
    void Add(int mode, const char *name, const char *class_name = nullptr) {
        Argument argument;
        argument.mode = mode;
        argument.name = name;
        if (class_name != nullptr) {
            argument.type = Orv::Kel::kel_tag_type();
            argument.journal_type = KEL_create_class(class_name, nullptr);
        } else {
            argument.type = Orv::Kel::kel_int_type();
        }
        m_call->args.push_back(std::move(argument));
    }
    // Declares the outputs as the statement writer does, and returns what
    // was written.
    std::string DeclareOutputs() {
        Orv::Kel::LanguageFns &language = kel_language();
        language.BeginCall();
        return Captured([&] { language.DeclareOutputs(*m_call, false); });
    }

    Orv::Kel::Call *m_call = nullptr;
    std::vector<Argument> m_none;
};

TEST_F(JavaResults, SeveralOutputsBecomeFieldsOfOneDataVariable) {
    Add(ARG_IN, "name");
    Add(ARG_OUT, "feature", "Features.Feature");
    Add(ARG_OUT, "count");

    EXPECT_EQ(DeclareOutputs(),
              "qxopen.features.FeatureCollection.CreateFeatureData createFeatureData1;\n");
    Argument *result = kel_language().ResultArgument();
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result->text, "createFeatureData1");
    EXPECT_EQ(result->mode, ARG_OUT);
    EXPECT_STREQ(m_call->args[1].text, "createFeatureData1.feature");
    EXPECT_STREQ(m_call->args[2].text, "createFeatureData1.count");
    // Only the input is passed; the outputs come back in the data object.
    EXPECT_EQ(Captured([] { kel_language().WriteArgumentList(false); }), "");
    kel_language().EndCall();
}

TEST_F(JavaResults, OneOutputIsReturnedDirectly) {
    Add(ARG_IN, "name");
    Add(ARG_OUT, "feature", "Features.Feature");
    Add(ARG_IN, "size");

    EXPECT_EQ(DeclareOutputs(), "qxopen.features.Feature feature1;\n");
    EXPECT_EQ(kel_language().ResultArgument(), &m_call->args[1]);
    // Two inputs, one separator; the output is not passed.
    EXPECT_EQ(Captured([] { kel_language().WriteArgumentList(false); }), ", ");
    kel_language().EndCall();
}

TEST_F(JavaResults, NamedResultIndexChoosesTheResult) {
    Add(ARG_OUT, "feature", "Features.Feature");
    Add(ARG_OUT, "count");
    m_call->java_attributes.reset(new Orv::Kel::JavaMethodAttributes);
    m_call->java_attributes->result_index = 1;

    // Only the named result is declared.
    EXPECT_EQ(DeclareOutputs(), "int count1;\n");
    EXPECT_EQ(kel_language().ResultArgument(), &m_call->args[1]);
    kel_language().EndCall();
}

// A statement written while another one is being written (a pending
// property call runs in the middle) keeps its own result: the outer call's
// data variable survives the inner call.
TEST_F(JavaResults, NestedCallKeepsTheOuterResult) {
    Add(ARG_OUT, "feature");
    Add(ARG_OUT, "count");
    DeclareOutputs();
    Argument *outer = kel_language().ResultArgument();
    ASSERT_NE(outer, nullptr);

    Orv::Kel::Call inner;
    Argument output;
    output.mode = ARG_OUT;
    inner.args.push_back(std::move(output));
    kel_language().BeginCall();
    Captured([&] { kel_language().DeclareOutputs(inner, false); });
    EXPECT_EQ(kel_language().ResultArgument(), &inner.args[0]);
    kel_language().EndCall();
    SM_free(inner.args[0].text);

    EXPECT_EQ(kel_language().ResultArgument(), outer);
    EXPECT_STREQ(outer->text, "createFeatureData1");
    kel_language().EndCall();
}

// The back-end keeps what it chose for a call once the call has ended, to
// use it again for the next call at that depth: that call must not start
// with the last one's result, whose argument is gone.
TEST_F(JavaResults, NextCallAtTheSameDepthStartsWithoutTheLastResult) {
    Add(ARG_OUT, "feature");
    Add(ARG_OUT, "count");
    DeclareOutputs();
    Argument *outer = kel_language().ResultArgument();
    ASSERT_NE(outer, nullptr);

    for (int round = 0; round < 2; ++round) {
        Orv::Kel::Call inner;
        Argument output;
        output.mode = ARG_OUT;
        inner.args.push_back(std::move(output));
        kel_language().BeginCall();
        // Nothing chosen yet: the frame's own result (none here) is answered.
        EXPECT_EQ(kel_language().ResultArgument(), nullptr) << "round " << round;
        Captured([&] { kel_language().DeclareOutputs(inner, false); });
        EXPECT_EQ(kel_language().ResultArgument(), &inner.args[0]) << "round " << round;
        kel_language().EndCall();
        SM_free(inner.args[0].text);
    }
    EXPECT_EQ(kel_language().ResultArgument(), outer);
    kel_language().EndCall();
}

// The Java name of a method: the leading upper-case run lower-cased, or
// the name the Java attributes give. Each name is right whatever the name
// before it was (shorter, longer, unchanged).
TEST(JavaMethodNames, EachCallGetsItsOwnName) {
    struct Case {
        const char *method;
        const char *java_name; // from the Java attributes, or null
        const char *expected;
    };
    const Case cases[] = {
        {"CompareWith", nullptr, "compareWith"},
        {"UVParameter", nullptr, "uvparameter"},
        {"Go", nullptr, "go"},
        {"isOpen", nullptr, "isOpen"},
        {"ABC", nullptr, "abc"},
        {"CreateFeature", "makeFeature", "makeFeature"},
        {"A_Long_Method_Name_Past_Any_Short_Buffer", nullptr,
         "a_Long_Method_Name_Past_Any_Short_Buffer"},
        {"CompareWith", nullptr, "compareWith"},
        {nullptr, nullptr, ""},
    };
    KEL_set_journal_language(KEL_LANGUAGE_JAVA);
    Orv::Kel::LanguageFns &language = kel_language();
    for (const Case &c : cases) {
        Orv::Kel::Call call;
        call.method_name = c.method;
        if (c.java_name != nullptr) {
            call.java_attributes.reset(new Orv::Kel::JavaMethodAttributes);
            call.java_attributes->java_method_name = c.java_name;
        }
        const char *name = nullptr;
        EXPECT_STREQ(language.MethodName(name, call), c.expected) << c.method;
        EXPECT_STREQ(name, c.expected) << c.method;
        EXPECT_EQ(call.JavaMethodName(), c.expected) << c.method;
    }
}

} // namespace
} // namespace languages_test
