/*
 * Writes journals as C++ user-function programs, all text going out through KEL_printf and the
 * literal writer. WriteHeader records where the body starts in the journal file and writes the
 * prologue up to the opening of ytusr; the other methods then write declarations, expressions and
 * statements of the body. WriteFooter closes ytusr, adds a test main under autotest, and then
 * calls WriteIncludes. WriteIncludes reads the body back, writes the fixed and sorted include
 * lines at its place, and writes the body again behind them. The header set is shared state:
 * WriteHistoryModeCheck fills it during the body, and the footer empties it.
 */
#include "engine/journal/languages/cpp_language.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/ascii_case.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/call/statement_writer.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_exit_gate.hpp"
#include "engine/journal/journal_file.hpp"
#include "engine/journal/languages/c_string_literal.hpp"
#include "engine/journal/languages/history_messages.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/journal/languages/type_names.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/naming/property_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/host_hooks.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/types.hpp"

namespace {

// The scoped name of a dotted class name from its first dot on, built in
// room; kept out of the answer for a plain name, which most are.
[[gnu::noinline]] std::string_view cpp_scoped_name(const char *class_name, const char *dot,
                                                   std::string &room) {
    // Copies the part before the first dot, then turns each later dot into "::": "Features.Block"
    // gives "Features::Block".
    room.assign(class_name, dot);
    for (const char *p = dot; *p != '\0'; ++p) {
        if (*p == '.')
            room += "::";
        else
            room += *p;
    }
    // The view points into room, so it stays valid only until room changes.
    return room;
}

} // namespace

std::string_view kel_cpp_type_name(const char *class_name, std::string &room) {
    return kel_type_name_of(class_name, room, cpp_scoped_name);
}

// The check reads property[2] only when the first two characters are "Is", so short names are read
// within bounds. "Is" alone is kept, since its third character is the NUL. A null property gives
// "".
const char *kel_property_setter_base(const char *property) {
    if (property != nullptr && property[0] == 'I' && property[1] == 's' &&
        kel_ascii_is_upper(property[2]))
        return property + 2;
    return property != nullptr ? property : "";
}

namespace Orv {
namespace Kel {

namespace {

// The fixed headers every C++ journal includes, before the sorted ones.
const char *const kFixedIncludes[] = {"#include <yt_defs.h>\n",
                                      "#include <QXOpen/QXException.hxx>\n",
                                      "#include <QXOpen/Session.hxx>\n"};

// Each format passed here holds exactly one %ld, which takes value.
void raise_io_error(const char *format, long value) {
    ERROR_raise(__FILE__, __LINE__, KEL_ERR_JOURNAL_IO, format, value);
}

// The journal variable of the object a creator method is called on, or the
// null keyword; a new string the caller frees.
char *owner_variable(unsigned owner) {
    // Tries the tag's journal variable first, then an expression for the tag, and falls back to a
    // copy of the null keyword. Because of the copy, the caller can free every answer with
    // SM_free.
    char *variable = kel_lookup_tag_variable(owner);
    if (variable == nullptr)
        variable = kel_ask_tag_expression(nullptr, owner);
    if (variable == nullptr)
        variable = SM_string_copy_persistent(kel_token(kTokenNull));
    return variable;
}

} // namespace

void CppLanguageFns::WriteHeader() {
    FILE *file = kel_journal_file();
    // WriteIncludes reads the body back from this position. It is -1 when there is no journal file
    // or ftell fails.
    m_bodyPosition = file != nullptr ? std::ftell(file) : -1;
    if (m_bodyPosition == -1)
        ERROR_internal(__FILE__, __LINE__, "ftell failed");
    // Drops headers left over from an earlier journal written by this back-end.
    m_extraHeaders.clear();
    KEL_printf("using namespace QXOpen;\n\n");
    KEL_printf("extern \"C\" DllExport int ytusr_ask_unload()\n");
    KEL_printf("{\n");
    KEL_printf("  return (int)Session::LibraryUnloadOptionImmediately;\n");
    KEL_printf("}\n\n");
    KEL_printf("extern \"C\" DllExport void ytusr(char *param, int *retcod, int param_len)\n");
    KEL_printf("{\n");
    // The body of ytusr is indented; WriteFooter lowers the indent again before the closing brace.
    kel_increase_indent();
    KEL_printf("Session *theSession = Session::GetSession();\n");
    if (Orv::Kel::Autotest::IsEnabled()) {
        KEL_printf("Session::UndoMarkId validateUndoMarkId;\n");
        KEL_printf("Session::UndoMarkId autotestUpdateUndoMarkId;\n");
    }
    WriteSetTestOutput("theSession->SetTestOutput", ";");
}

void CppLanguageFns::WriteFooter() {
    // The extra headers belong to this journal whatever happens below.
    struct ClearHeaders {
        std::set<std::string> &headers;
        ~ClearHeaders() { headers.clear(); }
    } clear_headers{m_extraHeaders};

    // Comes before the indent drop and the closing brace, so the test-output calls end up inside
    // ytusr.
    WriteCompareTestOutput("theSession->CloseTestOutput", "theSession->CompareTestOutput", ";");
    kel_decrease_indent();
    KEL_printf("}\n");
    // Under autotest, main calls ytusr with null arguments and returns the error code of any
    // QXException as the exit status.
    if (Orv::Kel::Autotest::IsEnabled()) {
        KEL_printf("\nextern int main(int argc, char* argv[])\n");
        KEL_printf("{\n");
        KEL_printf("    try\n");
        KEL_printf("    {\n");
        KEL_printf("    \n");
        KEL_printf("        ytusr(NULL, NULL, 0);\n");
        KEL_printf("    }\n");
        KEL_printf("    catch (QXException &e)\n");
        KEL_printf("    {\n");
        KEL_printf("        return e.ErrorCode();\n");
        KEL_printf("    }\n");
        KEL_printf("    return 0;\n");
        KEL_printf("}\n");
    }
    // Comes last because the used classes and extra headers are known only once the whole body has
    // been written.
    WriteIncludes();
}

void CppLanguageFns::WriteIncludes() {
    FILE *file = kel_journal_file();
    if (file == nullptr)
        return;
    // The body is read completely before anything is written at its place,
    // so a failure leaves the journal as it was.
    std::fflush(file);
    // After the flush, end is the file's length. With the body starting at 120 and end at 5120,
    // 5000 bytes are read back.
    const long end = std::ftell(file);
    if (m_bodyPosition < 0 || end < m_bodyPosition ||
        std::fseek(file, m_bodyPosition, SEEK_SET) != 0)
        raise_io_error("fseek to %ld failed", m_bodyPosition);
    const long length = end - m_bodyPosition;
    std::vector<char> body(static_cast<size_t>(length));
    // On a short read, the position goes back to the end before the error, so the file position is
    // as it was.
    if (length > 0 && std::fread(body.data(), 1, body.size(), file) != body.size()) {
        std::fseek(file, end, SEEK_SET);
        raise_io_error("fread %ld failed", length);
    }
    // Returns to the body's start, so the include lines overwrite the body from there on.
    if (std::fseek(file, m_bodyPosition, SEEK_SET) != 0)
        raise_io_error("fseek to %ld failed", m_bodyPosition);

    // One write of the journal from here to the body's end: an exit in the
    // middle (a host's signal handler) leaves it at its length before, as a
    // kill would, instead of closing it again.
    struct MovingBody {
        // The flag stays set from before the first include line until the body has been written
        // again; the destructor clears it even when a write raises an error.
        explicit MovingBody(long end) {
            Orv::Kel::internal::g_journal_whole_bytes = end;
            Orv::Kel::internal::g_journal_bytes_in_flight = 1;
        }
        ~MovingBody() { Orv::Kel::internal::g_journal_bytes_in_flight = 0; }
    } moving(end);
    for (const char *line : kFixedIncludes)
        KEL_printf("%s", line);
    // The UI headers follow the fixed ones directly and are not sorted with the others.
    if (kel_is_singleton_class_declared("UI")) {
        KEL_printf("#include <QXOpen/UI.hxx>\n");
        KEL_printf("#include <QXOpen/Selection.hxx>\n");
    }
    std::vector<std::string> names;
    for (KEL_type_class_s *klass = kel_class_list(); klass != nullptr; klass = klass->next) {
        // Only classes marked as used get a header, for example a creator's class marked in
        // WriteIdClassValue.
        if (!klass->used || klass->full_name == nullptr)
            continue;
        std::string name = klass->full_name;
        // "Features.Block" becomes the header QXOpen/Features_Block.hxx.
        std::replace(name.begin(), name.end(), '.', '_');
        names.push_back(name);
    }
    if (Orv::Kel::Autotest::IsEnabled())
        names.emplace_back("LogFile");
    // Adds the extra headers gathered during the body, then empties the set, so a later journal
    // starts with none.
    names.insert(names.end(), m_extraHeaders.begin(), m_extraHeaders.end());
    m_extraHeaders.clear();
    // std::string compares its characters as unsigned bytes.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names)
        KEL_printf("#include <QXOpen/%s.hxx>\n", name.c_str());

    std::fflush(file);
    // The body now starts behind the include lines, so the file grows by their length. An empty
    // body is not written at all.
    if (length > 0 && !kel_write_in_pieces(file, body.data(), body.size()))
        raise_io_error("fwrite %ld failed", length);
    std::fflush(file);
}

void CppLanguageFns::DeclareSingleton(const char *variable, const char *class_name) {
    // With variable "theUI" and class "UI" this writes "UI *theUI = UI::GetUI();" followed by a
    // blank line.
    KEL_printf("%s *%s = %s::Get%s();\n\n", class_name, variable, class_name, class_name);
}

char *CppLanguageFns::CastExpression(const char *expression, const char *class_name) {
    // m_typeName serves as the room, so the view stays valid through the sprintf. "Features.Block"
    // gives dynamic_cast<Features::Block *>(expression).
    return SM_sprintf("dynamic_cast<%s *>(%s)", kel_cpp_type_name(class_name, m_typeName).data(),
                      expression);
}

char *CppLanguageFns::PropertyGetterName(const char *property) {
    // "Name" gives "Name()", and a null property gives "()".
    return SM_sprintf("%s()", property != nullptr ? property : "");
}

// The first piece is written bare; each later piece gets "->" before it and "()" after it.
// "workPart.Preferences.Modeling" gives "workPart->Preferences()->Modeling()", and an empty path
// gives "".
char *CppLanguageFns::PropertyChainExpression(const char *path) {
    std::string chain;
    bool first = true;
    const char *p = path != nullptr ? path : "";
    for (;;) {
        const char *dot = std::strchr(p, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - p) : std::strlen(p);
        if (!first)
            chain += "->";
        chain.append(p, length);
        if (!first)
            chain += "()";
        first = false;
        if (dot == nullptr)
            break;
        p = dot + 1;
    }
    return SM_string_copy_persistent(chain.c_str());
}

void CppLanguageFns::DeclareVariable(const char *variable, const char *class_name,
                                     const char *initial) {
    // One piece of text each: a declaration is written with every output.
    const std::string_view type = kel_cpp_type_name(class_name, m_typeName);
    // With an initial value, the declaration uses constructor syntax: "Type var(initial);".
    if (initial != nullptr)
        KEL_printf("%s %s(%s);\n", type.data(), variable, initial);
    else
        kel_write_journal_texts(type, " ", kel_piece(variable), ";\n");
}

void CppLanguageFns::DeclarePointerVariable(const char *variable, const char *class_name,
                                            const char *initial) {
    // The type name ends with a NUL, so data() can be passed to %s.
    const char *type = kel_cpp_type_name(class_name, m_typeName).data();
    if (initial != nullptr)
        KEL_printf("%s *%s(%s);\n", type, variable, initial);
    else
        KEL_printf("%s *%s;\n", type, variable);
}

void CppLanguageFns::DeclareArray(const char *variable, const char *type_name, int count, int) {
    const char *type = kel_cpp_type_name(type_name, m_typeName).data();
    // A negative count declares an empty vector; otherwise the vector is sized to count. The
    // element kind is not used.
    if (count < 0)
        KEL_printf("std::vector<%s> %s;\n", type, variable);
    else
        KEL_printf("std::vector<%s> %s(%d);\n", type, variable, count);
}

void CppLanguageFns::DeclarePointerArray(const char *variable, const char *class_name, int count) {
    const char *type = kel_cpp_type_name(class_name, m_typeName).data();
    if (count < 0)
        KEL_printf("std::vector<%s *> %s;\n", type, variable);
    else
        KEL_printf("std::vector<%s *> %s(%d);\n", type, variable, count);
}

void CppLanguageFns::DeclareNewObject(const char *variable, const char *class_name) {
    // Writes no terminator; the caller finishes the statement.
    KEL_printf("%s %s", kel_cpp_type_name(class_name, m_typeName).data(), variable);
}

void CppLanguageFns::AssignArrayElement(const char *array, int index, const char *value) {
    KEL_printf("%s[%d] = %s;\n", array, index, value);
}

void CppLanguageFns::EnumMemberExpression(const char *type_name, const char *member) {
    const std::string_view type = kel_cpp_type_name(type_name, m_typeName);
    const char *base = type_name != nullptr ? kel_short_name(type_name) : "";
    // The scope of the C++ type name, up to its last "::", is put before the short name, and the
    // member is joined to it directly. For type "A::B" the output starts with "A::"; a name
    // without "::" gives short name plus member.
    const size_t scope = type.rfind("::");
    if (scope != std::string_view::npos)
        KEL_printf("%.*s::%s%s", static_cast<int>(scope), type.data(), base, member);
    else
        KEL_printf("%s%s", base, member);
}

void CppLanguageFns::EnumValueExpression(const char *type_name, long value) {
    // A named type gives the functional cast Type(value); a null type gives only the number.
    if (type_name != nullptr)
        KEL_printf("%s(%ld)", kel_cpp_type_name(type_name, m_typeName).data(), value);
    else
        KEL_printf("%ld", value);
}

void CppLanguageFns::WriteStringLiteral(const char *text, int length) {
    kel_write_c_string_literal(text, length, KEL_LANGUAGE_CPP);
}

void CppLanguageFns::WriteConcatenation() { KEL_printf(" + "); }

void CppLanguageFns::WritePropertySet(const char *property, Argument &value) {
    // Property "IsActive" gives "SetActive(", then the argument, then ");".
    KEL_printf("Set%s(", kel_property_setter_base(property));
    kel_write_in_argument(value);
    KEL_printf(");\n");
}

void CppLanguageFns::WriteDispose() { KEL_printf("delete %s;", kel_dispose_target().c_str()); }

void CppLanguageFns::WritePrintTestData(const char *variable, bool through_tagged_object) {
    // The object is called only when it is not NULL. Its variable name is also passed, in quotes,
    // as a label next to __LINE__.
    KEL_printf("if (%s != NULL)\n", variable);
    if (through_tagged_object)
        KEL_printf("   ((TaggedObject*) %s)->PrintTestData(\"%s\", __LINE__);\n", variable,
                   variable);
    else
        KEL_printf("   %s->PrintTestData(\"%s\", __LINE__);\n", variable, variable);
}

void CppLanguageFns::DeclareUndoMark(const char *variable, const char *mark_name) {
    KEL_printf("Session::UndoMarkId %s = theSession->SetUndoMark("
               "Session::MarkVisibilityInvisible, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

void CppLanguageFns::WriteDeleteUndoMark(const char *variable, const char *mark_name) {
    KEL_printf("theSession->DeleteUndoMark(%s, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

void CppLanguageFns::WriteSetUndoMark(const char *variable, const char *mark_name) {
    KEL_printf("%s = theSession->SetUndoMark(Session::MarkVisibilityInvisible, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

void CppLanguageFns::WriteUndoToMark(const char *variable, const char *mark_name) {
    KEL_printf("theSession->UndoToMark(%s, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

void CppLanguageFns::WriteIdClassValue(int value, IdClassObjectCreator *creator) {
    // Writes nothing when call records are off.
    if (!kel_current_call_records())
        return;
    if (creator == nullptr) {
        KEL_printf("%s", kel_token(kTokenNull));
        return;
    }
    // The creator's class must be included. A creator naming a class that
    // is not registered is reported; its header is then not included.
    const KelIdClassCreatorTexts texts = kel_ask_id_class_creator(*creator, value);
    const char *class_name = texts.class_name;
    KEL_type_class_s *creator_class = class_name != nullptr ? KEL_lookup_class(class_name) : nullptr;
    // Marking the class as used makes WriteIncludes include its header.
    if (creator_class != nullptr)
        creator_class->used = 1;
    else if (MACH__checking_level > 0)
        ERROR_assertion_failed(__FILE__, __LINE__, "creatorClass != NULL");
    std::string method = texts.method != nullptr ? texts.method : "";
    const size_t dot = method.rfind('.');
    // Only the last dot is replaced: method "Features.CreateBlock" gives
    // "owner->Features()->CreateBlock(arguments)".
    if (dot != std::string::npos)
        method.replace(dot, 1, "()->");
    char *variable = owner_variable(texts.owner);
    char *arguments = texts.arguments;
    KEL_printf("%s->%s(%s)", variable, method.c_str(), arguments != nullptr ? arguments : "");
    // Both strings belong to this call: the owner variable from owner_variable and the arguments
    // from the creator texts.
    SM_free(variable);
    SM_free(arguments);
}

void CppLanguageFns::WriteLogLine(const char *text) {
    // The text goes through the literal writer, so a quote or a line end in
    // it cannot end the string; plain text comes out as it is.
    KEL_printf("theSession->LogFile()->WriteLine(");
    WriteLiteralNotRaw(text);
    KEL_printf(");\n");
}

void CppLanguageFns::WriteHistoryModeCheck(const void *part) {
    // Kept in a set, so repeated checks add each header once; WriteIncludes turns both into
    // include lines.
    m_extraHeaders.insert("Preferences_PartPreferences");
    m_extraHeaders.insert("Preferences_PartModeling");
    const bool history = Orv::Kel::Modeling::GetHistoryMode(part);
    // The generated check throws when the part's history mode differs from the recorded one. Only
    // the history-on form starts with a blank line.
    if (history)
        KEL_printf("\nif ( !workPart->Preferences()->Modeling()->GetHistoryMode() )\n");
    else
        KEL_printf("if ( workPart->Preferences()->Modeling()->GetHistoryMode() )\n");
    KEL_printf("{\n");
    KEL_printf("    throw QXException::Create(\"%s\");\n", kel_history_check_message(history));
    KEL_printf("}\n\n");
}

} // namespace Kel
} // namespace Orv

// Each call makes a new back-end object owned by the caller.
Orv::Kel::LanguageFns *kel_new_cpp_language() { return new Orv::Kel::CppLanguageFns; }
