// The statement of a finished call, and the writers of its input and output
// arguments that the back-ends' argument lists use.
#include "engine/call/statement_writer.hpp"

#include "basalt/error.h"
#include "basalt/sm.h"
#include "basalt/str.h"
#include "basalt/text.h"
#include "engine/call/call_results.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/naming/property_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_state.h"
#include "kelcore/registry.hpp"

using Orv::Kel::Call;
using Orv::Kel::LanguageFns;

namespace {

// The code that the end of an error-mode-1 statement may carry without the
// unexpected-success line.
constexpr int kExpectedUnderAutotest = 1050029;

enum ErrorMode { kCommentOut = 0, kTryCatch = 1 };

const char *class_name_or(const Call &call, const char *fallback) {
    return call.klass != nullptr && call.klass->full_name != nullptr ? call.klass->full_name
                                                                     : fallback;
}

// Puts the journal indentation back to what it was when the statement
// started, so that a step throwing inside a try block leaves no indent.
class IndentRestorer {
public:
    IndentRestorer() : saved_(kel_indentation()) {}
    ~IndentRestorer() {
        while (kel_indentation() > saved_)
            kel_decrease_indent();
    }
    IndentRestorer(const IndentRestorer &) = delete;
    IndentRestorer &operator=(const IndentRestorer &) = delete;

private:
    int saved_;
};

// Frees a storage-manager string when the scope is left.
class SmString {
public:
    explicit SmString(char *text = nullptr) : text_(text) {}
    ~SmString() { SM_free(text_); }
    SmString(const SmString &) = delete;
    SmString &operator=(const SmString &) = delete;
    void Reset(char *text) {
        SM_free(text_);
        text_ = text;
    }
    const char *Get() const { return text_; }

private:
    char *text_;
};

// Writes the decoded message of a code as a comment; nothing when the code
// has no message.
void write_error_message(int code) {
    const char *message = ERROR_decode(code);
    if (message == nullptr)
        return;
    TEXT_s *text = TEXT_init_string(nat110(message));
    if (text == nullptr)
        return;
    kel_comment("%s\n", TEXT_ask_utf8(text));
    TEXT_free(text);
}

void report_bad_mode(int mode) {
    ERROR_internal(__FILE__, __LINE__, "Unrecognized error mode %d", mode);
}

// Before the statement: the no-subject comment, or the error handling's
// opening by error mode.
void write_prefix(const Call &call, int code, int mode) {
    if (call.subject_expression == nullptr) {
        kel_comment("No object found for the subject of the next call.\n"
                    "This may be because of previous exceptions");
        KEL_printf("%s ", kel_token(Orv::Kel::kTokenComment));
        return;
    }
    if (code == 0)
        return;
    switch (mode) {
    case kCommentOut:
        KEL_printf("%s ", kel_token(Orv::Kel::kTokenComment));
        break;
    case kTryCatch:
        KEL_printf("%s", kel_token(Orv::Kel::kTokenTry));
        kel_increase_indent();
        write_error_message(code);
        break;
    default:
        report_bad_mode(mode);
        break;
    }
}

// After the statement: the error handling's closing.
void write_trailer(const Call &call, int code, int mode) {
    if (code == 0 || call.subject_expression == nullptr)
        return;
    switch (mode) {
    case kCommentOut:
        KEL_printf("%s last call ended with error code %d\n", kel_token(Orv::Kel::kTokenComment),
                   code);
        break;
    case kTryCatch:
        if (Orv::Kel::Autotest::IsEnabled() && code != kExpectedUnderAutotest)
            KEL_printf("%s\n", kel_token(Orv::Kel::kTokenUnexpectedSuccess));
        kel_decrease_indent();
        // The catch token is a library constant with one %d for the code.
        KEL_printf(kel_token(Orv::Kel::kTokenCatch), code);
        break;
    default:
        report_bad_mode(mode);
        break;
    }
}

// A template class's result may be of a class the template resolves to
// that is not the declared result class: then the call text is cast.
bool result_needs_cast(const Call &call, const Argument *result) {
    if (call.klass == nullptr || !call.klass->is_template || result == nullptr ||
        result->journal_type == nullptr || result->journal_type->full_name == nullptr ||
        call.subject_ptr == nullptr)
        return false;
    KEL_type_class_s *resolved =
        KEL_GetTemplateType(static_cast<Orv::OM::Object *>(call.subject_ptr));
    // A template that resolves to nothing gives no class to cast from.
    return resolved != nullptr && resolved != result->journal_type &&
           !kel_is_subclass(resolved, result->journal_type);
}

// The subject and the member operator. A transient object named by a
// variable of another class is cast to the frame's class.
void write_subject(LanguageFns &language, const Call &call) {
    const std::string_view member = kel_token_piece(Orv::Kel::kTokenMember);
    if (call.subject_expression == nullptr) {
        kel_write_statement_texts(
            "<", kel_piece(class_name_or(call, kel_token(Orv::Kel::kTokenNull))), ">", member);
        return;
    }
    SmString cast;
    if (call.subject_ptr != nullptr && call.subject_tag == 0 && call.klass != nullptr &&
        call.klass->full_name != nullptr) {
        KEL_type_class_s *recorded = kel_pointer_variable_class(call.subject_ptr);
        if (recorded != nullptr && recorded != call.klass && !kel_is_subclass(recorded, call.klass))
            cast.Reset(language.CastExpression(call.subject_expression, call.klass->full_name));
    }
    kel_write_statement_texts(
        kel_piece(cast.Get() != nullptr ? cast.Get() : call.subject_expression), member);
}

bool member_writable(const Call &call) {
    switch (call.method_type) {
    case KEL_METHOD_CALL:
    case KEL_METHOD_PROPERTY_GET:
        return true;
    case KEL_METHOD_PROPERTY_SET:
        return !call.args.empty();
    default:
        return false;
    }
}

// The member part of the call text by method type; false when nothing that
// needs a statement end was written (a property set ends its own
// statement, a bad type writes nothing).
bool write_member(LanguageFns &language, Call &call, int code) {
    switch (call.method_type) {
    case KEL_METHOD_CALL: {
        const char *name = nullptr;
        language.MethodName(name, call);
        kel_write_statement_texts(kel_piece(name != nullptr ? name : ""), "(");
        language.WriteArgumentList(code != 0);
        kel_write_statement_texts(")");
        return true;
    }
    case KEL_METHOD_PROPERTY_GET: {
        SmString getter(language.PropertyGetterName(call.method_name != nullptr ? call.method_name
                                                                               : ""));
        kel_write_statement_texts(kel_piece(getter.Get() != nullptr ? getter.Get() : ""));
        return true;
    }
    case KEL_METHOD_PROPERTY_SET:
        if (call.ArgumentCount() != 1 || call.args[0].mode != ARG_IN)
            ERROR_internal(__FILE__, __LINE__, "bad set method");
        // Without an argument there is no value to set: the statement stays
        // without its call text rather than reading past the arguments.
        if (!call.args.empty())
            language.WritePropertySet(call.method_name != nullptr ? call.method_name : "",
                                      call.args[0]);
        return false;
    default:
        ERROR_internal(__FILE__, __LINE__, "bad method type %d", call.method_type);
        return false;
    }
}

// Sub-steps 3 to 11 of the statement: outputs, error-handling opening,
// result, call text, statement end, closing and the empty line.
void write_statement(LanguageFns &language, Call &call, int code) {
    language.DeclareOutputs(call, code != 0);
    const int mode = KEL_get_error_mode();
    IndentRestorer indent;
    write_prefix(call, code, mode);

    Argument *result = language.ResultArgument();
    const bool cast_result = result != nullptr && result_needs_cast(call, result);
    const std::string_view assign = result != nullptr ? " = " : "";

    // Most calls are methods called on an object named by its tag: their
    // call text is written in three pieces. The result's value type names
    // the result's objects (it writes nothing) once its variable is written.
    if (!call.destroyed && !cast_result && call.method_type == KEL_METHOD_CALL && !call.is_static &&
        call.subject_expression != nullptr &&
        !(call.subject_ptr != nullptr && call.subject_tag == 0)) {
        const char *name = nullptr;
        language.MethodName(name, call);
        std::string_view variable;
        if (result != nullptr && result->text == nullptr)
            ERROR_internal(__FILE__, __LINE__, "output arg has no var");
        else if (result != nullptr)
            variable = kel_piece(result->text);
        kel_write_statement_texts(variable, assign, kel_piece(call.subject_expression),
                                  kel_token_piece(Orv::Kel::kTokenMember),
                                  name != nullptr ? name : "", "(");
        if (result != nullptr && result->text != nullptr && code == 0 && result->type != nullptr)
            result->type->DeclareOutput(*result);
        language.WriteArgumentList(code != 0);
        const std::string_view end = kel_token_piece(Orv::Kel::kTokenStatementEnd);
        // A call that succeeded has no trailer: its empty line follows.
        if (code == 0) {
            kel_write_statement_texts(")", end, "\n\n");
            return;
        }
        kel_write_statement_texts(")", end, "\n");
        write_trailer(call, code, mode);
        kel_write_statement_texts("\n");
        return;
    }
    if (result != nullptr)
        kel_write_out_argument(*result, code != 0);
    kel_write_statement_texts(assign);

    if (call.destroyed) {
        language.WriteDispose();
        // A failed dispose leaves the object alive, and its variable with it.
        if (code == 0)
            kel_forget_pointer_variable(call.subject_ptr);
    } else {
        Orv::Kel::JournalRedirect redirect;
        if (cast_result)
            redirect.Begin();
        // A call whose member cannot be written (a set without its value, an
        // unknown method type) would leave a dangling subject: the line is
        // commented out instead.
        if (!member_writable(call))
            KEL_printf("%s ", kel_token(Orv::Kel::kTokenComment));
        if (!call.is_static)
            write_subject(language, call);
        const bool needs_end = write_member(language, call, code);
        if (cast_result) {
            SmString captured(redirect.End());
            SmString cast(language.CastExpression(captured.Get() != nullptr ? captured.Get() : "",
                                                  result->journal_type->full_name));
            KEL_printf("%s%s\n", cast.Get() != nullptr ? cast.Get() : "",
                       kel_token(Orv::Kel::kTokenStatementEnd));
        } else if (needs_end) {
            // A call that succeeded has no trailer: its empty line follows.
            if (code == 0) {
                kel_write_statement_texts(kel_token_piece(Orv::Kel::kTokenStatementEnd), "\n\n");
                return;
            }
            kel_write_statement_texts(kel_token_piece(Orv::Kel::kTokenStatementEnd), "\n");
        }
    }

    write_trailer(call, code, mode);
    kel_write_statement_texts("\n");
}

} // namespace

void kel_write_call_statement(Call &call, int code) {
    // A call not written leaves out what its argument phase wrote (dropped
    // as its frame ends).
    if (!kel_should_write_journal())
        return;
    // The call's text, from its argument phase on, reaches the file with
    // one write when it is complete, or not at all. The history-mode check
    // counts as written only with it: a statement left out leaves the check
    // still to be written.
    Orv::Kel::JournalStatement statement(&call);
    if (call.in_arguments) {
        kel_comment("severe error during call of %s.%s\n", class_name_or(call, "<null>"),
                    call.method_name != nullptr ? call.method_name : "<null>");
        statement.End();
        return;
    }
    LanguageFns &language = kel_language();
    bool checked = false;
    try {
        // The statement names what the call made before the host is asked
        // about it: a call host code makes on it then follows this one.
        write_statement(language, call, code);
        if (code == 0)
            checked = kel_check_history_mode(call);
        kel_write_changed_part_variables();
    } catch (...) {
        kel_finish_output_strings(false);
        throw;
    }
    // The strings of a statement left out name no variable of the journal.
    const bool written = statement.End();
    // A written statement means the journal went on: its back-end is the
    // one the statement was written with.
    if (written && checked)
        kel_language().SetHistoryWarning(true);
    kel_finish_output_strings(code == 0 && written);
}

void kel_write_in_argument(Argument &argument) {
    if (argument.IsScalar()) {
        if (argument.type == nullptr) {
            ERROR_internal(__FILE__, __LINE__, "input arg has no type");
            return;
        }
        argument.type->WriteValue(argument);
        return;
    }
    if (argument.text == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "array arg has no var");
        return;
    }
    kel_write_journal_texts(kel_piece(argument.text));
}

void kel_write_out_argument(Argument &argument, bool after_error) {
    if (argument.text == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "output arg has no var");
        return;
    }
    kel_write_journal_texts(kel_piece(argument.text));
    if (!after_error && argument.type != nullptr)
        argument.type->DeclareOutput(argument);
}
