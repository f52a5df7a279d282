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
#include "checking_sessions.hpp"
#include "demo_classes.hpp"
#include "demo_sessions.hpp"
#include "fake_host/fake_host.hpp"
#include "journal_recorder.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/call.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/kel_session.hpp"
#include "kelcore/language.h"
#include "kelcore/session_tags.h"
#include "shell_text.hpp"
#include "tricky_strings.hpp"

namespace {

// Colours handed to a fixture's members: each is written as a call of the
// session's colour manager, their creator, which the stubs answer with the
// colour its inputs name and do not log.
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

const Session kSessions[] = {
    {"demo", [](unsigned) { demo::RecordDemoSession(); }},
    {"reflection", [](unsigned) { demo::RecordReflectionSession(); }},
    {"literals", [](unsigned) { RecordTrickyLiterals(); }},
    {"comments", [](unsigned) { RecordTrickyComments(); }},
    {"existing", [](unsigned) { RecordExistingWidget(); }, false, true},
    {"found_in_found", [](unsigned) { RecordWidgetFoundInAnother(); }, false, true},
    {"long_array", [](unsigned) { RecordLongArray(); }},
    {"string_answered_long_ago", [](unsigned) { RecordStringAnsweredLongAgo(); }},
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
    // The journal spells the colours' names, which the host was not given.
    {"colours", RecordColours, false, true},
};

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
        VbReading reading;
        const JournalRun run = Prove(*toolchain, *c.language, path, format, &reading);
        if (c.language->language == KEL_LANGUAGE_VB) {
            if (c.session->own_strings) {
                EXPECT_TRUE(
                    InOrderAmong(StubStrings(m_log.Strings()), StubStrings(reading.strings)))
                    << path << "\n"
                    << ::testing::PrintToString(StubStrings(reading.strings));
            } else {
                EXPECT_EQ(StubStrings(reading.strings), StubStrings(m_log.Strings())) << path;
            }
        }
        if (run.ok) {
            EXPECT_EQ(Lines(run.log), m_log.Lines()) << path;
        }
    }
}

// Records the colours in the language, then compiles and runs the journal:
// no assertion of a missing creator class may be reported.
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
                {"existing", [](unsigned) { RecordExistingWidget(); }},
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

// Visual Basic journals edited by hand, each with the checker's status:
// 0 for what Visual Basic compiles and runs as the journal's calls (the
// checker passes it, and the stubs receive the calls that were recorded);
// 1 for what Visual Basic refuses or stops on, as a kill, an edit or a
// changed description breaks a journal (refused at the line of the fault);
// 3 for valid Visual Basic the checker does not read (named at its line);
// 4 for a run stopped at the checker's limits.
struct VisualBasicEdit {
    const char *label;
    const char *session; // "demo", "enums", "doubles" or "existing"
    std::vector<Edit> edits;
    int status = 0;
    // The line the status names: the first line holding this text; null for
    // the line of the first edit, "" for the journal's last line.
    const char *fault_at = nullptr;
    const char *says = nullptr; // in the checker's line for that line
};

// Nested as deep as no recursive reader of expressions could follow.
const std::string kDeepParentheses = std::string(300, '(') + "45" + std::string(300, ')');

const VisualBasicEdit kVisualBasicEdits[] = {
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
    {"a member the class does not have", "demo",
     {{"widget1.Weld()", "widget1.Rasterise(2400)"}}, 1, nullptr, "Rasterise"},
    {"an argument missing", "demo",
     {{"CreateWidget(\"Shaft\", 40)", "CreateWidget(\"Shaft\")"}}, 1, nullptr, "CreateWidget"},
    {"an enum member the enum does not have", "enums",
     {{"KelTest.Enum1.Val2", "KelTest.Enum1.Cyan"}}, 1, nullptr, "Cyan"},
    {"End Try deleted", "demo", {{"End Try\n", ""}}, 1, "End Sub", "End Try expected"},
    {"End Sub deleted", "demo", {{"End Sub\n", ""}}, 1, "End Module", "End Sub expected"},
    {"Catch in an If block", "demo", {{"Try\n", "If True Then\n"}}, 1, "Catch", "If of line"},
    {"a variable used but not declared", "demo", {{"Dim widget2 As Demo.Widget\n", ""}}, 1,
     "widget2 = ", "widget2"},
    {"a variable declared twice", "demo", {{"Dim widget3 As", "Dim widget1 As"}}, 1, nullptr,
     "declared again"},
    {"a variable declared twice in another case", "demo", {{"Dim widget3 As", "Dim WIDGET1 As"}}, 1,
     nullptr, "declared again"},
    {"a statement after End Module", "demo",
     {{"End Module", "End Module\ntheSession.Duplicate(widget4)"}}, 1, "Duplicate(widget4)",
     "after End Module"},
    {"cut short by a kill", "demo", {{"\nEnd Sub\nEnd Module", "", true}}, 1, "", "End Sub missing"},
    {"cut short inside Try", "demo", {{"\nCatch ex", "", true}}, 1, "", "End Try missing"},
    {"Next naming another loop's variable", "demo",
     {{"widget2.Size = 45", "For i As Integer = 1 To 2\nFor j As Integer = 1 To 2\n"
                            "widget2.Size = 45\nNext i\nNext j"}}, 1,
     "Next i", "BC30070"},
    {"+ between a string and a number", "demo",
     {{"CreateWidget(\"Shaft\", 40)", "CreateWidget(\"Shaft \" + 1, 40)"}}, 1, nullptr,
     "InvalidCastException"},
    {"a whole number for an enum under Option Strict On", "enums",
     {{"Option Strict Off", "Option Strict On"}}, 1, "RetEnum(7)", "Option Strict On"},
    {"a double for a whole number under Option Strict On", "demo",
     {{"widget2.Size = 45", "widget2.Size = 45.0"}, {"Option Strict Off", "Option Strict On"}}, 1,
     nullptr, "Option Strict On"},
    {"a string for a number under Option Strict On", "demo",
     {{"widget2.Size = 45", "widget2.Size = \"45\""}, {"Option Strict Off", "Option Strict On"}}, 1,
     nullptr, "Option Strict On"},
    {"Exit For outside For", "demo", {{"widget1.Weld()", "Exit For"}}, 1, nullptr, "outside For"},
    {"a statement before the first Case", "demo",
     {{"widget2.Size = 45", "Select Case 1\nwidget2.Size = 45\nCase 1\nEnd Select"}}, 1,
     "widget2.Size = 45", "first Case"},
    {"Loop with a condition after Do While", "demo",
     {{"widget2.Size = 45", "Do While False\nLoop Until True"}}, 1, "Loop Until", "BC30238"},
    // Visual Basic's arithmetic and conversions stop on an overflow.
    {"Integer times Integer that overflows", "demo",
     {{"widget2.Size = 45", "Dim big As Integer = 65536\nwidget2.Size = big * big"}}, 1,
     "big * big", "OverflowException"},
    {"Integer minus one that overflows", "demo",
     {{"widget2.Size = 45", "Dim low As Integer = Integer.MinValue\nwidget2.Size = low - 1"}}, 1,
     "low - 1", "OverflowException"},
    {"Short and Byte past their ends", "demo",
     {{"widget2.Size = 45", "Dim b As Byte = 255\nDim s As Short = 32767\nb = b - 1\ns = s * 2"}},
     1, "s = s * 2", "OverflowException"},
    {"a Double of 1E10 for an Integer", "demo", {{"widget2.Size = 45", "widget2.Size = 1E10"}}, 1,
     nullptr, "OverflowException"},
    {"a For counter stepped past Integer.MaxValue", "demo",
     {{"widget2.Size = 45",
       "For k As Integer = Integer.MaxValue - 1 To Integer.MaxValue\n  widget2.Size = 45\nNext"}},
     1, nullptr, "OverflowException"},
    // Option Strict On converts no number to an enum, nor an enum to a
    // narrower number.
    {"an enum narrowed to Short under Option Strict On", "demo",
     {{"Option Strict Off", "Option Strict On"},
      {"widget2.Size = 45", "Dim narrow As Short = KelTest.Enum1.Val2\nwidget2.Size = 45"}},
     1, "Dim narrow", "BC30512"},
    {"the literal 0 for an enum under Option Strict On", "demo",
     {{"Option Strict Off", "Option Strict On"},
      {"widget2.Size = 45", "Dim e As KelTest.Enum1 = 0\nDim b As Byte = 0\nwidget2.Size = 45"}},
     1, "Dim e As", "BC30512"},
    {"a For variable already in use", "demo",
     {{"widget2.Size = 45", "Dim k As Integer\nFor k = 1 To 2\n  For k = 1 To 2\n  Next\nNext\n"
                            "widget2.Size = 45"}},
     1, "  For k", "BC30069"},
    {"an enum joined to a string is its number", "demo",
     {{"widget2.Size = 45", "widget2.Size = CInt(KelTest.Enum1.Val2 & \"5\") + 30"}}},
    // Forms Visual Basic reads, which the checker reads too.
    {"implicit line continuation", "demo",
     {{"CreateWidget(\"Shaft\", 40)", "CreateWidget(\n  \"Sh\" &\n  \"aft\",\n  40\n)"}}},
    {"a Char literal", "demo",
     {{"CreateWidget(\"Shaft\", 40)", "CreateWidget(\"Shaf\" & \"t\"c, 40)"}}},
    {"New Integer(2) {}", "demo",
     {{"widget2.Size = 45", "Dim spare() As Integer = New Integer(2) {}\n"
                            "Dim sizes() As Integer = New Integer(1) {44, 45}\n"
                            "widget2.Size = sizes(1) + spare(2)"}}},
    {"a type character on a number", "demo", {{"offsets1(0) = 0.0", "offsets1(0) = 0#"}}},
    {"If after Else on one line", "demo",
     {{"widget1.Weld()", "If widget1 Is Nothing Then widget2.Weld() Else If widget2 Is Nothing "
                         "Then widget2.Weld() Else widget1.Weld()"}}},
    {"Else If for ElseIf", "demo",
     {{"widget2.Size = 45", "If widget2 Is Nothing Then\n  widget2.Size = 1\n"
                            "Else If widget2 IsNot Nothing Then\n  widget2.Size = 45\nEnd If"}}},
    {"a late-bound call on an Object", "demo",
     {{"widget1.Weld()", "Dim late As Object = widget1\n  late.Weld()"}}},
    {"an Imports alias", "demo",
     {{"Imports QXOpen\n", "Imports QXOpen\nImports Gadget = Demo.Widget\n"},
      {"Dim widget2 As Demo.Widget", "Dim widget2 As gadget"}}},
    {"an Imports alias hiding a type of QXOpen", "demo",
     {{"Imports QXOpen\n", "Imports QXOpen\nImports Part = Demo.Widget\n"},
      {"Dim widget2 As Demo.Widget", "Dim widget2 As part"}},
     3, "Dim widget2 As part", "an Imports alias named as a type"},
    {"a date literal", "demo",
     {{"widget2.Size = 45", "Dim when As Date = #1/1/2000#\nwidget2.Size = 45"}}, 3, nullptr,
     "date literals"},
    // A failure of the journal's own, after a Find, is its own.
    {"+ between a string and a number after a Find", "existing",
     {{"Size = 3", "Size = \"Gear \" + 1"}}, 1, nullptr,
     "Conversion from string \"Gear \" to type 'Double'"},
    {"CInt of a word after a Find", "existing", {{"Size = 3", "Size = CInt(\"seven\")"}}, 1,
     nullptr, "Conversion from string \"seven\" to type 'Double'"},
    // A journal that does not end is stopped at the checker's limit.
    {"an endless loop", "demo", {{"widget2.Size = 45", "Do\n  widget2.Size = 45\nLoop"}}, 4,
     nullptr, "the run was stopped"},
};

// The 1-based line of a place in a text.
int LineAt(const std::string &text, size_t at) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

void PrintTo(const VisualBasicEdit &e, std::ostream *os) { *os << e.label; }

class EditedVisualBasicCheck : public EditedVisualBasicJournal,
                               public ::testing::WithParamInterface<VisualBasicEdit> {};

TEST_P(EditedVisualBasicCheck, IsJudgedAsVisualBasicJudgesIt) {
    const VisualBasicEdit &e = GetParam();
    size_t at = 0;
    const std::string text = Edited(e.session, e.edits, at);
    const JournalRun run = Check(text);
    if (e.status == 0) {
        EXPECT_TRUE(run.ok) << text << "\n" << run.failure;
        if (run.ok) {
            EXPECT_EQ(Lines(run.log), Recorded(e.session).calls) << text;
        }
        return;
    }
    EXPECT_FALSE(run.ok) << text;
    const std::string status = "(status " + std::to_string(e.status) + ")";
    EXPECT_NE(run.failure.find(status), std::string::npos) << run.failure.substr(0, 4000);
    std::string where = "edited.vb: ";
    if (e.status != 4) {
        int line = LineAt(text, at + (e.edits[0].find[0] == '\n' ? 1 : 0));
        if (e.fault_at != nullptr && *e.fault_at == '\0')
            line = LineAt(text, text.find_last_not_of('\n'));
        else if (e.fault_at != nullptr)
            line = LineAt(text, text.find(e.fault_at));
        where = e.status == 3 ? "vbcheck cannot check line " + std::to_string(line) + ": "
                              : "edited.vb: line " + std::to_string(line) + ": ";
    }
    const size_t named = run.failure.find(where);
    EXPECT_NE(named, std::string::npos) << "no " << where << " in:\n" << run.failure.substr(0, 4000);
    if (named != std::string::npos) {
        const size_t end = run.failure.find('\n', named);
        const std::string rest = run.failure.substr(named, end - named);
        EXPECT_NE(rest.find(e.says), std::string::npos) << rest;
    }
}

std::string CaseName(const char *label) {
    std::string name;
    for (const char *p = label; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Edits, EditedVisualBasicCheck, ::testing::ValuesIn(kVisualBasicEdits),
                         [](const ::testing::TestParamInfo<VisualBasicEdit> &info) {
                             return CaseName(info.param.label);
                         });

INSTANTIATE_TEST_SUITE_P(Sessions, JournalCompile, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.session->name) + "_" +
                                    info.param.language->name;
                         });

} // namespace
