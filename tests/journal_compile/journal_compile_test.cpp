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

class JournalCompile : public ::testing::TestWithParam<Case> {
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

class ColourJournalCompile : public JournalCompile {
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
// object to. Each language's run stops with a message naming the sid (and
// both classes).
struct TableMistake {
    const char *label;
    std::string table;
    std::vector<std::string> says;
};

class ExistingObjectsTableMistake : public JournalCompile {};

TEST_F(ExistingObjectsTableMistake, StopsTheJournalNamingTheSidAndClasses) {
    const Session existing{"existing", [](unsigned) { RecordExistingWidget(); }};
    const std::string sid = kExistingWidgetSid;
    const TableMistake mistakes[] = {
        {"a sid listed twice",
         "Demo.Widget " + sid + "\nKelTestNamespace.Tagged  " + sid + "\n",
         {"\"" + sid + "\" twice (lines 1 and 2)"}},
        {"another class", "KelTestNamespace.Tagged\t" + sid + "\n",
         {"\"" + sid + "\") answered a KelTestNamespace.Tagged", "Widget"}},
    };
    const std::string table = m_dir + "/existing_objects";
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.name);
        const std::unique_ptr<Toolchain> toolchain = MakeToolchain(language.language);
        ASSERT_EQ(toolchain->Prepare(m_dir), "") << "the stubs could not be compiled";
        std::ofstream(table) << ExistingObjectsTable();
        const std::string path = Record({&existing, &language}, kAscii);
        for (const TableMistake &mistake : mistakes) {
            SCOPED_TRACE(mistake.label);
            std::ofstream(table) << mistake.table;
            const JournalRun run = toolchain->Run(path, KEL_FILE_FORMAT_ASCII);
            EXPECT_FALSE(run.ok) << run.log;
            for (const std::string &text : mistake.says)
                EXPECT_NE(run.failure.find(text), std::string::npos) << run.failure;
        }
    }
}

// Visual Basic journals broken by hand as a kill, an edit or a changed
// description breaks them: the checker refuses each at the line of the
// fault.
struct Breakage {
    const char *label;
    const char *session; // "demo" or "enums"
    const char *find;    // replaced, at its first place, by replace
    const char *replace; // null: the journal ends before find
    // The line the fault names: the first line holding this text; null for
    // the line of the replacement, "" for the journal's last line.
    const char *fault_at;
    const char *says; // in the fault's text
};

const Breakage kBreakages[] = {
    {"a member the class does not have", "demo", "widget1.Weld()", "widget1.Rasterise(2400)",
     nullptr, "Rasterise"},
    {"an argument missing", "demo", "CreateWidget(\"Shaft\", 40)", "CreateWidget(\"Shaft\")",
     nullptr, "CreateWidget"},
    {"an enum member the enum does not have", "enums", "KelTest.Enum1.Val2",
     "KelTest.Enum1.Cyan", nullptr, "Cyan"},
    {"End Try deleted", "demo", "End Try\n", "", "End Sub", "End Try expected"},
    {"End Sub deleted", "demo", "End Sub\n", "", "End Module", "End Sub expected"},
    {"Catch in an If block", "demo", "Try\n", "If True Then\n", "Catch", "If of line"},
    {"a variable used but not declared", "demo", "Dim widget2 As Demo.Widget\n", "",
     "widget2 = ", "widget2"},
    {"a variable declared twice", "demo", "Dim widget3 As", "Dim widget1 As", nullptr,
     "declared again"},
    {"a statement after End Module", "demo", "End Module",
     "End Module\ntheSession.Duplicate(widget4)", "Duplicate(widget4)", "after End Module"},
    {"cut short by a kill", "demo", "\nEnd Sub\nEnd Module", "", "", "End Sub missing"},
    {"cut short inside Try", "demo", "\nCatch ex", nullptr, "", "End Try missing"},
};

// The 1-based line of a place in a text.
int LineAt(const std::string &text, size_t at) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

class BrokenVisualBasicJournal : public JournalCompile {};

TEST_F(BrokenVisualBasicJournal, IsRefusedAtTheLineOfTheFault) {
    const std::unique_ptr<Toolchain> toolchain = MakeToolchain(KEL_LANGUAGE_VB);
    ASSERT_EQ(toolchain->Prepare(m_dir), "") << "the stubs could not be compiled";
    const Language &vb = kLanguages[0];
    const Session demo{"demo", [](unsigned) { demo::RecordDemoSession(); }};
    // A number given for an enum compiles too (Option Strict Off).
    const Session enums{"enums", [](unsigned) { RecordEnums(true); }};
    std::map<std::string, std::string> recorded;
    for (const Session *session : {&demo, &enums}) {
        const std::string path = Record({session, &vb}, kAscii);
        const JournalRun run = toolchain->Run(path, KEL_FILE_FORMAT_ASCII);
        ASSERT_TRUE(run.ok) << "the journal as recorded: " << run.failure;
        // The journal's lines end in CR LF; the cases are written with LF.
        std::string text = ReadAll(path);
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        recorded[session->name] = text;
    }
    for (const Breakage &b : kBreakages) {
        SCOPED_TRACE(b.label);
        std::string text = recorded[b.session];
        const size_t at = text.find(b.find);
        ASSERT_NE(at, std::string::npos) << b.find << " is not in\n" << text;
        if (b.replace != nullptr)
            text.replace(at, std::strlen(b.find), b.replace);
        else
            text.erase(at);
        int line = LineAt(text, at + (b.find[0] == '\n' ? 1 : 0));
        if (b.fault_at != nullptr && *b.fault_at == '\0')
            line = LineAt(text, text.find_last_not_of('\n'));
        else if (b.fault_at != nullptr)
            line = LineAt(text, text.find(b.fault_at));
        const std::string path = m_dir + "/broken.vb";
        std::ofstream(path, std::ios::binary) << text;
        const JournalRun run = toolchain->Run(path, KEL_FILE_FORMAT_ASCII);
        EXPECT_FALSE(run.ok) << text;
        const std::string fault = "broken.vb: line " + std::to_string(line) + ": ";
        const size_t named = run.failure.find(fault);
        EXPECT_NE(named, std::string::npos) << "no fault at line " << line << ":\n" << run.failure;
        if (named != std::string::npos) {
            const size_t end = run.failure.find('\n', named);
            const std::string rest = run.failure.substr(named, end - named);
            EXPECT_NE(rest.find(b.says), std::string::npos) << rest;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, JournalCompile, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.session->name) + "_" +
                                    info.param.language->name;
                         });

} // namespace
