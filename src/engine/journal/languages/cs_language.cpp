/*
 * Writes journal statements in C# through KEL_printf, with one override of the language back-end
 * for each kind of statement. WriteHeader opens the QXJournal class and its Main method and raises
 * the indent twice. The recorded statements are written next, and WriteFooter lowers the indent
 * twice and closes both. Class names pass through kel_cs_type_name with m_typeName as scratch
 * room, so a type name from one lookup stays valid only until the next lookup on the same object.
 */
#include "engine/journal/languages/cs_language.hpp"

#include <cstring>

#include "basalt/sm.h"
#include "basalt/text.h"
#include "engine/call/statement_writer.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/languages/c_string_literal.hpp"
#include "engine/journal/languages/type_names.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/host_hooks.hpp"

std::string_view kel_cs_type_name(const char *class_name, std::string &room) {
    return kel_type_name_of(class_name, room,
                            [](const char *name, const char *, std::string &out) {
                                // Builds the namespaced name in out and ignores the second
                                // argument; Shop.Style becomes QXOpen.Shop.Style.
                                return std::string_view(out.assign("QXOpen.").append(name));
                            });
}

namespace Orv {
namespace Kel {

namespace {

// The generated journal throws this when the part was recorded in history mode and replay finds
// history mode off; the next message covers the opposite case.
const char *const kHistoryModeMessage =
    "Create or edit of a Feature was recorded in History Mode but playback is in History-Free "
    "Mode.";
const char *const kHistoryFreeModeMessage =
    "Create or edit of a Feature was recorded in History-Free Mode but playback is in History "
    "Mode.";

} // namespace

void CsLanguageFns::WriteHeader() {
    KEL_printf("using System;\n");
    KEL_printf("using QXOpen;\n\n");
    KEL_printf("public class QXJournal\n");
    KEL_printf("{\n");
    // Each raise here is matched by a lower in WriteFooter: the first indents the class body, the
    // second the body of Main.
    kel_increase_indent();
    KEL_printf("public static void Main(string[] args)\n");
    KEL_printf("{\n");
    kel_increase_indent();
    KEL_printf("Session theSession = Session.GetSession();\n");
    if (Orv::Kel::Autotest::IsEnabled()) {
        KEL_printf("Session.UndoMarkId validateUndoMarkId;\n");
        KEL_printf("Session.UndoMarkId autotestUpdateUndoMarkId;\n");
    }
    WriteSetTestOutput("theSession.SetTestOutput", ";");
}

void CsLanguageFns::WriteFooter() {
    KEL_printf("\n");
    WriteCompareTestOutput("theSession.CloseTestOutput", "theSession.CompareTestOutput", ";");
    kel_decrease_indent();
    KEL_printf("}\n");
    // GetUnloadOption is written after Main has closed, at class indent, and before the class
    // closes; it answers Immediately whatever its argument.
    KEL_printf("public static int GetUnloadOption(string dummy) { return "
               "(int)Session.LibraryUnloadOption.Immediately; }\n");
    kel_decrease_indent();
    KEL_printf("}\n");
}

// For class UI and variable theUI this writes UI theUI = UI.GetUI(); and a blank line. The class
// name is used as given, without the QXOpen namespace.
void CsLanguageFns::DeclareSingleton(const char *variable, const char *class_name) {
    KEL_printf("%s %s = %s.Get%s();\n\n", class_name, variable, class_name, class_name);
}

// The cast is wrapped whole: a member access written after it (a subject's
// method, a getter chain) must apply to the cast object, and "(T)x.M()"
// would cast the result of M instead.
char *CsLanguageFns::CastExpression(const char *expression, const char *class_name) {
    return SM_sprintf("((%s)%s)", kel_cs_type_name(class_name, m_typeName).data(), expression);
}

// C# reads a property without a call, so the name is copied unchanged.
char *CsLanguageFns::PropertyGetterName(const char *property) { return SM_string_copy(property); }

// A dotted path is already a C# member chain, so only a persistent copy is made.
char *CsLanguageFns::PropertyChainExpression(const char *path) {
    return SM_string_copy_persistent(path);
}

void CsLanguageFns::DeclareVariable(const char *variable, const char *class_name,
                                    const char *initial) {
    // One piece of text each: a declaration is written with every output.
    const std::string_view type = kel_cs_type_name(class_name, m_typeName);
    // With initial, the declaration and its value go out in one formatted write; without it, the
    // variable is declared unassigned.
    if (initial != nullptr)
        KEL_printf("%s %s = %s;\n", type.data(), variable, initial);
    else
        kel_write_journal_texts(type, " ", kel_piece(variable), ";\n");
}

// The element kind is not used in C#.
void CsLanguageFns::DeclareArray(const char *variable, const char *type_name, int count, int) {
    const char *type = kel_cs_type_name(type_name, m_typeName).data();
    // A negative count declares the array without allocating it; count 3 for type Body gives
    // Body[] bodies = new Body[3];.
    if (count < 0)
        KEL_printf("%s[] %s;\n", type, variable);
    else
        KEL_printf("%s[] %s = new %s[%d];\n", type, variable, type, count);
}

void CsLanguageFns::DeclareNewObject(const char *variable, const char *class_name) {
    const char *type = kel_cs_type_name(class_name, m_typeName).data();
    // The text stops after the type name, with no argument list or semicolon.
    KEL_printf("%s %s = new %s", type, variable, type);
}

void CsLanguageFns::AssignArrayElement(const char *array, int index, const char *value) {
    KEL_printf("%s[%d] = %s;\n", array, index, value);
}

void CsLanguageFns::EnumMemberExpression(const char *type_name, const char *member) {
    KEL_printf("%s.%s", kel_cs_type_name(type_name, m_typeName).data(), member);
}

void CsLanguageFns::EnumValueExpression(const char *type_name, long value) {
    // A negative number goes in parentheses: C# reads "(T)-1" as the
    // subtraction T - 1, not as a cast.
    // The type is named as the enum's members are (QXOpen.Shop.Style).
    const char *type = kel_cs_type_name(type_name, m_typeName).data();
    // With no type the value is a bare number. With type Shop.Style, 2 gives (QXOpen.Shop.Style)2
    // and -1 gives (QXOpen.Shop.Style)(-1).
    if (type_name != nullptr && value < 0)
        KEL_printf("(%s)(%ld)", type, value);
    else if (type_name != nullptr)
        KEL_printf("(%s)%ld", type, value);
    else
        KEL_printf("%ld", value);
}

void CsLanguageFns::WriteStringLiteral(const char *text, int length) {
    kel_write_c_string_literal(text, length, KEL_LANGUAGE_CS);
}

void CsLanguageFns::WriteConcatenation() { KEL_printf(" + "); }

void CsLanguageFns::WritePropertySet(const char *property, Argument &value) {
    KEL_printf("%s = ", property);
    kel_write_in_argument(value);
    KEL_printf(";\n");
}

void CsLanguageFns::WriteDispose() { KEL_printf("%s.Dispose();", kel_dispose_target().c_str()); }

// The variable name is written twice, as the object and as the quoted label given to
// PrintTestData; the TaggedObject cast is added when the caller asks for it.
void CsLanguageFns::WritePrintTestData(const char *variable, bool through_tagged_object) {
    if (through_tagged_object)
        KEL_printf("((TaggedObject) %s).PrintTestData(\"%s\");\n", variable, variable);
    else
        KEL_printf("%s.PrintTestData(\"%s\");\n", variable, variable);
}

// Declares the mark variable and sets an invisible undo mark in one statement; WriteSetUndoMark
// writes the same call for a variable that is already declared.
void CsLanguageFns::DeclareUndoMark(const char *variable, const char *mark_name) {
    KEL_printf("Session.UndoMarkId %s = theSession.SetUndoMark("
               "Session.MarkVisibility.Invisible, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

void CsLanguageFns::WriteDeleteUndoMark(const char *variable, const char *mark_name) {
    KEL_printf("theSession.DeleteUndoMark(%s, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

void CsLanguageFns::WriteSetUndoMark(const char *variable, const char *mark_name) {
    KEL_printf("%s = theSession.SetUndoMark(Session.MarkVisibility.Invisible, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

void CsLanguageFns::WriteUndoToMark(const char *variable, const char *mark_name) {
    KEL_printf("theSession.UndoToMark(%s, ", variable);
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

// A skeleton for a new, empty journal: the same opening as WriteHeader plus a UI variable and a
// placeholder comment, with no indentation and both braces already closed.
TEXT_s *CsLanguageFns::NewJournalTemplate() {
    return TEXT_create_string("using System;\nusing QXOpen;\n\npublic class QXJournal\n{\n"
                              "public static void Main(string[] args)\n{\n"
                              "Session theSession = Session.GetSession();\n"
                              "UI theUI = UI.GetUI();\n\n//Insert code here\n\n}\n}\n");
}

void CsLanguageFns::WriteArgumentList(bool after_error) { WriteArguments(after_error, true); }

void CsLanguageFns::WriteIdClassValue(int value, IdClassObjectCreator *creator) {
    kel_write_id_class_value(value, creator);
}

void CsLanguageFns::WriteLogLine(const char *text) {
    // The text goes through the literal writer, so a quote or a line end in
    // it cannot end the string; plain text comes out as it is.
    KEL_printf("theSession.LogFile.WriteLine(");
    WriteLiteralNotRaw(text);
    KEL_printf(");\n");
}

// Emits a guard that makes replay throw when the work part's history mode differs from the mode of
// the recorded part; for a part recorded in history mode the test is negated.
void CsLanguageFns::WriteHistoryModeCheck(const void *part) {
    const bool history = Orv::Kel::Modeling::GetHistoryMode(part);
    if (history)
        KEL_printf("\nif ( !workPart.Preferences.Modeling.GetHistoryMode() )\n");
    else
        KEL_printf("if ( workPart.Preferences.Modeling.GetHistoryMode() )\n");
    KEL_printf("{\n");
    // The message names the recorded mode first and holds no quote or backslash, so %s puts it
    // into the C# string unchanged.
    KEL_printf("    throw new Exception(\"%s\");\n",
               history ? kHistoryModeMessage : kHistoryFreeModeMessage);
    KEL_printf("}\n\n");
}

} // namespace Kel
} // namespace Orv
