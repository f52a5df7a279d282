// Journal state, pausing, the text gate and the small host flags.
#include <gtest/gtest.h>

#include <type_traits>

#include "basalt/callback.h"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/journal/journal_file.hpp"
#include "engine/journal/journal_control.hpp"
#include "engine/journal/journal_state.hpp"
#include "kelcore/call.hpp"
#include "kelcore/emitter.h"
#include "kelcore/naming.h"
#include "journal_fixture.hpp"

namespace journal_test {
namespace {

using Orv::Kel::JournalPauser;
using Orv::Kel::JournalState;

// Three reference states shared by the tests. The constructor takes recording, replaying and
// paused in that order, as FlagsCompareAndCopy reads them back. kIdle is the default state, which
// equals all three flags false.
const JournalState kIdle;
const JournalState kRecording(true, false, false);
const JournalState kPaused(true, false, true);

// These compile-time checks fail the build if JournalPauser ever becomes copyable. Each pause must
// have exactly one owner to release it.
static_assert(!std::is_copy_constructible<JournalPauser>::value, "a copied pauser releases twice");
static_assert(!std::is_copy_assignable<JournalPauser>::value, "a copied pauser releases twice");

// The internal pause flag is set only through SetInternallyPaused, not the constructor, yet it
// takes part in equality. That is why a copy compares unequal after it is set.
TEST(JournalStateValue, FlagsCompareAndCopy) {
    JournalState state(true, true, false);
    EXPECT_TRUE(state.IsRecording());
    EXPECT_TRUE(state.IsReplaying());
    EXPECT_FALSE(state.IsPaused());
    EXPECT_FALSE(state.IsInternallyPaused());
    JournalState copy = state;
    EXPECT_EQ(copy, state);
    copy.SetInternallyPaused(true);
    EXPECT_NE(copy, state);
    EXPECT_EQ(JournalState(), JournalState(false, false, false));
}

class JournalStateTest : public JournalTest {};

// Setting the state already in force must leave the journal alone. The file bytes must be
// identical before and after, and the file handle must still be open.
TEST_F(JournalStateTest, SettingTheSameStateDoesNothing) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "same.vb");
    const std::string before = ReadBytes(m_path);
    EXPECT_EQ(KEL_set_journal_state(kRecording), kRecording);
    EXPECT_EQ(ReadBytes(m_path), before);
    EXPECT_NE(kel_journal_file(), nullptr);
}

// Each pause returns the state from before the call. The first pause gives kRecording; the second,
// already paused, gives kPaused. Restoring the first saved value undoes both, so the inner pause
// needs no unpause of its own.
TEST_F(JournalStateTest, PauseTwiceThenUnpauseRestoresRecording) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "pause.vb");
    const JournalState first = KEL_pause_recording();
    const JournalState second = KEL_pause_recording();
    EXPECT_EQ(first, kRecording);
    EXPECT_EQ(second, kPaused);
    EXPECT_FALSE(KEL_is_recording());
    KEL_unpause_recording(first);
    EXPECT_EQ(KEL_get_journal_state(), kRecording);
    EXPECT_TRUE(KEL_is_recording());
}

// No journal has been started here. Unpausing with a recording state must not switch recording on
// or open a file.
TEST_F(JournalStateTest, UnpauseWhenNotPausedDoesNothing) {
    KEL_unpause_recording(kRecording);
    EXPECT_EQ(KEL_get_journal_state(), kIdle);
    EXPECT_EQ(kel_journal_file(), nullptr);
}

// A journal stopped while paused is not reopened (and truncated) by the
// unpause that follows.
TEST_F(JournalStateTest, UnpauseAfterStopWhilePausedKeepsTheJournal) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "stopped.vb");
    KEL_printf("x = 1\n");
    const JournalState saved = KEL_pause_recording();
    // This sets recording off and paused on, which closes the journal while it is paused. The
    // close is what puts the earlier x = 1 on disk.
    KEL_set_journal_state(JournalState(false, false, true));
    const std::string closed = ReadBytes(m_path);
    ASSERT_NE(closed.find("x = 1"), std::string::npos);

    // saved still says recording. Restoring it must not restart the journal, so the state stays
    // idle and the closed file keeps its bytes.
    KEL_unpause_recording(saved);
    EXPECT_EQ(KEL_get_journal_state(), kIdle);
    EXPECT_EQ(kel_journal_file(), nullptr);
    EXPECT_EQ(ReadBytes(m_path), closed);
}

// JournalPauser::m_refCount is shared by all pausers and counts the pausers holding a pause, not
// the calls made. The journal is paused while the count is above zero.
TEST_F(JournalStateTest, NestedPausersRestoreWhenTheLastReleases) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "pausers.vb");
    {
        JournalPauser outer;
        JournalPauser inner;
        // A pauser that already holds a pause does not add to the count again. So two Pause calls
        // on outer still give a count of 1.
        outer.Pause();
        outer.Pause(); // counts once
        EXPECT_EQ(JournalPauser::m_refCount, 1);
        inner.Pause();
        EXPECT_EQ(JournalPauser::m_refCount, 2);
        EXPECT_TRUE(KEL_get_journal_state().IsPaused());
        // Releasing one of two holders leaves the count at 1, so the journal stays paused.
        outer.ReleasePause();
        EXPECT_FALSE(outer.IsHoldingPause());
        EXPECT_TRUE(KEL_get_journal_state().IsPaused());
        inner.ReleasePause();
        EXPECT_EQ(KEL_get_journal_state(), kRecording);
        // A pauser that holds nothing releases nothing. The count stays at 0 and does not go below
        // it.
        inner.ReleasePause(); // nothing held: nothing released
        EXPECT_EQ(JournalPauser::m_refCount, 0);
        // inner is left holding a pause so that its destructor, at the end of the block, has a
        // pause to release.
        inner.Pause();
    }
    // The destructor released the last pause.
    EXPECT_EQ(JournalPauser::m_refCount, 0);
    EXPECT_EQ(KEL_get_journal_state(), kRecording);
}

// With no path, the recording flag can be on while no file is open. KEL_is_recording reports true,
// but the text gate stays closed, so the printed line goes nowhere.
TEST_F(JournalStateTest, RecordingWithoutPathWritesNothing) {
    KEL_set_journal_file(nullptr);
    KEL_set_journal_state(kRecording);
    EXPECT_TRUE(KEL_is_recording());
    EXPECT_EQ(kel_journal_file(), nullptr);
    EXPECT_FALSE(kel_should_write_journal());
    KEL_printf("lost\n");
}

// The gate: recording, not paused, file open, and the current call records.
TEST_F(JournalStateTest, TextGate) {
    // The gate is closed before the fixture starts a journal.
    EXPECT_FALSE(kel_should_write_journal());
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "gate.vb");
    EXPECT_TRUE(kel_should_write_journal());

    // An internal pause closes both the gate and KEL_is_recording, even though IsPaused stays
    // false.
    JournalState internally = kRecording;
    internally.SetInternallyPaused(true);
    KEL_set_journal_state(internally);
    EXPECT_FALSE(kel_should_write_journal());
    EXPECT_FALSE(KEL_is_recording());
    KEL_set_journal_state(kRecording);

    // A static call started under an unrecorded automation call counts as a wj call. Inside it
    // KEL_is_recording is false and printed text is dropped. The decoded journal is searched for
    // that text at the end of the test.
    KEL_start_automation_call(KEL_LANGUAGE_UNRECORDED);
    KEL_start_static_call(nullptr, "Hidden", nullptr);
    EXPECT_TRUE(KEL_is_in_wj_call());
    EXPECT_TRUE(KEL_is_wj_context());
    EXPECT_FALSE(KEL_is_recording());
    EXPECT_FALSE(kel_should_write_journal());
    KEL_printf("hidden\n");
    KEL_end_call(0);
    // After the call ends, a new automation call in KEL_LANGUAGE_NONE leaves the wj call and opens
    // the gate again.
    KEL_start_automation_call(KEL_LANGUAGE_NONE);
    EXPECT_FALSE(KEL_is_in_wj_call());
    EXPECT_TRUE(kel_should_write_journal());

    const std::string text = DecodeJournal(StopJournal(), KEL_FILE_FORMAT_ASCII);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
}

// Recording starts directly in the paused state with UTF-16LE. The file then gets only the
// two-byte byte order mark and no prologue text. StopJournal returning the same two bytes shows
// that no epilogue is written either.
TEST_F(JournalStateTest, JournalStartedWhilePausedGetsOnlyItsMark) {
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    KEL_set_file_format(KEL_FILE_FORMAT_UTF16LE);
    m_path = PathOf("paused.vb");
    KEL_set_journal_file(m_path.c_str());
    KEL_set_journal_state(kPaused);
    EXPECT_EQ(ReadBytes(m_path), "\xFF\xFE");
    // Stopped while paused: no epilogue either.
    EXPECT_EQ(StopJournal(), "\xFF\xFE");
}

TEST(JournalFlags, Defaults) {
    EXPECT_EQ(KEL_get_error_mode(), 1);
    EXPECT_TRUE(KEL_get_insert_ui_comments());
    EXPECT_EQ(KEL_is_ui_present(), 0);
    EXPECT_EQ(KEL_get_exception_undo_mark(), 0);
    EXPECT_FALSE(KEL_is_post_replay());
    EXPECT_EQ(KEL_get_executing_journal(), nullptr);
    EXPECT_EQ(KEL_om_write_checking_enable_cb_reason, 0);
    EXPECT_EQ(KEL_om_write_checking_disable_cb_reason, 0);
    EXPECT_FALSE(KEL_is_watching_update());
}

// Each call to KEL_set_error_mode returns the previous mode: first the default 1, then the 7 just
// stored.
TEST(JournalFlags, SettersStoreAndReturnPrevious) {
    EXPECT_EQ(KEL_set_error_mode(7), 1);
    EXPECT_EQ(KEL_set_error_mode(0), 7);
    KEL_set_insert_ui_comments(false);
    EXPECT_FALSE(KEL_get_insert_ui_comments());
    KEL_set_ui_present();
    EXPECT_EQ(KEL_is_ui_present(), 1);
    KEL_set_exception_undo_mark(12);
    EXPECT_EQ(KEL_get_exception_undo_mark(), 12);
    KEL_set_is_post_replay(true);
    EXPECT_TRUE(KEL_is_post_replay());
}

// The executing journals form a stack. A non-null path pushes and null pops, so the getter shows
// the innermost path. Popping an empty stack leaves the getter at null.
TEST(JournalFlags, ExecutingJournalsStack) {
    KEL_set_executing_journal(nullptr); // empty: nothing happens
    EXPECT_EQ(KEL_get_executing_journal(), nullptr);
    KEL_set_executing_journal("/tmp/outer.vb");
    KEL_set_executing_journal("/tmp/inner.vb");
    EXPECT_STREQ(KEL_get_executing_journal(), "/tmp/inner.vb");
    KEL_set_executing_journal(nullptr);
    EXPECT_STREQ(KEL_get_executing_journal(), "/tmp/outer.vb");
    KEL_set_executing_journal(nullptr);
    EXPECT_EQ(KEL_get_executing_journal(), nullptr);
}

// Init gives the enable and disable reasons distinct nonzero values. Remove clears only the enable
// reason; the disable reason keeps its first value, and re-init leaves it unchanged.
TEST(JournalFlags, WriteCheckingReasons) {
    KEL_init_om_write_checking_cb();
    const int enable = KEL_om_write_checking_enable_cb_reason;
    const int disable = KEL_om_write_checking_disable_cb_reason;
    EXPECT_NE(enable, 0);
    EXPECT_NE(disable, 0);
    EXPECT_NE(enable, disable);
    KEL_remove_om_write_checking_cb();
    EXPECT_EQ(KEL_om_write_checking_enable_cb_reason, 0);
    EXPECT_EQ(KEL_om_write_checking_disable_cb_reason, disable);
    KEL_init_om_write_checking_cb();
    EXPECT_NE(KEL_om_write_checking_enable_cb_reason, 0);
    EXPECT_EQ(KEL_om_write_checking_disable_cb_reason, disable);
}

// With no wake function set, signalling returns false. Once one is set, signalling calls it
// exactly once and returns true.
TEST(JournalFlags, SignalEventLoopCallsTheWakeFunction) {
    EXPECT_FALSE(KEL_signal_event_loop());
    // woken is a static local, so the lambda can reach it without a capture.
    static int woken = 0;
    basalt_test::SetWakeFunction([] { ++woken; });
    EXPECT_TRUE(KEL_signal_event_loop());
    EXPECT_EQ(woken, 1);
}

// A count larger than the block the host handed over reads no further
// than the block.
TEST_F(JournalStateTest, SelectionListCountIsBoundedByItsBlock) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "sel.vb");
    // The block is sized for two tags, but the count passed below is 5.
    auto *tags = static_cast<unsigned *>(SM_alloc(2 * sizeof(unsigned)));
    tags[0] = 11;
    tags[1] = 12;
    basalt_test::ClearReports();
    // The count is clamped to the two tags the block holds, and exactly one report is raised about
    // the mismatch.
    KEL_set_sel_list(5, tags);
    EXPECT_EQ(kel_sel_list_count(), 2);
    EXPECT_EQ(basalt_test::Reports().size(), 1u);
    // Tag 99 is not in the list, so the lookup walks every entry. It stays inside the block only
    // because the count was clamped. The returned string is an SM block that the caller frees.
    char *variable = KEL_ask_variable_of_object(99); // searches the whole list
    SM_free(variable);
}

TEST_F(JournalStateTest, SelectionListIsFreedAtClose) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "sel.vb");
    auto *first = static_cast<unsigned *>(SM_alloc(2 * sizeof(unsigned)));
    KEL_set_sel_list(2, first);
    // A list replacing one still set does not leak it.
    auto *second = static_cast<unsigned *>(SM_alloc(3 * sizeof(unsigned)));
    // Setting a second list while the first is still set must free the first.
    KEL_set_sel_list(3, second);
    EXPECT_EQ(kel_sel_list_count(), 3);
    // Closing the journal frees the list, resets the count to 0 and the pointer to null. The block
    // handed over last is no longer an SM block afterwards.
    StopJournal();
    EXPECT_EQ(kel_sel_list_count(), 0);
    EXPECT_EQ(kel_sel_list(), nullptr);
    EXPECT_FALSE(basalt_test::IsSmBlock(second));
}

} // namespace
} // namespace journal_test
