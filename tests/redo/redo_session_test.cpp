// Whole sessions through the test bindings: work is recorded under an undo
// mark of the fake host, undone (its objects deleted) and redone by replay
// onto the objects of the session as it is then.
#include <cctype>
#include <string>

#include "basalt/callback.h"
#include "basalt/om.h"
#include "basalt/seh.hpp"
#include "bindings/rd_block.hpp"
#include "bindings/rd_cursor.hpp"
#include "bindings/rd_session.hpp"
#include "kelcore/call.hpp"
#include "kelcore/exception_filters.h"
#include "kelcore/journal_file.h"
#include "kelcore/language.h"
#include "rd_model.hpp"
#include "redo_fixture.hpp"
#include "support/temp_dir.hpp"

namespace redo_test {
namespace {

// The block of that name, or 0.
unsigned BlockNamed(const std::string &name) {
    for (const auto &entry : rd_model().names) {
        if (entry.second == name && TAG_allocated_tag(entry.first))
            return entry.first;
    }
    return 0;
}

using RedoSession = RedoSessionTest;

TEST_F(RedoSession, ReplayMakesTheObjectAgainAndActsOnTheNewOne) {
    int mark = 0;
    unsigned first = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Create", &mark), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&first), 0);
    ASSERT_EQ(XWJ_RDBLOCK_move(first, 5), 0);
    EXPECT_EQ(Calls(Newest()), (std::vector<std::string>{"SetUndoMark", "NewBlock", "Move"}));

    fake_host::UndoToMark(mark);
    EXPECT_FALSE(TAG_allocated_tag(first));
    EXPECT_EQ(Ids(RedoJournal::m_redoList), std::vector<int>{mark});
    ASSERT_TRUE(RedoJournal::IsRedoPossible());
    EXPECT_EQ(RedoJournal::Redo(), 0);

    const unsigned second = BlockNamed("Block2");
    ASSERT_NE(second, 0u);
    EXPECT_EQ(rd_model().positions[second], 5);
    EXPECT_TRUE(Ids(RedoJournal::m_redoList).empty());
    // The replayed calls are recorded again into a mark of the same id.
    EXPECT_EQ(Ids(RedoJournal::m_markList), std::vector<int>{mark});
    EXPECT_EQ(Calls(Newest()), (std::vector<std::string>{"SetUndoMark", "NewBlock", "Move"}));

    // And that step can be undone and redone once more.
    fake_host::UndoToMark(mark);
    EXPECT_FALSE(TAG_allocated_tag(second));
    EXPECT_EQ(RedoJournal::Redo(), 0);
    const unsigned third = BlockNamed("Block3");
    ASSERT_NE(third, 0u);
    EXPECT_EQ(rd_model().positions[third], 5);
    EXPECT_EQ(rd_model().positions[second], 5) << "the earlier block was not moved again";
}

// The host deleted the mark while it waited for redo: the mark's
// SetUndoMark is run again and sets a new host mark.
TEST_F(RedoSession, MarkDeletedWhileWaitingIsSetAgainByItsCall) {
    int mark = 0;
    unsigned block = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Create", &mark), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&block), 0);
    fake_host::UndoToMark(mark);
    fake_host::DeleteUndoMark(mark);
    EXPECT_EQ(RedoJournal::Redo(), 0);
    ASSERT_EQ(Ids(RedoJournal::m_markList).size(), 1u);
    EXPECT_NE(Newest()->Id(), mark) << "the replayed call set a mark of its own";
    EXPECT_EQ(fake_host::UndoMarks(), std::vector<int>{Newest()->Id()});
    EXPECT_NE(BlockNamed("Block2"), 0u);
}

TEST_F(RedoSession, InputTheJournalNeverMetIsFoundAgainByItsSidPath) {
    const unsigned outside = rd_make_block(); // made before the journal saw anything
    int mark = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Move", &mark), 0);
    ASSERT_EQ(XWJ_RDBLOCK_move(outside, 3), 0);
    EXPECT_EQ(Calls(Newest()), (std::vector<std::string>{"SetUndoMark", ".SidLookup", "Move"}));
    fake_host::UndoToMark(mark);

    // Another object now answers to the same sid in the session.
    const unsigned standIn = fake_host::NewObject("RdBlock");
    rd_rename_in_session(rd_model().names[outside], standIn);
    EXPECT_EQ(RedoJournal::Redo(), 0);
    EXPECT_EQ(rd_model().positions[standIn], 3);
    EXPECT_EQ(rd_model().positions[outside], 3) << "only the recording moved the first one";
    EXPECT_EQ(Calls(Newest()), (std::vector<std::string>{"SetUndoMark", ".SidLookup", "Move"}));
}

TEST_F(RedoSession, SidThatNoLongerResolvesRecoversToTheMark) {
    const unsigned outside = rd_make_block();
    int mark = 0;
    unsigned made = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Move", &mark), 0);
    ASSERT_EQ(XWJ_RDBLOCK_move(outside, 3), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&made), 0);
    fake_host::UndoToMark(mark);
    rd_rename_in_session(rd_model().names[outside], 0);

    const Orv::Error::Exception error = Raised([] { RedoJournal::Redo(); });
    EXPECT_EQ(error.askCode(), 3615007);
    EXPECT_STREQ(error.what(), "");
    EXPECT_TRUE(Ids(RedoJournal::m_redoList).empty());
    EXPECT_FALSE(RedoJournal::IsRedoPossible());
    EXPECT_EQ(rd_model().positions[outside], 3);
    EXPECT_EQ(BlockNamed("Block3"), 0u) << "nothing after the lookup ran";
    EXPECT_NE(MaskedSyslog().find("Failure occurred while executing: "
                                  "static ..SidLookup(1, \"Block1\", out 3) => 0"),
              std::string::npos)
        << MaskedSyslog();
}

// Inputs of a static call and the context of a ".SidLookup" (a static call
// too) are the objects the replay made, not the ones the undo deleted.
TEST_F(RedoSession, StaticCallIsHandedTheObjectTheReplayMade) {
    int mark = 0;
    unsigned first = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Shift", &mark), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&first), 0);
    ASSERT_EQ(XWJ_RDBLOCK_shift(first, 2), 0);
    fake_host::UndoToMark(mark);
    EXPECT_EQ(RedoJournal::Redo(), 0);
    const unsigned second = BlockNamed("Block2");
    ASSERT_NE(second, 0u);
    EXPECT_EQ(rd_model().positions[second], 2);
    EXPECT_EQ(rd_model().positions[first], 2) << "only the recording shifted the first block";
    EXPECT_EQ(Calls(Newest()), (std::vector<std::string>{"SetUndoMark", "NewBlock", "Shift"}));
}

TEST_F(RedoSession, PartOfAMadeObjectIsFoundInTheReplayedObject) {
    int mark = 0;
    unsigned first = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Part", &mark), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&first), 0);
    ASSERT_EQ(XWJ_RDBLOCK_add_part(first), 0);
    const unsigned firstPart = rd_model().parts[first].at(0);
    ASSERT_EQ(XWJ_RDBLOCK_move(firstPart, 4), 0);
    EXPECT_EQ(Calls(Newest()), (std::vector<std::string>{"SetUndoMark", "NewBlock", "AddPart",
                                                         ".SidLookup", "Move"}));
    fake_host::UndoToMark(mark);
    EXPECT_EQ(RedoJournal::Redo(), 0);
    const unsigned second = BlockNamed("Block2");
    ASSERT_NE(second, 0u);
    ASSERT_EQ(rd_model().parts[second].size(), 1u);
    EXPECT_EQ(rd_model().positions[rd_model().parts[second][0]], 4);
    EXPECT_EQ(rd_model().positions[firstPart], 4) << "only the recording moved the first part";
    EXPECT_EQ(Calls(Newest()), (std::vector<std::string>{"SetUndoMark", "NewBlock", "AddPart",
                                                         ".SidLookup", "Move"}));
}

// The second redo maps the block the first redo made: the mapping lasts
// from one redo to the next.
TEST_F(RedoSession, TwoUndoneStepsAreRedoneOntoTheNewObjects) {
    int make = 0;
    int part = 0;
    unsigned first = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Make", &make), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&first), 0);
    ASSERT_EQ(XWJ_RDBLOCK_shift(first, 2), 0);
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Part", &part), 0);
    ASSERT_EQ(XWJ_RDBLOCK_add_part(first), 0);
    ASSERT_EQ(XWJ_RDBLOCK_move(rd_model().parts[first].at(0), 4), 0);
    fake_host::UndoToMark(part);
    fake_host::UndoToMark(make);
    EXPECT_EQ(Ids(RedoJournal::m_redoList), (std::vector<int>{make, part}));

    EXPECT_EQ(RedoJournal::Redo(), 0);
    EXPECT_EQ(RedoJournal::Redo(), 0);
    const unsigned second = BlockNamed("Block2");
    ASSERT_NE(second, 0u);
    EXPECT_EQ(rd_model().positions[second], 2);
    ASSERT_EQ(rd_model().parts[second].size(), 1u);
    EXPECT_EQ(rd_model().positions[rd_model().parts[second][0]], 4);
    EXPECT_EQ(Ids(RedoJournal::m_markList), (std::vector<int>{make, part}));
}

// A replayed call that faults for real, under the host's own guard around
// its redo command: the redo fails as for an error, and nothing of the
// replay is left behind for the next command.
TEST_F(RedoSession, ReplayedCallThatFaultsFailsTheRedoAndLeavesNothingBehind) {
    int mark = 0;
    unsigned block = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Fault", &mark), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&block), 0);
    ASSERT_EQ(XWJ_RDSESSION_status(0), 0);
    fake_host::UndoToMark(mark);

    rd_model().fault = true;
    int code = 0;
    const int guarded = basalt::seh::Guarded(&KEL_wnt_exception, 65, [&] {
        code = Raised([] { RedoJournal::Redo(); }).askCode();
        return 0;
    });
    rd_model().fault = false;
    EXPECT_EQ(guarded, 0) << "the fault did not leave the redo";
    EXPECT_EQ(code, 3615007);
    EXPECT_NE(basalt_test::SyslogText().find("Exception c0000005"), std::string::npos)
        << basalt_test::SyslogText();
    EXPECT_FALSE(RedoJournal::IsRedoing());
    EXPECT_FALSE(KEL_get_journal_state().IsPaused());
    EXPECT_EQ(kel_call_depth(), 0);
    EXPECT_TRUE(Ids(RedoJournal::m_redoList).empty());
    EXPECT_EQ(fake_host::UndoMarks(), std::vector<int>{mark}) << "the partial replay was undone";
    EXPECT_FALSE(TAG_allocated_tag(BlockNamed("Block2")));

    // The next step is recorded and redone as usual.
    int next = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Next", &next), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&block), 0);
    EXPECT_EQ(Calls(Newest()), (std::vector<std::string>{"SetUndoMark", "NewBlock"}));
    fake_host::UndoToMark(next);
    EXPECT_EQ(RedoJournal::Redo(), 0);
    EXPECT_NE(BlockNamed("Block4"), 0u);
}

// A replayed call runs a managed journal that asks to be recorded. Its
// calls were journalled when the work was first done; the redo, which
// pauses the journal, must not journal them a second time.
TEST_F(RedoSession, ManagedRunInsideARedoJournalsNothingAgain) {
    TempDir dir;
    basalt_test::ScopedEnv managed("ZYII_MANAGED_DLL_PATH", RD_MANAGED_DIR);
    const std::string script = dir.write("run.vb", "say SCRIPT_RUN\ncall\n");
    const std::string journal = dir.file("journal.cs");
    KEL_set_journal_language(KEL_LANGUAGE_CS);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    KEL_set_journal_file(journal.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));

    int mark = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Run", &mark), 0);
    ASSERT_EQ(XWJ_RDSESSION_run_journal(script.c_str()), 0);
    ASSERT_EQ(rd_model().run_statuses, std::vector<int>{2});
    const std::string recorded = TempDir::read(journal);
    ASSERT_NE(recorded.find("RunJournal"), std::string::npos) << recorded;
    fake_host::UndoToMark(mark);

    EXPECT_EQ(RedoJournal::Redo(), 0);
    EXPECT_EQ(rd_model().run_statuses, (std::vector<int>{2, 2})) << "the run was replayed";
    EXPECT_EQ(TempDir::read(journal), recorded);
    EXPECT_EQ(KEL_get_journal_state(), Orv::Kel::JournalState(true, false, false));
    KEL_set_journal_state(Orv::Kel::JournalState());
}

// Every "GetObjectName" call that starts: the work of the managed journal.
int g_names_asked = 0;
void CountNamesAsked(int, const void *, void *) {
    const Orv::Kel::Call *call = kel_current_call();
    if (call != nullptr && call->method_name != nullptr &&
        std::string(call->method_name) == "GetObjectName")
        ++g_names_asked;
}

// A call that ran a managed journal is redone by running the journal again;
// the journal's own calls, made inside that call, must not be replayed on
// their own besides, or their work is done twice. Whether the run is
// written into a journal being recorded or not changes nothing of that.
TEST_F(RedoSession, ManagedRunIsRedoneOnceWithTheCallsItMade) {
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "journal recorded" : "no journal recorded");
        TempDir dir;
        basalt_test::ScopedEnv managed("ZYII_MANAGED_DLL_PATH", RD_MANAGED_DIR);
        const std::string script = dir.write("run.vb", "say SCRIPT_RUN\ncall\n");
        if (recording) {
            KEL_set_journal_language(KEL_LANGUAGE_VB);
            KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
            KEL_set_journal_file(dir.file("journal.vb").c_str());
            KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
        }
        rd_model().run_statuses.clear();
        int mark = 0;
        ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Run", &mark), 0);
        ASSERT_EQ(XWJ_RDSESSION_run_journal(script.c_str()), 0);
        ASSERT_EQ(rd_model().run_statuses, std::vector<int>{2});
        EXPECT_EQ(Calls(Newest()), (std::vector<std::string>{"SetUndoMark", "RunJournal"}));
        fake_host::UndoToMark(mark);

        g_names_asked = 0;
        CALLBACK_registered_fn_s *count = KEL_add_start_cb(CountNamesAsked, nullptr);
        EXPECT_EQ(RedoJournal::Redo(), 0);
        CALLBACK_remove_function(count);
        EXPECT_EQ(rd_model().run_statuses, (std::vector<int>{2, 2})) << "the run was replayed";
        EXPECT_EQ(g_names_asked, 1) << "the journal's call was made once by the redo";
        KEL_set_journal_state(Orv::Kel::JournalState());
    }
}

TEST_F(RedoSession, DestroyedTransientPointerFailsAndRecovers) {
    RdCursorHandle *cursor = rd_make_cursor();
    int mark = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Cursor", &mark), 0);
    ASSERT_EQ(XWJ_RDCURSOR_dispose(cursor), 0);
    ASSERT_EQ(XWJ_RDCURSOR_step(cursor, 1), 0); // the host's own mistake
    fake_host::UndoToMark(mark);
    const Orv::Error::Exception error = Raised([] { RedoJournal::Redo(); });
    EXPECT_EQ(error.askCode(), 3615010);
    EXPECT_EQ(cursor->steps, 1) << "the replay did not step the disposed cursor";
    EXPECT_NE(MaskedSyslog().find("Failure occurred while trying to prepare for replay: "
                                  "RdCursor[&P].Step(1) => 0"),
              std::string::npos)
        << MaskedSyslog();
    // The host was asked to undo the partial replay back to the mark the
    // replay had set again.
    EXPECT_EQ(fake_host::UndoMarks(), std::vector<int>{mark});
    EXPECT_TRUE(Ids(RedoJournal::m_redoList).empty());
}

TEST_F(RedoSession, StringsNamingObjectsAreRebuiltWithTheReplayedObjects) {
    int mark = 0;
    unsigned block = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Label", &mark), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&block), 0);
    ASSERT_EQ(XWJ_RDBLOCK_label(block, "next to Block1"), 0);
    fake_host::UndoToMark(mark);
    EXPECT_EQ(RedoJournal::Redo(), 0);
    const unsigned replayed = BlockNamed("Block2");
    ASSERT_NE(replayed, 0u);
    EXPECT_EQ(rd_model().labels[replayed], "next to Block2");
}

// A replayed call whose status differs from the recorded one.
struct StatusCase {
    const char *what;
    bool markName; // SetUndoMarkName instead of Status
    int recorded;
    int replayed;
    int raised; // 0: the redo goes through
};

class RedoStatus : public RedoSessionTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RedoStatus, AcceptedOnlyWhereTheJournalAllowsIt) {
    const StatusCase &c = GetParam();
    int mark = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Status", &mark), 0);
    if (c.markName) {
        rd_model().mark_name_status = c.recorded;
        EXPECT_EQ(XWJ_RDSESSION_set_undo_mark_name(mark), c.recorded);
        rd_model().mark_name_status = c.replayed;
    } else {
        EXPECT_EQ(XWJ_RDSESSION_status(c.recorded), c.recorded);
        rd_model().override_status = true;
        rd_model().status = c.replayed;
    }
    fake_host::UndoToMark(mark);
    const Orv::Error::Exception error = Raised([] { RedoJournal::Redo(); });
    EXPECT_EQ(error.askCode(), c.raised) << c.what << ": " << error.what();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedoStatus,
    ::testing::Values(StatusCase{"mark name", true, 0, 5, 0},
                      StatusCase{"zero for 1050029", false, 1050029, 0, 0},
                      StatusCase{"zero for 7", false, 7, 0, 3615007},
                      StatusCase{"9 for zero", false, 0, 9, 9},
                      StatusCase{"same failure", false, 7, 7, 0}),
    [](const ::testing::TestParamInfo<StatusCase> &info) {
        std::string name = info.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(RedoSession, NothingToRedoChangesNothing) {
    RedoJournal::EnableForCommand(false);
    EXPECT_EQ(RedoJournal::Redo(), 3615019);
    EXPECT_FALSE(RedoJournal::m_possible);
    // A mark the host set outside any call holds nothing.
    const int mark = fake_host::SetUndoMark();
    fake_host::UndoToMark(mark);
    EXPECT_EQ(RedoJournal::Redo(), 3615019) << "the empty mark was discarded by the undo";
    EXPECT_TRUE(Ids(RedoJournal::m_markList).empty());
}

// Redo is refused while the journal is switched off, and for a mark set
// while the command did not allow redo.
TEST_F(RedoSession, RedoRefusedWhileDisabled) {
    int mark = 0;
    unsigned block = 0;
    RedoJournal::EnableForCommand(false);
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Disabled", &mark), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&block), 0);
    fake_host::UndoToMark(mark);
    EXPECT_EQ(Ids(RedoJournal::m_redoList), std::vector<int>{mark});
    EXPECT_FALSE(RedoJournal::IsRedoPossible());

    RedoJournal::EnableForCommand(true);
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Enabled", &mark), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&block), 0);
    fake_host::UndoToMark(mark);
    EXPECT_TRUE(RedoJournal::IsRedoPossible());
    RedoJournal::Enable(false);
    EXPECT_FALSE(RedoJournal::IsRedoPossible());
    EXPECT_TRUE(Ids(RedoJournal::m_redoList).empty()) << "switching off forgets the marks";
}

} // namespace
} // namespace redo_test
