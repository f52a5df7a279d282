// Journals proved by the compilers that will read them. Each session is
// recorded in every language and every file format the language allows;
// the journal is compiled (javac, mcs, g++) against stubs of the bound
// classes made from their binding descriptions, run, and the calls the
// stubs receive are compared with the calls that were recorded, value for
// value: strings code unit for code unit, doubles bit for bit, objects by
// the order they were first met. Visual Basic, which has no compiler here,
// is read by the checker installed beside the stubs, a lexical reader of its
// rules: the journal must hold no text that would not compile, and spell
// exactly the strings that were recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "basalt/testing.h"
#include "bindings/wj_kel_session_kel.hpp"
#include "bindings/wj_kel_test_kel.hpp"
#include "call_log.hpp"
#include "checking_sessions.hpp"
#include "demo_classes.hpp"
#include "demo_sessions.hpp"
#include "fake_host/fake_host.hpp"
#include "journal_text.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/call.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/kel_session.hpp"
#include "kelcore/language.h"
#include "kelcore/session_tags.h"
#include "shell_text.hpp"
#include "toolchains.hpp"
#include "tricky_strings.hpp"
#include "vb_reader.hpp"

namespace {

struct Format {
    const char *name;
    KEL_file_format_t format;
};

const Format kAscii{"ascii", KEL_FILE_FORMAT_ASCII};
const std::vector<Format> kAllFormats = {kAscii,
                                         {"utf8", KEL_FILE_FORMAT_UTF8},
                                         {"utf16le", KEL_FILE_FORMAT_UTF16LE},
                                         {"utf16be", KEL_FILE_FORMAT_UTF16BE}};

struct Language {
    const char *name;
    KEL_journal_language_t language;
    std::vector<Format> formats; // C++ journals are always ASCII
};

const Language kLanguages[] = {
    {"vb", KEL_LANGUAGE_VB, kAllFormats},
    {"cs", KEL_LANGUAGE_CS, kAllFormats},
    {"java", KEL_LANGUAGE_JAVA, kAllFormats},
    {"cpp", KEL_LANGUAGE_CPP, {kAscii}},
};

struct Session {
    const char *name;
    void (*record)(unsigned kel_session);
    // Recorded with autotest on (every journaled object printed at the
    // close): the journal also sets, undoes and deletes undo marks, prints
    // test data and closes and compares its test logs.
    bool autotest = false;
    // The journal spells strings of its own besides those of the calls (a
    // sid it finds an object by, test-log and undo-mark names): the calls'
    // strings must come in order among them.
    bool own_strings = false;
};

const Session kSessions[] = {
    {"demo", [](unsigned) { demo::RecordDemoSession(); }},
    {"reflection", [](unsigned) { demo::RecordReflectionSession(); }},
    {"literals", [](unsigned) { RecordTrickyLiterals(); }},
    {"comments", [](unsigned) { RecordTrickyComments(); }},
    {"existing", [](unsigned) { RecordExistingWidget(); }, false, true},
    {"found_in_found", [](unsigned) { RecordWidgetFoundInAnother(); }, false, true},
    {"long_array", [](unsigned) { RecordLongArray(); }},
    {"enums", [](unsigned) { RecordEnums(false); }},
    {"doubles", [](unsigned) { RecordDoubles(); }},
    {"structs", [](unsigned) { RecordStructs(); }},
    {"autotest", [](unsigned) { demo::RecordDemoSession(); }, true, true},
    {"autotest_existing", [](unsigned) { RecordExistingWidget(); }, true, true},
    {"calls_mid_statement",
     [](unsigned) { RecordCallsMadeMidStatement(AskedMidStatement::IsPart); }},
    {"calls_mid_dependence_check",
     [](unsigned) { RecordCallsMadeMidStatement(AskedMidStatement::IsHistoryModeDependent); }},
    {"calls_mid_implementation",
     [](unsigned) { RecordCallsMadeMidStatement(AskedMidStatement::Implementation); }},
    {"paused_mid_statement", [](unsigned) { RecordPausedMidStatement(); }},
};

struct Case {
    const Session *session;
    const Language *language;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.session->name << "_" << c.language->name;
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Session &session : kSessions) {
        for (const Language &language : kLanguages)
            cases.push_back({&session, &language});
    }
    return cases;
}

std::vector<std::string> StubStrings(const std::vector<std::u16string> &strings) {
    std::vector<std::string> out;
    for (const std::u16string &s : strings)
        out.push_back(StubString(s));
    return out;
}

// True when every string of wanted comes in got, in order.
bool InOrderAmong(const std::vector<std::string> &wanted, const std::vector<std::string> &got) {
    size_t at = 0;
    for (const std::string &s : got) {
        if (at < wanted.size() && s == wanted[at])
            ++at;
    }
    return at == wanted.size();
}

// Records sessions into journals of a temporary folder, with the calls the
// host made.
class JournalRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kel_journal_compile_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        fake_host::Start();
        // As the demo host: the hooks answer before anything is recorded.
        fake_host::InstallHooks();
        demo::DefineClasses();
        m_kel_session = fake_host::NewObject("KelSession");
        WJUTL_KEL_SESSION_set_session_tag(m_kel_session);
        KEL_set_static_session_tags(fake_host::SessionTag(), fake_host::PartCollectionTag(), 0, 0,
                                    m_kel_session);
        // The stubs' table of the objects that exist before a journal runs.
        const std::string table = m_dir + "/existing_objects";
        std::ofstream(table) << ExistingObjectsTable();
        setenv("KELCORE_STUB_OBJECTS", table.c_str(), 1);
    }
    void TearDown() override {
        KEL_set_journal_state(Orv::Kel::JournalState());
        unsetenv("KELCORE_STUB_OBJECTS");
        if (!HasFailure()) {
            const std::string command = "rm -rf '" + m_dir + "'";
            if (std::system(command.c_str()) != 0)
                ADD_FAILURE() << "could not remove " << m_dir;
        } else {
            std::printf("the journals are kept in %s\n", m_dir.c_str());
        }
    }

    // Records the session into <dir>/<session>_<format>.<ext>.
    std::string Record(const Case &c, const Format &format) {
        KEL_set_journal_language(c.language->language);
        // Autotest first: it makes the file format ASCII, and the journal
        // path gives the test logs their names.
        if (c.session->autotest) {
            Orv::Kel::Autotest::Enable(true);
            Orv::Kel::Autotest::SetValidationMode(Orv::Kel::AutotestMode::PrintAtClose);
        }
        KEL_set_file_format(format.format);
        const std::string path =
            m_dir + "/" + c.session->name + "_" + format.name + KEL_get_journal_extension();
        KEL_set_journal_file(path.c_str());
        m_log.Begin();
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
        c.session->record(m_kel_session);
        KEL_set_journal_state(Orv::Kel::JournalState());
        m_log.End();
        if (c.session->autotest) {
            Orv::Kel::Autotest::SetValidationMode(Orv::Kel::AutotestMode::NoPrinting);
            Orv::Kel::Autotest::Enable(false);
        }
        return path;
    }

    std::string m_dir;
    unsigned m_kel_session = 0;
    CallLog m_log;
};

class JournalCompile : public JournalRecorder, public ::testing::WithParamInterface<Case> {};

class ColourJournalCompile : public JournalRecorder {
protected:
    void CheckColours(const Language &language);
};

TEST_P(JournalCompile, EveryFormatReplaysWhatWasRecorded) {
    const Case &c = GetParam();
    std::unique_ptr<Toolchain> toolchain = MakeToolchain(c.language->language);
    const std::string problem = toolchain->Prepare(m_dir);
    ASSERT_EQ(problem, "") << "the stubs could not be compiled";
    for (const Format &format : c.language->formats) {
        // With autotest on, a journal is written in ASCII whatever was set.
        if (c.session->autotest && format.format != KEL_FILE_FORMAT_ASCII)
            continue;
        SCOPED_TRACE(std::string("format ") + format.name);
        const std::string path = Record(c, format);
        ASSERT_FALSE(m_log.Lines().empty()) << "nothing was recorded";
        std::u32string text;
        std::string fault;
        EXPECT_TRUE(DecodeJournal(ReadAll(path), format.format, text, fault))
            << path << ": " << fault;
        if (c.language->language == KEL_LANGUAGE_VB) {
            const VbReading reading = CheckVisualBasicJournal(path);
            EXPECT_EQ(reading.faults, std::vector<std::string>()) << path;
            if (c.session->own_strings) {
                EXPECT_TRUE(
                    InOrderAmong(StubStrings(m_log.Strings()), StubStrings(reading.strings)))
                    << path << "\n"
                    << ::testing::PrintToString(StubStrings(reading.strings));
            } else {
                EXPECT_EQ(StubStrings(reading.strings), StubStrings(m_log.Strings())) << path;
            }
        }
        const JournalRun run = toolchain->Run(path, format.format);
        EXPECT_TRUE(run.ok) << path << "\n" << run.failure;
        if (run.ok) {
            EXPECT_EQ(Lines(run.log), m_log.Lines()) << path;
        }
    }
}

// Colours handed to a fixture's members: each is written as a call of the
// session's colour manager.
void RecordColours(unsigned) {
    WJ_KELTEST_s *h = nullptr;
    KEL_start_wrapped_call();
    ASSERT_EQ(XWJ_KEL_SESSION_new_kel_test(&h), 0);
    KEL_start_wrapped_call();
    EXPECT_EQ(XWJ_KELTEST_set_prime_color(h, 2), 0);
    const double doubles[] = {1.0};
    const int colors[] = {0, 1, 9};
    KEL_start_wrapped_call();
    EXPECT_EQ(XWJ_KELTEST_in_color_array(h, 1, doubles, 3, colors), 0);
    KEL_start_wrapped_call();
    EXPECT_EQ(XWJ_KELTEST_dispose(h), 0);
}

// Records the colours in the language, then compiles and runs the journal:
// no assertion of a missing creator class may be reported (the stubs'
// colour manager logs its own calls, so the log is not compared).
void ColourJournalCompile::CheckColours(const Language &language) {
    const std::unique_ptr<Toolchain> toolchain = MakeToolchain(language.language);
    ASSERT_EQ(toolchain->Prepare(m_dir), "") << "the stubs could not be compiled";
    basalt_test::ScopedCheckingLevel level(1);
    basalt_test::ClearReports();
    const Session colours{"colours", RecordColours};
    const Case c{&colours, &language};
    const std::string path = Record(c, kAscii);
    const JournalRun run = toolchain->Run(path, KEL_FILE_FORMAT_ASCII);
    EXPECT_TRUE(run.ok) << path << "\n" << run.failure;
    EXPECT_NE(run.log.find("KelTest.PrimeColor:set"), std::string::npos) << run.log;
    for (const basalt_test::Report &report : basalt_test::Reports())
        EXPECT_NE(report.kind, basalt_test::ReportKind::Assertion) << report.text;
}

// A C++ journal names the class of each colour's creator, so that its
// header is included.
TEST_F(ColourJournalCompile, ACppJournalWithColoursCompilesAndRuns) {
    CheckColours(kLanguages[3]);
}

// A Visual Basic journal's colours run against the C# stubs.
TEST_F(ColourJournalCompile, AVisualBasicJournalWithColoursCompilesAndRuns) {
    CheckColours(kLanguages[0]);
}

// The table of the objects a journal finds by sid, mistaken: a sid listed
// twice, and a sid given another class than the one the journal casts the
// object to, also when the journal uses that object only to find another
// in it. Each language's run stops with a message naming the sid (and both
// classes).
struct TableMistake {
    const char *label;
    const char *session;
    std::string table;
    std::vector<std::string> says;
};

class ExistingObjectsTableMistake : public JournalRecorder {};

TEST_F(ExistingObjectsTableMistake, StopsTheJournalNamingTheSidAndClasses) {
    const Session sessions[] = {
        {"existing", [](unsigned) { RecordExistingWidget(); }},
        {"found_in_found", [](unsigned) { RecordWidgetFoundInAnother(); }},
    };
    const std::string sid = kExistingWidgetSid;
    const std::string holder = kHolderWidgetSid;
    const TableMistake mistakes[] = {
        {"a sid listed twice", "existing",
         "Demo.Widget " + sid + "\nKelTestNamespace.Tagged  " + sid + "\n",
         {"\"" + sid + "\" twice (lines 1 and 2)"}},
        {"another class", "existing", "KelTestNamespace.Tagged\t" + sid + "\n",
         {"\"" + sid + "\") answered a KelTestNamespace.Tagged", "Widget"}},
        {"another class for a context", "found_in_found",
         "Demo.Widget " + sid + "\nKelTestNamespace.Tagged " + holder + "\n",
         {"\"" + holder + "\") answered a KelTestNamespace.Tagged", "Widget",
          "correct the class of \"" + holder + "\" there"}},
    };
    const std::string table = m_dir + "/existing_objects";
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.name);
        const std::unique_ptr<Toolchain> toolchain = MakeToolchain(language.language);
        ASSERT_EQ(toolchain->Prepare(m_dir), "") << "the stubs could not be compiled";
        std::map<std::string, std::string> recorded;
        for (const Session &session : sessions) {
            std::ofstream(table) << ExistingObjectsTable();
            recorded[session.name] = Record({&session, &language}, kAscii);
        }
        for (const TableMistake &mistake : mistakes) {
            SCOPED_TRACE(mistake.label);
            const std::string &path = recorded[mistake.session];
            std::ofstream(table) << mistake.table;
            const JournalRun run = toolchain->Run(path, KEL_FILE_FORMAT_ASCII);
            EXPECT_FALSE(run.ok) << run.log;
            for (const std::string &text : mistake.says)
                EXPECT_NE(run.failure.find(text), std::string::npos) << run.failure;
        }
    }
}

// Visual Basic journals as recorded, edited by hand: each edit is applied
// to the journal's text (its lines ending in LF) at the first place of its
// find text.
struct Edit {
    std::string find;
    std::string replace;
    bool cut = false; // the journal ends before find
};

// A recorded Visual Basic journal and the calls the host made.
struct RecordedJournal {
    std::string text;
    std::vector<std::string> calls;
};

class EditedVisualBasicJournal : public JournalRecorder {
protected:
    void SetUp() override {
        JournalRecorder::SetUp();
        m_vb = MakeToolchain(KEL_LANGUAGE_VB);
        ASSERT_EQ(m_vb->Prepare(m_dir), "") << "the stubs could not be compiled";
    }

    // The session's journal (recorded on first use) and its calls.
    const RecordedJournal &Recorded(const std::string &name) {
        if (m_recorded.count(name) == 0) {
            const Session sessions[] = {
                {"demo", [](unsigned) { demo::RecordDemoSession(); }},
                // A number given for an enum compiles too (Option Strict Off).
                {"enums", [](unsigned) { RecordEnums(true); }},
                {"doubles", [](unsigned) { RecordDoubles(); }},
            };
            for (const Session &session : sessions) {
                if (session.name != name)
                    continue;
                const std::string path = Record({&session, &kLanguages[0]}, kAscii);
                std::string text = ReadAll(path);
                text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
                m_recorded[name] = {text, m_log.Lines()};
            }
        }
        return m_recorded[name];
    }

    // The session's journal with the edits applied; at gets the place of
    // the first edit.
    std::string Edited(const char *session, const std::vector<Edit> &edits, size_t &at) {
        std::string text = Recorded(session).text;
        at = std::string::npos;
        for (const Edit &edit : edits) {
            const size_t place = text.find(edit.find);
            EXPECT_NE(place, std::string::npos) << edit.find << " is not in\n" << text;
            if (place == std::string::npos)
                return text;
            if (at == std::string::npos)
                at = place;
            if (edit.cut)
                text.erase(place);
            else
                text.replace(place, edit.find.size(), edit.replace);
        }
        return text;
    }

    JournalRun Check(const std::string &text) {
        const std::string path = m_dir + "/edited.vb";
        std::ofstream(path, std::ios::binary) << text;
        return m_vb->Run(path, KEL_FILE_FORMAT_ASCII);
    }

    std::unique_ptr<Toolchain> m_vb;
    std::map<std::string, RecordedJournal> m_recorded;
};

// Edits Visual Basic compiles and runs as the journal's calls: the checker
// passes each, and the stubs receive the calls that were recorded.
struct ValidEdit {
    const char *label;
    const char *session; // "demo", "enums" or "doubles"
    std::vector<Edit> edits;
};

// Nested as deep as no recursive reader of expressions could follow.
const std::string kDeepParentheses = std::string(300, '(') + "45" + std::string(300, ')');

const ValidEdit kValidEdits[] = {
    {"names in another case", "demo", {{"widget1.Weld()", "WIDGET1.weld()"}}},
    {"keywords and types in another case", "demo",
     {{"Dim widget2 As Demo.Widget", "DIM widget2 as demo.WIDGET"},
      {"Sub Main", "sub main"}}},
    {"an enum member in another case", "enums", {{"KelTest.Enum1.Val2", "keltest.ENUM1.val2"}}},
    {"a System member in another case", "doubles", {{"Double.NaN", "double.nan"}}},
    {"a whole number for an enum", "enums", {{"KelTest.Enum1.Val2", "1"}}},
    {"a whole number for a double", "demo", {{"offsets1(0) = 0.0", "offsets1(0) = 0"}}},
    {"a double for a whole number", "demo", {{"widget2.Size = 45", "widget2.Size = 45.2"}}},
    {"a whole number for a Boolean", "demo",
     {{"widget1.Weld()", "Dim go As Boolean = 1\nIf go Then widget1.Weld()"}}},
    {"a number for a string and back", "demo",
     {{"widget2.Size = 45", "Dim size As String = 45\nwidget2.Size = size"}}},
    {"With", "demo", {{"widget2.Size = 45", "With widget2\n  .size = 45\nEnd With"}}},
    {"Select Case", "demo",
     {{"widget2.Size = 45", "Select Case 44 + 1\nCase 1, 2\n  widget2.Size = 1\n"
                            "Case 40 To 44, Is < 0\n  widget2.Size = 2\nCase 45\n"
                            "  widget2.Size = 45\nCase Else\n  widget2.Size = 3\nEnd Select"}}},
    {"Do While ... Loop", "demo",
     {{"widget2.Size = 45",
       "Dim k As Integer = 0\nDo While k < 1\n  widget2.Size = 45\n  k += 1\nLoop"}}},
    {"Do Until ... Loop", "demo",
     {{"widget2.Size = 45",
       "Dim k As Integer = 0\nDo Until k = 1\n  widget2.Size = 45\n  k = k + 1\nLoop"}}},
    {"Do ... Loop While", "demo",
     {{"widget2.Size = 45",
       "Dim k As Integer = 0\nDo\n  widget2.Size = 45\n  k = k + 1\nLoop While k < 1"}}},
    {"Do ... Loop Until and Exit Do", "demo",
     {{"widget2.Size = 45", "Do\n  widget2.Size = 45\n  Exit Do\nLoop Until False"}}},
    {"For Each over an array literal", "demo",
     {{"widget2.Size = 45",
       "For Each p As Double In New Double() {45.0}\n  widget2.Size = p\nNext p"}}},
    {"For Each with a declared variable", "demo",
     {{"widget2.Size = 45", "Dim p As Integer\nFor Each p In {45}\n  widget2.Size = p\nNext"}}},
    {"Exit For and Exit While", "demo",
     {{"widget2.Size = 45", "For i As Integer = 1 To 3\n  widget2.Size = 45\n  Exit For\nNext i\n"
                            "While True\n  Exit While\nEnd While"}}},
    {"Exit Sub", "demo",
     {{"theSession.Connect(widget4, widget1)\n",
       "theSession.Connect(widget4, widget1)\nExit Sub\nwidget1.Weld()\n"}}},
    {"ReDim and ReDim Preserve", "demo",
     {{"Dim offsets1(1) As Double", "Dim offsets1() As Double\nReDim offsets1(3)\n"
                                    "ReDim Preserve offsets1(1)"}}},
    {"Dim without As", "demo", {{"Dim widget3 As Demo.Widget", "Dim widget3"}}},
    {"statements separated by colons", "demo",
     {{"offsets1(0) = 0.0\noffsets1(1) = 12.5", "offsets1(0) = 0.0 : offsets1(1) = 12.5"}}},
    {"an array literal", "demo",
     {{"Dim offsets1(1) As Double\noffsets1(0) = 0.0\noffsets1(1) = 12.5",
       "Dim offsets1() As Double = {0.0, 12.5}"}}},
    {"&H and &O literals", "demo",
     {{"widget2.Size = 45", "widget2.Size = &H2D"}, {"45)", "&O55)"}}},
    {"integer division and Mod", "demo",
     {{"widget2.Size = 45", "widget2.Size = 91 \\ 2"}, {"45)", "145 mod 100)"}}},
    {"a single-line If", "demo",
     {{"widget1.Weld()", "If widget1 IsNot Nothing Then widget1.Weld() Else widget2.Weld()"}}},
    {"a Sub of the user's with ByVal and ByRef", "demo",
     {{"theSession.Connect(widget4, widget1)", "Connect(theSession, widget4, widget1)"},
      {"End Sub\n", "End Sub\n\nSub Connect(ByVal s As Session, ByRef a As Demo.Widget, "
                    "b As Demo.Widget)\n  s.Connect(a, b)\nEnd Sub\n"}}},
    {"a Function of the user's", "demo",
     {{"widget2.Size = 45", "widget2.Size = twice(22.5)"},
      {"End Sub\n", "End Sub\n\nPrivate Function Twice(ByVal x As Double) As Integer\n"
                    "  If x < 0 Then Exit Function\n  Return x * 2\nEnd Function\n"}}},
    {"Call without parentheses", "demo", {{"widget1.Weld()", "Call widget1.Weld"}}},
    {"a variable with a value passed as an output", "enums",
     {{"Dim b1_1 As Boolean", "Dim b1_1 As Boolean = True"}}},
    {"a variable without a value passed as an input", "enums",
     {{"kelTest1.OutEnum2(KelTest.Enum1.Val1,", "Dim e1_1 As KelTest.Enum1\n"
                                                "kelTest1.OutEnum2(e1_1,"}}},
    {"CType in another case", "demo", {{"widget1.Weld()", "ctype(widget1, demo.widget).Weld()"}}},
    {"300 nested parentheses", "demo",
     {{"widget2.Size = 45", "widget2.Size = " + kDeepParentheses}}},
    {"Option Strict On, with widenings only", "demo",
     {{"Option Strict Off", "Option Strict On"}, {"offsets1(0) = 0.0", "offsets1(0) = 0"}}},
};
void PrintTo(const ValidEdit &e, std::ostream *os) { *os << e.label; }

class ValidVisualBasicEdit : public EditedVisualBasicJournal,
                             public ::testing::WithParamInterface<ValidEdit> {};

TEST_P(ValidVisualBasicEdit, PassesWithTheRecordedCalls) {
    const ValidEdit &e = GetParam();
    size_t at = 0;
    const std::string text = Edited(e.session, e.edits, at);
    const JournalRun run = Check(text);
    EXPECT_TRUE(run.ok) << text << "\n" << run.failure;
    if (run.ok) {
        EXPECT_EQ(Lines(run.log), Recorded(e.session).calls) << text;
    }
}

std::string CaseName(const char *label) {
    std::string name;
    for (const char *p = label; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Edits, ValidVisualBasicEdit, ::testing::ValuesIn(kValidEdits),
                         [](const ::testing::TestParamInfo<ValidEdit> &info) {
                             return CaseName(info.param.label);
                         });

// Visual Basic journals broken by hand as a kill, an edit or a changed
// description breaks them, or as Visual Basic refuses or stops on: the
// checker refuses each (status 1) at the line of the fault.
struct Breakage {
    const char *label;
    const char *session; // "demo" or "enums"
    std::vector<Edit> edits;
    // The line the fault names: the first line holding this text; null for
    // the line of the first edit, "" for the journal's last line.
    const char *fault_at;
    const char *says; // in the fault's text
};

const Breakage kBreakages[] = {
    {"a member the class does not have", "demo",
     {{"widget1.Weld()", "widget1.Rasterise(2400)"}}, nullptr, "Rasterise"},
    {"an argument missing", "demo",
     {{"CreateWidget(\"Shaft\", 40)", "CreateWidget(\"Shaft\")"}}, nullptr, "CreateWidget"},
    {"an enum member the enum does not have", "enums",
     {{"KelTest.Enum1.Val2", "KelTest.Enum1.Cyan"}}, nullptr, "Cyan"},
    {"End Try deleted", "demo", {{"End Try\n", ""}}, "End Sub", "End Try expected"},
    {"End Sub deleted", "demo", {{"End Sub\n", ""}}, "End Module", "End Sub expected"},
    {"Catch in an If block", "demo", {{"Try\n", "If True Then\n"}}, "Catch", "If of line"},
    {"a variable used but not declared", "demo", {{"Dim widget2 As Demo.Widget\n", ""}},
     "widget2 = ", "widget2"},
    {"a variable declared twice", "demo", {{"Dim widget3 As", "Dim widget1 As"}}, nullptr,
     "declared again"},
    {"a variable declared twice in another case", "demo", {{"Dim widget3 As", "Dim WIDGET1 As"}},
     nullptr, "declared again"},
    {"a statement after End Module", "demo",
     {{"End Module", "End Module\ntheSession.Duplicate(widget4)"}}, "Duplicate(widget4)",
     "after End Module"},
    {"cut short by a kill", "demo", {{"\nEnd Sub\nEnd Module", "", true}}, "", "End Sub missing"},
    {"cut short inside Try", "demo", {{"\nCatch ex", "", true}}, "", "End Try missing"},
    {"Next naming another loop's variable", "demo",
     {{"widget2.Size = 45", "For i As Integer = 1 To 2\nFor j As Integer = 1 To 2\n"
                            "widget2.Size = 45\nNext i\nNext j"}},
     "Next i", "BC30070"},
    {"+ between a string and a number", "demo",
     {{"CreateWidget(\"Shaft\", 40)", "CreateWidget(\"Shaft \" + 1, 40)"}}, nullptr,
     "InvalidCastException"},
    {"a whole number for an enum under Option Strict On", "enums",
     {{"Option Strict Off", "Option Strict On"}}, "RetEnum(7)", "Option Strict On"},
    {"a double for a whole number under Option Strict On", "demo",
     {{"widget2.Size = 45", "widget2.Size = 45.0"}, {"Option Strict Off", "Option Strict On"}},
     nullptr, "Option Strict On"},
    {"a string for a number under Option Strict On", "demo",
     {{"widget2.Size = 45", "widget2.Size = \"45\""}, {"Option Strict Off", "Option Strict On"}},
     nullptr, "Option Strict On"},
    {"Exit For outside For", "demo", {{"widget1.Weld()", "Exit For"}}, nullptr, "outside For"},
    {"a statement before the first Case", "demo",
     {{"widget2.Size = 45", "Select Case 1\nwidget2.Size = 45\nCase 1\nEnd Select"}},
     "widget2.Size = 45", "first Case"},
    {"Loop with a condition after Do While", "demo",
     {{"widget2.Size = 45", "Do While False\nLoop Until True"}}, "Loop Until", "BC30238"},
};

// The 1-based line of a place in a text.
int LineAt(const std::string &text, size_t at) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

void PrintTo(const Breakage &b, std::ostream *os) { *os << b.label; }

class BrokenVisualBasicJournal : public EditedVisualBasicJournal,
                                 public ::testing::WithParamInterface<Breakage> {};

TEST_P(BrokenVisualBasicJournal, IsRefusedAtTheLineOfTheFault) {
    const Breakage &b = GetParam();
    size_t at = 0;
    const std::string text = Edited(b.session, b.edits, at);
    int line = LineAt(text, at + (b.edits[0].find[0] == '\n' ? 1 : 0));
    if (b.fault_at != nullptr && *b.fault_at == '\0')
        line = LineAt(text, text.find_last_not_of('\n'));
    else if (b.fault_at != nullptr)
        line = LineAt(text, text.find(b.fault_at));
    const JournalRun run = Check(text);
    EXPECT_FALSE(run.ok) << text;
    EXPECT_NE(run.failure.find("(status 1)"), std::string::npos) << run.failure;
    const std::string fault = "edited.vb: line " + std::to_string(line) + ": ";
    const size_t named = run.failure.find(fault);
    EXPECT_NE(named, std::string::npos) << "no fault at line " << line << ":\n" << run.failure;
    if (named != std::string::npos) {
        const size_t end = run.failure.find('\n', named);
        const std::string rest = run.failure.substr(named, end - named);
        EXPECT_NE(rest.find(b.says), std::string::npos) << rest;
    }
}

INSTANTIATE_TEST_SUITE_P(Breakages, BrokenVisualBasicJournal, ::testing::ValuesIn(kBreakages),
                         [](const ::testing::TestParamInfo<Breakage> &info) {
                             return CaseName(info.param.label);
                         });

INSTANTIATE_TEST_SUITE_P(Sessions, JournalCompile, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.session->name) + "_" +
                                    info.param.language->name;
                         });

} // namespace
