// Redo: the next undone mark is replayed call by call with its objects
// mapped to the current ones; a failed replay is undone by the host back to
// the first mark set after the redo began.
#include <exception>
#include <optional>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "engine/call/fault_guard.hpp"
#include "kelcore/bindings.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/session_tags.h"
#include "redo/redo_marks.hpp"
#include "redo/redo_state.hpp"

namespace Orv {
namespace Kel {

namespace {

constexpr int kRedoFailed = 3615007;
constexpr int kObjectNotFound = 3615012;
constexpr int kNothingToRedo = 3615019;
constexpr int kStatusZeroAccepted = 1050029;

using internal::redo_current_error;
using internal::redo_name_is;

// A status other than the recorded one that does not stop the replay.
bool accept_different_status(const Call &call, int status, int recorded) {
    return redo_name_is(call.method_name, "SetUndoMarkVisibility") ||
           redo_name_is(call.method_name, "SetUndoMarkName") ||
           (status == 0 && recorded == kStatusZeroAccepted);
}

// The replay context points at the recorded call being replayed and the
// journal at the call it runs, until the call is done however it ends.
class ReplayingCall {
public:
    ReplayingCall(ReplayContext &context, const RedoJournal::RecordedCall &recorded)
        : m_context(context) {
        m_context.SetCurrentMapPair(&recorded.m_mapPair);
        m_context.SetCurrentStrings(&recorded.m_strings);
    }
    ~ReplayingCall() {
        m_context.SetCurrentMapPair(nullptr);
        m_context.SetCurrentStrings(nullptr);
        RedoJournal::m_redoingThisCall = nullptr;
    }
    ReplayingCall(const ReplayingCall &) = delete;
    ReplayingCall &operator=(const ReplayingCall &) = delete;

private:
    ReplayContext &m_context;
};

// Asks the host to undo back to the mark. The undo is the host's code: a
// fault in it is raised as an error here, where the redo can still put its
// marks right, instead of jumping past the redo to a guard further out.
void undo_to_mark(int id) {
    const unsigned fault = internal::RunFaultGuarded([id] { RedoJournal::m_doUndoFunction(id); });
    if (fault != 0)
        ERROR_raise(__FILE__, __LINE__, kRedoFailed,
                    "the undo to mark %d failed with exception %08x", id, fault);
}

// The first mark set after the redo began (the marks of the mark list are
// in the order they were made), or null.
RedoJournal::Mark *first_mark_after(unsigned long serial) {
    if (RedoJournal::m_markList == nullptr)
        return nullptr;
    for (RedoJournal::Mark *mark : RedoJournal::m_markList->Marks()) {
        if (mark->Serial() > serial)
            return mark;
    }
    return nullptr;
}

// After a failed replay: the host undoes what the replay did, back to the
// first mark set after the redo began, the waiting marks are dropped and
// the failure is reported. Without such a mark nothing is undone and the
// redo list stays.
[[noreturn]] void recover(Orv::Error::Severe error, unsigned long lastSerial) {
    const int code = error.askCode();
    RedoJournal::Mark *recovery = first_mark_after(lastSerial);
    if (recovery == nullptr || recovery->Id() == -1)
        ERROR_severe(__FILE__, __LINE__, kRedoFailed, "no mark to recover to");
    try {
        undo_to_mark(recovery->Id());
    } catch (...) {
        // The failure of the replay is the one to report.
        redo_current_error(__FILE__, __LINE__);
    }
    if (RedoJournal::m_redoList != nullptr)
        RedoJournal::m_redoList->Clear();
    if (code == kObjectNotFound)
        ERROR_exception(__FILE__, __LINE__, kRedoFailed);
    error.reThrow();
}

// Recording paused and redo switched on while a mark replays; both set back
// and the mark deleted however the replay ends.
class ReplayScope {
public:
    explicit ReplayScope(RedoJournal::Mark *mark)
        : m_mark(mark), m_journalState(KEL_pause_recording()), m_enabled(RedoJournal::m_enabled) {
        RedoJournal::m_enabled = true;
    }
    ~ReplayScope() {
        KEL_unpause_recording(m_journalState);
        RedoJournal::m_enabled = m_enabled;
        delete m_mark;
    }
    ReplayScope(const ReplayScope &) = delete;
    ReplayScope &operator=(const ReplayScope &) = delete;

private:
    RedoJournal::Mark *m_mark;
    JournalState m_journalState;
    bool m_enabled;
};

} // namespace

bool RedoJournal::IsRedoPossible() {
    if (!m_enabled) {
        KEL_REDO_TRACE("Orv::Kel::RedoJournal::IsRedoPossible: redo not enabled\n");
        return false;
    }
    const bool listed = m_redoList != nullptr && !m_redoList->Empty();
    if (listed)
        KEL_REDO_TRACE("Orv::Kel::RedoJournal::IsRedoPossible first mark enabled %s size %d\n",
                       m_redoList->Front()->m_redoDisabled ? "no" : "yes", m_redoList->Count());
    else
        KEL_REDO_TRACE("Orv::Kel::RedoJournal::IsRedoPossible no redolist\n");
    return listed && !m_redoList->Front()->m_redoDisabled;
}

int RedoJournal::Redo() {
    KEL_REDO_TRACE("############### REDO ####################\n");
    if (m_redoList == nullptr || m_redoList->Empty())
        return kNothingToRedo;
    // Without the host's undo function neither the preparation nor a
    // recovery could undo anything: refused before anything changes.
    if (m_doUndoFunction == nullptr)
        ERROR_raise(__FILE__, __LINE__, kRedoFailed, "no undo function to redo with");
    m_possible = true;
    Mark *newest = m_markList != nullptr ? m_markList->Back() : nullptr;
    if (newest != nullptr && newest->m_journalSize == 1 && newest->m_loneMenuOp &&
        redo_name_is(newest->FirstCall()->m_call.method_name, "SetUndoMark")) {
        KEL_REDO_TRACE("##: should undo to %d\n", newest->m_id);
        newest->m_beingClearedForRedo = 1;
        try {
            undo_to_mark(newest->m_id);
        } catch (...) {
            if (m_markList->Back() == newest)
                newest->m_beingClearedForRedo = 0;
            throw;
        }
    }
    // Marks made from here on are the replay's own.
    newest = m_markList != nullptr ? m_markList->Back() : nullptr;
    const unsigned long lastSerial = newest != nullptr ? newest->Serial() : 0;
    std::optional<Orv::Error::Severe> held;
    {
        Mark *mark = m_redoList->TakeFront();
        ReplayScope scope(mark);
        try {
            mark->Replay(*m_replayContext);
        } catch (...) {
            held = redo_current_error(__FILE__, __LINE__);
        }
    }
    if (held)
        recover(*held, lastSerial);
    return 0;
}

void RedoJournal::Mark::Replay(ReplayContext &replayContext) {
    KEL_REDO_TRACE("Replaying mark %d:\n", m_id);
    for (int which = KEL_CANNED_SESSION; which <= KEL_CANNED_ACTIVE_SKETCH; ++which)
        replayContext.AddTagMapping(m_cannedTags[static_cast<size_t>(which)],
                                    KEL_get_canned_tag(static_cast<KEL_canned_tag_t>(which)));
    bool first = true;
    for (RecordedCall &recorded : m_journal) {
        if (internal::redo_state().trace) {
            ERROR_lprintf("Start to redo: ");
            recorded.Dump();
        }
        const bool keepMark = first && !m_deletedWhileWaiting &&
                              redo_name_is(recorded.m_call.method_name, "SetUndoMark");
        first = false;
        if (keepMark)
            RerecordMark(recorded);
        else
            ReplayCall(recorded, replayContext);
    }
}

// The host did not delete the mark while it waited: instead of setting a
// new one through the call, the journal makes it again and records the call
// into it.
void RedoJournal::Mark::RerecordMark(RecordedCall &recorded) {
    KEL_REDO_TRACE("Not replaying SetUndoMark as the mark was not deleted\n");
    RedoJournal::SetMark(m_id);
    std::optional<Orv::Error::Severe> held;
    m_redoingThisCall = &recorded.m_call;
    try {
        RedoJournal::BeforeCall(recorded.m_call);
        RedoJournal::AddCall(recorded.m_call, true);
    } catch (...) {
        held = redo_current_error(__FILE__, __LINE__);
    }
    m_redoingThisCall = nullptr;
    if (held)
        held->reThrow();
}

void RedoJournal::Mark::ReplayCall(RecordedCall &recorded, ReplayContext &replayContext) {
    Call copy;
    copy.CopyFrom(recorded.m_call);
    ReplayingCall current(replayContext, recorded);
    try {
        copy.RemapInputs(replayContext);
    } catch (...) {
        Orv::Error::Severe error = redo_current_error(__FILE__, __LINE__);
        ERROR_lprintf("Failure occurred while trying to prepare for replay: ");
        copy.DebugPrint();
        error.reThrow();
    }
    if (internal::redo_state().trace) {
        ERROR_lprintf("prepared: ");
        copy.DebugPrint();
    }
    const int recordedStatus = copy.return_code;
    m_redoingThisCall = &copy;
    // A wrapper left by an exception of no standard type keeps its frame.
    const int depth = Bind::EntryDepth();
    try {
        copy.FreeOutputs();
        const char *name = copy.method_name != nullptr ? copy.method_name : "";
        // The replayed call runs the host's code: a fault in it is a failed
        // replay like any other, and this frame is where the replay's state
        // is put back.
        int status = 0;
        const unsigned fault = internal::RunFaultGuarded([&] { status = copy.Invoke(); });
        if (fault != 0)
            ERROR_raise(__FILE__, __LINE__, kRedoFailed,
                        "executing call %s during undo failed with exception %08x", name, fault);
        if (status != recordedStatus) {
            if (!accept_different_status(copy, status, recordedStatus))
                ERROR_raise(__FILE__, __LINE__, status != 0 ? status : kRedoFailed,
                            "executing call %s during undo failed %d, when recorded status was %d",
                            name, status, recordedStatus);
            KEL_REDO_TRACE("Ignore failure/different status of %s\n", name);
        }
        // The recorded pointer is the one later calls name the object by.
        if (copy.destroyed)
            replayContext.PtrDestroyed(recorded.m_call.subject_ptr);
    } catch (...) {
        Orv::Error::Severe error = redo_current_error(__FILE__, __LINE__);
        Bind::RestoreDepth(depth);
        ERROR_lprintf("Failure occurred while executing: ");
        copy.DebugPrint();
        error.reThrow();
    }
    copy.MapRecordedOutputs(recorded.m_call, replayContext);
}

} // namespace Kel
} // namespace Orv
