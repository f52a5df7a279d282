#include "engine/journal/languages/vb_language.hpp"

#include <cstdint>
#include <cstring>
#include <string>

#include "basalt/sm.h"
#include "basalt/text.h"
#include "engine/call/statement_writer.hpp"
#include "engine/journal/journal_encoding.hpp"
#include "engine/journal/languages/c_string_literal.hpp"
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

// Writes the pieces of a literal joined by " & ".
class PieceWriter {
public:
    void Separator() {
        if (!m_first)
            KEL_printf(" & ");
        m_first = false;
    }
    bool First() const { return m_first; }

private:
    bool m_first = true;
};

// The token of a character that is cut out of the quoted runs; consumes the
// line feed of CR LF.
const char *line_token(const std::string &text, size_t &i) {
    switch (text[i]) {
    case '\t':
        return "vbTab";
    case '\n':
        return "vbLf _\n";
    case '\v':
        return "vbVerticalTab";
    case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            return "vbNewline _\n";
        }
        return "vbCr _\n";
    default:
        return nullptr;
    }
}

// ASCII journal with characters outside printable ASCII: every such
// character is its own piece, the rest quoted runs.
void write_escaped_literal(const std::string &copy) {
    PieceWriter pieces;
    const auto *begin = reinterpret_cast<const unsigned char *>(copy.data());
    const unsigned char *end = begin + copy.size();
    const unsigned char *p = begin;
    const unsigned char *run = nullptr;
    auto flush_run = [&](const unsigned char *run_end) {
        if (run != nullptr)
            KEL_printf("\"%.*s\" & ", static_cast<int>(run_end - run), reinterpret_cast<const char *>(run));
        run = nullptr;
    };
    while (p < end) {
        const unsigned char *start = p;
        std::uint32_t c = kel_utf8_next(p, end);
        if (c >= 0x20 && c <= 0x7E) {
            if (run == nullptr)
                run = start;
            continue;
        }
        pieces.Separator();
        flush_run(start);
        if (c == '\t' || c == '\n' || c == '\v' || c == '\r') {
            size_t i = static_cast<size_t>(start - begin);
            KEL_printf("%s", line_token(copy, i));
            p = begin + i + 1;
        } else if (c > 0xFFFF) {
            // ChrW takes one UTF-16 unit: the surrogate pair is two pieces.
            KEL_printf("ChrW(%u)", static_cast<unsigned>(0xD800 + ((c - 0x10000) >> 10)));
            pieces.Separator();
            KEL_printf("ChrW(%u)", static_cast<unsigned>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            KEL_printf("ChrW(%u)", static_cast<unsigned>(c));
        }
    }
    if (run != nullptr)
        KEL_printf(" & \"%.*s\"", static_cast<int>(end - run), reinterpret_cast<const char *>(run));
}

void write_plain_literal(const std::string &copy, bool raw) {
    if (copy.empty()) {
        KEL_printf("\"\"");
        return;
    }
    PieceWriter pieces;
    size_t run = 0;
    auto flush_run = [&](size_t run_end) {
        if (run_end > run) {
            pieces.Separator();
            KEL_printf(raw ? "%.*s" : "\"%.*s\"", static_cast<int>(run_end - run), copy.data() + run);
        }
    };
    for (size_t i = 0; i < copy.size(); ++i) {
        size_t at = i;
        const char *token = line_token(copy, i);
        if (token == nullptr)
            continue;
        flush_run(at);
        pieces.Separator();
        KEL_printf("%s", token);
        run = i + 1;
    }
    flush_run(copy.size());
}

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
    KEL_printf("Dim %s As %s", variable, class_name);
    if (initial != nullptr)
        KEL_printf(" = %s\n", initial);
    KEL_printf("\n");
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
    size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    const bool raw = kel_is_raw_pathname();
    std::string copy;
    copy.reserve(size + 2);
    for (size_t i = 0; i < size; ++i) {
        if (text[i] == '"' && !raw)
            copy += '"';
        copy += text[i];
    }
    if (KEL_get_current_file_format() == KEL_FILE_FORMAT_ASCII &&
        kel_needs_ascii_escapes(copy.data(), static_cast<int>(copy.size())))
        write_escaped_literal(copy);
    else
        write_plain_literal(copy, raw);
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
