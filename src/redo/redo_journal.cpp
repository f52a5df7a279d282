// The redo journal's state and its recording side: the host's switches and
// undo marks, and the wrapped calls handed to it before and after they run.
#include <cstring>
#include <string>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "kelcore/journal_state.h"
#include "kelcore/redo_journal.hpp"
#include "redo/redo_marks.hpp"
#include "redo/redo_state.hpp"

namespace Orv {
namespace Kel {

// Only the host's switch. IsEnabled also needs a record context, which SetMark creates, so before
// the first mark AddCall reads this flag alone.
bool RedoJournal::m_enabled = false;
// Set by EnableForCommand and read only when a mark is made: a mark set while it is false clears
// the record context's known tags and cannot be redone.
bool RedoJournal::m_possible = false;
// When set, Undo moves every mark it takes off the mark list to the front of the redo list;
// otherwise those marks are deleted.
bool RedoJournal::m_allowRedoOfUndo = false;
RedoJournal::UndoFunction RedoJournal::m_doUndoFunction = nullptr;
// While not null, ShouldJournalCall keeps only a call with the same class and method name as this
// one, so nested calls made by a redone call are not recorded again.
Call *RedoJournal::m_redoingThisCall = nullptr;
// Both lists are created on demand. SetMark (also reached from AddCall through SetMark(-1)) makes
// the mark list, and the first Undo makes the redo list.
RedoJournal::MarkList *RedoJournal::m_markList = nullptr;
RedoJournal::MarkList *RedoJournal::m_redoList = nullptr;
RecordContext *RedoJournal::m_recordContext = nullptr;
ReplayContext *RedoJournal::m_replayContext = nullptr;

namespace internal {

// A function-local static is built on first use, so callers in other units never see it before
// construction.
RedoUnitState &redo_state() {
    static RedoUnitState state;
    return state;
}

void redo_set_name_in_progress(const char *name) {
    // Every call kept for redo sets a name and clears it: the copy keeps its
    // room from call to call. Never freed, so that an exit handler that
    // records still finds it.
    static std::string *copy = new std::string;
    if (name == nullptr) {
        redo_state().nameInProgress = nullptr;
        return;
    }
    copy->assign(name);
    redo_state().nameInProgress = copy->c_str();
}

// Reached only for a value outside the enumerators.
const char *redo_callback_state_name(RedoJournal::UndoCallbackState state) {
    switch (state) {
    case RedoJournal::NotInCallback:
        return "NotInCallback";
    case RedoJournal::InPreCallback:
        return "InPreCallback";
    case RedoJournal::InPostCallback:
        return "InPostCallback";
    case RedoJournal::InPreMenuOp:
        return "InPreMenuOp";
    case RedoJournal::InPostMenuOp:
        return "InPostMenuOp";
    }
    return "Unknown callback state";
}

// Turns any std::exception into a Severe error carrying this location. It can then be held past
// cleanup and rethrown, as Mark::AddCall does after leaving the lookup level.
Orv::Error::Severe redo_held_error(const std::exception &caught, const char *file, int line) {
    Orv::Error::Severe error = Orv::Error::Severe::Convert(caught);
    error.addLocation(file, line);
    return error;
}

// Only meaningful inside a catch handler. The bare throw rethrows the exception in flight, and
// with none in flight std::terminate is called.
Orv::Error::Severe redo_current_error(const char *file, int line) {
    try {
        throw;
    } catch (const std::exception &caught) {
        return redo_held_error(caught, file, line);
    } catch (...) {
        Orv::Error::Severe error(Orv::Error::Severe::ConvertedCode,
                                 "exception of unknown type during redo", file, line);
        return error;
    }
}

// A null name never matches; an empty expected string matches only an empty name.
bool redo_name_is(const char *name, const char *expected) {
    return name != nullptr && std::strcmp(name, expected) == 0;
}

bool redo_name_contains(const char *name, const char *part) {
    return name != nullptr && std::strstr(name, part) != nullptr;
}

} // namespace internal

using internal::redo_name_contains;
using internal::redo_name_is;
using internal::redo_state;

namespace {

const char *yes_no(bool flag) { return flag ? "yes" : "no"; }
const char *true_false(bool flag) { return flag ? "true" : "false"; }

// An undo goes back at most to the oldest mark of the mark list: the record
// context keeps the changes to its known tags from that mark on (none while
// there is no mark).
void keep_changes_for_the_marks() {
    // Before the first SetMark there is no record context, and so no change log to trim.
    if (RedoJournal::m_recordContext == nullptr)
        return;
    const RedoJournal::Mark *oldest =
        RedoJournal::m_markList != nullptr ? RedoJournal::m_markList->Front() : nullptr;
    // With no mark left, the context folds its log away and stops logging. Otherwise it keeps the
    // changes made since the oldest mark's checkpoint, which are all that Restore could need to
    // undo.
    RedoJournal::m_recordContext->KeepChangesSince(oldest != nullptr ? &oldest->SavedCheckpoint()
                                                                     : nullptr);
}

} // namespace

// ---- small operations ----

bool RedoJournal::IsEnabled() { return m_recordContext != nullptr && m_enabled; }

void RedoJournal::EnableForCommand(bool flag) {
    KEL_REDO_TRACE("Enable for command %s\n", true_false(flag));
    // Takes effect only at the next SetMark; existing marks are untouched.
    m_possible = flag;
}

void RedoJournal::AllowRedoOfUndo(bool flag) { m_allowRedoOfUndo = flag; }

void RedoJournal::SetUndoFunction(UndoFunction function) { m_doUndoFunction = function; }

void RedoJournal::SetUndoCallbackState(UndoCallbackState state) {
    redo_state().undoCallbackState = state;
}

void RedoJournal::DumpJournal() {
    if (m_markList == nullptr)
        return;
    for (const Mark *mark : m_markList->Marks())
        mark->Dump();
}

// Only the newest mark is flagged, and an empty or absent list leaves nothing flagged.
void RedoJournal::DisableRedo() {
    if (m_markList != nullptr && !m_markList->Empty())
        m_markList->Back()->DisableRedo();
}

void RedoJournal::ClearRedoList() {
    if (m_redoList == nullptr || m_redoList->Empty())
        return;
    if (redo_state().trace)
        ERROR_note(__FILE__, __LINE__, "Clear redo list");
    m_redoList->Clear();
}

// A real change of state in either direction drops all marks, the redo list and the known tags.
// The call at the end then finds no oldest mark and turns change logging off.
void RedoJournal::Enable(bool flag) {
    if (flag == m_enabled)
        return;
    m_enabled = flag;
    if (m_markList != nullptr)
        m_markList->Clear();
    ClearRedoList();
    if (m_recordContext != nullptr)
        m_recordContext->Clear();
    keep_changes_for_the_marks();
}

void RedoJournal::TagDeleted(unsigned tag) {
    if (m_recordContext != nullptr)
        m_recordContext->TagDeleted(tag);
}

// ---- the wrapped calls ----

bool RedoJournal::ShouldJournalCall(const Call &call) {
    // A call flagged not to record, or one made while a kept call is running, is never journaled.
    if (!call.record || redo_state().runsInsideKeptCall > 0)
        return false;
    if (m_redoingThisCall == nullptr)
        return true;
    // A null method name on either side never matches, so such a nested call is skipped.
    if (call.klass == m_redoingThisCall->klass && call.method_name != nullptr &&
        m_redoingThisCall->method_name != nullptr &&
        std::strcmp(call.method_name, m_redoingThisCall->method_name) == 0)
        return true;
    KEL_REDO_TRACE("Re-recording ignoring nested call to %s inside %s\n",
                   call.method_name != nullptr ? call.method_name : "",
                   m_redoingThisCall->method_name != nullptr ? m_redoingThisCall->method_name : "");
    return false;
}

void RedoJournal::BeforeCall(const Call &call) {
    // Inputs are collected only for calls AddCall would keep. Each unknown input either gets a
    // .SidLookup recorded from a known context or disables redo of the newest mark.
    if (redo_state().undoCallbackState != NotInCallback || !IsEnabled() || !ShouldJournalCall(call))
        return;
    m_recordContext->BeginCall();
    // Collecting reads the call's values; it changes nothing in the frame.
    const_cast<Call &>(call).CollectTags(ARG_IN, *m_recordContext);
    // SetMark reads this name and discards a first mark set from inside any call other than
    // SetUndoMark or Redo.
    internal::redo_set_name_in_progress(call.method_name);
}

void RedoJournal::AddCall(const Call &call, bool force) {
    // Cleared first, so it is gone on every return below and does not reach the SetMark that
    // follows.
    internal::redo_set_name_in_progress(nullptr);
    const UndoCallbackState state = redo_state().undoCallbackState;
    if (redo_state().trace) {
        ERROR_lprintf("Journal for redo: %s: possible %s: enabled: %s: ",
                      internal::redo_callback_state_name(state), true_false(m_possible),
                      true_false(IsEnabled()));
        call.DebugPrint();
    }
    // Calls made inside the host's pre or post undo callbacks are never kept.
    if (state == InPreCallback || state == InPostCallback)
        return;
    // Before the first mark there is no record context yet; the switch alone
    // decides, so that a call made then is kept in the journal's own mark.
    if (m_recordContext != nullptr ? !IsEnabled() : !m_enabled)
        return;
    if (!force && !ShouldJournalCall(call))
        return;
    // Since the name was just cleared, SetMark's first-mark discard cannot apply, and a mark with
    // id -1 is pushed to hold this call.
    if (m_markList == nullptr)
        SetMark(-1);
    const char *name = call.method_name;
    // A call whose name contains UndoLast or UndoToMark, or is exactly Redo, is never kept in any
    // mark.
    if (redo_name_contains(name, "UndoLast") || redo_name_contains(name, "UndoToMark") ||
        redo_name_is(name, "Redo")) {
        KEL_REDO_TRACE("do not journal call\n");
        return;
    }
    if (m_markList == nullptr || m_markList->Empty()) {
        KEL_REDO_TRACE("mark list is empty - nothing to attach call to\n");
        return;
    }
    Mark *newest = m_markList->Back();
    // Any new call kept outside a redo empties the redo list. The one exception is a SetUndoMark
    // reaching a still-empty mark during a post menu-op, which only flags that mark as a lone menu
    // op.
    if (!IsRedoing()) {
        if (state == InPostMenuOp && newest->m_journalSize == 0 &&
            redo_name_contains(name, "SetUndoMark"))
            newest->m_loneMenuOp = 1;
        else
            ClearRedoList();
    }
    newest->AddCall(call, *m_recordContext);
}

// ---- the host's undo marks ----

void RedoJournal::SetMark(int id) {
    internal::RedoUnitState &unit = redo_state();
    // Tracing is decided afresh at every mark.
    unit.trace = MACH__checking_level > 0 && RDEBUG_ask_flag("REDO", 1) == 1;
    const bool outside = !KEL_is_wj_context();
    if (outside)
        KEL_REDO_TRACE("$$$$$$$$$$$$$$$$ Mark set outside WJ call "
                       "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$\n");
    KEL_REDO_TRACE("############### SET MARK %d ####################\n", id);
    if (m_markList == nullptr)
        m_markList = new MarkList;
    if (m_recordContext == nullptr)
        m_recordContext = new RecordContext;
    // A first mark set from inside another kept call is dropped, so that call's own work is not
    // split across marks.
    if (m_markList->Empty() && !IsRedoing() && unit.nameInProgress != nullptr &&
        !redo_name_is(unit.nameInProgress, "SetUndoMark") &&
        !redo_name_is(unit.nameInProgress, "Redo")) {
        KEL_REDO_TRACE("REDO: discarding this mark because it was the first mark and set from %s\n",
                       unit.nameInProgress);
        return;
    }
    // The constructor saves the context's checkpoint, which turns change logging on, and records
    // the canned session tags as outputs.
    Mark *mark = new Mark(id, *m_recordContext);
    if (outside)
        mark->m_setOutsideCall = 1;
    if (!m_possible) {
        m_recordContext->Clear();
        mark->DisableRedo();
    }
    m_markList->PushBack(mark);
}

void RedoJournal::Undo(int id) {
    KEL_REDO_TRACE("############### UNDO %d ####################\n", id);
    if (m_markList == nullptr)
        return;
    // An undo to the newest mark before any call was kept just drops that mark; there is nothing
    // to restore.
    if (Mark *newest = m_markList->Back(); newest != nullptr && newest->m_id == id) {
        if (newest->m_journalSize == 0) {
            KEL_REDO_TRACE("undo within one WJ call discard mark\n");
            m_markList->Delete(newest);
            keep_changes_for_the_marks();
            return;
        }
        if (newest->m_beingClearedForRedo) {
            KEL_REDO_TRACE("mark just being cleared for redo\n");
            return;
        }
    }
    // The replay context is cleared on every undo that gets this far. Both the redo list and the
    // replay context are created on the first such undo.
    if (m_replayContext != nullptr)
        m_replayContext->Clear();
    if (m_redoList == nullptr) {
        m_redoList = new MarkList;
        if (m_replayContext == nullptr)
            m_replayContext = new ReplayContext;
    }
    // An unknown id pops nothing; the lists stay as they are.
    if (m_markList->Find(id) == nullptr) {
        KEL_REDO_TRACE("Mark undone to was not on mark list\n");
        return;
    }
    Mark *target = nullptr;
    // Pops from the back until the id is reached. For example, with marks 1, 2, 3, Undo(2) pops 3
    // and then 2; with redo allowed, the redo list then starts 2, 3, and otherwise both are
    // deleted.
    while (target == nullptr) {
        Mark *mark = m_markList->TakeBack();
        KEL_REDO_TRACE("undo: latest mark on journal %d, redo allowed %s\n", mark->m_id,
                       yes_no(m_allowRedoOfUndo));
        if (m_allowRedoOfUndo)
            m_redoList->PushFront(mark);
        if (mark->m_id == id)
            target = mark;
        else if (!m_allowRedoOfUndo)
            delete mark;
    }
    // Reverts the known tags to their state when the target mark was made. This has to come before
    // the delete below, which frees the checkpoint.
    m_recordContext->Restore(target->SavedCheckpoint());
    if (!m_allowRedoOfUndo)
        delete target;
    // The mark now oldest bounds the log; an empty list stops logging.
    keep_changes_for_the_marks();
}

void RedoJournal::DeleteMark(int id) {
    const bool outside = !KEL_is_wj_context();
    if (outside)
        KEL_REDO_TRACE("$$$$$$$$$$$$$$$$ Mark deleted outside WJ call "
                       "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$\n");
    KEL_REDO_TRACE("############### DELETE MARK %d ####################\n", id);
    // A mark just undone to waits at the front of the redo list, so it is only flagged and left in
    // place.
    if (m_redoList != nullptr && !m_redoList->Empty() && m_redoList->Front()->m_id == id) {
        m_redoList->Front()->m_deletedWhileWaiting = 1;
        KEL_REDO_TRACE("Mark was just undone to\n");
        return;
    }
    if (m_markList == nullptr)
        return;
    Mark *mark = m_markList->Find(id);
    if (mark == nullptr) {
        KEL_REDO_TRACE("did not find deleted mark\n");
        return;
    }
    // A mismatch is only traced, and the deletion goes ahead.
    if ((mark->m_setOutsideCall != 0) != outside)
        KEL_REDO_TRACE("############### MISMATCHED set and delete for MARK %d "
                       "####################\n",
                       id);
    // The deleted mark's calls move onto the mark before it, and a disabled mark disables that
    // mark too. The first mark has no predecessor, so its calls go with it.
    if (Mark *before = m_markList->Before(mark)) {
        before->Merge(*mark);
        if (mark->m_redoDisabled)
            before->DisableRedo();
    }
    m_markList->Delete(mark);
    // With no marks left, no tag needs to stay known.
    if (m_markList->Empty())
        m_recordContext->Clear();
    keep_changes_for_the_marks();
}

} // namespace Kel
} // namespace Orv
