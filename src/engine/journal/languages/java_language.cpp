/*
 * Writes journal statements in Java and turns the engine's names into Java spelling: a leading
 * capital run is lowered for methods and getters, enum members become upper case with underscores,
 * dotted types go under the qxopen package in lower case, and the class name is made a legal
 * identifier. Calls use a stack of CallResult records. BeginCall and EndCall push and pop a level,
 * DeclareOutputs picks which argument the call returns or builds one data object for several
 * values, and ResultArgument and WriteArgumentList use that choice to keep outputs out of the
 * argument list. A name built in a room is valid only until that room is used again.
 */
#include "engine/journal/languages/java_language.hpp"

#include <cstring>

#include "basalt/cfi.h"
#include "basalt/error.h"
#include "basalt/sm.h"
#include "engine/ascii_case.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/call/short_copy.hpp"
#include "engine/call/statement_writer.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_file.hpp"
#include "engine/journal/languages/c_string_literal.hpp"
#include "engine/journal/languages/cpp_language.hpp"
#include "engine/journal/languages/history_messages.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/journal/languages/type_names.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/host_hooks.hpp"
#include "kelcore/types.hpp"

namespace {

// Lowers each upper-case letter from position from up to the first character that is not upper
// case; the rest is left alone.
void lower_leading_run(std::string &text, size_t from) {
    for (size_t i = from; i < text.size() && kel_ascii_is_upper(text[i]); ++i)
        text[i] = kel_ascii_lower(text[i]);
}

bool is_identifier_char(char c, bool first) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return letter || (!first && c >= '0' && c <= '9');
}

} // namespace

bool kel_is_java_reserved_word(const std::string &word) {
    // Keywords, the literals, and the names Java reserves as type names.
    static const char *const reserved[] = {
        "_", "abstract", "assert", "boolean", "break", "byte", "case", "catch", "char", "class",
        "const", "continue", "default", "do", "double", "else", "enum", "extends", "false",
        "final", "finally", "float", "for", "goto", "if", "implements", "import", "instanceof",
        "int", "interface", "long", "native", "new", "null", "package", "permits", "private",
        "protected", "public", "record", "return", "sealed", "short", "static", "strictfp",
        "super", "switch", "synchronized", "this", "throw", "throws", "transient", "true", "try",
        "var", "void", "volatile", "while", "yield"};
    // The comparison is exact and case-sensitive, so class is reserved but Class is not.
    for (const char *r : reserved) {
        if (word == r)
            return true;
    }
    return false;
}

// A null name gives the empty string, and a name that does not start with a capital is returned
// itself, uncopied; otherwise the answer points into room. GetName becomes getName and UIStyle
// becomes uistyle.
const char *kel_java_lower_leading(const char *name, std::string &room) {
    if (name == nullptr)
        return "";
    if (!kel_ascii_is_upper(name[0]))
        return name;
    // Resizing keeps the room's storage, and costs nothing when the last
    // name had the same length.
    const size_t length = std::strlen(name);
    room.resize(length);
    kel_copy_short(&room[0], name, length);
    lower_leading_run(room, 0);
    return room.c_str();
}

const char *kel_java_method_name(const Orv::Kel::Call &call, std::string &room) {
    // A Java method name in the call's Java attributes wins; only when it is missing or empty is
    // the engine name's leading run lowered.
    if (call.java_attributes && !call.java_attributes->java_method_name.empty())
        return call.java_attributes->java_method_name.c_str();
    return kel_java_lower_leading(call.method_name, room);
}

// Each letter is upper-cased, and an underscore goes before a capital that follows a lower-case
// letter: NotSet gives NOT_SET, ABCDef gives ABCDEF, and a null member gives the empty string.
std::string kel_java_enum_member(const char *member) {
    std::string text;
    char previous = '\0';
    for (const char *p = member != nullptr ? member : ""; *p != '\0'; ++p) {
        if (kel_ascii_is_upper(*p) && kel_ascii_is_lower(previous))
            text += '_';
        text += kel_ascii_upper(*p);
        previous = *p;
    }
    return text;
}

std::string kel_java_package_case(const char *name) {
    std::string text = name != nullptr ? name : "";
    // The class part starts at the first segment naming a registered class
    // (looked up as it is: no class is defined for this).
    size_t class_start = std::string::npos;
    // Segments are checked left to right and empty ones are skipped. If no segment is a registered
    // class, the last segment is taken as the class part.
    for (size_t start = 0; start <= text.size();) {
        size_t dot = text.find('.', start);
        const std::string segment =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!segment.empty() && kel_find_class(segment.c_str(), false, true) != nullptr) {
            class_start = start;
            break;
        }
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (class_start == std::string::npos) {
        const size_t last_dot = text.rfind('.');
        class_start = last_dot == std::string::npos ? 0 : last_dot + 1;
    }
    // Lowers everything before the dot that precedes the class part. If only BlockBuilder is
    // registered, Features.BlockBuilder becomes features.BlockBuilder; if the first segment is
    // registered, nothing changes.
    for (size_t i = 0; i + 1 < class_start; ++i)
        text[i] = kel_ascii_lower(text[i]);
    return text;
}

namespace {

// The Java name of a dotted class name, built in room; kept out of the
// answer for a plain name, which most are.
[[gnu::noinline]] std::string_view java_dotted_type_name(const char *class_name, const char *,
                                                         std::string &room) {
    // The undo-mark id is a plain int in Java, so this one name skips the package, and
    // EnumValueExpression writes a bare number for it.
    if (std::strcmp(class_name, "Session.UndoMarkId") == 0)
        return "int";
    room.assign("qxopen.").append(kel_java_package_case(class_name));
    return room;
}

} // namespace

std::string_view kel_java_type_name(const char *class_name, std::string &room) {
    return kel_type_name_of(class_name, room, java_dotted_type_name);
}

std::string kel_java_class_name(const char *path) {
    char *simple = nullptr;
    std::string name;
    if (path != nullptr && CFI_get_simple_name(path, -1, &simple) == 0 && simple != nullptr)
        name = simple;
    SM_free(simple);
    // Everything from the first dot on is dropped. A simple name my-journal.v2.java leaves
    // my-journal, which the loop turns into my_journal, and 1st becomes _st.
    name = name.substr(0, name.find('.'));
    // The name is written into the class declaration: anything that is not
    // part of a Java identifier would be code.
    for (size_t i = 0; i < name.size(); ++i) {
        if (!is_identifier_char(name[i], i == 0))
            name[i] = '_';
    }
    if (name.empty())
        return "QXJournal";
    // A reserved word cannot name the class (such a file name is refused by
    // the file-name check; the journal still gets a class it can declare).
    if (kel_is_java_reserved_word(name))
        name += '_';
    return name;
}

namespace Orv {
namespace Kel {

namespace {

// The journal variable of the object a creator method is called on, or the
// null keyword; a new string the caller frees.
char *owner_variable(unsigned owner) {
    // Tries the variable tagged for the owner, then an expression for it, and finally the null
    // keyword.
    char *variable = kel_lookup_tag_variable(owner);
    if (variable == nullptr)
        variable = kel_ask_tag_expression(nullptr, owner);
    if (variable == nullptr)
        variable = SM_string_copy_persistent(kel_token(kTokenNull));
    return variable;
}

// The undo-mark statements name their variable as a Java identifier.
std::string mark_variable(const char *variable) {
    // Only the first character is lowered, so UndoMark1 gives undoMark1; kel_java_lower_leading
    // would lower the whole capital run.
    std::string text = variable != nullptr ? variable : "";
    if (!text.empty())
        text[0] = kel_ascii_lower(text[0]);
    return text;
}

Argument *argument_at(Call &call, int index) {
    if (index < 0 || index >= call.ArgumentCount())
        return nullptr;
    return &call.args[static_cast<size_t>(index)];
}

} // namespace

JavaLanguageFns::CallResult::~CallResult() { DropSynthetic(); }

// Expects synthetic to be set. chosen is cleared first when it points at the synthetic argument,
// so it cannot dangle after the reset, and the name buffer is cleared last because the argument's
// name pointed into it.
void JavaLanguageFns::CallResult::FreeSynthetic() {
    if (chosen == synthetic.get())
        chosen = nullptr;
    // The record does not free its journal text itself.
    kel_free_call_text(synthetic->text);
    synthetic.reset();
    parameter_name.clear();
}

JavaLanguageFns::~JavaLanguageFns() {
    m_results.clear();
    kel_clear_variable_counters();
}

JavaLanguageFns::CallResult &JavaLanguageFns::CurrentResult() {
    // Opens a level when none is open, so output handling also works when no BeginCall came first.
    if (m_depth == 0)
        BeginCall();
    return *m_results[m_depth - 1];
}

void JavaLanguageFns::WriteHeader() {
    KEL_printf("import %s.*;\n\n", "qxopen");
    const std::string class_name = kel_java_class_name(kel_journal_path());
    KEL_printf("public class %s\n{\n", class_name.c_str());
    kel_increase_indent();
    KEL_printf("public static void main(String [] args) throws QXException, "
               "java.rmi.RemoteException\n{\n");
    kel_increase_indent();
    KEL_printf("Session theSession = (Session)SessionFactory.get(\"Session\");\n");
    if (Orv::Kel::Autotest::IsEnabled()) {
        KEL_printf("int validateUndoMarkId;\n");
        KEL_printf("int autotestUpdateUndoMarkId;\n");
    }
    WriteSetTestOutput("theSession.setTestOutput", ";");
}

void JavaLanguageFns::WriteFooter() {
    // A destructor clears the counters, so they are reset however the function leaves, including
    // through an exception from a write.
    struct ClearNames {
        ~ClearNames() { kel_clear_variable_counters(); }
    } clear_names;
    WriteCompareTestOutput("theSession.closeTestOutput", "theSession.compareTestOutput", ";");
    kel_decrease_indent();
    KEL_printf("\n}\n\n");
    KEL_printf("public static final int getUnloadOption() { return "
               "BaseSession.LibraryUnloadOption.IMMEDIATELY; }\n\n");
    kel_decrease_indent();
    KEL_printf("}\n");
}

void JavaLanguageFns::DeclareSingleton(const char *variable, const char *class_name) {
    KEL_printf("%s %s = (%s)SessionFactory.get(\"%s\");\n\n", class_name, variable, class_name,
               class_name);
}

char *JavaLanguageFns::CastExpression(const char *expression, const char *class_name) {
    return SM_sprintf("((%s)%s)", kel_java_type_name(class_name, m_typeName).data(), expression);
}

char *JavaLanguageFns::PropertyGetterName(const char *property) {
    std::string room;
    // room lives only in this call, so the lowered name is copied into the new SM string before
    // return; Name gives name().
    return SM_sprintf("%s()", kel_java_lower_leading(property, room));
}

char *JavaLanguageFns::PropertyChainExpression(const char *path) {
    std::string chain;
    const char *p = path != nullptr ? path : "";
    bool first = true;
    for (;;) {
        const char *dot = std::strchr(p, '.');
        std::string component(p, dot != nullptr ? static_cast<size_t>(dot - p) : std::strlen(p));
        lower_leading_run(component, 0);
        if (!first) {
            chain += '.';
            if (component.empty() || component.back() != ')')
                component += "()";
        }
        chain += component;
        first = false;
        if (dot == nullptr)
            break;
        p = dot + 1;
    }
    return SM_string_copy_persistent(chain.c_str());
}

void JavaLanguageFns::DeclareVariable(const char *variable, const char *class_name,
                                      const char *initial) {
    // One piece of text each: a declaration is written with every output.
    const std::string_view type = kel_java_type_name(class_name, m_typeName);
    if (initial != nullptr)
        KEL_printf("%s %s = %s;\n", type.data(), variable, initial);
    else
        kel_write_journal_texts(type, " ", kel_piece(variable), ";\n");
}

void JavaLanguageFns::DeclareArray(const char *variable, const char *type_name, int count,
                                   int element_kind) {
    const char *type = kel_java_type_name(type_name, m_typeName).data();
    KEL_printf("%s [] %s ", type, variable);
    // A negative count declares the array without allocating it; count 2 and type Body give Body
    // [] bodies  = new Body[2];.
    if (count >= 0)
        KEL_printf(" = new %s[%d]", type, count);
    KEL_printf(";\n");
    // For element kind 3, a loop also fills every slot with a no-argument construction of the
    // element type.
    if (element_kind == 3)
        KEL_printf("for( int tmp_idx = 0; tmp_idx < %d; ++tmp_idx )\n   %s[tmp_idx] = new %s();\n",
                   count, variable, type);
}

void JavaLanguageFns::DeclareNewObject(const char *variable, const char *class_name) {
    const char *type = kel_java_type_name(class_name, m_typeName).data();
    KEL_printf("%s %s = new %s", type, variable, type);
}

void JavaLanguageFns::AssignArrayElement(const char *array, int index, const char *value) {
    KEL_printf("%s[%d] = %s;\n", array, index, value);
}

void JavaLanguageFns::EnumMemberExpression(const char *type_name, const char *member) {
    KEL_printf("%s.%s", kel_java_type_name(type_name, m_typeName).data(),
               kel_java_enum_member(member).c_str());
}

void JavaLanguageFns::EnumValueExpression(const char *type_name, long value) {
    const std::string_view type = kel_java_type_name(type_name, m_typeName);
    // With no type, or the int spelling of an undo-mark id, the value is a bare number; any other
    // type converts it with valueOf, as T.valueOf(2).
    if (type_name == nullptr || type == "int")
        KEL_printf("%ld", value);
    else
        KEL_printf("%s.valueOf(%ld)", type.data(), value);
}

void JavaLanguageFns::WriteStringLiteral(const char *text, int length) {
    kel_write_c_string_literal(text, length, KEL_LANGUAGE_JAVA);
}

void JavaLanguageFns::WriteConcatenation() { KEL_printf(" + "); }

void JavaLanguageFns::WritePropertySet(const char *property, Argument &value) {
    KEL_printf("set%s(", kel_property_setter_base(property));
    kel_write_in_argument(value);
    KEL_printf(");\n");
}

void JavaLanguageFns::WriteDispose() {
    Call *call = kel_current_call();
    // With a subject expression, the object is disposed and its variable set to null in two full
    // statements; otherwise only the dispose call is written, with no semicolon.
    if (call != nullptr && call->subject_expression != nullptr)
        KEL_printf("%s.dispose();\n%s = null;\n", call->subject_expression,
                   call->subject_expression);
    else
        KEL_printf("%s.dispose()", kel_dispose_target().c_str());
}

const char *JavaLanguageFns::MethodName(const char *&name, const Call &call) {
    // The answer points into m_methodName or into the call's attributes, so it stays valid only
    // until the next MethodName call or a change to the call.
    name = kel_java_method_name(call, m_methodName);
    return name;
}

void JavaLanguageFns::WritePrintTestData(const char *variable, bool through_tagged_object) {
    if (through_tagged_object)
        KEL_printf("((TaggedObject) %s).printTestData(\"%s\");\n", variable, variable);
    else
        KEL_printf("%s.printTestData(\"%s\");\n", variable, variable);
}

void JavaLanguageFns::DeclareUndoMark(const char *variable, const char *mark_name) {
    // Each undo-mark statement lowers the first letter of the variable, so it names the same
    // variable that DeclareUndoMark declared as int.
    const std::string name = mark_variable(variable);
    KEL_printf("int %s = theSession.setUndoMark(Session.MarkVisibility.INVISIBLE, ", name.c_str());
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

void JavaLanguageFns::WriteDeleteUndoMark(const char *variable, const char *mark_name) {
    const std::string name = mark_variable(variable);
    KEL_printf("theSession.deleteUndoMark(%s, ", name.c_str());
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

void JavaLanguageFns::WriteSetUndoMark(const char *variable, const char *mark_name) {
    const std::string name = mark_variable(variable);
    KEL_printf("%s = theSession.setUndoMark(Session.MarkVisibility.INVISIBLE, ", name.c_str());
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

void JavaLanguageFns::WriteUndoToMark(const char *variable, const char *mark_name) {
    const std::string name = mark_variable(variable);
    KEL_printf("theSession.undoToMark(%s, ", name.c_str());
    WriteNameLiteral(mark_name);
    KEL_printf(");\n");
}

char *JavaLanguageFns::MemberIdentifier(const char *name) {
    std::string room;
    return SM_string_copy_persistent(kel_java_lower_leading(name, room));
}

char *JavaLanguageFns::DefaultConstructExpression(const char *class_name) {
    return SM_sprintf("new %s()", kel_java_type_name(class_name, m_typeName).data());
}

char *JavaLanguageFns::Identifier(const char *name) {
    return SM_string_copy_persistent(mark_variable(name).c_str());
}

void JavaLanguageFns::BeginCall() {
    // Levels are kept after EndCall and reused, so the vector grows only when nesting goes deeper
    // than before; unique_ptr keeps each record at a fixed address.
    if (m_depth == m_results.size())
        m_results.push_back(std::make_unique<CallResult>());
    ++m_depth;
}

void JavaLanguageFns::EndCall() {
    // The back-end may have been made during the call: then it holds no
    // result of it.
    if (m_depth == 0)
        return;
    CallResult &result = *m_results[--m_depth];
    result.DropSynthetic();
    result.chosen = nullptr;
}

// Decides which argument the Java call returns and declares the variables that receive outputs.
// The first choice is the argument at result_index, or none when that index is out of range.
void JavaLanguageFns::DeclareOutputs(Call &call, bool after_error) {
    CallResult &result = CurrentResult();
    result.DropSynthetic();
    result.chosen = argument_at(call, call.result_index);

    // A result index from the Java attributes overrides everything else: that argument alone is
    // declared and no other output gets a variable here. An index past the arguments is reported
    // as an internal error.
    if (call.java_attributes && call.java_attributes->result_index >= 0) {
        Argument *named = argument_at(call, call.java_attributes->result_index);
        if (named != nullptr) {
            result.chosen = named;
            kel_declare_output_variable(*named);
            return;
        }
        ERROR_internal(__FILE__, __LINE__, "Java result index %d outside the %d arguments of %s",
                       call.java_attributes->result_index, call.ArgumentCount(),
                       call.method_name != nullptr ? call.method_name : "<null>");
    }

    int outputs = 0;
    Argument *only_output = nullptr;
    Argument *other_output = nullptr;
    for (int i = 0; i < call.ArgumentCount(); ++i) {
        Argument &argument = call.args[static_cast<size_t>(i)];
        if (argument.mode != ARG_OUT)
            continue;
        ++outputs;
        only_output = &argument;
        // other_output keeps the first output that is not the engine's result argument.
        if (i != call.result_index && other_output == nullptr)
            other_output = &argument;
    }

    // With no result argument and one output, that output is returned. Otherwise, any output
    // besides result_index means several values come back; for example, two outputs with
    // result_index -1 build a data object.
    if (result.chosen == nullptr && outputs == 1) {
        result.chosen = only_output;
    } else if (other_output != nullptr) {
        // Several values come back: one data object holds them.
        const std::string data_class = call.JavaDataClassName();
        ArgType *type = kel_lookup_or_create_arg_type(data_class.c_str());
        auto synthetic = std::make_unique<Argument>();
        synthetic->mode = ARG_OUT;
        synthetic->type = type;
        synthetic->count = -1;
        synthetic->attribute = 0;
        const size_t dot = data_class.rfind('.');
        std::string room;
        // The parameter name is the last segment of the data class with its leading capitals
        // lowered, so a.b.FooData gives fooData. It is kept in the record because the synthetic
        // argument's name points into it.
        result.parameter_name = kel_java_lower_leading(
            data_class.c_str() + (dot == std::string::npos ? 0 : dot + 1), room);
        synthetic->name = result.parameter_name.c_str();
        result.synthetic = std::move(synthetic);
        result.chosen = result.synthetic.get();
        // The synthetic argument is named first, then declared with the registered journal class
        // name, or with the data class name when no type was found.
        kel_new_arg_variable_name(*result.synthetic);
        DeclareVariable(result.synthetic->text,
                        type != nullptr ? type->journal_class_name.c_str() : data_class.c_str(),
                        nullptr);
    }

    if (!result.synthetic) {
        // Each output has a variable of its own; most calls have one.
        if (outputs == 1) {
            kel_declare_output_variable(*only_output);
            return;
        }
        for (Argument &argument : call.args) {
            if (argument.mode == ARG_OUT)
                kel_declare_output_variable(argument);
        }
        return;
    }
    // With a data object, each output's text becomes a field of it: for data variable fooData and
    // output body, the text becomes fooData.body. The old text is freed, the journal type is
    // marked used, and the output is declared unless an error came first.
    for (Argument &argument : call.args) {
        if (argument.mode != ARG_OUT)
            continue;
        char *field = SM_sprintf_persistent("%s.%s", result.synthetic->text,
                                            argument.name != nullptr ? argument.name : "");
        kel_free_call_text(argument.text);
        argument.text = field;
        if (argument.journal_type != nullptr)
            argument.journal_type->used = 1;
        if (!after_error && argument.type != nullptr)
            argument.type->DeclareOutput(argument);
    }
}

Argument *JavaLanguageFns::ResultArgument() {
    if (m_depth > 0 && m_results[m_depth - 1]->chosen != nullptr)
        return m_results[m_depth - 1]->chosen;
    return LanguageFns::ResultArgument();
}

void JavaLanguageFns::WriteArgumentList(bool) {
    Call *call = kel_current_call();
    if (call == nullptr)
        return;
    // The outputs come back in the result: only inputs are passed.
    const Argument *result = ResultArgument();
    bool first = true;
    for (Argument &argument : call->args) {
        // The chosen result is skipped by address; inputs are written comma-separated and outputs
        // are left out.
        if (&argument == result)
            continue;
        if (argument.mode == ARG_IN) {
            if (!first)
                KEL_printf(", ");
            first = false;
            kel_write_in_argument(argument);
        } else if (argument.mode != ARG_OUT) {
            ERROR_internal(__FILE__, __LINE__, "bad mode");
        }
    }
}

void JavaLanguageFns::WriteIdClassValue(int value, IdClassObjectCreator *creator) {
    if (!kel_current_call_records())
        return;
    if (creator == nullptr) {
        KEL_printf("%s", kel_token(kTokenNull));
        return;
    }
    // The creator's method text becomes a getter chain: its first letter and the letter after its
    // last dot are lowered, and that dot becomes ().; Features.CreateBlock gives
    // features().createBlock.
    const KelIdClassCreatorTexts texts = kel_ask_id_class_creator(*creator, value);
    std::string method = texts.method != nullptr ? texts.method : "";
    if (!method.empty())
        method[0] = kel_ascii_lower(method[0]);
    const size_t dot = method.rfind('.');
    if (dot != std::string::npos) {
        if (dot + 1 < method.size())
            method[dot + 1] = kel_ascii_lower(method[dot + 1]);
        method.replace(dot, 1, "().");
    }
    // The owner variable and the argument text are both freed after writing, so this call owns the
    // arguments the creator returned.
    char *variable = owner_variable(texts.owner);
    char *arguments = texts.arguments;
    KEL_printf("%s.%s(%s)", variable, method.c_str(), arguments != nullptr ? arguments : "");
    SM_free(variable);
    SM_free(arguments);
}

void JavaLanguageFns::WriteLogLine(const char *text) {
    // The text goes through the literal writer, so a quote or a line end in
    // it cannot end the string; plain text comes out as it is.
    KEL_printf("theSession.logFile().writeLine(");
    WriteLiteralNotRaw(text);
    KEL_printf(");\n");
}

void JavaLanguageFns::WriteHistoryModeCheck(const void *part) {
    // For a part recorded in history mode the guard throws when replay has history mode off, and
    // for a part recorded without it the guard throws when replay has it on, each with the
    // matching shared message.
    const bool history = Orv::Kel::Modeling::GetHistoryMode(part);
    if (history)
        KEL_printf("\nif ( !workPart.preferences().modeling().getHistoryMode() )\n");
    else
        KEL_printf("if ( workPart.preferences().modeling().getHistoryMode() )\n");
    KEL_printf("{\n");
    KEL_printf("    throw QXException.create(\"%s\");\n", kel_history_check_message(history));
    KEL_printf("}\n\n");
}

} // namespace Kel
} // namespace Orv

Orv::Kel::LanguageFns *kel_new_java_language() { return new Orv::Kel::JavaLanguageFns; }
