// Recording for redo: which calls are kept in which mark, and how the
// host's marks, undos and deletions move marks between the lists.
#include <string>
#include <vector>

#include "basalt/om.h"
#include "basalt/testing.h"
#include "bindings/rd_block.hpp"
#include "bindings/rd_session.hpp"
#include "kelcore/call.hpp"
#include "kelcore/registry.hpp"
#include "rd_model.hpp"
#include "redo_fixture.hpp"

namespace redo_test {
namespace {

// A static call of that name handed to the journal at its end.
void AddNamedCall(const char *name) {
    // Only the method name and the static flag are set, since the tests below tell calls apart by
    // name alone.
    Orv::Kel::Call call;
    call.method_name = name;
    call.is_static = 1;
    RedoJournal::AddCall(call, false);
}

// Every test starts with mark 1 set, so calls land in mark 1 and m_markList begins as {1}.
class RedoRecording : public RedoSessionTest {
protected:
    void SetUp() override {
        RedoSessionTest::SetUp();
        RedoJournal::SetMark(1);
    }
};

// The journal is enabled but no mark has been set: the first call makes the journal's own mark -1
// and is kept there.
TEST(RedoBeforeAnyMark, CallIsKeptInTheJournalsOwnMark) {
    fake_host::Start();
    RedoJournal::Enable(true);
    unsigned block = 0;
    ASSERT_EQ(XWJ_RDSESSION_new_block(&block), 0);
    EXPECT_EQ(Ids(RedoJournal::m_markList), std::vector<int>{-1});
    EXPECT_EQ(Calls(Newest()), std::vector<std::string>{"NewBlock"});
}

TEST_F(RedoRecording, CallsAfterEveryMarkWasDeletedAreDropped) {
    // With the only mark deleted, the next call makes no new mark, and the list stays empty.
    RedoJournal::DeleteMark(1);
    AddNamedCall("Apply");
    EXPECT_TRUE(Ids(RedoJournal::m_markList).empty());
}

TEST_F(RedoRecording, UndoAndRedoCallsAreNotKept) {
    struct Case {
        const char *name;
        bool kept;
    } cases[] = {{"UndoLast", false}, {"MyUndoToMarkNow", false}, {"Redo", false},
                 {"RedoAll", true},   {"Apply", true}};
    // Each case compares the newest mark's journal size before and after its call, so a kept call
    // adds exactly 1.
    for (const Case &c : cases) {
        const int before = Newest()->JournalSize();
        AddNamedCall(c.name);
        EXPECT_EQ(Newest()->JournalSize() - before, c.kept ? 1 : 0) << c.name;
    }
}

// The first mark after all were deleted is made only when no other call is
// in progress, or when SetUndoMark or Redo sets it.
TEST_F(RedoRecording, FirstMarkSetInsideAnotherCallIsDiscarded) {
    struct Case {
        const char *inside;
        bool made;
    } cases[] = {{"Apply", false}, {"SetUndoMark", true}, {"Redo", true}, {nullptr, true}};
    // One class serves every case; each case opens a static call of its own name on it.
    KEL_type_class_s *klass = KEL_create_class("RdTest.Caller", nullptr);
    for (const Case &c : cases) {
        // Clearing the list gives the state of every mark having been deleted, which is what the
        // rule above depends on.
        RedoJournal::m_markList->Clear();
        if (c.inside != nullptr) {
            KEL_start_static_call(klass, c.inside, nullptr);
            KEL_end_of_arguments();
        }
        // For the Apply case the mark is set while Apply is in progress, which is why the list
        // stays empty.
        RedoJournal::SetMark(7);
        if (c.inside != nullptr)
            KEL_end_call(0);
        EXPECT_EQ(Ids(RedoJournal::m_markList).empty(), !c.made)
            << (c.inside != nullptr ? c.inside : "no call");
    }
}

// Undo(2) first moves mark 2 into the redo list, and the two SetUndoMark calls below are then
// compared.
TEST_F(RedoRecording, SetUndoMarkOfAMenuOperationKeepsTheRedoList) {
    AddNamedCall("Apply");
    RedoJournal::SetMark(2);
    AddNamedCall("Apply");
    RedoJournal::Undo(2);
    ASSERT_EQ(Ids(RedoJournal::m_redoList), std::vector<int>{2});

    RedoJournal::SetMark(3);
    RedoJournal::SetUndoCallbackState(RedoJournal::InPostMenuOp);
    // Recorded in the post-menu-op callback state, SetUndoMark leaves the redo list alone and
    // flags mark 3 as a lone menu operation.
    AddNamedCall("SetUndoMark");
    EXPECT_EQ(Ids(RedoJournal::m_redoList), std::vector<int>{2});
    EXPECT_TRUE(Newest()->m_loneMenuOp);

    RedoJournal::SetUndoCallbackState(RedoJournal::NotInCallback);
    RedoJournal::SetMark(4);
    // Outside any callback, the same call empties the redo list.
    AddNamedCall("SetUndoMark");
    EXPECT_TRUE(Ids(RedoJournal::m_redoList).empty());
}

TEST_F(RedoRecording, UndoToAnEmptyNewestMarkDiscardsItAlone) {
    AddNamedCall("Apply");
    RedoJournal::SetMark(2);
    AddNamedCall("Apply");
    RedoJournal::Undo(2);
    RedoJournal::SetMark(3);
    // Mark 3 holds no call, so undoing to it drops that mark alone and leaves the redo list as
    // {2}.
    RedoJournal::Undo(3);
    EXPECT_EQ(Ids(RedoJournal::m_markList), std::vector<int>{1});
    EXPECT_EQ(Ids(RedoJournal::m_redoList), std::vector<int>{2});
}

TEST_F(RedoRecording, UndoMovesTheUndoneMarksInFrontOfTheRedoList) {
    // Marks 2 to 5 each hold one Apply.
    for (int id = 2; id <= 5; ++id) {
        RedoJournal::SetMark(id);
        AddNamedCall("Apply");
    }
    RedoJournal::Undo(5);
    EXPECT_EQ(Ids(RedoJournal::m_redoList), std::vector<int>{5});
    // Undoing to 3 takes marks 3 and 4 and puts them ahead of 5, keeping their order.
    RedoJournal::Undo(3);
    EXPECT_EQ(Ids(RedoJournal::m_markList), (std::vector<int>{1, 2}));
    EXPECT_EQ(Ids(RedoJournal::m_redoList), (std::vector<int>{3, 4, 5}));
    // Without redo of undo the undone marks are gone at once.
    RedoJournal::AllowRedoOfUndo(false);
    // Mark 2 leaves the mark list and is not added to the redo list.
    RedoJournal::Undo(2);
    EXPECT_EQ(Ids(RedoJournal::m_markList), std::vector<int>{1});
    EXPECT_EQ(Ids(RedoJournal::m_redoList), (std::vector<int>{3, 4, 5}));
    // An id the journal never saw changes nothing.
    RedoJournal::Undo(42);
    EXPECT_EQ(Ids(RedoJournal::m_markList), std::vector<int>{1});
}

// Calls go First into mark 1, Second into mark 2, and Third into mark 3.
TEST_F(RedoRecording, DeletedMarkHandsItsCallsToTheMarkBefore) {
    AddNamedCall("First");
    RedoJournal::SetMark(2);
    AddNamedCall("Second");
    // The flag is set on mark 2, the newest at this point, and shows on mark 1 once the two are
    // merged.
    RedoJournal::DisableRedo();
    RedoJournal::SetMark(3);
    AddNamedCall("Third");
    RedoJournal::DeleteMark(2);
    EXPECT_EQ(Ids(RedoJournal::m_markList), (std::vector<int>{1, 3}));
    EXPECT_EQ(Calls(RedoJournal::m_markList->Front()),
              (std::vector<std::string>{"First", "Second"}));
    EXPECT_TRUE(RedoJournal::m_markList->Front()->m_redoDisabled) << "disabled with it";
    // Mark 1 has no mark before it, so its calls are dropped together with it.
    RedoJournal::DeleteMark(1);
    EXPECT_EQ(Ids(RedoJournal::m_markList), std::vector<int>{3});
    EXPECT_EQ(Calls(Newest()), std::vector<std::string>{"Third"}) << "the oldest mark's calls go";
    RedoJournal::DeleteMark(42);
    EXPECT_EQ(Ids(RedoJournal::m_markList), std::vector<int>{3});
}

TEST_F(RedoRecording, SwitchingRedoOffForgetsEveryMark) {
    AddNamedCall("Apply");
    RedoJournal::SetMark(2);
    AddNamedCall("Apply");
    RedoJournal::Undo(2);
    // Switching off empties both lists and the known tags, and the later Apply finds no mark to be
    // kept in.
    RedoJournal::Enable(false);
    EXPECT_TRUE(Ids(RedoJournal::m_markList).empty());
    EXPECT_TRUE(Ids(RedoJournal::m_redoList).empty());
    EXPECT_TRUE(RedoJournal::m_recordContext->KnownTags().empty());
    AddNamedCall("Apply");
    EXPECT_TRUE(Ids(RedoJournal::m_markList).empty());
}

// Apply calls made in the pre and post callback states are dropped, while the one made in the
// pre-menu-op state is kept, so mark 1 holds only that one.
TEST_F(RedoRecording, CallsInsideTheHostsUndoCallbacksAreNotKept) {
    for (RedoJournal::UndoCallbackState state :
         {RedoJournal::InPreCallback, RedoJournal::InPostCallback}) {
        RedoJournal::SetUndoCallbackState(state);
        AddNamedCall("Apply");
    }
    RedoJournal::SetUndoCallbackState(RedoJournal::InPreMenuOp);
    AddNamedCall("Apply");
    EXPECT_EQ(Calls(Newest()), std::vector<std::string>{"Apply"});
}

// An input without any context the journal knows cannot be found again on
// replay: the newest mark cannot be redone.
TEST_F(RedoRecording, InputWithoutKnownContextDisablesTheMark) {
    const unsigned loose = fake_host::NewObject("RdBlock");
    // The call still succeeds and is kept in the mark; only the mark's redo flag records the
    // problem.
    ASSERT_EQ(XWJ_RDBLOCK_move(loose, 1), 0);
    EXPECT_TRUE(Newest()->m_redoDisabled);
    EXPECT_EQ(Calls(Newest()), std::vector<std::string>{"Move"});
}

// A loop in the host's contexts ends the walk with one report.
TEST_F(RedoRecording, ContextLoopStopsTheWalk) {
    // The ring object is its own context, and the loose object's context is the ring, so a walk
    // outward from loose never ends on its own.
    const unsigned loose = fake_host::NewObject("RdBlock");
    const unsigned ring = fake_host::NewObject("RdRing");
    auto *ringObject = dynamic_cast<basalt_test::SidObject *>(fake_host::ObjectOf(ring));
    ringObject->config().context = ringObject;
    dynamic_cast<basalt_test::SidObject *>(fake_host::ObjectOf(loose))->config().context =
        ringObject;
    ASSERT_EQ(XWJ_RDBLOCK_move(loose, 1), 0);
    EXPECT_TRUE(Newest()->m_redoDisabled);
    int reports = 0;
    for (const basalt_test::Report &report : basalt_test::Reports())
        reports += report.text == "Context path unexpectedly deep" ? 1 : 0;
    EXPECT_EQ(reports, 1);
}

// The third context outward is the first one the journal knows: one lookup
// from it is recorded, ahead of the call that needed it.
TEST_F(RedoRecording, InputFoundThroughItsThirdContext) {
    // Each block's context is the next one, and each owner lists its child as "c0", "c1" or "c2",
    // so chain[3] holds chain[0] through c2, c1 and c0.
    std::vector<unsigned> chain;
    for (int i = 0; i < 4; ++i)
        chain.push_back(fake_host::NewObject("RdBlock"));
    for (int i = 0; i < 3; ++i) {
        auto *child = dynamic_cast<basalt_test::SidObject *>(fake_host::ObjectOf(chain[i]));
        auto *owner = dynamic_cast<basalt_test::SidObject *>(fake_host::ObjectOf(chain[i + 1]));
        child->config().context = owner;
        owner->config().children.emplace_back(child, "c" + std::to_string(i));
    }
    // Only the outermost block is known, so the lookup has to start from chain[3].
    RedoJournal::m_recordContext->AddOutputTag(chain[3]);
    ASSERT_EQ(XWJ_RDBLOCK_move(chain[0], 1), 0);
    ASSERT_EQ(Calls(Newest()), (std::vector<std::string>{".SidLookup", "Move"}));
    EXPECT_FALSE(Newest()->m_redoDisabled);
    basalt_test::ClearSyslog();
    Newest()->FirstCall()->m_call.DebugPrint();
    // The lookup is handed the known context, the path from outermost to innermost, and chain[0]
    // as its output, which then becomes known.
    EXPECT_EQ(MaskedSyslog(), "static ..SidLookup(" + std::to_string(chain[3]) +
                                  ", \"c2|c1|c0\", out " + std::to_string(chain[0]) +
                                  ") => 0\n");
    EXPECT_TRUE(RedoJournal::m_recordContext->IsKnownTag(chain[0]));
}

} // namespace
} // namespace redo_test
