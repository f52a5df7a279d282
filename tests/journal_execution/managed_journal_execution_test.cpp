// Running managed journals through the test's managed utilities library:
// the result record of each answer and its report, the argument vector, the
// journal state around a run, refusals, and bad input.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KEL_TEST_LSAN 1
#endif
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/seh.hpp"
#include "c_caller.h"
#include "engine/call/call_frames.hpp"
#include "execution_fixture.hpp"
#include "kelcore/exception_filters.h"
#include "fake_host/fake_host.hpp"
#include "kelcore/execute.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"

namespace execution_test {
namespace {

using Orv::Kel::JournalState;

const std::string kLibraryPath = std::string(kManagedDir) + "/" + kLibraryName;

// The report's frame around the text of one status.
std::string Report(const std::string &body) {
    return "\n\nJournal execution results...\n" + body + "\n";
}

bool HasReport(basalt_test::ReportKind kind, const std::string &text) {
    for (const basalt_test::Report &report : basalt_test::Reports())
        if (report.kind == kind && report.text.find(text) != std::string::npos)
            return true;
    return false;
}

/* ---- each answer of a run, its record and its report ---- */

struct AnswerCase {
    const char *label;
    const char *script;
    Outcome outcome;
    const char *report; // the text between the report's frame lines
};

void PrintTo(const AnswerCase &c, std::ostream *os) { *os << c.label; }

class Answers : public ExecutionTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, BecomeTheRecordAndItsReport) {
    const AnswerCase &c = GetParam();
    RunOutcome("say warm-up"); // the first run sets up what every run shares
    KEL_execute_error_info_free(&m_info);
    m_ran = false;

    basalt_test::ScopedLeakCheck leaks;
    EXPECT_EQ(RunOutcome(c.script), c.outcome);
    EXPECT_EQ(m_info.lines != nullptr, c.outcome.status == 1 && !c.outcome.lines.empty());
    EXPECT_EQ(Printed(m_info), Report(c.report));
    KEL_execute_error_info_free(&m_info);
    m_ran = false;
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
    EXPECT_EQ(m_code, 0);
    EXPECT_TRUE(IsLoaded(kLibraryPath)) << "the library stays mapped after its run";
    EXPECT_EQ(KEL_get_journal_state(), JournalState());
}

const AnswerCase kAnswers[] = {
    {"Success", "", {0, {}, {}}, "Execution was successful.\n"},
    {"CompileErrors", "say COMPILE\nsay 12\nsay missing ;\nsay 40\nsay 100% wrong %s",
     {1, {12, 40}, {"missing ;", "100% wrong %s"}},
     "Syntax errors:\nLine 12: missing ;\nLine 40: 100% wrong %s\n"},
    {"CompileWithoutPairs", "say COMPILE", {1, {}, {}}, "Syntax errors:\n"},
    {"RunErrors", "say SCRIPT_RUN\nsay failed at 50% of %d\nsay second", 
     {2, {}, {"failed at 50% of %d", "second"}}, "Runtime error:\nfailed at 50% of %d\nsecond\n"},
    {"LoneRunError", "say SCRIPT_RUN", {2, {}, {}}, "Runtime error:\n"},
    {"NoMain", "say NO_MAIN\nsay ignored", {3, {}, {}}, "No main found.\n"},
    {"OtherAnswer", "say Unhandled exception", {4, {}, {"Unhandled exception"}},
     "Runtime error:\nUnhandled exception\n"},
    {"OtherAnswers", "say first\nsay second", {4, {}, {"first", "second"}},
     "Runtime error:\nfirst\nsecond\n"},
    {"FailureCodeWithoutTexts", "code 3", {4, {}, {}}, "Runtime error:\n"},
    {"SilentFailureDropsItsTexts", "code 8\nsay SCRIPT_RUN\nsay dropped", {4, {}, {}},
     "Runtime error:\n"},
    {"FailureCodeWithTextsIsReadByTheTexts", "code 2\nsay COMPILE\nsay 7\nsay bad",
     {1, {7}, {"bad"}}, "Syntax errors:\nLine 7: bad\n"},
    // Malformed answers: what can be read is kept, nothing is lost or leaked.
    {"CompileWithAnUnpairedLine", "say COMPILE\nsay 12\nsay first\nsay 13",
     {1, {12}, {"first"}}, "Syntax errors:\nLine 12: first\n"},
    {"CompileLineThatIsNoNumber", "say COMPILE\nsay twelve\nsay first",
     {1, {0}, {"first"}}, "Syntax errors:\nLine 0: first\n"},
    // Lines are read as atoi reads them; beyond an int they are cut.
    {"CompileLinesReadAsNumbersAre",
     "say COMPILE\nsay -5\nsay a\nsay  7th\nsay b\nsay 99999999999\nsay c",
     {1, {-5, 7, 2147483647}, {"a", "b", "c"}},
     "Syntax errors:\nLine -5: a\nLine 7: b\nLine 2147483647: c\n"},
    {"NullTexts", "say SCRIPT_RUN\nnull\nsay after", {2, {}, {"", "after"}},
     "Runtime error:\n\nafter\n"},
    {"NullKeyword", "null\nsay after", {4, {}, {"", "after"}}, "Runtime error:\n\nafter\n"},
};

INSTANTIATE_TEST_SUITE_P(Run, Answers, ::testing::ValuesIn(kAnswers),
                         [](const ::testing::TestParamInfo<AnswerCase> &info) {
                             return std::string(info.param.label);
                         });

TEST_F(ExecutionTest, OddCompileAnswerIsAnAssertionAboveCheckingLevelZero) {
    {
        basalt_test::ScopedCheckingLevel level(0);
        RunOutcome("say COMPILE\nsay 12\nsay first\nsay 13");
        EXPECT_FALSE(HasReport(basalt_test::ReportKind::Assertion, "n * 2 + 1 == n_results"));
    }
    basalt_test::ScopedCheckingLevel level(1);
    EXPECT_EQ(RunOutcome("say COMPILE\nsay 12\nsay first\nsay 13"), (Outcome{1, {12}, {"first"}}));
    EXPECT_TRUE(HasReport(basalt_test::ReportKind::Assertion, "n * 2 + 1 == n_results"));
}

TEST_F(ExecutionTest, LineThatIsNoNumberIsNoted) {
    RunOutcome("say COMPILE\nsay twelve\nsay first");
    EXPECT_TRUE(HasReport(basalt_test::ReportKind::Note, "\"twelve\""));
}

TEST_F(ExecutionTest, MessagesAreConvertedToTheLocale) {
    ASSERT_TRUE(basalt_test::SetLocaleCharset("ISO-8859-1"));
    EXPECT_EQ(RunOutcome("say SCRIPT_RUN\nsay caf\xC3\xA9"), (Outcome{2, {}, {"caf\xE9"}}));
    // A message the locale cannot hold stays as the run said it.
    EXPECT_EQ(RunOutcome("say SCRIPT_RUN\nsay 5 \xE2\x82\xAC"), (Outcome{2, {}, {"5 \xE2\x82\xAC"}}));
    EXPECT_TRUE(HasReport(basalt_test::ReportKind::Note, "locale"));
    basalt_test::SetLocaleCharset("UTF-8");
}

TEST_F(ExecutionTest, ReportNamesTheExecutingJournal) {
    Run("say NO_MAIN");
    const std::string path = PathOf("running.vb");
    WriteFile(path, "");
    KEL_set_executing_journal(path.c_str());
    EXPECT_EQ(Printed(m_info),
              "\n\nJournal execution results for " + path + "...\nNo main found.\n\n");
    KEL_set_executing_journal(nullptr);
}

TEST_F(ExecutionTest, StandardErrorGetsTheReportOrTheCompileFailure) {
    Run("say SCRIPT_RUN\nsay bad 100%");
    ::testing::internal::CaptureStderr();
    KEL_print_error_info(&m_info, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), Report("Runtime error:\nbad 100%\n"));

    Run("say COMPILE\nsay 1\nsay bad");
    ::testing::internal::CaptureStderr();
    KEL_print_error_info(&m_info, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Compilation failed\n");

    ::testing::internal::CaptureStderr();
    KEL_print_error_info(&m_info, false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

/* ---- the argument vector ---- */

struct VectorCase {
    const char *label;
    int type;
    KEL_journal_language_t replay_language;
    const char *entry;
    const char *language;
};

void PrintTo(const VectorCase &c, std::ostream *os) { *os << c.label; }

class ArgumentVector : public ExecutionTest, public ::testing::WithParamInterface<VectorCase> {};

TEST_P(ArgumentVector, HoldsTheJournalItsLanguageAndTheCallersArguments) {
    const VectorCase &c = GetParam();
    KEL_set_replay_language(c.replay_language);
    const Outcome outcome =
        RunOutcome("say SCRIPT_RUN\nentry\nargs", {"first", "second arg", ""}, c.type);
    EXPECT_EQ(outcome, (Outcome{2, {},
                                {c.entry, PathOf("journal.vb"), c.language, "first", "second arg",
                                 ""}}));
}

const VectorCase kVectors[] = {
    {"UserJournalInVisualBasic", 1, KEL_LANGUAGE_VB, "RunQXJournal", "VB"},
    {"UserJournalInCSharp", 1, KEL_LANGUAGE_CS, "RunQXJournal", "CS"},
    {"AnyOtherTypeIsAUserJournal", -7, KEL_LANGUAGE_CS, "RunQXJournal", "CS"},
    {"InternalJournal", 0, KEL_LANGUAGE_VB, "RunInternalQXJournal", "VB"},
    {"JavaReplaysAsVisualBasic", 0, KEL_LANGUAGE_JAVA, "RunInternalQXJournal", "VB"},
};

INSTANTIATE_TEST_SUITE_P(Run, ArgumentVector, ::testing::ValuesIn(kVectors),
                         [](const ::testing::TestParamInfo<VectorCase> &info) {
                             return std::string(info.param.label);
                         });

TEST_F(ExecutionTest, ExecuteRunsWithoutFurtherArguments) {
    KEL_execute_error_info_s info{-1, 0, nullptr, nullptr};
    const std::string script = Script("plain.vb", "say SCRIPT_RUN\nargs");
    KEL_execute(script.c_str(), 1, false, &info);
    EXPECT_EQ(OutcomeOf(info), (Outcome{2, {}, {script, "VB"}}));
    KEL_execute_error_info_free(&info);
}

/* ---- the journal state around a run ---- */

class RunState : public ExecutionTest {
protected:
    void SetUp() override {
        ExecutionTest::SetUp();
        fake_host::Start();
        m_schema = OM_ask_object_tag(OM_lookup_current_schema("KELTEST"));
        ASSERT_NE(m_schema, 0u);
        m_journal = PathOf("recorded.vb");
        KEL_set_journal_language(KEL_LANGUAGE_VB);
        KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
        KEL_set_journal_file(m_journal.c_str());
    }
    // A script that tells the state, makes a wrapped call and tells the
    // state again; the caller's first argument is the schema's tag.
    Outcome RunCalling(bool record) {
        return RunOutcome("say SCRIPT_RUN\nstate\ncall\nstate", {std::to_string(m_schema)}, 1,
                          record);
    }
    static std::string During(bool recording, bool paused) {
        return std::string("recording=") + (recording ? "1" : "0") + " replaying=1 paused=" +
               (paused ? "1" : "0") + " internally_paused=0";
    }

    unsigned m_schema = 0;
    std::string m_journal;
};

TEST_F(RunState, NotRecordedRunReplaysAndIsNotRecorded) {
    const std::string during = During(false, false);
    EXPECT_EQ(RunCalling(false), (Outcome{2, {}, {during, "call 0 KELTEST", during}}));
    EXPECT_EQ(KEL_get_journal_state(), JournalState());
    EXPECT_EQ(ReadFile(m_journal), "") << "no journal was opened";
}

TEST_F(RunState, RecordedRunWritesItsCallsAndClosesTheJournal) {
    const std::string during = During(true, false);
    EXPECT_EQ(RunCalling(true), (Outcome{2, {}, {during, "call 0 KELTEST", during}}));
    EXPECT_EQ(KEL_get_journal_state(), JournalState());
    const std::string journal = ReadFile(m_journal);
    EXPECT_NE(journal.find("GetObjectName"), std::string::npos) << journal;
    EXPECT_NE(journal.find("End Sub"), std::string::npos) << "closed with its epilogue";
}

// An ongoing recording is paused for a run that is not to be recorded, and
// goes on afterwards in the same file: nothing recorded before is lost.
TEST_F(RunState, OngoingRecordingIsPausedForARunThatIsNotRecorded) {
    const JournalState recording(true, false, false);
    KEL_set_journal_state(recording);
    const std::string before = ReadFile(m_journal);
    ASSERT_NE(before, "");

    const std::string during = During(true, true);
    EXPECT_EQ(RunCalling(false), (Outcome{2, {}, {during, "call 0 KELTEST", during}}));
    EXPECT_EQ(KEL_get_journal_state(), recording);
    KEL_set_journal_state(JournalState());
    const std::string journal = ReadFile(m_journal);
    EXPECT_EQ(journal.compare(0, before.size(), before), 0) << journal;
    EXPECT_EQ(journal.find("GetObjectName"), std::string::npos) << journal;
}

TEST_F(RunState, OngoingRecordingRecordsARecordedRun) {
    const JournalState recording(true, false, false);
    KEL_set_journal_state(recording);
    const std::string during = During(true, false);
    EXPECT_EQ(RunCalling(true), (Outcome{2, {}, {during, "call 0 KELTEST", during}}));
    EXPECT_EQ(KEL_get_journal_state(), recording);
    KEL_set_journal_state(JournalState());
    EXPECT_NE(ReadFile(m_journal).find("GetObjectName"), std::string::npos);
}

struct FailureCase {
    const char *label;
    const char *script;
    int code;
    const char *message;
    bool fault; // the library's own run is cut short by a fault
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.label; }

class FailedRun : public RunState, public ::testing::WithParamInterface<FailureCase> {};

// An error of the run, or a fault in the library, is answered after the
// state is set back; the record still says nothing ran to its end, and the
// next run works. The host runs the journal under its own guard, which the
// fault never reaches.
TEST_P(FailedRun, IsAnsweredAfterTheStateIsSetBack) {
    const FailureCase &c = GetParam();
    const JournalState recording(true, false, false);
    KEL_set_journal_state(recording);
    // A fault skips the destructors of the library's own run: what they would
    // have freed stays allocated, and is no leak of this library's.
#ifdef KEL_TEST_LSAN
    if (c.fault)
        __lsan_disable();
#endif
    const int guarded = basalt::seh::Guarded(&KEL_wnt_exception, 65, [&] {
        Run(c.script, {}, 1, false);
        return 0;
    });
#ifdef KEL_TEST_LSAN
    if (c.fault)
        __lsan_enable();
#endif
    EXPECT_EQ(guarded, 0);
    EXPECT_EQ(m_code, c.code);
    EXPECT_TRUE(HasError("code " + std::to_string(c.code) + ": " + c.message));
    EXPECT_EQ(KEL_get_journal_state(), recording);
    EXPECT_EQ(m_info.status, 5);
    EXPECT_EQ(kel_call_depth(), 0);

    KEL_set_journal_state(JournalState());
    const std::string during = During(true, false);
    EXPECT_EQ(RunCalling(true), (Outcome{2, {}, {during, "call 0 KELTEST", during}}));
    EXPECT_EQ(KEL_get_journal_state(), JournalState());
}

const FailureCase kFailures[] = {
    {"StandardException", "throw journal failed", Orv::Error::Severe::ConvertedCode,
     "journal failed", false},
    {"BasaltError", "raise 1234", 1234, "raised by the journal", false},
    {"Fault", "fault", static_cast<int>(0xC0000005u),
     "The journal run failed with exception c0000005", true},
};

INSTANTIATE_TEST_SUITE_P(Run, FailedRun, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase> &info) {
                             return std::string(info.param.label);
                         });

// What the library registered during its run stays callable: it is never
// unmapped while this library may call into it.
TEST_F(RunState, HandlerTheLibraryRegisteredRunsAfterTheRun) {
    EXPECT_EQ(RunOutcome("say SCRIPT_RUN\nhandler"), (Outcome{2, {}, {"handler 0"}}));
    basalt_test::ClearSyslog();
    basalt_test::FireTagEvent(77, m_schema);
    EXPECT_NE(basalt_test::SyslogText().find("managed handler saw event 77 on " +
                                             std::to_string(m_schema)),
              std::string::npos)
        << basalt_test::SyslogText();
}

/* ---- refusals before the run ---- */

struct ViewerCase {
    const char *label;
    int view;
    bool refused;
};

void PrintTo(const ViewerCase &c, std::ostream *os) { *os << c.label; }

class ViewerSwitch : public ExecutionTest, public ::testing::WithParamInterface<ViewerCase> {};

TEST_P(ViewerSwitch, RefusesTheRunInAViewer) {
    const ViewerCase &c = GetParam();
    basalt_test::SetSwitch("view", c.view);
    if (!c.refused) {
        EXPECT_EQ(RunOutcome("say NO_MAIN").status, 3);
        return;
    }
    Run("say NO_MAIN");
    EXPECT_EQ(m_code, 945003);
    EXPECT_TRUE(HasError("code 945003: QX Viewer does not support running scripts"));
    EXPECT_EQ(OutcomeOf(m_info), (Outcome{5, {}, {}}));
    EXPECT_FALSE(IsLoaded(kLibraryPath));
    // The answer is kept: the host's command line does not change.
    basalt_test::ClearSwitches();
    Run("say NO_MAIN");
    EXPECT_EQ(m_code, 945003);
}

const ViewerCase kViewers[] = {
    {"ViewerSwitch", 1, true},
    {"ViewerSwitchZero", 0, true},
    {"OtherValue", 2, false},
};

INSTANTIATE_TEST_SUITE_P(Run, ViewerSwitch, ::testing::ValuesIn(kViewers),
                         [](const ::testing::TestParamInfo<ViewerCase> &info) {
                             return std::string(info.param.label);
                         });

TEST_F(ExecutionTest, LibraryNotFoundIsAnswered) {
    basalt_test::ScopedEnv nowhere("ZYII_MANAGED_DLL_PATH", m_dir.c_str());
    basalt_test::ScopedLeakCheck leaks;
    Run("say NO_MAIN");
    EXPECT_EQ(m_code, 3520020);
    EXPECT_TRUE(HasError("code 3520020: Could not find library QXOpen.Utilities.dll"));
    EXPECT_EQ(OutcomeOf(m_info), (Outcome{5, {}, {}}));
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

// A C caller gets the same answer: nothing is thrown through its code.
TEST_F(ExecutionTest, CProgramGetsTheAnswerOfAMissingLibrary) {
    basalt_test::ScopedEnv nowhere("ZYII_MANAGED_DLL_PATH", m_dir.c_str());
    KEL_execute_error_info_s info{-1, 0, nullptr, nullptr};
    EXPECT_EQ(c_caller_run(Script("c.vb", "say NO_MAIN").c_str(), &info), 3520020);
    EXPECT_EQ(info.status, 5);
    EXPECT_EQ(c_caller_run(nullptr, &info), 3520001);
}

// A library that is found but cannot be loaded leaves the record at status
// 5, before the journal state is touched.
TEST_F(ExecutionTest, LibraryThatCannotBeLoadedLeavesStatusFive) {
    WriteFile(PathOf(kLibraryName), "not a shared library");
    basalt_test::ScopedEnv planted("ZYII_MANAGED_DLL_PATH", m_dir.c_str());
    KEL_set_journal_file(PathOf("recorded.vb").c_str());
    const JournalState recording(true, false, false);
    KEL_set_journal_state(recording);
    const std::string before = ReadFile(PathOf("recorded.vb"));

    basalt_test::ScopedLeakCheck leaks;
    EXPECT_EQ(RunOutcome("say NO_MAIN", {}, 1, false), (Outcome{5, {}, {}}));
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
    EXPECT_TRUE(HasReport(basalt_test::ReportKind::Note, "could not load"));
    EXPECT_EQ(KEL_get_journal_state(), recording);
    EXPECT_EQ(ReadFile(PathOf("recorded.vb")), before);
    EXPECT_EQ(Printed(m_info), Report("Error loading libraries needed to run a journal.\n"));
}

// The host runs the journal under its own guard; the library's initialiser
// faults inside the dynamic loader, which holds its lock meanwhile. Going
// on would leave every later load waiting for that lock: the process ends
// as for a fault no guard handles, and says which library it was loading.
TEST_F(ExecutionTest, FaultWhileTheLibraryLoadsEndsTheProcessNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    basalt_test::ScopedEnv faulting("ZYII_MANAGED_DLL_PATH", kFaultingInitDir);
    const std::string script = Script("load.vb", "say NO_MAIN");
    const std::string library = std::string(kFaultingInitDir) + "/" + kLibraryName;
    EXPECT_EXIT(
        {
            const int guarded = basalt::seh::Guarded(&KEL_wnt_exception, 65, [&] {
                KEL_execute_error_info_s info{-1, 0, nullptr, nullptr};
                KEL_execute(script.c_str(), 1, false, &info);
                return 0;
            });
            std::fprintf(stderr, "the host went on after %d\n", guarded);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV),
        "unhandled structured exception c0000005 while loading " + library);
}

// An entry that claims 2^29 + 1 results: their array cannot be sized, so
// the run fails without messages instead of copying past its end.
TEST_F(ExecutionTest, CountOfResultsTooLargeFailsWithoutMessages) {
    EXPECT_EQ(RunOutcome("say SCRIPT_RUN\nclaim 536870913"), (Outcome{4, {}, {}}));
    EXPECT_EQ(Printed(m_info), Report("Runtime error:\n"));
    EXPECT_EQ(KEL_get_journal_state(), JournalState());
}

TEST_F(ExecutionTest, LibraryWithoutTheEntryFailsWithoutMessages) {
    basalt_test::ScopedEnv other("ZYII_MANAGED_DLL_PATH", kNoEntriesDir);
    EXPECT_EQ(RunOutcome("say NO_MAIN"), (Outcome{4, {}, {}}));
    EXPECT_EQ(KEL_get_journal_state(), JournalState());
}

/* ---- bad input ---- */

TEST_F(ExecutionTest, BadArgumentsAreAnsweredBeforeAnythingHappens) {
    const std::string script = Script("bad.vb", "say NO_MAIN");
    char arg[] = "x";
    char *argv[] = {arg, nullptr};
    KEL_execute_error_info_s info{-1, 0, nullptr, nullptr};
    struct BadCase {
        const char *label;
        const char *file;
        int argc;
        char **argv;
        KEL_execute_error_info_s *info;
        int code;
    };
    const BadCase cases[] = {
        {"null file", nullptr, 0, nullptr, &info, 3520001},
        {"negative count", script.c_str(), -1, nullptr, &info, 3520002},
        {"count without room for the runner's own", script.c_str(), INT_MAX - 1, argv, &info,
         3520002},
        {"arguments without array", script.c_str(), 1, nullptr, &info, 3520003},
        {"null argument", script.c_str(), 2, argv, &info, 3520003},
        {"null record", script.c_str(), 0, nullptr, nullptr, 3520006},
    };
    basalt_test::ScopedLeakCheck leaks;
    for (const BadCase &c : cases) {
        EXPECT_EQ(KEL_execute_with_args(c.file, c.argc, c.argv, 1, false, c.info), c.code)
            << c.label;
        EXPECT_EQ(info.status, -1) << c.label << ": the record is left alone";
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
    EXPECT_EQ(KEL_get_journal_state(), JournalState());
}

TEST_F(ExecutionTest, NullRecordsArePrintedAndFreedAsNothing) {
    basalt_test::ClearSyslog();
    KEL_print_error_info(nullptr, false);
    KEL_execute_error_info_free(nullptr);
    EXPECT_EQ(basalt_test::SyslogText().find("Journal execution results"), std::string::npos);
}

} // namespace
} // namespace execution_test
