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
#include "engine/journal/emitter_state.hpp"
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
} // namespace internal
} // namespace Kel
} // namespace Orv

using namespace Orv::Kel::internal::emit;

namespace Orv {
namespace Kel {
namespace internal {
namespace emit {

ProcessState<EmitterState> g_emitter;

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
        using namespace Orv::Kel::internal;
        // Inside a larger write (the C++ journal's body moved at its close)
        // the journal is whole only at its end.
        const bool inside = g_journal_bytes_in_flight != 0;
        g_journal_bytes_in_flight = 1;
        bool ok = kel_write_in_pieces(file, state.encoded.Data(), state.encoded.Size());
        ok = std::fflush(file) == 0 && ok;
        // After a failed write the file's length is known only from the
        // stream.
        if (!inside) {
            g_journal_whole_bytes = ok ? g_journal_whole_bytes + state.encoded.Size() : ftello(file);
            g_journal_bytes_in_flight = 0;
        }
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

} // namespace emit
} // namespace internal
} // namespace Kel
} // namespace Orv

namespace {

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
