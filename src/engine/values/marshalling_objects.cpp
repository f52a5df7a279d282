// The marshalling entries of objects (by tag and by pointer, with their
// non-null forms), path names and callbacks. Input objects get their
// journal expressions at once.
#include "basalt/error.h"
#include "basalt/sm.h"
#include "engine/call/call_frames.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/values/marshalling_internal.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/emitter.h"
#include "kelcore/marshal.hpp"

using Orv::Kel::ArgType;
using Orv::Kel::Call;

namespace {

// The error code raised by the non-null forms when a parameter or element is null.
constexpr int kNullParameterCode = 3520011;

bool has_value(const char *entry, const void *value, const char *name) {
    if (value != nullptr)
        return true;
    ERROR_internal(__FILE__, __LINE__, "%s: parameter %s has no value", entry,
                   name != nullptr ? name : "(null)");
    return false;
}

const char *shown(const char *name) { return name != nullptr ? name : "(null)"; }

// value is read as an array of object pointers, and element i is returned.
void *object_at(const void *value, int i) { return static_cast<void *const *>(value)[i]; }

// The text of an input object pointer: the variable of a transient object,
// else the expression of its tag.
char *pointer_text(KEL_type_class_s *klass, ArgType *type, void *object, int position) {
    // Pointer types other than the transient one are written as the expression of the object's
    // tag. A transient pointer is written as its variable, or as the null token when the object is
    // null or when no variable names it.
    if (type != Orv::Kel::kel_transient_ptr_type())
        return kel_ask_tag_expression(klass, kel_naming_tag_of_object(object, klass), true);
    if (object == nullptr)
        return SM_string_copy_persistent(kel_token(Orv::Kel::kTokenNull));
    if (const char *variable = kel_pointer_variable_name(object))
        return SM_string_copy_persistent(variable);
    // The comment goes into the journal, and the null token is written in the argument's place.
    kel_comment("The system could not find a variable to use for argument number %d\n"
                "This may be because of previous exceptions",
                position);
    return SM_string_copy_persistent(kel_token(Orv::Kel::kTokenNull));
}

Argument *append(const char *entry, ArgType *type, int mode, const void *value, const char *name,
                 KEL_type_class_s *klass, int count = -1, int *count_ptr = nullptr,
                 KEL_ParameterAttribute attribute = 0) {
    KelArgumentSpec spec;
    spec.type = type;
    spec.mode = mode;
    spec.value = value;
    spec.name = name;
    spec.klass = klass;
    spec.count = count;
    spec.count_ptr = count_ptr;
    spec.attribute = attribute;
    return kel_append_argument(entry, spec);
}

// Callers pass klass only for scalar results, so only those set klass->used; array results pass
// null.
void mark_result(Argument *arg, KEL_type_class_s *klass) {
    if (arg == nullptr)
        return;
    kel_mark_result(*kel_current_call());
    if (klass != nullptr)
        klass->used = 1;
}

// No call text is begun here: the writer is called directly when the frame records.
void write_if_recording(Argument *arg, void (*write)(Argument &)) {
    if (arg != nullptr && kel_current_call()->record)
        write(*arg);
}

// ---- the shared bodies ----

void in_tag(const char *entry, KEL_type_class_s *klass, const unsigned *value, const char *name) {
    // The tag's expression is asked for at once and kept as the record's text, whether or not the
    // frame records.
    if (!has_value(entry, value, name))
        return;
    if (Argument *arg = append(entry, Orv::Kel::kel_tag_type(), ARG_IN, value, name, klass))
        arg->text = kel_ask_tag_expression(klass, *value, true);
}

void in_tag_array(const char *entry, KEL_type_class_s *klass, int count, const unsigned *values,
                  const char *name) {
    // A negative count becomes 0, and a null pointer is accepted only for an empty array.
    count = kel_checked_count(count);
    if (count > 0 && !has_value(entry, values, name))
        return;
    write_if_recording(append(entry, Orv::Kel::kel_tag_type(), ARG_IN, values, name, klass, count),
                       kel_write_tag_array);
}

void in_ptr(const char *entry, KEL_type_class_s *klass, const void *value, const char *name) {
    // The frame is checked before the pointer type is looked up, so a depth-refused call does
    // nothing at all.
    if (!has_value(entry, value, name) || kel_marshalling_frame(entry) == nullptr)
        return;
    ArgType *type = kel_pointer_arg_type(klass);
    if (Argument *arg = append(entry, type, ARG_IN, value, name, klass)) {
        // The object is the first pointer at value. The argument count now includes this record,
        // so it is the record's 1-based position: a call's first argument is number 1.
        arg->text = pointer_text(klass, type, object_at(value, 0),
                                 kel_current_call()->ArgumentCount());
    }
}

void in_ptr_array(const char *entry, KEL_type_class_s *klass, int count, const void *values,
                  const char *name) {
    count = kel_checked_count(count);
    if ((count > 0 && !has_value(entry, values, name)) || kel_marshalling_frame(entry) == nullptr)
        return;
    write_if_recording(append(entry, kel_pointer_arg_type(klass), ARG_IN, values, name, klass,
                              count),
                       kel_write_ptr_array);
}

// Non-null forms test everything before anything is appended.
void require_objects(const void *values, int count, bool by_pointer,
                     const char *name, bool array) {
    // Tags count as null when they are 0, and pointers when the pointer stored at the element is
    // null. The first null one raises kNullParameterCode, naming the element index for arrays.
    if (values == nullptr)
        return; // reported by the plain form
    // A negative count checks nothing here and is left to the plain form, which reports it.
    for (int i = 0; i < count; ++i) {
        const bool null = by_pointer ? object_at(values, i) == nullptr
                                     : static_cast<const unsigned *>(values)[i] == 0;
        if (!null)
            continue;
        if (array)
            ERROR_raise(__FILE__, __LINE__, kNullParameterCode,
                        "Element %d of array parameter %s cannot be null", i, shown(name));
        ERROR_raise(__FILE__, __LINE__, kNullParameterCode, "Parameter %s cannot be null",
                    shown(name));
    }
}

} // namespace

// ---- tags ----

void KEL_in_tag(KEL_type_class_s *klass, const unsigned *value, const char *name) {
    in_tag(__func__, klass, value, name);
}
void KEL_in_tag_array(KEL_type_class_s *klass, int count, const unsigned *values,
                      const char *name) {
    in_tag_array(__func__, klass, count, values, name);
}
void KEL_out_tag(KEL_type_class_s *klass, const unsigned *value, const char *name) {
    // Output tags need no frame check here, because kel_append_argument checks the frame itself.
    if (has_value(__func__, value, name))
        append(__func__, Orv::Kel::kel_tag_type(), ARG_OUT, value, name, klass);
}
void KEL_out_tag_array(KEL_type_class_s *klass, int *count, unsigned **values, const char *name,
                       KEL_ParameterAttribute attribute) {
    // Both the count pointer and the array pointer must be non-null; count stays -1 and the
    // attribute is kept on the record.
    if (has_value(__func__, count, name) && has_value(__func__, values, name))
        append(__func__, Orv::Kel::kel_tag_type(), ARG_OUT, values, name, klass, -1, count, attribute);
}
void KEL_result_tag(KEL_type_class_s *klass, const unsigned *value, const char *name) {
    // A scalar tag result also marks klass as used.
    if (has_value(__func__, value, name))
        mark_result(append(__func__, Orv::Kel::kel_tag_type(), ARG_OUT, value, name, klass), klass);
}
void KEL_result_tag_array(KEL_type_class_s *klass, int *count, unsigned **values,
                          const char *name, KEL_ParameterAttribute attribute) {
    if (has_value(__func__, count, name) && has_value(__func__, values, name))
        mark_result(append(__func__, Orv::Kel::kel_tag_type(), ARG_OUT, values, name, klass, -1, count,
                           attribute),
                    nullptr);
}

// ---- pointers ----

void KEL_in_ptr(KEL_type_class_s *klass, const void *value, const char *name) {
    in_ptr(__func__, klass, value, name);
}
void KEL_in_ptr_array(KEL_type_class_s *klass, int count, const void *values, const char *name) {
    in_ptr_array(__func__, klass, count, values, name);
}
void KEL_out_ptr(KEL_type_class_s *klass, const void *value, const char *name) {
    // Pointer outputs check the frame before kel_pointer_arg_type, as the inputs do.
    if (has_value(__func__, value, name) && kel_marshalling_frame(__func__) != nullptr)
        append(__func__, kel_pointer_arg_type(klass), ARG_OUT, value, name, klass);
}
void KEL_out_ptr_array(KEL_type_class_s *klass, int *count, void *values, const char *name) {
    if (has_value(__func__, count, name) && has_value(__func__, values, name) &&
        kel_marshalling_frame(__func__) != nullptr)
        append(__func__, kel_pointer_arg_type(klass), ARG_OUT, values, name, klass, -1, count);
}
void KEL_result_ptr(KEL_type_class_s *klass, const void *value, const char *name) {
    if (has_value(__func__, value, name) && kel_marshalling_frame(__func__) != nullptr)
        mark_result(append(__func__, kel_pointer_arg_type(klass), ARG_OUT, value, name, klass),
                    klass);
}
void KEL_result_ptr_array(KEL_type_class_s *klass, int *count, void *values, const char *name) {
    if (has_value(__func__, count, name) && has_value(__func__, values, name) &&
        kel_marshalling_frame(__func__) != nullptr)
        mark_result(append(__func__, kel_pointer_arg_type(klass), ARG_OUT, values, name, klass,
                           -1, count),
                    nullptr);
}

// ---- non-null forms ----

void KEL_in_non_null_tag(KEL_type_class_s *klass, const unsigned *value, const char *name) {
    // Checked as a one-element scalar before the plain form appends anything.
    require_objects(value, 1, false, name, false);
    in_tag(__func__, klass, value, name);
}
void KEL_in_non_null_tag_array(KEL_type_class_s *klass, int count, const unsigned *values,
                               const char *name) {
    // Every element up to count is tested before in_tag_array runs.
    require_objects(values, count, false, name, true);
    in_tag_array(__func__, klass, count, values, name);
}
void KEL_in_non_null_ptr(KEL_type_class_s *klass, const void *value, const char *name) {
    // The object pointer stored at value must be non-null, not only value itself.
    require_objects(value, 1, true, name, false);
    in_ptr(__func__, klass, value, name);
}
void KEL_in_non_null_ptr_array(KEL_type_class_s *klass, int count, const void *values,
                               const char *name) {
    require_objects(values, count, true, name, true);
    // Each stored pointer up to count must be non-null.
    in_ptr_array(__func__, klass, count, values, name);
}

// ---- path names and callbacks ----

void KEL_in_pathname(const char *path, const char *name) {
    // The path stays the value; its journal form (the debug session's
    // mapping call with the path as a literal) is written with the
    // statement, so no character of the path can become journal code.
    KelArgumentSpec spec;
    // Recorded as a string that carries the pathname attribute; the spec's mode stays ARG_IN.
    spec.type = Orv::Kel::kel_string_type();
    spec.value = path;
    spec.name = name;
    spec.attribute = kel_attribute_pathname;
    // The debug session is looked up now, while no statement is being
    // written: its first lookup declares it, and that line must stand
    // before the statement rather than inside it.
    write_if_recording(kel_append_argument(__func__, spec),
                       [](Argument &) { kel_debug_session_variable(); });
}

void KEL_in_function(const QXOpen::BaseCallback *, const char *) {}
