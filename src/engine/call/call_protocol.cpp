// The entries of the wrapped-call protocol: opening a frame, naming the
// subject, the per-call settings, the end of the argument list, exceptions,
// the end of the call, and the automation language of the caller.
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/call/c_entry_guard.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/call/call_thread.hpp"
#include "engine/call/deferred_disposers.hpp"
#include "engine/call/statement_writer.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_exit_gate.hpp"
#include "engine/journal/language_fns.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/registry/chained_hash_map.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/redo_journal.hpp"
#include "redo/redo_state.hpp"

using Orv::Kel::Call;
using Orv::Kel::RedoJournal;

namespace {

// The frame an entry works on. While a refused (too deep) call is open its
// entries touch nothing; with no frame open at all the entry is reported.
Call *frame_for_entry(const char *entry) {
    if (kel_call_overflow() > 0)
        return nullptr;
    Call *call = kel_current_call();
    if (call == nullptr)
        ERROR_internal(__FILE__, __LINE__, "%s called with no call open", entry);
    return call;
}

// The end of a refused call only lowers the overflow count.
bool end_refused_call() {
    if (kel_call_overflow() == 0)
        return false;
    kel_pop_refused_call();
    return true;
}

void replace_subject_expression(Call &call, char *expression) {
    kel_free_call_text(call.subject_expression);
    call.subject_expression = expression;
}

void free_call_texts(Call &call) {
    for (Argument &arg : call.args)
        kel_free_call_text(arg.text);
    kel_free_call_text(call.subject_expression);
}

bool is_managed_language(KEL_journal_language_t language) {
    return language == KEL_LANGUAGE_VB || language == KEL_LANGUAGE_CS ||
           language == KEL_LANGUAGE_JAVA;
}

// The steps that must run whichever way the end of a call is left, also
// when the redo hand-over, a callback, a hook or a value type throws: the
// call's texts are freed, its frame popped and the raw-pathname flag
// cleared, so the stack stays balanced and the next call's literals are
// written as literals.
class EndOfCallGuard {
public:
    explicit EndOfCallGuard(Call &call) : call_(call) {}
    ~EndOfCallGuard() {
        free_call_texts(call_);
        kel_emitter_end_of_call(kel_call_depth() - 1);
        kel_pop_call();
        kel_set_raw_pathname(false);
    }
    EndOfCallGuard(const EndOfCallGuard &) = delete;
    EndOfCallGuard &operator=(const EndOfCallGuard &) = delete;

private:
    Call &call_;
};

void start_call(KEL_type_class_s *klass, const char *method, KEL_replay_fn_t replay,
                bool is_static, KEL_method_type_t type) {
    kel_stop_calls_after_exit();
    kel_check_call_thread(klass, method);
    if (!kel_start_call_frame(klass, method, replay))
        return;
    Call *call = kel_current_call();
    if (is_static)
        call->is_static = 1;
    call->method_type = type;
    // Begun while another call's text is open (host code that call asked
    // something made it): its own text is written before that one's.
    if (Orv::Kel::internal::g_statement_open) [[unlikely]]
        kel_begin_call_text();
    kel_notify_start_call();
}

} // namespace

/* ---- end of a call ---- */

void kel_finish_call(int code) {
    Call *call = kel_current_call();
    if (call == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "KEL_end_call called with no call open");
        return;
    }
    const bool managed = is_managed_language(call->automation_language);
    call->return_code = code;
    if (MACH__checking_level > 0 && RDEBUG_ask_flag("WJ_calls", 1) == 1) {
        ERROR_lprintf("Executed WJ call: ");
        if (kel_call_depth() > 1)
            ERROR_lprintf("nested: ");
        call->DebugPrint();
    }
    {
        EndOfCallGuard guard(*call);
        if (!Orv::Kel::internal::redo_idle() && !call->in_arguments &&
            !(call->method_attributes & KEL_METHOD_EXCLUDED_FROM_REDO) &&
            (RedoJournal::IsRedoing() || (!KEL_get_journal_state().IsPaused() && call->record)))
            RedoJournal::AddCall(*call, false);
        kel_write_call_statement(*call, code);
        if (code != 0)
            kel_notify_call_error(code, call->exception != 0);
        kel_notify_end_call();
        if (call->klass != nullptr && call->method_name != nullptr) {
            KEL_end_call_hook_t hook = kel_find_end_call_hook(call->klass, call->method_name);
            if (hook != nullptr)
                hook(code);
        }
    }
    // The raw-pathname flag is already cleared, so a throwing disposer
    // cannot leave it set for the next call.
    if (managed && kel_call_depth() == 0)
        kel_run_deferred_disposers();
}

void KEL_end_call(int code) {
    if (end_refused_call())
        return;
    if (kel_current_call() == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "KEL_end_call called with no call open");
        return;
    }
    kel_language().BeginCall();
    kel_finish_call(code);
    // The back-end may have been replaced during the call.
    kel_language().EndCall();
}

bool KEL_had_exception(int code) {
    if (kel_call_overflow() > 0)
        return false;
    Call *call = frame_for_entry("KEL_had_exception");
    if (call == nullptr)
        return false;
    call->exception = 1;
    if (RedoJournal::IsRedoing() || KEL_is_in_wrapped_call() || code == 0)
        return false;
    KEL_end_call(code);
    return true;
}

void KEL_recover_from_non_orv_exception_from_wj_call() {
    if (end_refused_call())
        return;
    Call *call = frame_for_entry("KEL_recover_from_non_orv_exception_from_wj_call");
    if (call == nullptr)
        return;
    // Nothing is written for the call, but its texts are still ours to free.
    free_call_texts(*call);
    kel_emitter_end_of_call(kel_call_depth() - 1);
    kel_pop_call();
}

/* ---- opening a frame ---- */

void KEL_start_call(KEL_type_class_s *klass, const char *method, KEL_replay_fn_t replay) {
    start_call(klass, method, replay, false, KEL_METHOD_CALL);
}

void KEL_start_static_call(KEL_type_class_s *klass, const char *method, KEL_replay_fn_t replay) {
    start_call(klass, method, replay, true, KEL_METHOD_CALL);
}

void KEL_start_property_call(KEL_type_class_s *klass, KEL_method_type_t type, const char *name,
                             KEL_replay_fn_t replay) {
    start_call(klass, name, replay, false, type);
}

/* ---- the subject ---- */

void KEL_this(unsigned tag) {
    Call *call = frame_for_entry("KEL_this");
    if (call == nullptr)
        return;
    if (tag == 0)
        ERROR_internal(__FILE__, __LINE__, "NULL tag for \"this\"");
    // While recording, the expression's look-up of the tag checks it too.
    const bool recording = KEL_is_recording();
    if (tag != 0 && recording) {
        replace_subject_expression(*call, kel_ask_tag_expression(call->klass, tag, true, true));
    } else {
        kel_check_tag_type(tag, call->klass);
        if (recording)
            replace_subject_expression(*call, kel_ask_tag_expression(call->klass, tag, true));
    }
    call->subject_tag = tag;
}

void KEL_this_ptr(void *object) {
    Call *call = frame_for_entry("KEL_this_ptr");
    if (call == nullptr)
        return;
    call->subject_ptr = object;
    if (call->klass != nullptr && call->klass->transient)
        replace_subject_expression(*call, kel_subject_expression_for_pointer(object));
    else
        KEL_this(kel_naming_tag_of_object(object, call->klass));
}

void KEL_this_implicit() {
    Call *call = frame_for_entry("KEL_this_implicit");
    if (call == nullptr)
        return;
    unsigned tag = kel_singleton_tag(call->klass);
    if (KEL_is_recording())
        replace_subject_expression(*call, kel_ask_tag_expression(call->klass, tag, true));
    call->subject_tag = tag;
    call->implicit = 1;
}

void KEL_this_idclass(int) {}

/* ---- per-call settings ---- */

void KEL_set_method_attributes(KEL_method_attribute_t bits) {
    if (Call *call = frame_for_entry("KEL_set_method_attributes"))
        call->method_attributes |= bits;
}

void KEL_set_java_method_attributes(const char *java_name, const char *data) {
    Call *call = frame_for_entry("KEL_set_java_method_attributes");
    if (call == nullptr)
        return;
    auto attributes = std::make_unique<Orv::Kel::JavaMethodAttributes>();
    attributes->java_method_name = java_name ? java_name : "";
    if (data != nullptr && std::isdigit(static_cast<unsigned char>(data[0])))
        attributes->result_index = std::atoi(data);
    else
        attributes->data_class_name = data ? data : "";
    call->java_attributes = std::move(attributes);
}

void KEL_dynamically_set_parameter_attribute(int index, KEL_ParameterAttribute attribute) {
    if (kel_call_overflow() > 0)
        return;
    Call *call = kel_current_call();
    if (call == nullptr) {
        if (MACH__checking_level != 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "current_call != NULL");
        return;
    }
    // Anything outside the arguments (also -1 without a result) is the
    // vector's own out-of-range exception.
    const int position = index == -1 ? call->result_index : index;
    // The library's own marks (a path name) stay: the caller sets the
    // public attribute bits only.
    KEL_ParameterAttribute &word = call->args.at(static_cast<size_t>(position)).attribute;
    word = (word & kel_attribute_pathname) | (attribute & ~kel_attribute_pathname);
}

void KEL_destroy_ptr(void *object) {
    Call *call = frame_for_entry("KEL_destroy_ptr");
    if (call == nullptr)
        return;
    if (object != call->subject_ptr)
        ERROR_internal(__FILE__, __LINE__, "can only destroy this");
    call->destroyed = 1;
}

void KEL_end_of_arguments() {
    Call *call = frame_for_entry("KEL_end_of_arguments");
    if (call == nullptr)
        return;
    // The text of the argument phase waits, aside, for the statement.
    if (Orv::Kel::internal::g_statement_open) [[unlikely]]
        kel_park_call_text();
    call->in_arguments = 0;
    if (!KEL_is_in_wrapped_call() && (call->method_attributes & KEL_METHOD_DEPRECATED)) {
        std::string text = "Calling deprecated method ";
        text += call->klass && call->klass->full_name ? call->klass->full_name : "(null)";
        text += '.';
        text += call->method_name ? call->method_name : "(null)";
        text += "\nThe UI should be changed to not call it or it is not really deprecated";
        ERROR_assertion_failed(__FILE__, __LINE__, text.c_str());
    }
    if (!Orv::Kel::internal::redo_idle() &&
        !(call->method_attributes & KEL_METHOD_EXCLUDED_FROM_REDO) &&
        !KEL_get_journal_state().IsPaused())
        RedoJournal::BeforeCall(*call);
}

/* ---- automation language ---- */

void KEL_start_automation_call(KEL_journal_language_t language) {
    kel_set_automation_language_word(language);
}

void KEL_start_wrapped_call(void) { kel_set_automation_language_word(KEL_LANGUAGE_VB); }

void KEL_end_wrapped_call(void) { kel_set_automation_language_word(KEL_LANGUAGE_NONE); }

KEL_journal_language_t KEL_ask_automation_language() {
    if (const Call *call = kel_current_call())
        return call->automation_language;
    KEL_journal_language_t word = kel_automation_language_word();
    if (MACH__checking_level > 0 && word != KEL_LANGUAGE_NONE)
        ERROR_internal(__FILE__, __LINE__, "Wrapping language is %d, but there is no current call",
                       word);
    return word;
}

bool KEL_is_in_wrapped_call() { return KEL_ask_automation_language() != KEL_LANGUAGE_NONE; }

void KEL_start_wrapped_yt_call(KEL_journal_language_t language) {
    if (!kel_push_call())
        return;
    // The frame is neither reset nor given a class or callback: it keeps what
    // the last call in this slot left.
    Call *call = kel_current_call();
    call->method_type = KEL_METHOD_WRAPPED_YT;
    call->method_name = "Wrapped YT";
    call->automation_language = language;
}

void KEL_end_wrapped_yt_call(void) {
    kel_c_entry(
        "KEL_end_wrapped_yt_call",
        [&] {
            if (end_refused_call())
                return;
            if (frame_for_entry("KEL_end_wrapped_yt_call") != nullptr)
                kel_pop_call();
        },
        [](int) {});
}
