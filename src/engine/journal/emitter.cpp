#include "engine/journal/emitter.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "engine/call/c_entry_guard.hpp"
#include "engine/call/short_copy.hpp"
#include "engine/journal/call_transaction.hpp"
#include "engine/journal/comment_lines.hpp"
#include "engine/journal/formatted_text.hpp"
#include "engine/journal/journal_encoding.hpp"
#include "engine/journal/journal_exit_gate.hpp"
#include "engine/journal/journal_file.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/process_state.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/records.hpp"
#include "kelcore/test_print.hpp"

namespace Orv {
namespace Kel {
namespace internal {
JournalBytes *g_statement_text = nullptr;
bool g_statement_open = false;
unsigned g_statement_id = 0;
int g_parked_statements = 0;
} // namespace internal
} // namespace Kel
} // namespace Orv

namespace {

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

ProcessState<EmitterState> g_emitter;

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
        // A back-end replaced while the emitter held text of its own takes
        // over now.
        if (Orv::Kel::internal::g_backend_replacement_waits) [[unlikely]]
            kel_apply_deferred_backend();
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

void drop_trailing_comment() {
    SM_free(emitter().trailing_comment);
    emitter().trailing_comment = nullptr;
}

// Hands the collected bytes to the file with one write and flushes it.
void flush_encoded(EmitterState &state) {
    if (state.encoded.Empty())
        return;
    FILE *file = kel_journal_file();
    if (file != nullptr) {
        bool ok = std::fwrite(state.encoded.Data(), 1, state.encoded.Size(), file) ==
                  state.encoded.Size();
        ok = std::fflush(file) == 0 && ok;
        if (!ok)
            kel_note_journal_write_failure();
    }
    state.encoded.Clear();
}

void encode(EmitterState &state, const char *text) {
    if (!kel_encode_text(state.encoded, KEL_get_current_file_format(), state.indentation,
                         &state.at_line_start, text, &state.trailing_comment))
        kel_note_journal_write_failure();
}

void encode_statement_text(EmitterState &state) {
    JournalBytes &text = state.statement_text;
    if (text.Empty())
        return;
    // The padding is zeros: the text ends at its first.
    static const char kZeros[kEncodePadding] = {};
    const KEL_file_format_t format = KEL_get_current_file_format();
    bool encoded = false;
    try {
        std::memcpy(text.Room(kEncodePadding), kZeros, kEncodePadding);
        encoded = kel_encode_padded(state.encoded, format, state.indentation,
                                    &state.at_line_start, text.Data(), text.Size(),
                                    &state.trailing_comment);
    } catch (const std::bad_alloc &) {
        // No room for the encoded copy: the statement is a failed write,
        // dropped at its end; nothing of it is kept.
        state.encoded.Clear();
        if (state.statement.open)
            state.statement.troubles |= kTextLost;
    }
    if (!encoded)
        kel_note_journal_write_failure();
    text.Clear();
}

// Text of the statement being written was lost (its buffer could not
// grow): the statement is dropped at its end, as a failed write.
void lose_statement_text(EmitterState &state) {
    if (!state.statement.open)
        return;
    state.statement.troubles |= kTextLost;
    kel_note_journal_write_failure();
}

// Names the call of a statement left out of the journal: in the system log
// and, when the journal goes on outside any statement, as a comment line
// where the statement would have stood.
void note_dropped(EmitterState &state, const StatementStart &start, const char *reason) {
    const Orv::Kel::Call *call = start.call;
    const char *klass =
        call != nullptr && call->klass != nullptr && call->klass->full_name != nullptr
            ? call->klass->full_name
            : "<null>";
    const char *method =
        call != nullptr && call->method_name != nullptr ? call->method_name : "<null>";
    ERROR_lprintf("KEL - the statement of %s.%s was left out of the journal: %s\n", klass, method,
                  reason);
    if (state.statement.open || state.capture_depth > 0 || !kel_should_write_journal())
        return;
    try {
        const std::string text =
            std::string("The statement of ") + klass + "." + method + " was left out: " + reason;
        kel_write_plain_comment(text.c_str());
    } catch (...) {
        // The system log has it.
    }
}

// Forgets the text of the statement being written and puts the emitter
// back as it was when the statement began.
void discard_statement_text(EmitterState &state) {
    const StatementStart &start = state.statement.start;
    if (Orv::Kel::internal::g_held_bindings != 0)
        kel_drop_bindings(state.statement.id);
    state.statement_text.Clear();
    state.encoded.Clear();
    state.after.Clear();
    state.indentation = start.indentation;
    state.at_line_start = start.at_line_start;
    drop_trailing_comment();
    kel_journal_line_number() = start.line;
    if (state.capture_depth > start.capture_depth)
        state.capture_depth = start.capture_depth;
}

// Moves the statement being written (its text, its captures, where its
// lines stand) aside: the emitter goes on as it was when that statement
// began, until restore_set_aside brings it back.
[[gnu::cold, gnu::noinline]] void set_aside_statement(EmitterState &state, bool parked = false) {
    state.set_aside.emplace_back();
    SetAsideStatement &aside = state.set_aside.back();
    aside.parked = parked;
    if (parked)
        Orv::Kel::internal::g_parked_statements = ++state.parked;
    else
        ++state.unparked;
    aside.statement = state.statement;
    std::swap(aside.text, state.statement_text);
    std::swap(aside.encoded, state.encoded);
    std::swap(aside.after, state.after);
    for (int i = 0; i < state.capture_depth; ++i) {
        aside.captures.push_back(std::move(state.captures[static_cast<std::size_t>(i)]));
        aside.capture_entry_depths.push_back(
            state.capture_entry_depths[static_cast<std::size_t>(i)]);
    }
    aside.indentation = state.indentation;
    aside.at_line_start = state.at_line_start;
    aside.trailing_comment = state.trailing_comment;
    aside.line = kel_journal_line_number();
    aside.entry_depth = entry_depth();
    const StatementStart start = state.statement.start;
    state.statement = OpenStatement();
    state.capture_depth = 0;
    state.indentation = start.indentation;
    state.at_line_start = start.at_line_start;
    state.trailing_comment = nullptr;
    kel_journal_line_number() = start.line;
    update_statement_text(state);
}

// Brings back the statement set aside last; the lines written meanwhile
// stand before it. A statement of a journal closed meanwhile is only
// waiting for its end: the emitter stays as it is (another journal may be
// open), and the statement's end leaves it so.
[[gnu::cold, gnu::noinline]] void restore_set_aside(EmitterState &state) {
    SetAsideStatement &aside = state.set_aside.back();
    if (aside.parked) {
        // Once the journal is taken by an exit on another thread, this
        // thread stops here, before it changes anything.
        hold_writing(state);
        Orv::Kel::internal::g_parked_statements = --state.parked;
    } else {
        --state.unparked;
    }
    if ((aside.statement.troubles & kClosed) != 0) {
        state.statement = aside.statement;
        state.statement.start.indentation = state.indentation;
        state.statement.start.at_line_start = state.at_line_start;
        state.statement.start.line = kel_journal_line_number();
        state.statement.start.capture_depth = state.capture_depth;
        SM_free(aside.trailing_comment);
        state.set_aside.pop_back();
        update_statement_text(state);
        return;
    }
    const int written = kel_journal_line_number() - aside.statement.start.line;
    drop_trailing_comment();
    state.statement = aside.statement;
    state.statement.start.line += written;
    state.statement_text.Clear();
    state.encoded.Clear();
    state.after.Clear();
    std::swap(aside.text, state.statement_text);
    std::swap(aside.encoded, state.encoded);
    std::swap(aside.after, state.after);
    const std::size_t count = aside.captures.size();
    if (state.captures.size() < count) {
        state.captures.resize(count);
        state.capture_entry_depths.resize(count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        state.captures[i] = std::move(aside.captures[i]);
        state.capture_entry_depths[i] = aside.capture_entry_depths[i];
    }
    state.capture_depth = static_cast<int>(count);
    state.indentation = aside.indentation;
    state.at_line_start = aside.at_line_start;
    state.trailing_comment = aside.trailing_comment;
    kel_journal_line_number() = aside.line + written;
    state.set_aside.pop_back();
    update_statement_text(state);
}

// The statement being written is over; one it set aside goes on.
[[gnu::always_inline]] inline void end_statement(EmitterState &state) {
    const bool restore = state.statement.set_aside_outer;
    state.statement.open = false;
    if (restore) [[unlikely]]
        restore_set_aside(state);
    else
        update_statement_text(state);
}

// Opens a statement; one already open is set aside (its call asked host
// code, which began this one): this one is written before it.
inline unsigned open_statement(EmitterState &state, const Orv::Kel::Call *call,
                               bool arguments_only) {
    hold_writing(state);
    const bool nested = state.statement.open;
    if (nested) [[unlikely]]
        set_aside_statement(state);
    OpenStatement &statement = state.statement;
    statement.open = true;
    statement.set_aside_outer = nested;
    statement.arguments_only = arguments_only;
    statement.troubles = 0;
    statement.follows = 0;
    statement.statement_mark = 0;
    statement.id = ++state.last_statement_id;
    statement.start = {call,
                       entry_depth(),
                       state.indentation,
                       state.at_line_start,
                       kel_journal_line_number(),
                       state.capture_depth};
    update_statement_text(state);
    return statement.id;
}

// The current frame, when it is a call in its argument phase.
const Orv::Kel::Call *call_in_arguments() {
    if (kel_call_overflow() > 0)
        return nullptr;
    const Orv::Kel::Call *call = kel_current_call();
    if (call == nullptr || !call->in_arguments || call->method_type == KEL_METHOD_WRAPPED_YT)
        return nullptr;
    return call;
}

bool is_arguments_of(const OpenStatement &statement, const Orv::Kel::Call *call) {
    return statement.open && statement.arguments_only && statement.start.call == call &&
           statement.start.entry_depth == entry_depth();
}

// Opens the text of the current call's argument phase unless it is open.
void begin_argument_text(EmitterState &state) {
    if (state.outside_statements > 0)
        return;
    const Orv::Kel::Call *call = call_in_arguments();
    if (call != nullptr && !is_arguments_of(state.statement, call))
        open_statement(state, call, true);
}

// The statement writer takes up the text the call's argument phase began:
// open, or parked while the call's implementation ran.
[[gnu::cold, gnu::noinline]] bool take_up_argument_text(EmitterState &state,
                                                         const Orv::Kel::Call *call) {
    if (!is_arguments_of(state.statement, call)) {
        if (state.statement.open || state.set_aside.empty())
            return false;
        const SetAsideStatement &top = state.set_aside.back();
        if (!top.parked || !top.statement.arguments_only || top.statement.start.call != call ||
            top.statement.start.entry_depth != entry_depth())
            return false;
        restore_set_aside(state);
    }
    state.statement.arguments_only = false;
    update_statement_text(state);
    // The statement proper begins here.
    encode_statement_text(state);
    state.statement.statement_mark = state.encoded.Size();
    state.statement.mark_indentation = state.indentation;
    state.statement.mark_at_line_start = state.at_line_start;
    return true;
}

// The statement being written names an object by a variable a statement
// set aside binds: it waits for that one, and goes with it. False when
// that one is no longer waiting to be written.
[[gnu::cold, gnu::noinline]] bool follow_set_aside(EmitterState &state) {
    OpenStatement &statement = state.statement;
    for (auto it = state.set_aside.rbegin(); it != state.set_aside.rend(); ++it) {
        if (it->statement.id != statement.follows)
            continue;
        if (!it->statement.open || (it->statement.troubles & kClosed) != 0)
            return false;
        JournalBytes &after = it->after;
        for (const JournalBytes *bytes : {&state.encoded, &state.after})
            after.Insert(after.Size(), bytes->Data(), bytes->Size());
        state.encoded.Clear();
        state.after.Clear();
        if (Orv::Kel::internal::g_held_bindings != 0)
            kel_hand_bindings(statement.id, statement.follows);
        return true;
    }
    return false;
}

void write_to_journal(const char *text) {
    EmitterState &state = emitter();
    if (state.capture_depth > 0) {
        state.captures[static_cast<std::size_t>(state.capture_depth - 1)] += text;
        return;
    }
    // The text of a call's argument phase is a statement's: it waits for the
    // call's statement.
    if (!state.statement.open)
        begin_argument_text(state);
    // A statement reaches the file whole, at its end; other text at once.
    if (state.statement.open) {
        const std::size_t length = std::strlen(text);
        if (length > 0) {
            std::memcpy(state.statement_text.Room(length), text, length);
            state.statement_text.Commit(length);
        }
        return;
    }
    const JournalWriteScope writing;
    encode(state, text);
    flush_encoded(state);
}

void write_formatted(const char *format, va_list args) {
    EmitterState &state = emitter();
    if (state.statement.open && state.capture_depth == 0) {
        // Most statement text is formatted straight into the statement's
        // buffer; what does not fit this room is formatted on its own.
        constexpr std::size_t kRoom = 512;
        char *const room = state.statement_text.Room(kRoom);
        va_list simple;
        va_copy(simple, args);
        char *const end =
            Orv::Kel::internal::FormattedText::FormatInto(room, room + kRoom, format, simple);
        va_end(simple);
        if (end != nullptr) {
            state.statement_text.Commit(static_cast<std::size_t>(end - room));
            return;
        }
    }
    Orv::Kel::internal::FormattedText formatted;
    if (formatted.Format(format, args))
        write_to_journal(formatted.text);
}

void write_comment_lines(const char *text, bool allow_log_lines) {
    if (text == nullptr || *text == '\0')
        return;
    const char *marker = kel_token(Orv::Kel::kTokenComment);
    if (allow_log_lines && Orv::Kel::Autotest::IsEnabled() && KEL_IsAutotestXMLStreamActive()) {
        // Each line becomes a literal of a log-line statement, which can
        // carry any character.
        for (const char *p = text; *p != '\0';) {
            const char *line_end = std::strchr(p, '\n');
            int length = static_cast<int>(line_end != nullptr ? line_end - p : std::strlen(p));
            char *line = SM_string_ncopy(p, length);
            kel_language().WriteLogLine(line);
            SM_free(line);
            if (line_end == nullptr)
                break;
            p = line_end + 1;
        }
        return;
    }
    std::vector<std::string> lines;
    kel_comment_lines(text, kel_current_backend_language(), lines);
    for (const std::string &line : lines) {
        if (line.empty())
            KEL_printf("%s\n", marker);
        else
            KEL_printf("%s %s\n", marker, line.c_str());
    }
}

// Non-finite doubles have no "%.15g" form any language reads; each language
// has its own constants.
const char *non_finite_text(double value) {
    const bool cpp = kel_current_backend_language() == KEL_LANGUAGE_CPP;
    const bool java = kel_current_backend_language() == KEL_LANGUAGE_JAVA;
    if (std::isnan(value))
        return cpp ? "std::numeric_limits<double>::quiet_NaN()" : "Double.NaN";
    if (value > 0) {
        if (cpp)
            return "std::numeric_limits<double>::infinity()";
        return java ? "Double.POSITIVE_INFINITY" : "Double.PositiveInfinity";
    }
    if (cpp)
        return "-std::numeric_limits<double>::infinity()";
    return java ? "Double.NEGATIVE_INFINITY" : "Double.NegativeInfinity";
}

} // namespace

void KEL_printf(const char *format, ...) {
    // Inside a statement the gate it began with decides for all its text.
    if (format == nullptr || (!Orv::Kel::internal::g_statement_open && !kel_should_write_journal()))
        return;
    va_list args;
    va_start(args, format);
    kel_c_entry(
        "KEL_printf", [&] { write_formatted(format, args); },
        [](int) { lose_statement_text(emitter()); });
    va_end(args);
}

void kel_write_ungated_texts(std::initializer_list<std::string_view> texts) {
    EmitterState &state = emitter();
    if (state.statement.open && state.capture_depth == 0) {
        // Room for all pieces at once, filled through a local cursor (the
        // buffer's own fields are not reread between pieces). The buffer
        // keeps its room, so it grows only in a journal's first statements;
        // when it cannot, the texts are lost as a failed write's are.
        std::size_t total = 0;
        for (std::string_view text : texts)
            total += text.size();
        if (total == 0)
            return;
        JournalBytes &out = state.statement_text;
        char *o = out.SpareRoom(total);
        if (o == nullptr) {
            o = kel_c_entry(
                "KEL_printf", [&] { return out.Room(total); },
                [](int) -> char * { return nullptr; });
            if (o == nullptr) {
                lose_statement_text(state);
                return;
            }
        }
        for (std::string_view text : texts) {
            kel_copy_short(o, text.data(), text.size());
            o += text.size();
        }
        out.Commit(total);
        return;
    }
    // Outside a statement (or into a capture) each piece goes as a text of
    // its own.
    kel_c_entry(
        "KEL_printf",
        [&] {
            std::string piece;
            for (std::string_view text : texts) {
                piece.assign(text.data(), text.size());
                write_to_journal(piece.c_str());
            }
        },
        [&state](int) { lose_statement_text(state); });
}

namespace {

// Formats a comment of host code; null when it cannot.
char *host_comment_text(const char *entry, const char *format, va_list args) {
    return kel_c_entry(
        entry, [&] { return SM_vsprintf(format, args); }, [](int) -> char * { return nullptr; });
}

// A comment of host code is text of its own: whole, on lines of its own,
// before the text of any call it was written in the middle of.
void write_host_comment(const char *entry, const char *heading, char *text) {
    kel_c_entry(
        entry,
        [&] {
            if (!kel_should_write_journal())
                return;
            Orv::Kel::JournalStatement comment;
            if (heading != nullptr)
                kel_write_comment(heading);
            kel_write_comment(text);
            comment.End();
        },
        [](int) {});
    SM_free(text);
}

} // namespace

void KEL_comment(const char *format, ...) {
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    char *text = host_comment_text("KEL_comment", format, args);
    va_end(args);
    write_host_comment("KEL_comment", nullptr, text);
}

void KEL_not_yet_implemented(const char *format, ...) {
    char *text = nullptr;
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        text = host_comment_text("KEL_not_yet_implemented", format, args);
        va_end(args);
    }
    write_host_comment("KEL_not_yet_implemented",
                       "Journaling of this operation is not yet implemented", text);
}

void kel_comment(const char *format, ...) {
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    char *text = SM_vsprintf(format, args);
    va_end(args);
    kel_write_comment(text);
    SM_free(text);
}

void kel_write_comment(const char *text) { write_comment_lines(text, true); }

void kel_write_plain_comment(const char *text) { write_comment_lines(text, false); }

void kel_add_trailing_comment(const char *format, ...) {
    if (format == nullptr || (!Orv::Kel::internal::g_statement_open && !kel_should_write_journal()))
        return;
    va_list args;
    va_start(args, format);
    char *text = SM_vsprintf(format, args);
    va_end(args);
    const JournalWriteScope writing;
    EmitterState &state = emitter();
    // The comment ends the line the text written so far is on.
    encode_statement_text(state);
    char *joined = state.trailing_comment != nullptr
                       ? SM_sprintf_persistent("%s, %s", state.trailing_comment, text)
                       : SM_string_copy_persistent(text);
    SM_free(text);
    SM_free(state.trailing_comment);
    state.trailing_comment = joined;
}

// The text written so far keeps the indentation it was written with.
void kel_increase_indent() {
    const JournalWriteScope writing;
    EmitterState &state = emitter();
    encode_statement_text(state);
    state.indentation += 2;
}

void kel_decrease_indent() {
    const JournalWriteScope writing;
    EmitterState &state = emitter();
    encode_statement_text(state);
    if (state.indentation > 0)
        state.indentation -= 2;
}

int kel_indentation() { return emitter().indentation; }

bool kel_emitter_holds_text() { return emitter().writing_held; }

void kel_push_capture() {
    if (kel_journal_file() == nullptr)
        return;
    EmitterState &state = emitter();
    hold_writing(state);
    if (static_cast<std::size_t>(state.capture_depth) == state.captures.size()) {
        state.captures.emplace_back();
        state.capture_entry_depths.push_back(0);
    }
    state.captures[static_cast<std::size_t>(state.capture_depth)].clear();
    state.capture_entry_depths[static_cast<std::size_t>(state.capture_depth)] = entry_depth();
    ++state.capture_depth;
    update_statement_text(state);
}

char *kel_pop_capture() {
    EmitterState &state = emitter();
    if (state.capture_depth == 0)
        return SM_string_copy_persistent("");
    --state.capture_depth;
    update_statement_text(state);
    return SM_string_copy_persistent(
        state.captures[static_cast<std::size_t>(state.capture_depth)].c_str());
}

int kel_capture_depth() { return emitter().capture_depth; }

int kel_journal_line() {
    const JournalWriteScope writing;
    encode_statement_text(emitter());
    return kel_journal_line_number();
}

void kel_emitter_reset_for_open() {
    EmitterState &state = emitter();
    state.statement_text.Clear();
    state.encoded.Clear();
    state.indentation = 0;
    state.at_line_start = true;
    drop_trailing_comment();
}

void kel_flush_journal_text() {
    EmitterState &state = emitter();
    encode_statement_text(state);
    flush_encoded(state);
}

void kel_emitter_reset_for_close() {
    EmitterState &state = emitter();
    state.statement_text.Clear();
    state.encoded.Clear();
    state.capture_depth = 0;
    update_statement_text(state);
    drop_trailing_comment();
}

void kel_statement_follows(unsigned statement) {
    EmitterState &state = emitter();
    if (!state.statement.open || statement == 0 || statement == state.statement.id)
        return;
    // Of the statements set aside, the one deepest in the stack is written
    // last: waiting for it waits for every other one too.
    for (const SetAsideStatement &aside : state.set_aside) {
        if (aside.statement.id == statement || aside.statement.id == state.statement.follows) {
            state.statement.follows = aside.statement.id;
            return;
        }
    }
}

void kel_write_before_statement(const char *text) {
    EmitterState &state = emitter();
    if (text == nullptr || *text == '\0')
        return;
    if (!state.statement.open || state.capture_depth > 0) {
        KEL_printf("%s", text);
        return;
    }
    const JournalWriteScope writing;
    encode_statement_text(state);
    OpenStatement &statement = state.statement;
    JournalBytes before;
    // A statement its call's argument phase did not begin starts with the
    // statement proper.
    const bool taken_up = statement.statement_mark != 0;
    bool at_line_start = taken_up ? statement.mark_at_line_start : statement.start.at_line_start;
    if (!kel_encode_text(before, KEL_get_current_file_format(),
                         taken_up ? statement.mark_indentation : statement.start.indentation,
                         &at_line_start, text, nullptr)) {
        kel_note_journal_write_failure();
        return;
    }
    state.encoded.Insert(std::min(statement.statement_mark, state.encoded.Size()), before.Data(),
                         before.Size());
}

unsigned kel_transaction_of_call(const Orv::Kel::Call *call, int depth) {
    EmitterState &state = emitter();
    if (call == nullptr || state.outside_statements > 0)
        return 0;
    // Its argument phase's text, parked; or the place it would stand: under
    // every text begun by the calls its implementation made.
    std::size_t at = state.set_aside.size();
    for (std::size_t i = 0; i < state.set_aside.size(); ++i) {
        const SetAsideStatement &aside = state.set_aside[i];
        if (aside.parked && aside.statement.start.call == call &&
            aside.statement.start.entry_depth == depth)
            return aside.statement.open ? aside.statement.id : 0;
        if (aside.statement.start.entry_depth > depth) {
            at = i;
            break;
        }
    }
    // The call wrote no text before its implementation: an empty one is
    // parked for it, begun where the texts above it began.
    const StatementStart &base = at < state.set_aside.size() ? state.set_aside[at].statement.start
                                 : state.statement.open      ? state.statement.start
                                                             : StatementStart{
                                                                   nullptr,
                                                                   0,
                                                                   state.indentation,
                                                                   state.at_line_start,
                                                                   kel_journal_line_number(),
                                                                   0};
    SetAsideStatement parked;
    parked.parked = true;
    parked.statement.open = true;
    parked.statement.arguments_only = true;
    parked.statement.id = ++state.last_statement_id;
    parked.statement.start = {call, depth, base.indentation, base.at_line_start, base.line, 0};
    parked.indentation = base.indentation;
    parked.at_line_start = base.at_line_start;
    parked.line = base.line;
    parked.entry_depth = depth;
    const unsigned id = parked.statement.id;
    state.set_aside.insert(state.set_aside.begin() + static_cast<std::ptrdiff_t>(at),
                           std::move(parked));
    Orv::Kel::internal::g_parked_statements = ++state.parked;
    return id;
}

void kel_begin_call_text() {
    // Also for a call that is not written (made while recording is paused,
    // or unrecorded): what it writes goes with it, never into the text it
    // was made in the middle of.
    begin_argument_text(emitter());
}

void kel_park_call_text() {
    EmitterState &state = emitter();
    const Orv::Kel::Call *call = call_in_arguments();
    if (call == nullptr || !is_arguments_of(state.statement, call))
        return;
    if (state.statement_text.Empty() && state.encoded.Empty() && state.capture_depth == 0 &&
        state.trailing_comment == nullptr && state.statement.follows == 0) {
        // Nothing written, nothing waited for: the statement will begin
        // afresh.
        if (Orv::Kel::internal::g_held_bindings != 0)
            kel_commit_bindings(state.statement.id);
        end_statement(state);
        return;
    }
    set_aside_statement(state, true);
}

void kel_emitter_after_host_code() {
    EmitterState &state = emitter();
    if (state.statement.open && !kel_should_write_journal())
        state.statement.troubles |= kPaused;
}

void kel_emitter_unwind_to(int depth) {
    EmitterState &state = emitter();
    for (;;) {
        if (state.statement.open && state.statement.start.entry_depth > depth) {
            const StatementStart start = state.statement.start;
            // A call that wrote no statement is left out as it always was.
            const bool noted =
                (state.statement.troubles & kClosed) != 0 || state.statement.arguments_only;
            discard_statement_text(state);
            end_statement(state);
            if (!noted)
                note_dropped(state, start, "host code it called faulted while it was written");
            continue;
        }
        if (!state.statement.open && !state.set_aside.empty() &&
            state.set_aside.back().entry_depth > depth) {
            restore_set_aside(state);
            continue;
        }
        break;
    }
    while (state.capture_depth > 0 &&
           state.capture_entry_depths[static_cast<std::size_t>(state.capture_depth - 1)] > depth)
        --state.capture_depth;
    update_statement_text(state);
}

void kel_write_text_literal(const TEXT_s *text) {
    if (text == nullptr)
        KEL_printf("%s", kel_token(Orv::Kel::kTokenNull));
    else
        kel_language().WriteStringLiteral(TEXT_ask_utf8(text), -1);
}

void kel_write_string_literal(const char *locale_string) {
    if (locale_string == nullptr) {
        KEL_printf("%s", kel_token(Orv::Kel::kTokenNull));
        return;
    }
    TEXT_s *text = TEXT_init_string(locale_string);
    if (text == nullptr) {
        // Not decodable in the locale: keep the bytes rather than lose the
        // argument; the literal writer replaces what is not UTF-8.
        kel_language().WriteStringLiteral(locale_string, -1);
        return;
    }
    kel_write_text_literal(text);
    TEXT_free(text);
}

void kel_write_double(double value) {
    if (!std::isfinite(value)) {
        KEL_printf("%s", non_finite_text(value));
        return;
    }
    // "%.15g" in the C locale, whatever locale the host has set, when that
    // reads back as the same double; otherwise the shortest text that does
    // (at most 17 significant digits).
    char buffer[64];
    char *const last = buffer + sizeof buffer - 1;
    auto result = std::to_chars(buffer, last, value, std::chars_format::general, 15);
    double back = 0;
    std::from_chars(buffer, result.ptr, back);
    if (back != value)
        result = std::to_chars(buffer, last, value, std::chars_format::general);
    *result.ptr = '\0';
    if (std::strpbrk(buffer, ".eE") == nullptr)
        KEL_printf("%s.0", buffer);
    else
        KEL_printf("%s", buffer);
}

const char *kel_logical_token(bool value) {
    return kel_token(value ? Orv::Kel::kTokenTrue : Orv::Kel::kTokenFalse);
}

void kel_write_logical(bool value) { KEL_printf("%s", kel_logical_token(value)); }

namespace Orv {
namespace Kel {

JournalStatement::JournalStatement(const Call *call) {
    EmitterState &state = emitter();
    // The call's argument phase began its text: the statement goes on in it.
    if (call != nullptr && (state.statement.open || state.parked != 0)) [[unlikely]] {
        if (take_up_argument_text(state, call)) {
            m_id = state.statement.id;
            return;
        }
    }
    m_id = open_statement(state, call, false);
}

JournalStatement::~JournalStatement() {
    if (!m_ended)
        Finish(std::uncaught_exceptions() > 0 ? "an exception ended it while it was written"
                                              : nullptr);
}

bool JournalStatement::End() {
    return Finish(nullptr);
}

bool JournalStatement::Finish(const char *failure) {
    m_ended = true;
    EmitterState &state = emitter();
    OpenStatement &statement = state.statement;
    if (failure == nullptr && statement.troubles == 0 && statement.open && statement.id == m_id) {
        encode_statement_text(state);
        // The encoded copy could not be made: a failed write.
        if (statement.troubles == 0) {
            if (statement.follows != 0 && follow_set_aside(state)) [[unlikely]] {
                end_statement(state);
                return true;
            }
            if (!state.after.Empty()) [[unlikely]] {
                state.encoded.Insert(state.encoded.Size(), state.after.Data(), state.after.Size());
                state.after.Clear();
            }
            flush_encoded(state);
            if (Orv::Kel::internal::g_held_bindings != 0) [[unlikely]]
                kel_commit_bindings(m_id);
            end_statement(state);
            return true;
        }
    }
    // Not the statement being written: dropped when the frames of its call
    // were unwound after a fault.
    if (!statement.open || statement.id != m_id)
        return false;
    const StatementStart start = statement.start;
    const char *reason = failure;
    if (reason == nullptr && (statement.troubles & kTextLost) != 0)
        reason = "its text could not be kept";
    else if (reason == nullptr && (statement.troubles & kPaused) != 0)
        reason = "the journal was paused while it was written";
    // A statement of a closed journal was noted when it closed.
    const bool noted = (statement.troubles & kClosed) != 0;
    discard_statement_text(state);
    end_statement(state);
    if (!noted)
        note_dropped(state, start, reason);
    return false;
}

JournalOutsideStatement::JournalOutsideStatement(bool closing) {
    EmitterState &state = emitter();
    ++state.outside_statements;
    if (!state.statement.open && !(closing && !state.set_aside.empty()))
        return;
    std::vector<StatementStart> dropped;
    if (closing) {
        // What is still written of each statement goes nowhere: the journal
        // it was for is ending.
        for (SetAsideStatement &aside : state.set_aside) {
            if (aside.statement.open && (aside.statement.troubles & kClosed) == 0) {
                aside.statement.troubles |= kClosed;
                aside.text.Clear();
                aside.encoded.Clear();
                aside.after.Clear();
                dropped.push_back(aside.statement.start);
            }
        }
        if (state.statement.open && (state.statement.troubles & kClosed) == 0) {
            state.statement.troubles |= kClosed;
            dropped.push_back(state.statement.start);
        }
        if (state.statement.open)
            discard_statement_text(state);
    }
    if (state.statement.open) {
        set_aside_statement(state);
        m_setAside = true;
    }
    for (const StatementStart &start : dropped)
        note_dropped(state, start, "the journal was closed while it was written");
}

JournalOutsideStatement::~JournalOutsideStatement() {
    EmitterState &state = emitter();
    --state.outside_statements;
    if (m_setAside && !state.set_aside.empty() && !state.statement.open)
        restore_set_aside(state);
}

JournalRedirect::~JournalRedirect() {
    if (m_isRedirected && m_pushed)
        SM_free(kel_pop_capture());
}

void JournalRedirect::Begin() {
    if (MACH__checking_level > 0 && m_isRedirected)
        ERROR_assertion_failed(__FILE__, __LINE__, "!m_isRedirected");
    if (m_isRedirected)
        return;
    const int depth = kel_capture_depth();
    kel_push_capture();
    m_pushed = kel_capture_depth() > depth;
    m_isRedirected = true;
}

char *JournalRedirect::End() {
    if (!m_isRedirected) {
        ERROR_assertion_failed(__FILE__, __LINE__, "m_isRedirected");
        return nullptr;
    }
    m_isRedirected = false;
    if (!m_pushed)
        return SM_string_copy_persistent("");
    m_pushed = false;
    return kel_pop_capture();
}

} // namespace Kel
} // namespace Orv
