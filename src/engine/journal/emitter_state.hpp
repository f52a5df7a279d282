// The emitter's state, shared by the text sink (emitter.cpp) and the
// call's transactions (call_transaction.cpp): where text goes now, and the
// statements open or set aside. Main thread only.
#ifndef KELCORE_ENGINE_EMITTER_STATE_HPP
#define KELCORE_ENGINE_EMITTER_STATE_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "engine/call/call_frames.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_encoding.hpp"
#include "engine/journal/journal_exit_gate.hpp"
#include "engine/journal/journal_file.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/process_state.hpp"
#include "kelcore/export.h"

namespace Orv {
namespace Kel {
namespace internal {
namespace emit {

// Where the statement being written began, so that it can be dropped whole:
// the emitter is put back as it was then.
struct StatementStart {
    // The call whose statement it is (names it in the note of a drop).
    const Orv::Kel::Call *call = nullptr;
    // The frames open when it began (as a guarded entry counts them): a
    // fault caught by a guard entered with fewer frames skipped its end.
    int entry_depth = 0;
    int indentation = 0;
    bool at_line_start = true;
    int line = 1;
    int capture_depth = 0;
};

// Why the statement being written is dropped at its end (none: written).
enum StatementTrouble : unsigned char {
    // The journal closed in its middle: it was noted then, and what is
    // still written of it goes nowhere.
    kClosed = 1,
    // Its text could not grow: a failed write.
    kTextLost = 2,
    // Host code asked in its middle left the journal paused.
    kPaused = 4,
};

// The statement being written: the text of one call (its argument phase
// and its statement), or of a comment host code wrote.
struct OpenStatement {
    bool open = false;
    // It began in the middle of another, which it set aside.
    bool set_aside_outer = false;
    // Only its call's argument phase is written yet (the statement writer
    // has not taken it up): dropped, it is dropped without a note, as a
    // call that wrote no statement.
    bool arguments_only = false;
    unsigned char troubles = 0;
    unsigned id = 0;
    // A statement set aside whose object this one's call uses (it names it
    // by the variable that one binds): written after it, or not at all.
    unsigned follows = 0;
    // Where the statement proper begins in its encoded bytes (after its
    // call's argument phase), with the line state there: text asked for
    // after it that stands before it (the history-mode check) goes there.
    std::size_t statement_mark = 0;
    int mark_indentation = 0;
    bool mark_at_line_start = true;
    StatementStart start;
};

// A statement, and the captures open in it, set aside while a statement of
// a call made in its middle is written, or while a journal's head or end is.
struct SetAsideStatement {
    OpenStatement statement;
    JournalBytes text;
    JournalBytes encoded;
    JournalBytes after;
    std::vector<std::string> captures;
    std::vector<int> capture_entry_depths;
    int indentation = 0;
    bool at_line_start = true;
    char *trailing_comment = nullptr;
    int line = 1;
    // The frames open when it was set aside.
    int entry_depth = 0;
    // The argument phase of a call whose implementation is running: it
    // waits for the call's statement and holds no writing stretch.
    bool parked = false;
};

struct EmitterState {
    int indentation = 0;
    bool at_line_start = true;
    char *trailing_comment = nullptr; // persistent, or null
    // Open captures are the first capture_depth entries, newest last; the
    // strings keep their room for the next capture. Each has the frames
    // open when it began.
    std::vector<std::string> captures;
    std::vector<int> capture_entry_depths;
    int capture_depth = 0;
    // The text of the statement being written, not yet in the file: as
    // written (UTF-8), then encoded. The text is encoded in one go when the
    // statement ends, or before anything that changes how it is encoded
    // (the indentation, a trailing comment) or asks where it ends (the line
    // number).
    JournalBytes statement_text;
    JournalBytes encoded;
    // The encoded statements of calls on objects the open statement's call
    // makes, written after it with it.
    JournalBytes after;
    OpenStatement statement;
    unsigned last_statement_id = 0;
    // Newest last.
    std::vector<SetAsideStatement> set_aside;
    // How many of them are parked, and how many are not.
    int parked = 0;
    int unparked = 0;
    // A journal's head or end is being written: its text is no call's.
    int outside_statements = 0;
    // The emitter holds text of the journal's (a statement, set aside or
    // not, or a capture): one writing stretch for them all, which an exit
    // on another thread waits for.
    bool writing_held = false;
};

KEL_INTERNAL extern ProcessState<EmitterState> g_emitter;

// Text goes straight into the statement's text while a statement is open
// and no capture is; called whenever either depth changes. Inline: the
// opening and the end of every statement go through it.
[[gnu::always_inline]] inline void update_statement_text(EmitterState &state) {
    // Stored only when they change: an exit handler on another thread that
    // closes the journal puts the emitter back while the main thread, out
    // of every writing stretch, reads them.
    if (Orv::Kel::internal::g_statement_open != state.statement.open)
        Orv::Kel::internal::g_statement_open = state.statement.open;
    const unsigned id = state.statement.open ? state.statement.id : 0;
    if (Orv::Kel::internal::g_statement_id != id)
        Orv::Kel::internal::g_statement_id = id;
    Orv::Kel::internal::g_statement_text =
        state.statement.open && state.capture_depth == 0 ? &state.statement_text : nullptr;
    // The stretch ends with the last text held, by whatever path the
    // emitter got there (a statement's end, a capture taken, a fault's
    // unwinding, a close).
    if (state.writing_held && !state.statement.open && state.capture_depth == 0 &&
        state.unparked == 0) {
        state.writing_held = false;
        kel_end_journal_write();
        // A back-end replaced while the emitter held text written through
        // it is no longer used.
        if (Orv::Kel::internal::g_retired_backends_wait) [[unlikely]]
            kel_free_retired_backends();
    }
}

// Called before the emitter begins to hold text (a statement, a capture).
inline void hold_writing(EmitterState &state) {
    if (!state.writing_held) {
        kel_begin_journal_write();
        state.writing_held = true;
    }
}

// The frames open now, as a guarded entry counts them.
inline int entry_depth() {
    return kel_call_depth() + kel_call_overflow();
}

inline EmitterState &emitter() { return *g_emitter; }

// The sink's own steps the transactions take too.
KEL_INTERNAL void drop_trailing_comment();
// Hands the collected bytes to the file with one write and flushes it.
KEL_INTERNAL void flush_encoded(EmitterState &state);
KEL_INTERNAL void encode_statement_text(EmitterState &state);
// Opens the text of the current call's argument phase unless it is open.
KEL_INTERNAL void begin_argument_text(EmitterState &state);

} // namespace emit
} // namespace internal
} // namespace Kel
} // namespace Orv

#endif
