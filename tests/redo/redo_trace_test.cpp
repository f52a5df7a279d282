// The redo trace: what a short session writes to the system log at checking
// level 1 with the debug flag "REDO" on (pointer values masked).
#include <string>
#include <vector>

#include "basalt/testing.h"
#include "bindings/rd_block.hpp"
#include "bindings/rd_session.hpp"
#include "redo_fixture.hpp"

namespace redo_test {
namespace {

using RedoTrace = RedoSessionTest;

TEST_F(RedoTrace, SessionUndoneAndRedone) {
    basalt_test::ScopedCheckingLevel level(1);
    basalt_test::SetDebugFlag("REDO", true);
    int mark = 0;
    unsigned block = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Trace", &mark), 0);
    ASSERT_EQ(XWJ_RDSESSION_new_block(&block), 0);
    ASSERT_EQ(XWJ_RDBLOCK_move(block, 2), 0);
    fake_host::UndoToMark(mark);
    ASSERT_EQ(RedoJournal::Redo(), 0);
    const std::vector<std::string> expected = {
        "############### SET MARK 1 ####################",
        "New output tag 1/&P",
        "New output tag 2/&P",
        "Journal for redo: NotInCallback: possible true: enabled: true: "
        "RdSession[1].SetUndoMark(\"Trace\", out 1) => 0",
        "Journal for redo: NotInCallback: possible true: enabled: true: "
        "RdSession[1].NewBlock(out 3) => 0",
        "New output tag 3/&P",
        "Journal for redo: NotInCallback: possible true: enabled: true: "
        "RdBlock[3].Move(2) => 0",
        "Deleted tag 3",
        "############### UNDO 1 ####################",
        "undo: latest mark on journal 1, redo allowed yes",
        "############### REDO ####################",
        "Replaying mark 1:",
        "map tag 1/&P => 1/&P",
        "map tag 2/&P => 2/&P",
        "Start to redo: RdSession[1/&P].SetUndoMark(\"Trace\", out 1) => 0",
        "Map Pair &P: Input map",
        "Output map",
        "  1 &P",
        "  2 &P",
        "Not replaying SetUndoMark as the mark was not deleted",
        "$$$$$$$$$$$$$$$$ Mark set outside WJ call "
        "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$",
        "############### SET MARK 1 ####################",
        "New output tag 1/&P",
        "New output tag 2/&P",
        "Journal for redo: NotInCallback: possible true: enabled: true: "
        "RdSession[1].SetUndoMark(\"Trace\", out 1) => 0",
        "Start to redo: RdSession[1/&P].NewBlock(out 3/&P) => 0",
        "Map Pair &P: Input map",
        "Output map",
        "  3 &P",
        "prepared: RdSession[1].NewBlock(out 3) => 0",
        "Journal for redo: NotInCallback: possible true: enabled: true: "
        "RdSession[1].NewBlock(out 4) => 0",
        "New output tag 4/&P",
        "map tag 3/&P => 4/&P",
        "Start to redo: RdBlock[3/&P].Move(2) => 0",
        "Map Pair &P: Input map",
        "  3 &P",
        "Output map",
        "prepared: RdBlock[4].Move(2) => 0",
        "Journal for redo: NotInCallback: possible true: enabled: true: "
        "RdBlock[4].Move(2) => 0",
    };
    EXPECT_EQ(Lines(MaskedSyslog()), expected) << MaskedSyslog();
}

} // namespace
} // namespace redo_test
