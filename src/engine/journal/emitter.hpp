// The statement emitter: the one sink of journal text (KEL_printf in
// kelcore/emitter.h), the indentation, captures of text to be placed
// elsewhere, comment lines and trailing comments, and the printers of
// literal values. Main thread only.
#ifndef KELCORE_ENGINE_EMITTER_HPP
#define KELCORE_ENGINE_EMITTER_HPP

#include <cassert>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "engine/call/call_frames.hpp"
#include "engine/call/short_copy.hpp"
#include "engine/journal/journal_encoding.hpp"
#include "engine/journal/journal_state.hpp"
#include "kelcore/emitter.h"
#include "kelcore/export.h"

struct TEXT_s;

// Writes text as comment lines (one marker per line; an empty line gets the
// marker alone). While the autotest XML stream is active each line becomes a
// log-line statement instead.
KEL_INTERNAL void kel_write_comment(const char *text);
// The same, always as plain comment lines (the journal's header comment).
KEL_INTERNAL void kel_write_plain_comment(const char *text);
// The library's own comment lines, formatted, written where its text goes
// (inside the statement being written). Host code's comments
// (KEL_comment) are text of their own.
KEL_INTERNAL void kel_comment(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Adds to the comment written at the end of the current journal line.
KEL_INTERNAL void kel_add_trailing_comment(const char *format, ...)
    __attribute__((format(printf, 1, 2)));

KEL_INTERNAL void kel_increase_indent();
KEL_INTERNAL void kel_decrease_indent();
KEL_INTERNAL int kel_indentation();

// Captures: while one is open, KEL_printf appends to the newest instead of
// the file. Push does nothing when no journal file is open. Pop answers the
// captured text (persistent; the caller frees), or a new empty string when
// no capture is open.
KEL_INTERNAL void kel_push_capture();
KEL_INTERNAL char *kel_pop_capture();
KEL_INTERNAL int kel_capture_depth();

// Emitter state around a journal: open sets indentation 0 and line start,
// close drops every capture; both drop a pending trailing comment and any
// text not yet written.
KEL_INTERNAL void kel_emitter_reset_for_open();
KEL_INTERNAL void kel_emitter_reset_for_close();
// Writes text not yet written (with one write) and flushes the file;
// before the journal closes, outside any statement.
KEL_INTERNAL void kel_flush_journal_text();
// After a fault that a guard entered with depth frames open (as a guarded
// entry counts them) caught: the statements and captures begun with more
// frames open, whose ends the fault skipped, are dropped, and the emitter
// is as it was before them.
KEL_INTERNAL void kel_emitter_unwind_to(int depth);
// The text of a recorded call is one statement, from its argument phase
// on: text written while its arguments are reported (input arrays, null
// and found objects' declarations) opens it, and the statement writer goes
// on in it. Begin opens it at once, for a call begun while another's text
// is open (host code that call asked something made it): it is written,
// whole, before that one. Park sets the argument phase aside, holding no
// writing stretch, while the call's implementation runs.
KEL_INTERNAL void kel_begin_call_text();
// The statement being written names an object by a variable that the
// given statement (set aside, still being written) binds: it is written
// right after that one, or left out with it.
KEL_INTERNAL void kel_statement_follows(unsigned statement);
// The text of a call whose implementation is running (the frame at depth,
// as a guarded entry counts them): its argument phase's, parked, or, when
// it wrote none, an empty one parked now where it would stand, so that a
// statement can wait for the call's statement. 0 when none can be.
KEL_INTERNAL unsigned kel_transaction_of_call(const Orv::Kel::Call *call, int depth);
// Text that stands before the statement proper (after its call's argument
// phase) but is asked for once the statement is written: the history-mode
// check, whose questions to the host follow the statement's.
KEL_INTERNAL void kel_write_before_statement(const char *text);
KEL_INTERNAL void kel_park_call_text();
// After host code asked something in the middle of a statement that was
// being written returned: when it left the journal paused, the statement
// is dropped at its end. A pause taken back before it returned leaves the
// statement whole.
KEL_INTERNAL void kel_emitter_after_host_code();
// The emitter holds journal text (a statement, set aside or not, or a
// capture): the back-end it is written with must stay.
KEL_INTERNAL bool kel_emitter_holds_text();
// The number of the journal line being written, the text of a statement
// still open counted.
KEL_INTERNAL int kel_journal_line();

// The texts one after the other as they are, without asking the text gate:
// into the open statement's text, else (outside a statement, or into a
// capture) one piece at a time as KEL_printf("%s", text) writes each. The
// out-of-line way of the writers below.
KEL_INTERNAL void kel_write_ungated_texts(std::initializer_list<std::string_view> texts);

namespace Orv {
namespace Kel {
namespace internal {
// The text of the open statement while text goes straight into it (no
// capture is open); null otherwise. Kept by the emitter.
KEL_INTERNAL extern JournalBytes *g_statement_text;
// A statement is being written: the text gate it began with decides for
// all of its text. Kept by the emitter.
KEL_INTERNAL extern bool g_statement_open;
// The number of the statement being written (0: none), which names what
// it binds; and the number of argument phases parked.
KEL_INTERNAL extern unsigned g_statement_id;
KEL_INTERNAL extern int g_parked_statements;
} // namespace internal
} // namespace Kel
} // namespace Orv

// At the end of a call whose frame is at depth + 1: its text still open or
// parked (it wrote no statement) is dropped.
inline void kel_emitter_end_of_call(int depth) {
    if (Orv::Kel::internal::g_statement_open || Orv::Kel::internal::g_parked_statements != 0)
        kel_emitter_unwind_to(depth);
}

// A piece of statement text: a literal by its length known when compiled,
// any other text as its view.
template <std::size_t N> constexpr std::string_view kel_statement_piece(const char (&literal)[N]) {
    return std::string_view(literal, N - 1);
}
inline std::string_view kel_statement_piece(std::string_view text) { return text; }

// The statement writer's own pieces (literals and views; never a char
// array holding a shorter text, which would be taken whole), written
// without asking the text gate: the statement began under it. Copied
// inline into the statement's text, a literal by a move or two of its
// known size.
template <typename... Pieces> inline void kel_write_statement_texts(const Pieces &...pieces) {
    if (JournalBytes *out = Orv::Kel::internal::g_statement_text) {
        const std::size_t total = (kel_statement_piece(pieces).size() + ...);
        if (char *o = out->SpareRoom(total)) {
            ((kel_copy_short(o, kel_statement_piece(pieces).data(),
                             kel_statement_piece(pieces).size()),
              o += kel_statement_piece(pieces).size()),
             ...);
            out->Commit(total);
            return;
        }
    }
    kel_write_ungated_texts({kel_statement_piece(pieces)...});
}

// Writes the texts one after the other as they are (nothing is read as a
// format), as KEL_printf("%s", text) would write each: the way names,
// tokens and expressions are written. Inside a statement they go into its
// text (or a capture open in it), under the gate the statement was begun
// with; elsewhere the text gate is asked first. A literal's length is known where it is
// written; a text held by a pointer is passed through kel_piece.
template <typename... Pieces> inline void kel_write_journal_texts(const Pieces &...pieces) {
    if (!Orv::Kel::internal::g_statement_open && !kel_should_write_journal())
        return;
    kel_write_statement_texts(pieces...);
}
// A text held by a pointer as a piece; null is written "(null)", as
// KEL_printf writes it. A text of a call frame's room is not measured: its
// length is kept before it.
inline std::string_view kel_piece(const char *text) {
    if (kel_is_call_text(text)) {
        const std::string_view piece(text, static_cast<unsigned char>(text[-1]));
        assert(piece.size() == std::strlen(text));
        return piece;
    }
    return text != nullptr ? std::string_view(text) : std::string_view("(null)");
}

// Literal printers of the current language.
KEL_INTERNAL void kel_write_text_literal(const TEXT_s *text);
KEL_INTERNAL void kel_write_string_literal(const char *locale_string);
KEL_INTERNAL void kel_write_double(double value);
KEL_INTERNAL const char *kel_logical_token(bool value);
KEL_INTERNAL void kel_write_logical(bool value);

namespace Orv {
namespace Kel {

// A statement reaches the file whole, or not at all. While one is open the
// journal text is collected, already encoded, and written with one write,
// the file flushed, when it ends; text outside statements is written and
// flushed by each KEL_printf. Either way no completed text is held back
// once the writer returns. The text gate asked before it began decides for
// all of it. It is dropped, with a note naming its call, when an exception
// ends it, when host code asked in its middle leaves the journal paused,
// when the journal is stopped or closed (the process exiting) before its
// end, when its text cannot be kept, or when a fault skips its end. A
// statement begun in its middle (a call made by host code it asked
// something) sets it aside and is written before it.
class KEL_INTERNAL JournalStatement {
public:
    // call: whose statement it is (named when it is dropped), or null.
    explicit JournalStatement(const Call *call = nullptr);
    // Ends it, unless End did: written whole, or dropped when an exception
    // is leaving its scope.
    ~JournalStatement();
    JournalStatement(const JournalStatement &) = delete;
    JournalStatement &operator=(const JournalStatement &) = delete;

    // Writes it whole, or drops it; true when it was written.
    bool End();

private:
    bool Finish(const char *failure);

    unsigned m_id = 0;
    bool m_ended = false;
};

// While a journal's head or end is written with a statement open (host code
// the statement asked something opened or closed a journal), that
// statement is set aside; on closing, every open statement is dropped,
// noted in the system log and by a comment line before the journal's end.
class KEL_INTERNAL JournalOutsideStatement {
public:
    explicit JournalOutsideStatement(bool closing);
    ~JournalOutsideStatement();
    JournalOutsideStatement(const JournalOutsideStatement &) = delete;
    JournalOutsideStatement &operator=(const JournalOutsideStatement &) = delete;

private:
    bool m_setAside = false;
};

// Collects the text written between Begin and End instead of writing it.
class KEL_INTERNAL JournalRedirect {
public:
    JournalRedirect() = default;
    ~JournalRedirect();
    JournalRedirect(const JournalRedirect &) = delete;
    JournalRedirect &operator=(const JournalRedirect &) = delete;

    void Begin();
    // The collected text (persistent; the caller frees), or null when Begin
    // was not called.
    char *End();

private:
    bool m_isRedirected = false;
    // Begin pushed a capture of its own (it cannot while no file is open);
    // only then may End take the newest capture.
    bool m_pushed = false;
};

} // namespace Kel
} // namespace Orv

#endif
