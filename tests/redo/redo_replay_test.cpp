// Replay: the mappings from recorded to replayed objects, and the recovery
// after a replayed call fails.
#include <stdexcept>
#include <string>

#include "basalt/om.h"
#include "basalt/seh.hpp"
#include "bindings/rd_block.hpp"
#include "bindings/rd_session.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/exception_filters.h"
#include "rd_model.hpp"
#include "redo_fixture.hpp"

namespace redo_test {
namespace {

using Orv::Kel::MapPair;
using Orv::Kel::ReplayContext;

TEST(ReplayContext, TagsMapToTheirReplayedObjectOrStay) {
    fake_host::Start();
    const unsigned recorded = fake_host::NewObject("RdBlock");
    const unsigned first = fake_host::NewObject("RdBlock");
    const unsigned second = fake_host::NewObject("RdBlock");
    ReplayContext context;
    EXPECT_EQ(context.MapTag(0), 0u);
    EXPECT_EQ(context.MapTag(recorded), recorded) << "a live tag nothing replaced";
    context.AddTagMapping(recorded, first);
    context.AddTagMapping(recorded, second);
    EXPECT_EQ(context.MapTag(recorded), second) << "the later mapping wins";

    fake_host::DeleteObject(recorded);
    ReplayContext fresh;
    const Orv::Error::Exception error = Raised([&] { fresh.MapTag(recorded); });
    EXPECT_EQ(error.askCode(), 3615008);
    EXPECT_EQ(std::string(error.what()), std::to_string(recorded) + " maps to " +
                                             std::to_string(recorded) + " which is a bad tag");
}

TEST(ReplayContext, IdsKeepTheirFirstMapping) {
    ReplayContext context;
    Orv::Kel::ArgType *idType = Orv::Kel::kel_int_type();
    EXPECT_EQ(context.MapId(idType, 4), 4);
    context.AddIdMapping(idType, 4, 40);
    context.AddIdMapping(idType, 4, 41);
    EXPECT_EQ(context.MapId(idType, 4), 40);
    context.Clear();
    EXPECT_EQ(context.MapId(idType, 4), 4);
}

// An object pointer of a recorded input is found through the tag it was
// paired with, once that tag maps to a replayed object.
TEST(ReplayContext, ObjectPointerFollowsItsInputTag) {
    fake_host::Start();
    const unsigned recordedTag = fake_host::NewObject("RdBlock");
    const unsigned replayedTag = fake_host::NewObject("RdBlock");
    void *recorded = TAG_ask_pointer_of_tag(recordedTag);
    ReplayContext context;
    basalt_test::ClearSyslog();
    EXPECT_EQ(context.MapObjectPtr(recorded), recorded);
    EXPECT_EQ(basalt_test::SyslogText(), "no input map\n");

    MapPair pairs;
    pairs.AddPair(1, recordedTag, recorded);
    context.SetCurrentMapPair(&pairs);
    context.AddTagMapping(recordedTag, replayedTag);
    EXPECT_EQ(context.MapObjectPtr(recorded), TAG_ask_pointer_of_tag(replayedTag));
    context.AddObjectPtrMapping(recorded, nullptr);
    EXPECT_EQ(Raised([&] { context.MapObjectPtr(recorded); }).askCode(), 3615010);
}

TEST(ReplayContext, DestroyedTransientPointerCannotBeUsedAgain) {
    int recorded = 0;
    int replayed = 0;
    ReplayContext context;
    EXPECT_EQ(context.MapPtr(&recorded), &recorded);
    context.AddPtrMapping(&recorded, &replayed);
    EXPECT_EQ(context.MapPtr(&recorded), &replayed);
    context.PtrDestroyed(&recorded);
    EXPECT_EQ(Raised([&] { context.MapPtr(&recorded); }).askCode(), 3615010);
}

int g_undone_to = 0;
bool g_undo_throws = false;
bool g_undo_faults = false;
void UndoForTest(int mark) {
    g_undone_to = mark;
    if (g_undo_throws)
        throw std::runtime_error("undo failed");
    if (g_undo_faults)
        fake_host::RealFault();
}

class RedoRecovery : public RedoSessionTest {
protected:
    void SetUp() override {
        RedoSessionTest::SetUp();
        RedoJournal::SetUndoFunction(UndoForTest);
        g_undone_to = 0;
        g_undo_throws = false;
        g_undo_faults = false;
    }
    // A mark of the host holding SetUndoMark and a Status call, undone; the
    // Status call fails with 4 when it is replayed.
    int RecordAndUndo() {
        int mark = 0;
        EXPECT_EQ(XWJ_RDSESSION_set_undo_mark("Recover", &mark), 0);
        EXPECT_EQ(XWJ_RDSESSION_status(0), 0);
        fake_host::UndoToMark(mark);
        rd_model().override_status = true;
        rd_model().status = 4;
        return mark;
    }
};

// The redo starts with no mark left; the replay makes the mark again before
// its Status call fails, and that is the mark the host undoes to.
TEST_F(RedoRecovery, UndoesToTheFirstMarkSetAfterTheRedoBegan) {
    const int mark = RecordAndUndo();
    EXPECT_TRUE(Ids(RedoJournal::m_markList).empty());
    EXPECT_EQ(Raised([] { RedoJournal::Redo(); }).askCode(), 4);
    EXPECT_EQ(g_undone_to, mark);
    EXPECT_TRUE(Ids(RedoJournal::m_redoList).empty());
}

// The journal's own mark -1 was the newest before the redo: the mark after
// it is still the one to recover to.
TEST_F(RedoRecovery, JournalsOwnMarkBeforeTheRedoIsNotMistakenForNone) {
    ASSERT_EQ(XWJ_RDSESSION_status(0), 0); // before any mark: the journal makes mark -1
    ASSERT_EQ(Ids(RedoJournal::m_markList), std::vector<int>{-1});
    const int mark = RecordAndUndo();
    ASSERT_EQ(Ids(RedoJournal::m_markList), std::vector<int>{-1});
    EXPECT_EQ(Raised([] { RedoJournal::Redo(); }).askCode(), 4);
    EXPECT_EQ(g_undone_to, mark);
}

TEST_F(RedoRecovery, FailingUndoFunctionIsDroppedForTheReplaysError) {
    const int mark = RecordAndUndo();
    g_undo_throws = true;
    EXPECT_EQ(Raised([] { RedoJournal::Redo(); }).askCode(), 4);
    EXPECT_EQ(g_undone_to, mark);
    EXPECT_TRUE(Ids(RedoJournal::m_redoList).empty());
}

// Redo under the host's own guard, as the host's redo command runs it: the
// error it raised (code 0 for none), or 65 when a fault left it for the
// guard.
int RedoUnderTheHostsGuard() {
    int code = 0;
    const int guarded = basalt::seh::Guarded(&KEL_wnt_exception, 65, [&] {
        code = Raised([] { RedoJournal::Redo(); }).askCode();
        return 0;
    });
    return guarded != 0 ? guarded : code;
}

// The host's undo faults while the replay is being undone: dropped like an
// error of it, and the replay's own error is the redo's.
TEST_F(RedoRecovery, FaultingUndoFunctionIsDroppedForTheReplaysError) {
    const int mark = RecordAndUndo();
    g_undo_faults = true;
    EXPECT_EQ(RedoUnderTheHostsGuard(), 4);
    EXPECT_EQ(g_undone_to, mark);
    EXPECT_TRUE(Ids(RedoJournal::m_redoList).empty());
}

// The host's undo faults while it clears a lone menu operation's mark for
// the redo: the redo ends with an error, and the mark is not left looking
// as if it were still being cleared, so that a later undo to it is made.
TEST_F(RedoRecovery, UndoFaultWhileClearingAMarkForRedoLeavesTheMarkUsable) {
    const int mark = RecordAndUndo();
    RedoJournal::SetUndoCallbackState(RedoJournal::InPostMenuOp);
    int menu = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Menu", &menu), 0);
    RedoJournal::SetUndoCallbackState(RedoJournal::NotInCallback);
    ASSERT_TRUE(Newest()->m_loneMenuOp);
    ASSERT_EQ(Ids(RedoJournal::m_redoList), std::vector<int>{mark});

    g_undo_faults = true;
    EXPECT_EQ(RedoUnderTheHostsGuard(), 3615007);
    g_undo_faults = false;
    EXPECT_EQ(g_undone_to, menu);
    EXPECT_EQ(Ids(RedoJournal::m_redoList), std::vector<int>{mark}) << "nothing was replayed";
    ASSERT_EQ(Newest()->Id(), menu);
    EXPECT_FALSE(Newest()->m_beingClearedForRedo);

    RedoJournal::Undo(menu);
    EXPECT_EQ(Ids(RedoJournal::m_redoList), (std::vector<int>{menu, mark}))
        << "the undo to the mark was made";
}

// Marks that do not begin with SetUndoMark set no mark when replayed: with
// nothing set after the redo began there is nothing to undo to, and the
// marks still waiting stay.
TEST_F(RedoRecovery, NoMarkToRecoverTo) {
    RedoJournal::SetMark(1);
    ASSERT_EQ(XWJ_RDSESSION_status(0), 0);
    RedoJournal::SetMark(2);
    ASSERT_EQ(XWJ_RDSESSION_status(0), 0);
    RedoJournal::Undo(1);
    ASSERT_EQ(Ids(RedoJournal::m_redoList), (std::vector<int>{1, 2}));
    rd_model().override_status = true;
    rd_model().status = 4;
    const Orv::Error::Exception error = Raised([] { RedoJournal::Redo(); });
    EXPECT_EQ(error.askCode(), 3615007);
    EXPECT_EQ(error.askKind(), Orv::Error::Exception::KindSevere);
    EXPECT_STREQ(error.what(), "no mark to recover to");
    EXPECT_EQ(g_undone_to, 0) << "nothing undone";
    EXPECT_EQ(Ids(RedoJournal::m_redoList), std::vector<int>{2});
}

// Whatever a replayed implementation throws reaches the recovery, also an
// exception outside the standard hierarchy.
TEST_F(RedoRecovery, ExceptionOfAnyTypeIsRecovered) {
    const int mark = RecordAndUndo();
    rd_model().throw_other = true;
    const Orv::Error::Exception error = Raised([] { RedoJournal::Redo(); });
    EXPECT_EQ(error.askCode(), Orv::Error::Severe::ConvertedCode);
    EXPECT_EQ(g_undone_to, mark);
}

} // namespace
} // namespace redo_test
