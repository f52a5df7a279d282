// The stack of eight call frames, the frame record's own members, the
// automation-language word and the start, error and end callback lists.
#include "engine/call/call_frames.hpp"
#include "engine/call/short_copy.hpp"

#include <utility>
#include <cstring>

#include "basalt/callback.h"
#include "autotest/object_printer.hpp"
#include "engine/ascii_case.hpp"
#include "basalt/error.h"
#include "basalt/sm.h"
#include "engine/journal/languages/java_language.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/values/string_substitutions.hpp"
#include "kelcore/journal_state.h"
#include "engine/process_state.hpp"

using Orv::Kel::Call;
using Orv::Kel::internal::FrameTop;
using Orv::Kel::internal::g_frame_top;

namespace {

// The depth lives in g_frame_top, read by every entry without a call.
struct FrameStack {
    Call frames[Orv::Kel::internal::kMaxCallDepth];
};

// The automation-language word, one per thread: a managed caller on another
// thread (a finaliser queueing a disposer) sets and resets its own word, and
// so cannot change how the main thread's next call is recorded.
thread_local KEL_journal_language_t t_word __attribute__((tls_model("initial-exec"))) =
    KEL_LANGUAGE_NONE;

// Built on first use and never destroyed, so exit handlers that end calls
// still find it.
ProcessState<FrameStack> g_frame_stack;

inline FrameStack &frame_stack() { return *g_frame_stack; }

int g_start_reason = 0;
int g_error_reason = 0;
int g_end_reason = 0;

const char *class_name_for_callbacks(const Call &call) {
    return call.klass != nullptr && call.klass->full_name != nullptr ? call.klass->full_name
                                                                     : "<null>";
}

CALLBACK_registered_fn_s *add_call_cb(int &reason, const char *name, KEL_call_cb_t fn,
                                      void *user_data) {
    if (reason == 0)
        reason = CALLBACK_add_reason(name);
    return CALLBACK_add_function(reason, fn, user_data);
}

} // namespace

/* ---- the frame record ---- */

namespace Orv {
namespace Kel {

Call::Call()
    : callback(nullptr), klass(nullptr), method_name(nullptr), method_type(KEL_METHOD_CALL),
      subject_expression(nullptr), subject_tag(0), subject_ptr(nullptr), result_index(-1),
      return_code(0), is_static(0), destroyed(0), exception(0), in_arguments(0), implicit(0),
      record(1), method_attributes(0), automation_language(KEL_LANGUAGE_NONE),
      substitution_fn(nullptr) {}

Call::~Call() = default;

void Call::Reset() {
    args.clear();
    subject_expression = nullptr;
    result_index = -1;
    method_type = KEL_METHOD_CALL;
    is_static = 0;
    destroyed = 0;
    exception = 0;
    subject_ptr = nullptr;
    subject_tag = 0;
    in_arguments = 1;
    implicit = 0;
    java_attributes.reset();
    method_attributes = 0;
    substitution_fn = nullptr;
}

std::string Call::JavaMethodName() const {
    std::string room;
    return kel_java_method_name(*this, room);
}

std::string Call::JavaDataClassName() const {
    std::string result = klass != nullptr && klass->full_name != nullptr ? klass->full_name : "";
    result += '.';
    if (java_attributes && !java_attributes->data_class_name.empty())
        return result + java_attributes->data_class_name;
    std::string name = JavaMethodName();
    // A Java name is ASCII: its case follows the ASCII rules, as the method
    // name's does, whatever locale the host runs in.
    if (!name.empty())
        name[0] = kel_ascii_upper(name[0]);
    if (name.compare(0, 3, "Get") == 0)
        name.erase(0, 3);
    const std::string data = "Data";
    if (name.size() < data.size() || name.compare(name.size() - data.size(), data.size(), data) != 0)
        name += data;
    return result + name;
}

} // namespace Kel
} // namespace Orv

/* ---- the stack ---- */

namespace Orv {
namespace Kel {
namespace internal {

FrameTop g_frame_top;
CallTexts g_call_texts;

} // namespace internal
} // namespace Kel
} // namespace Orv

Call *kel_call_frame(int index) {
    if (index < 0 || index >= Orv::Kel::internal::kMaxCallDepth)
        return nullptr;
    return &frame_stack().frames[index];
}

KEL_journal_language_t kel_automation_language_word() { return t_word; }

KEL_journal_language_t kel_swap_automation_language(KEL_journal_language_t language) {
    Call *call = kel_current_call();
    if (call == nullptr)
        return std::exchange(t_word, language);
    KEL_journal_language_t previous = call->automation_language;
    call->automation_language = language;
    return previous;
}

void kel_set_automation_language_word(KEL_journal_language_t language) {
    t_word = language;
}

bool kel_push_call() {
    FrameStack &stack = frame_stack();
    FrameTop &top = g_frame_top;
    if (top.overflow > 0 || top.depth == Orv::Kel::internal::kMaxCallDepth) {
        // The refused call touches no frame; its end only lowers the count,
        // so the frames of the calls around it stay balanced.
        ERROR_internal(__FILE__, __LINE__, "Call depth too deep");
        ++top.overflow;
        return false;
    }
    Orv::Kel::internal::g_call_texts.used[top.depth] = 0;
    top.current = &stack.frames[top.depth++];
    return true;
}

char *kel_call_text_space(std::size_t size) {
    const FrameTop &top = g_frame_top;
    if (top.depth == 0 || top.overflow != 0)
        return nullptr;
    Orv::Kel::internal::CallTexts &texts = Orv::Kel::internal::g_call_texts;
    std::size_t &used = texts.used[top.depth - 1];
    // One byte more for the length, which a room's text always fits.
    static_assert(Orv::Kel::internal::kCallTextRoom <= 256, "a text's length fits its byte");
    if (size == 0 || size >= Orv::Kel::internal::kCallTextRoom - used)
        return nullptr;
    char *space = texts.room[top.depth - 1] + used;
    *space++ = static_cast<char>(size - 1);
    used += size + 1;
    return space;
}

char *kel_call_text(const char *text) { return kel_call_text(text, std::strlen(text)); }

char *kel_call_text(const char *text, std::size_t length) {
    const std::size_t size = length + 1;
    if (char *copy = kel_call_text_space(size)) {
        kel_copy_short(copy, text, size);
        return copy;
    }
    return SM_string_copy_persistent(text);
}

void kel_pop_call() {
    FrameStack &stack = frame_stack();
    FrameTop &top = g_frame_top;
    if (top.depth == 0) {
        ERROR_internal(__FILE__, __LINE__, "No call is open to end");
        return;
    }
    stack.frames[top.depth - 1].Reset();
    kel_drop_string_substitutions(top.depth - 1);
    --top.depth;
    top.current = top.depth > 0 ? &stack.frames[top.depth - 1] : nullptr;
    if (top.depth == 0)
        t_word = KEL_LANGUAGE_NONE;
}

void kel_pop_refused_call() {
    if (g_frame_top.overflow > 0)
        --g_frame_top.overflow;
}

bool kel_start_call_frame(KEL_type_class_s *klass, const char *method, KEL_replay_fn_t replay) {
    if (!kel_push_call())
        return false;
    Call *call = kel_current_call();
    call->klass = klass;
    if (klass != nullptr) {
        kel_resolve_class(klass);
        klass->used = 1;
    }
    call->callback = replay;
    call->method_name = method;
    // The frame was reset when its last call ended (or is new).
    call->in_arguments = 1;
    call->automation_language = t_word;
    call->record = t_word != KEL_LANGUAGE_UNRECORDED;
    KEL_set_exception_undo_mark(0);
    return true;
}

/* ---- callbacks ---- */

void kel_notify_start_call() {
    const Call *call = kel_current_call();
    if (call == nullptr)
        return;
    // No list exists until someone registers on it.
    if (g_start_reason != 0) {
        KEL_call_cb_data_s data = {class_name_for_callbacks(*call), call->method_name,
                                   call->method_type, 0, 0};
        CALLBACK_call_list(g_start_reason, &data);
    }
    kel_clear_modified_objects();
}

void kel_notify_call_error(int code, bool exception) {
    const Call *call = kel_current_call();
    if (call == nullptr)
        return;
    KEL_call_cb_data_s data = {class_name_for_callbacks(*call), call->method_name,
                               call->method_type, code, exception ? 1 : 0};
    CALLBACK_call_list(g_error_reason, &data);
}

void kel_notify_end_call() {
    const Call *call = kel_current_call();
    if (call == nullptr)
        return;
    if (g_end_reason != 0) {
        KEL_call_cb_data_s data = {class_name_for_callbacks(*call), call->method_name,
                                   call->method_type, 0, 0};
        CALLBACK_call_list(g_end_reason, &data);
    }
    kel_print_modified_objects();
}

CALLBACK_registered_fn_s *KEL_add_start_cb(KEL_call_cb_t fn, void *user_data) {
    return add_call_cb(g_start_reason, "KEL start call", fn, user_data);
}

CALLBACK_registered_fn_s *KEL_add_error_cb(KEL_call_cb_t fn, void *user_data) {
    return add_call_cb(g_error_reason, "KEL on error", fn, user_data);
}

CALLBACK_registered_fn_s *KEL_add_end_cb(KEL_call_cb_t fn, void *user_data) {
    return add_call_cb(g_end_reason, "KEL end call", fn, user_data);
}
