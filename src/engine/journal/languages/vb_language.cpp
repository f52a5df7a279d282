#include "engine/journal/languages/vb_language.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "basalt/sm.h"
#include "basalt/text.h"
#include "engine/call/statement_writer.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/languages/c_string_literal.hpp"
#include "engine/journal/languages/literal_text.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/emitter.h"
#include "kelcore/host_hooks.hpp"
#include "kelcore/journal_file.h"

namespace Orv {
namespace Kel {

namespace {

const char *const kHistoryModeMessage =
    "Create or edit of a Feature was recorded in History Mode but playback is in History-Free "
    "Mode.";
const char *const kHistoryFreeModeMessage =
    "Create or edit of a Feature was recorded in History-Free Mode but playback is in History "
    "Mode.";

// Visual Basic limits a line to 65,535 characters: a literal breaks its
// line (with a continuation) before a piece once the line holds this many
// bytes, and cuts a quoted run into runs of at most this many.
constexpr size_t kVbLineBytes = 4000;

// Characters that cannot stand inside a quoted run of a Unicode journal:
// Visual Basic also reads the curly quotes U+201C and U+201D and the
// full-width quote U+FF02 as quotes and ends a line at U+0085, U+2028 and
// U+2029; a lone surrogate makes the file ill-formed.
bool vb_needs_chrw(std::uint32_t c) {
    return c == 0x201C || c == 0x201D || c == 0xFF02 || c == 0x85 || c == 0x2028 ||
           c == 0x2029 || kel_is_surrogate(c);
}

// The token of a character that is cut out of the quoted runs, and whether a
// line break follows it when more pieces come; consumes the line feed of
// CR LF.
const char *line_token(const char *text, int length, int &at, bool &breaks_line) {
    breaks_line = true;
    switch (text[at - 1]) {
    case '\t':
        breaks_line = false;
        return "vbTab";
    case '\n':
        return "vbLf";
    case '\v':
        breaks_line = false;
        return "vbVerticalTab";
    case '\r':
        if (at < length && text[at] == '\n') {
            ++at;
            return "vbNewline";
        }
        return "vbCr";
    default:
        return nullptr;
    }
}

// Builds a literal as pieces joined by " & ": quoted runs, the constants of
// the line characters and ChrW of single UTF-16 units. A piece that ends a
// line of the string ends the journal line too (with a continuation), unless
// it is the last piece: a continuation must be followed by more of the
// statement.
class VbPieces {
public:
    VbPieces(std::string &out, bool quote_runs) : m_out(out), m_quote(quote_runs) {}

    void RunChar(const char *bytes, int size, bool doubled_quote) {
        if (m_run.size() >= kVbLineBytes)
            FlushRun();
        m_run.append(bytes, static_cast<size_t>(size));
        if (doubled_quote)
            m_run += '"';
    }
    void Token(const char *token, bool breaks_line) {
        FlushRun();
        Separator();
        m_out += token;
        m_continue = breaks_line;
    }
    void ChrW(std::uint32_t unit) {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "ChrW(%u)", static_cast<unsigned>(unit));
        Token(buffer, false);
    }
    void Character(std::uint32_t code) {
        if (code <= 0xFFFF) {
            ChrW(code);
            return;
        }
        // ChrW takes one UTF-16 unit: the surrogate pair is two pieces.
        ChrW(0xD800 + ((code - 0x10000) >> 10));
        ChrW(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
    void Finish() {
        FlushRun();
        if (m_pieces == 0)
            m_out += "\"\"";
    }

private:
    void Separator() {
        if (m_pieces++ == 0)
            return;
        const size_t line_start = m_out.rfind('\n');
        const size_t column = line_start == std::string::npos ? m_out.size()
                                                              : m_out.size() - line_start - 1;
        if (m_continue || column >= kVbLineBytes)
            m_out += " _\n";
        m_continue = false;
        m_out += " & ";
    }
    void FlushRun() {
        if (m_run.empty())
            return;
        Separator();
        if (m_quote)
            m_out += '"';
        m_out += m_run;
        if (m_quote)
            m_out += '"';
        m_run.clear();
    }

    std::string &m_out;
    std::string m_run;
    bool m_quote;
    int m_pieces = 0;
    bool m_continue = false;
};

} // namespace

void VbLanguageFns::WriteHeader() {
    KEL_printf("Option Strict Off\n");
    KEL_printf("Imports System\n");
    KEL_printf("Imports QXOpen\n\n");
    KEL_printf("Module QXJournal\n");
    KEL_printf("Sub Main\n\n");
    KEL_printf("Dim theSession As Session = Session.GetSession()\n");
    if (Orv::Kel::Autotest::IsEnabled()) {
        KEL_printf("Dim validateUndoMarkId As Session.UndoMarkId\n");
        KEL_printf("Dim autotestUpdateUndoMarkId As Session.UndoMarkId\n");
    }
    WriteSetTestOutput("theSession.SetTestOutput", "");
}

void VbLanguageFns::WriteFooter() {
    KEL_printf("\n");
    WriteCompareTestOutput("theSession.CloseTestOutput", "theSession.CompareTestOutput", "");
    KEL_printf("End Sub\n");
    KEL_printf("End Module");
}

void VbLanguageFns::DeclareSingleton(const char *variable, const char *class_name) {
    KEL_printf("Dim %s As %s = %s.Get%s()\n\n", variable, class_name, class_name, class_name);
}

char *VbLanguageFns::CastExpression(const char *expression, const char *class_name) {
    return SM_sprintf("CType(%s, %s)", expression, class_name);
}

char *VbLanguageFns::PropertyGetterName(const char *property) { return SM_string_copy(property); }

char *VbLanguageFns::PropertyChainExpression(const char *path) {
    return SM_string_copy_persistent(path);
}

void VbLanguageFns::DeclareVariable(const char *variable, const char *class_name,
                                    const char *initial) {
    // One piece of text each: a declaration is written with every output.
    if (initial != nullptr)
        KEL_printf("Dim %s As %s = %s\n\n", variable, class_name, initial);
    else
        kel_write_journal_texts("Dim ", kel_piece(variable), " As ", kel_piece(class_name), "\n");
}

void VbLanguageFns::DeclareArray(const char *variable, const char *type_name, int count, int) {
    if (count < 0)
        KEL_printf("Dim %s() As %s\n", variable, type_name);
    else
        KEL_printf("Dim %s(%d) As %s\n", variable, count - 1, type_name);
}

void VbLanguageFns::DeclareNewObject(const char *variable, const char *class_name) {
    KEL_printf("Dim %s As %s = New %s", variable, class_name, class_name);
}

void VbLanguageFns::AssignArrayElement(const char *array, int index, const char *value) {
    KEL_printf("%s(%d) = %s\n", array, index, value);
}

void VbLanguageFns::EnumMemberExpression(const char *type_name, const char *member) {
    KEL_printf("%s.%s", type_name, member);
}

void VbLanguageFns::EnumValueExpression(const char *, long value) { KEL_printf("%ld", value); }

void VbLanguageFns::WriteStringLiteral(const char *text, int length) {
    if (text == nullptr)
        text = "";
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    // In an ASCII journal every character outside printable ASCII is a piece
    // of its own; the runs are quoted even for a raw path name.
    const bool escape_all = KEL_get_current_file_format() == KEL_FILE_FORMAT_ASCII &&
                            kel_needs_ascii_escapes(text, length);
    const bool raw = kel_is_raw_pathname();
    std::string &out = kel_literal_buffer();
    out.clear();
    VbPieces pieces(out, escape_all || !raw);
    bool invalid = false;
    for (int at = 0; at < length;) {
        const KelLiteralChar c = kel_literal_char(text, length, &at);
        bool breaks_line = false;
        if (c.code < 0x80) {
            if (const char *token = line_token(text, length, at, breaks_line))
                pieces.Token(token, breaks_line);
            else if (!escape_all || (c.code >= 0x20 && c.code < 0x7F))
                pieces.RunChar(c.bytes, c.size, c.code == '"' && !raw);
            else
                pieces.ChrW(c.code);
        } else if (escape_all || c.invalid || vb_needs_chrw(c.code)) {
            invalid = invalid || c.invalid;
            pieces.Character(c.code);
        } else {
            pieces.RunChar(c.bytes, c.size, false);
        }
    }
    pieces.Finish();
    if (invalid)
        kel_note_invalid_literal_bytes(text, length);
    KEL_printf("%s", out.c_str());
}

void VbLanguageFns::WriteConcatenation() { KEL_printf(" & "); }

void VbLanguageFns::WritePropertySet(const char *property, Argument &value) {
    KEL_printf("%s = ", property);
    kel_write_in_argument(value);
    KEL_printf("\n");
}

void VbLanguageFns::WriteDispose() { KEL_printf("%s.Dispose()", kel_dispose_target().c_str()); }

void VbLanguageFns::WritePrintTestData(const char *variable, bool through_tagged_object) {
    if (through_tagged_object)
        KEL_printf("CType (%s, TaggedObject).PrintTestData(\"%s\")\n", variable, variable);
    else
        KEL_printf("%s.PrintTestData(\"%s\")\n", variable, variable);
}

void VbLanguageFns::DeclareUndoMark(const char *variable, const char *mark_name) {
    KEL_printf("Dim %s As Session.UndoMarkId = theSession.SetUndoMark("
               "Session.MarkVisibility.Invisible, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(")\n");
}

void VbLanguageFns::WriteDeleteUndoMark(const char *variable, const char *mark_name) {
    KEL_printf("theSession.DeleteUndoMark(%s, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(")\n");
}

void VbLanguageFns::WriteSetUndoMark(const char *variable, const char *mark_name) {
    KEL_printf("%s = theSession.SetUndoMark(Session.MarkVisibility.Invisible, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(")\n");
}

void VbLanguageFns::WriteUndoToMark(const char *variable, const char *mark_name) {
    KEL_printf("theSession.UndoToMark(%s, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(")\n");
}

TEXT_s *VbLanguageFns::NewJournalTemplate() {
    return TEXT_create_string("Option Strict Off\nImports System\nImports QXOpen\n\n"
                              "Module QXJournal\nSub Main\n\n"
                              "Dim theSession As Session = Session.GetSession()\n"
                              "Dim theUI As UI = UI.GetUI()\n\n'Insert code here\n\n"
                              "End Sub\nEnd Module\n");
}

void VbLanguageFns::WriteIdClassValue(int value, IdClassObjectCreator *creator) {
    kel_write_id_class_value(value, creator);
}

void VbLanguageFns::WriteLogLine(const char *text) {
    // The text goes through the literal writer, so a quote or a line end in
    // it cannot end the string; plain text comes out as it is.
    KEL_printf("theSession.LogFile.WriteLine(");
    WriteLiteralNotRaw(text);
    KEL_printf(")\n");
}

void VbLanguageFns::WriteHistoryModeCheck(const void *part) {
    if (Orv::Kel::Modeling::GetHistoryMode(part)) {
        KEL_printf("\nIf Not workPart.Preferences.Modeling.GetHistoryMode Then\n");
        KEL_printf("    Throw(New Exception(\"%s\"))\n", kHistoryModeMessage);
    } else {
        KEL_printf("If workPart.Preferences.Modeling.GetHistoryMode Then\n");
        KEL_printf("    Throw(New Exception(\"%s\"))\n", kHistoryFreeModeMessage);
    }
    KEL_printf("End If\n\n");
}

} // namespace Kel
} // namespace Orv
