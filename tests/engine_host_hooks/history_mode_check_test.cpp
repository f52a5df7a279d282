// The history-mode check: written once per journal, before the statement of
// the first successful call whose subject is a part and whose result
// depends on the history mode, in each language and in either mode.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_host/fake_host.hpp"
#include "host_fixture.hpp"
#include "kelcore/call.hpp"
#include "kelcore/host_hooks.hpp"
#include "kelcore/marshal.hpp"

using host_test::Count;
using host_test::HostTest;
using host_test::ReportTexts;

namespace {

const char *const kCommentLines[] = {
    "Create or edit of a Feature is dependent on whether",
    "the part model is in History or History-Free Mode.  The",
    "following check is to inform the user that the mode the",
    "journal was recorded is different from the mode the journal",
    "is being played back.  The journal should be played back",
    "in the same mode it was recorded.",
    "",
    "Note: Create or edit of subsequent Features is",
    "mode dependent but this check is only added once per",
    "journaling session and the first time a Feature is",
    "created or edited.",
};

struct LanguageCase {
    const char *name;
    KEL_journal_language_t language;
    const char *indent;
    const char *marker;
    const char *history_check; // the first line of the block, history mode
    const char *history_free_check;
};

const LanguageCase kLanguages[] = {
    {"VisualBasic", KEL_LANGUAGE_VB, "", "'",
     "If Not workPart.Preferences.Modeling.GetHistoryMode Then\n",
     "If workPart.Preferences.Modeling.GetHistoryMode Then\n"},
    {"CSharp", KEL_LANGUAGE_CS, "    ", "//",
     "if ( !workPart.Preferences.Modeling.GetHistoryMode() )\n",
     "if ( workPart.Preferences.Modeling.GetHistoryMode() )\n"},
    {"Cpp", KEL_LANGUAGE_CPP, "  ", "//",
     "if ( !workPart->Preferences()->Modeling()->GetHistoryMode() )\n",
     "if ( workPart->Preferences()->Modeling()->GetHistoryMode() )\n"},
    {"Java", KEL_LANGUAGE_JAVA, "    ", "//",
     "if ( !workPart.preferences().modeling().getHistoryMode() )\n",
     "if ( workPart.preferences().modeling().getHistoryMode() )\n"},
};

// The comment as the language writes it, then the first line of the block
// (after the blank line that opens the history-mode form).
std::string expected_check(const LanguageCase &c, bool history) {
    std::string text;
    for (const char *line : kCommentLines) {
        text += c.indent;
        text += c.marker;
        if (*line != '\0')
            text += std::string(" ") + line;
        text += "\n";
    }
    if (history)
        text += std::string(c.indent) + "\n";
    text += c.indent;
    text += history ? c.history_check : c.history_free_check;
    return text;
}

class HistoryModeCheck : public HostTest, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override {
        HostTest::SetUp();
        m_partTag = fake_host::NewObject("Part");
        fake_host::SetPart(m_partTag, true);
        // The check asks the work part the journal declares.
        fake_host::SetWorkPart(m_partTag);
    }

    // Part.CreateBlock(): a block made by the part, history-mode dependent
    // when asked; a second output besides the result, so that Java journals
    // write the call through a data object.
    unsigned CreateBlock(bool dependent, int code = 0) {
        unsigned block = fake_host::NewObject("Features.Block");
        fake_host::SetHistoryModeDependent(block, dependent);
        const int edits = 1;
        KEL_start_call(m_part, "CreateBlock", nullptr);
        KEL_this(m_partTag);
        KEL_out_int(&edits, "edits");
        KEL_result_tag(m_feature, &block, "block");
        KEL_end_of_arguments();
        KEL_end_call(code);
        return block;
    }

    // Starts a journal whose first statement names the part.
    void RecordWithPart(KEL_journal_language_t language = KEL_LANGUAGE_VB) {
        Record(language);
        KEL_start_call(m_session, "WorkPart", nullptr);
        KEL_this(fake_host::SessionTag());
        KEL_result_tag(m_part, &m_partTag, "part");
        KEL_end_of_arguments();
        KEL_end_call(0);
    }

    unsigned m_partTag = 0;
};

TEST_P(HistoryModeCheck, WrittenOnceBeforeTheFirstDependentCreationOfEachJournal) {
    const LanguageCase &c = GetParam();
    for (bool history : {true, false}) {
        SCOPED_TRACE(history ? "history mode" : "history-free mode");
        fake_host::SetHistoryMode(history);
        RecordWithPart(c.language);
        CreateBlock(false);
        CreateBlock(true, 1); // failed: no check
        const std::string without = Stop();
        EXPECT_EQ(Count(without, kCommentLines[0]), 0) << without;
        RecordWithPart(c.language);
        CreateBlock(false);
        CreateBlock(true, 1);
        CreateBlock(true);
        CreateBlock(true);
        const std::string journal = Stop();
        EXPECT_EQ(Count(journal, kCommentLines[0]), 1) << journal;
        EXPECT_EQ(Count(journal, expected_check(c, history)), 1) << journal;
        // Two statements stand before the check (the failed call's too, as
        // its error mode asks), two after it.
        const size_t check = journal.find(kCommentLines[0]);
        ASSERT_NE(check, std::string::npos);
        EXPECT_EQ(Count(journal.substr(0, check), "reateBlock("), 2) << journal;
        EXPECT_EQ(Count(journal.substr(check), "reateBlock("), 2) << journal;
    }
    EXPECT_TRUE(ReportTexts(basalt_test::ReportKind::Internal).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, HistoryModeCheck, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase> &info) {
                             return std::string(info.param.name);
                         });

class HistoryModeCheckVb : public HistoryModeCheck {};

// A subject that is not a part, or hooks that are not installed (checking
// level 0), write no check.
TEST_F(HistoryModeCheckVb, NeedsAPartSubjectAndAnswersFromTheHost) {
    fake_host::SetPart(m_partTag, false);
    RecordWithPart();
    CreateBlock(true);
    fake_host::RemoveHooks();
    CreateBlock(true);
    EXPECT_EQ(Count(Stop(), kCommentLines[0]), 0);
}

// A hook that throws skips the check: the statement is written as usual,
// the journal holds no part of the check, and the frame is gone.
TEST_F(HistoryModeCheckVb, AThrowingHookSkipsTheCheckAndKeepsTheStatement) {
    RecordWithPart();
    CreateBlock(false);
    fake_host::SetHooksThrow(true);
    CreateBlock(true);
    fake_host::SetHooksThrow(false);
    const std::string after_failure = Stop();
    EXPECT_EQ(Count(after_failure, kCommentLines[0]), 0) << after_failure;
    EXPECT_EQ(Count(after_failure, "CreateBlock("), 2) << after_failure;
    EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Internal),
              std::vector<std::string>{"history-mode check skipped: fake host: IsPart failed"});
    // The flag was not set: the next dependent creation gets the check.
    RecordWithPart();
    CreateBlock(true);
    EXPECT_EQ(Count(Stop(), kCommentLines[0]), 1);
}

// Hooks may throw what is no standard exception: each such hook skips the
// check in the same way, and the statement is still written whole.
TEST_F(HistoryModeCheckVb, AHookThrowingAnythingElseSkipsTheCheckAndKeepsTheStatement) {
    struct HostFailure {};
    using Orv::Kel::Modeling;
    const std::function<void()> install_thrower[] = {
        [] { Modeling::InitIsPartFunction([](const void *) -> bool { throw 42; }); },
        [] { Modeling::InitIsPartFunction([](const void *) -> bool { throw HostFailure{}; }); },
        [] { Modeling::InitGetHistoryModeFunction([](unsigned, bool *) -> int { throw 42; }); },
    };
    for (const auto &install : install_thrower) {
        RecordWithPart();
        install();
        CreateBlock(true);
        fake_host::InstallHooks();
        fake_host::SetPart(m_partTag, true);
        const std::string journal = Stop();
        EXPECT_EQ(Count(journal, kCommentLines[0]), 0) << journal;
        EXPECT_EQ(Count(journal, "CreateBlock("), 1) << journal;
    }
    EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Internal),
              std::vector<std::string>(3, "history-mode check skipped: unknown exception"));
}

// GetHistoryMode fails while the block is being written: nothing of the
// comment or the block reaches the journal.
TEST_F(HistoryModeCheckVb, AHookFailingInsideTheBlockLeavesNoHalfOfIt) {
    RecordWithPart();
    Orv::Kel::Modeling::InitGetHistoryModeFunction(
        [](unsigned, bool *) -> int { throw std::runtime_error("mode unknown"); });
    CreateBlock(true);
    const std::string journal = Stop();
    EXPECT_EQ(Count(journal, kCommentLines[0]), 0) << journal;
    EXPECT_EQ(Count(journal, "GetHistoryMode"), 0) << journal;
    EXPECT_EQ(Count(journal, "CreateBlock("), 1) << journal;
}

} // namespace
