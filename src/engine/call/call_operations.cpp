// Operations of a frame outside the call stack: invoking its replay
// callback, the deep copy the redo journal keeps, collecting and remapping
// its objects for redo, pairing and freeing outputs, and its debug line.
#include <algorithm>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "engine/naming/journal_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/call.hpp"
#include "kelcore/redo_journal.hpp"

namespace Orv {
namespace Kel {

namespace {

// Code raised when a frame asked to replay has no callback.
constexpr int kRedoFailed = 3615007;
// Code raised when the subject pointer of a call maps to null during replay.
constexpr int kMappedToNull = 3615010;

const char *text_or_empty(const char *text) { return text != nullptr ? text : ""; }

const char *class_full_name(const KEL_type_class_s *klass) {
    return klass != nullptr ? text_or_empty(klass->full_name) : "";
}

// Subjects of such classes are mapped with MapObjectPtr and get their tag from the object; other
// pointer subjects go through MapPtr.
bool is_object_pointer_class(KEL_type_class_s *klass) {
    return kel_pointer_arg_type(klass) == kel_object_ptr_type();
}

// The subject of a call that has one: its singleton again, or the object
// that now stands for the recorded one.
void remap_subject(Call &call, ReplayContext &context) {
    // An implicit subject is the class singleton, so its tag is looked up again rather than
    // mapped.
    if (call.implicit) {
        call.subject_tag = kel_singleton_tag(call.klass);
    } else if (call.subject_ptr != nullptr) {
        void *recorded = call.subject_ptr;
        void *mapped = is_object_pointer_class(call.klass) ? context.MapObjectPtr(recorded)
                                                           : context.MapPtr(recorded);
        if (mapped == nullptr) {
            // The implementation would be handed a null subject: the replay
            // stops here instead.
            ERROR_internal(__FILE__, __LINE__, "no new ptr found for &%p", recorded);
            call.subject_ptr = nullptr;
            call.subject_tag = 0;
            ERROR_raise(__FILE__, __LINE__, kMappedToNull, "Recorded ptr &%p mapped to null",
                        recorded);
        }
        call.subject_ptr = mapped;
        // The tag is re-derived from the new object only when the recorded call had one; a
        // pointer-only subject stays tagless.
        if (call.subject_tag != 0)
            call.subject_tag = kel_naming_tag_of_object(mapped, call.klass);
    } else if (call.subject_tag != 0) {
        // A subject known only by tag is mapped by tag; a result of 0 means no mapping was found,
        // which is reported and left as 0.
        const unsigned recorded = call.subject_tag;
        call.subject_tag = context.MapTag(recorded);
        if (call.subject_tag == 0)
            ERROR_internal(__FILE__, __LINE__, "no new tag found for %u", recorded);
    }
}

} // namespace

// The callback runs the call on this frame and leaves its outcome in return_code, which is what is
// answered.
int Call::Invoke() {
    // Running nothing would pass for a replay that did its work.
    if (callback == nullptr)
        ERROR_raise(__FILE__, __LINE__, kRedoFailed, "call %s.%s has no replay callback",
                    class_full_name(klass), text_or_empty(method_name));
    callback(*this);
    return return_code;
}

int Call::InvokeAndJournal(bool journal) {
    // The redo journal brackets the call only when journaling is asked for and the method is not
    // excluded from redo: BeforeCall before the callback runs, AddCall after it.
    const bool toRedo = journal && (method_attributes & KEL_METHOD_EXCLUDED_FROM_REDO) == 0;
    if (toRedo)
        RedoJournal::BeforeCall(*this);
    const int status = Invoke();
    if (toRedo)
        RedoJournal::AddCall(*this, true);
    return status;
}

// Copying a frame onto itself does nothing. Arguments are copied one by one through
// Argument::CopyFrom; the subject expression, exception and in-arguments flags are reset rather
// than copied.
void Call::CopyFrom(const Call &source) {
    if (this == &source)
        return;
    args.resize(source.args.size());
    for (size_t i = 0; i < args.size(); ++i)
        args[i].CopyFrom(source.args[i]);
    callback = source.callback;
    klass = source.klass;
    method_name = source.method_name;
    method_type = source.method_type;
    result_index = source.result_index;
    destroyed = source.destroyed;
    subject_ptr = source.subject_ptr;
    subject_tag = source.subject_tag;
    is_static = source.is_static;
    return_code = source.return_code;
    implicit = source.implicit;
    record = source.record;
    substitution_fn = source.substitution_fn;
    subject_expression = nullptr;
    exception = 0;
    in_arguments = 0;
}

void Call::CollectTags(int direction, RecordContext &context) {
    // The subject counts as an input only for the input direction of an instance call with an
    // explicit subject; a pointer subject without a tag takes the object's tag when its class uses
    // object pointers, otherwise the tag may be 0.
    if (direction == ARG_IN && !is_static && !implicit) {
        unsigned tag = subject_tag;
        if (subject_ptr != nullptr && subject_tag == 0 && is_object_pointer_class(klass))
            tag = kel_naming_tag_of_object(subject_ptr, klass);
        context.AddInputTag(tag);
    }
    // Each typed argument adds its own tags for the same direction.
    for (Argument &arg : args) {
        if (arg.type != nullptr)
            arg.type->CollectTags(arg, direction, context);
    }
}

// A static call has no subject, but its inputs (the context of a
// ".SidLookup" among them) are mapped all the same.
void Call::RemapInputs(ReplayContext &context) {
    if (!is_static)
        remap_subject(*this, context);
    for (Argument &arg : args) {
        if (arg.mode == ARG_IN && arg.type != nullptr)
            arg.type->RemapInput(arg, context);
    }
}

// Only positions both frames have are paired.
void Call::MapRecordedOutputs(Call &recorded, ReplayContext &context) {
    // The size mismatch is asserted only at checking levels above 0; otherwise the shorter list
    // decides.
    if (MACH__checking_level > 0 && recorded.args.size() != args.size())
        ERROR_assertion_failed(__FILE__, __LINE__, "recordedCall.args.size() == args.size()");
    // For example, a recorded frame with 3 arguments and this one with 2 pair positions 0 and 1;
    // the third is ignored.
    const size_t n = std::min(recorded.args.size(), args.size());
    for (size_t i = 0; i < n; ++i) {
        Argument &kept = recorded.args[i];
        // Only typed outputs of the recorded frame are mapped, each onto this frame's argument at
        // the same position.
        if (kept.mode == ARG_OUT && kept.type != nullptr)
            kept.type->MapRecordedOutput(kept, args[i], context);
    }
}

void Call::FreeOutputs() {
    // Each typed output argument gives its value back through its own type; inputs are left alone.
    for (Argument &arg : args) {
        if (arg.mode == ARG_OUT && arg.type != nullptr)
            arg.type->FreeOutput(arg);
    }
}

void Call::DebugPrint(const MapPair *pair) const {
    const char *name = class_full_name(klass);
    const char *method = text_or_empty(method_name);
    // The subject is printed in the fullest form known: static, pointer and tag, pointer alone,
    // tag with the pair's pointer for it, or tag alone.
    if (is_static)
        ERROR_lprintf("static %s.%s(", name, method);
    else if (subject_ptr != nullptr && subject_tag != 0)
        ERROR_lprintf("%s[&%p/%u].%s(", name, subject_ptr, subject_tag, method);
    else if (subject_ptr != nullptr)
        ERROR_lprintf("%s[&%p].%s(", name, subject_ptr, method);
    else if (pair != nullptr)
        ERROR_lprintf("%s[%u/&%p].%s(", name, subject_tag, pair->GetPtr(1, subject_tag), method);
    else
        ERROR_lprintf("%s[%u].%s(", name, subject_tag, method);
    bool first = true;
    // Arguments are separated by commas and outputs are prefixed with "out", followed by the
    // return code.
    for (const Argument &arg : args) {
        if (!first)
            ERROR_lprintf(", ");
        first = false;
        if (arg.mode == ARG_OUT)
            ERROR_lprintf("out ");
        if (arg.type != nullptr)
            arg.type->DebugPrint(arg, pair);
    }
    ERROR_lprintf(") => %d\n", return_code);
}

} // namespace Kel
} // namespace Orv
