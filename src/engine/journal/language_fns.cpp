// The shared bodies of the language back-end interface.
#include "engine/journal/language_fns.hpp"

#include <cstdio>
#include <exception>

#include "basalt/error.h"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "engine/call/call_frames.hpp"
#include "engine/call/fault_guard.hpp"
#include "engine/call/statement_writer.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_file.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/journal_variables.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/emitter.h"
#include "kelcore/test_print.hpp"
#include "kelcore/types.hpp"

namespace {
// Process-wide; WriteLiteralNotRaw clears it for one literal and then puts back the value it had.
bool raw_pathname = false;
} // namespace

void kel_set_raw_pathname(bool raw) { raw_pathname = raw; }
bool kel_is_raw_pathname() { return raw_pathname; }

namespace Orv {
namespace Kel {

namespace {

// A test-log name as a string literal, or the null keyword when there is none.
void write_log_name(LanguageFns &language, const char *name) {
    // A given name is written as a literal of its whole text (length -1); a null name becomes the
    // null keyword of the selected token table.
    if (name != nullptr)
        language.WriteStringLiteral(name, -1);
    else
        KEL_printf("%s", kel_token(kTokenNull));
}

// The new log name; when autotest was switched on after the journal path was
// set there is none yet, so it is derived from the path now.
char *new_log_name() {
    // The caller owns the returned name; both callers free it with SM_free.
    char *name = Orv::Kel::Autotest::GetNewXMLFilename();
    if (name == nullptr && kel_journal_path() != nullptr) {
        // Derives the name from the journal path and the suffix given, then reads it back; when
        // that still yields null, the caller writes the null keyword.
        Orv::Kel::Autotest::SetNewXMLFilename(kel_journal_path(), true, "--new.xml");
        name = Orv::Kel::Autotest::GetNewXMLFilename();
    }
    return name;
}

char *master_log_name() {
    // Same as new_log_name, for the master log with its own suffix.
    char *name = Orv::Kel::Autotest::GetMasterXMLFilename();
    if (name == nullptr && kel_journal_path() != nullptr) {
        Orv::Kel::Autotest::SetMasterXMLFilename(kel_journal_path(), true, "--master.xml");
        name = Orv::Kel::Autotest::GetMasterXMLFilename();
    }
    return name;
}

} // namespace

void LanguageFns::WriteNameLiteral(const char *name) {
    if (name == nullptr) {
        // Looks the keyword up in the token table of this back-end's own language, not in
        // whichever table is currently selected.
        KEL_printf("%s", kel_token_table_of(m_language)[kTokenNull]);
        return;
    }
    WriteLiteralNotRaw(name);
}

void LanguageFns::WriteLiteralNotRaw(const char *text) {
    // The flag comes back however the writer is left.
    struct RawFlag {
        bool raw = kel_is_raw_pathname();
        ~RawFlag() { kel_set_raw_pathname(raw); }
    } kept;
    kel_set_raw_pathname(false);
    WriteStringLiteral(text, -1);
}

// The replay language starts equal to the journal language; only SetReplayLanguage changes it
// afterwards.
LanguageFns::LanguageFns(const char *extension, KEL_journal_language_t language)
    : m_extension(extension), m_language(language), m_replayLanguage(language),
      m_historyWarning(false) {}

LanguageFns::~LanguageFns() = default;

void LanguageFns::WriteSetTestOutput(const char *call, const char *end) {
    if (Orv::Kel::Autotest::IsEnabled()) {
        // The line has the form call(name, 2)end; for example, call "SetOut" and end ";" give
        // SetOut(<literal of the name>, 2); followed by a newline.
        char *new_name = new_log_name();
        KEL_printf("%s(", call);
        write_log_name(*this, new_name);
        KEL_printf(", %d)%s\n", 2, end);
        const char *path = kel_journal_path();
        // The master name is set from the journal path with the flag false before being read and
        // opened, and set again with true at the end, after both names are freed.
        Orv::Kel::Autotest::SetMasterXMLFilename(path, false, "--master.xml");
        char *master_name = Orv::Kel::Autotest::GetMasterXMLFilename();
        // A master log that cannot be opened must not leave the journal
        // half-opened: the failure is noted and the journal goes on.
        try {
            // With no master name nothing is opened and nothing is noted.
            if (master_name != nullptr)
                KEL_test_set_output_file(master_name, 2);
        } catch (const std::exception &error) {
            // Only std::exception is caught here; the journal keeps being written without the
            // library's own test output.
            ERROR_note(__FILE__, __LINE__, "KEL - test output %s not opened: %s\n",
                       master_name, error.what());
        }
        SM_free(new_name);
        SM_free(master_name);
        Orv::Kel::Autotest::SetMasterXMLFilename(path, true, "--master.xml");
    }
    // Cleared whether or not autotest is on, so every journal starts with the history warning
    // unset.
    m_historyWarning = false;
}

void LanguageFns::WriteCompareTestOutput(const char *close_call, const char *compare_call,
                                         const char *end) {
    if (!Orv::Kel::Autotest::IsEnabled())
        return;
    // The close line comes first, then the compare line with master before new; close "Close",
    // compare "Cmp" and end ";" give Close(); then Cmp(master, new);.
    KEL_printf("%s()%s\n", close_call, end);
    // Either name may be derived here from the journal path, or stay null and be written as the
    // null keyword.
    char *master_name = master_log_name();
    char *new_name = new_log_name();
    KEL_printf("%s(", compare_call);
    write_log_name(*this, master_name);
    KEL_printf(", ");
    write_log_name(*this, new_name);
    KEL_printf(")%s\n", end);
    SM_free(master_name);
    SM_free(new_name);
}

void LanguageFns::DeclarePointerVariable(const char *variable, const char *class_name,
                                         const char *initial) {
    // Used by languages with no separate pointer syntax: a pointer variable is declared like a
    // plain one.
    DeclareVariable(variable, class_name, initial);
}

void LanguageFns::DeclarePointerArray(const char *variable, const char *class_name, int count) {
    // Element kind 0, because a pointer array never holds struct values.
    DeclareArray(variable, class_name, count, 0);
}

const char *LanguageFns::MethodName(const char *&name, const Call &call) {
    // Answers the call's method name both through name and as the return value.
    name = call.method_name;
    return name;
}

// A persistent copy the caller frees.
char *LanguageFns::MemberIdentifier(const char *name) { return SM_string_copy_persistent(name); }

// Null means the language has no default-construct expression.
char *LanguageFns::DefaultConstructExpression(const char *) { return nullptr; }

char *LanguageFns::Identifier(const char *name) { return SM_string_copy_persistent(name); }

void LanguageFns::FileFilter(char *out) {
    // out must hold "*", the extension and the terminator.
    if (out != nullptr)
        std::sprintf(out, "*%s", m_extension);
}

TEXT_s *LanguageFns::NewJournalTemplate() { return TEXT_create_string(""); }

void LanguageFns::BeginCall() {}

void LanguageFns::EndCall() {}

void LanguageFns::DeclareOutputs(Call &call, bool) {
    // Declares a variable for each ARG_OUT argument and for no other; after_error is not used
    // here.
    for (Argument &argument : call.args) {
        if (argument.mode == ARG_OUT)
            kel_declare_output_variable(argument);
    }
}

Argument *LanguageFns::ResultArgument() {
    Call *call = kel_current_call();
    // A negative result_index means the call has no result argument; the upper bound keeps a stale
    // index from reading past args.
    if (call == nullptr || call->result_index < 0 || call->result_index >= call->ArgumentCount())
        return nullptr;
    return &call->args[static_cast<size_t>(call->result_index)];
}

void LanguageFns::WriteArgumentList(bool after_error) { WriteArguments(after_error, false); }

void LanguageFns::WriteArguments(bool after_error, bool every_output) {
    Call *call = kel_current_call();
    if (call == nullptr)
        return;
    // The comma precedes each written argument but the first written one, so skipping the result
    // at index 0 leaves no leading comma; arguments in a, out b (scalar) and result c give "a, "
    // then the prefix and b.
    bool first = true;
    for (int i = 0; i < call->ArgumentCount(); ++i) {
        if (i == call->result_index)
            continue;
        Argument &argument = call->args[static_cast<size_t>(i)];
        if (!first)
            kel_write_journal_texts(", ");
        first = false;
        if (argument.mode == ARG_IN) {
            kel_write_in_argument(argument);
        } else if (argument.mode == ARG_OUT) {
            // Without every_output only scalar outputs get the prefix.
            if (every_output || argument.IsScalar())
                kel_write_journal_texts(kel_token_piece(kTokenOutPrefix));
            kel_write_out_argument(argument, after_error);
        } else {
            ERROR_internal(__FILE__, __LINE__, "bad mode");
        }
    }
}

} // namespace Kel
} // namespace Orv

void kel_write_id_class_value(int value, Orv::Kel::IdClassObjectCreator *creator) {
    // Writes nothing when the current call does not record.
    if (!kel_current_call_records())
        return;
    // A missing creator writes the null object with an empty call rather than
    // crash the statement. An owner without a variable is found by code, or
    // written as the null keyword; a null text is never formatted.
    KelIdClassCreatorTexts texts;
    // Without a creator the texts keep their defaults: owner 0, method and arguments null.
    if (creator != nullptr)
        texts = kel_ask_id_class_creator(*creator, value);
    const char *method = texts.method;
    char *arguments = texts.arguments;
    // The owner's tag variable is tried first, then an expression for it; either result is freed
    // with SM_free below.
    char *variable = kel_lookup_tag_variable(texts.owner);
    if (variable == nullptr)
        variable = kel_ask_tag_expression(nullptr, texts.owner);
    // Variable "part1", method "Find" and arguments "3" give part1.Find(3); a missing variable
    // gives the null keyword, a missing method or argument text an empty string.
    KEL_printf("%s.%s(%s)", variable != nullptr ? variable : kel_token(Orv::Kel::kTokenNull),
               method != nullptr ? method : "", arguments != nullptr ? arguments : "");
    SM_free(variable);
    SM_free(arguments);
}

KelIdClassCreatorTexts kel_ask_id_class_creator(Orv::Kel::IdClassObjectCreator &creator,
                                                int value) {
    using Orv::Kel::internal::RunHostCode;
    KelIdClassCreatorTexts texts;
    // Each host method runs on its own under RunHostCode, named for the error a fault raises; all
    // four are asked, in this order, before anything is written.
    texts.owner = RunHostCode("GetCreatorOwningObject",
                              [&creator] { return creator.GetCreatorOwningObject(); });
    texts.method =
        RunHostCode("GetCreatorMethod", [&creator] { return creator.GetCreatorMethod(); });
    texts.class_name =
        RunHostCode("GetCreatorClassName", [&creator] { return creator.GetCreatorClassName(); });
    texts.arguments = RunHostCode(
        "GetCreatorMethodArgs", [&creator, value] { return creator.GetCreatorMethodArgs(value); });
    return texts;
}

std::string kel_dispose_target() {
    Orv::Kel::Call *call = kel_current_call();
    // Returned as a std::string copy, so the result need not outlive the call's text.
    if (call != nullptr && call->subject_expression != nullptr)
        return call->subject_expression;
    // A call on class "Body" without subject gives "<Body>"; no call or no class gives the null
    // keyword in angle brackets.
    const char *class_name = call != nullptr && call->klass != nullptr && call->klass->full_name != nullptr
                                 ? call->klass->full_name
                                 : kel_token(Orv::Kel::kTokenNull);
    return std::string("<") + class_name + ">";
}
