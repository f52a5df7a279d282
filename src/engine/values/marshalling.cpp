// The marshalling entries of values: logicals, ints, doubles, strings,
// texts, variants, enums, structs and id classes; and the shared step that
// appends a record to the current frame.
#include "basalt/error.h"
#include "basalt/text.h"
#include "engine/call/call_frames.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/registry/type_registry_types.hpp"
#include "engine/values/marshalling_internal.hpp"
#include "engine/values/string_substitutions.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/marshal.hpp"

using Orv::Kel::Call;

// While the overflow counter is positive, every entry quietly does nothing. Otherwise an open call
// is required, and its absence is reported as an internal error, after which null is returned.
Call *kel_marshalling_frame(const char *entry) {
    // While a call refused for depth is open its entries touch no frame.
    if (kel_call_overflow() > 0)
        return nullptr;
    Call *call = kel_current_call();
    if (call == nullptr)
        ERROR_internal(__FILE__, __LINE__, "%s called with no call open", entry);
    return call;
}

// Copies every field of the spec into a fresh record at the end of the frame's arguments.
// kel_mark_result and the substitution search both take ArgumentCount() - 1 to be this record.
Argument *kel_append_argument(const char *entry, const KelArgumentSpec &spec) {
    Call *call = kel_marshalling_frame(entry);
    if (call == nullptr)
        return nullptr;
    // Checked before emplace_back, so a record with a null value type is never left in the frame.
    if (spec.type == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "%s: parameter %s has no value type", entry,
                       spec.name != nullptr ? spec.name : "(null)");
        return nullptr;
    }
    call->args.emplace_back();
    Argument &arg = call->args.back();
    arg.type = spec.type;
    arg.mode = spec.mode;
    arg.value = const_cast<void *>(spec.value);
    arg.name = spec.name;
    arg.journal_type = spec.klass;
    arg.count = spec.count;
    arg.count_ptr = spec.count_ptr;
    arg.attribute = spec.attribute;
    return &arg;
}

// The result is always the record appended last: with three records appended it becomes index 2. A
// result_index already at 0 or above means a result was marked earlier in this call.
void kel_mark_result(Call &call) {
    if (call.result_index >= 0)
        ERROR_internal(__FILE__, __LINE__, "Attempt to have two result args");
    call.result_index = call.ArgumentCount() - 1;
}

// A count of -3 is reported and becomes 0, which is taken as an empty array.
int kel_checked_count(int count) {
    if (count >= 0)
        return count;
    ERROR_internal(__FILE__, __LINE__, "count is -ve (%d)", count);
    return 0;
}

namespace {

using namespace Orv::Kel;

// Reports a missing value pointer (a binding fault); such a parameter gets
// no record.
bool has_value(const char *entry, const void *value, const char *name) {
    if (value != nullptr)
        return true;
    ERROR_internal(__FILE__, __LINE__, "%s: parameter %s has no value", entry,
                   name != nullptr ? name : "(null)");
    return false;
}

// The count pointer is checked first and && stops there, so a call missing both pointers reports
// only the count.
bool has_output_array(const char *entry, const int *count, const void *values, const char *name) {
    return has_value(entry, count, name) && has_value(entry, values, name);
}

// count stays at the spec's -1 and count_ptr stays null, unlike the array forms below, which set
// one of them.
Argument *append_scalar(const char *entry, ArgType *type, int mode, const void *value,
                        const char *name, KEL_type_class_s *klass = nullptr) {
    if (!has_value(entry, value, name))
        return nullptr;
    KelArgumentSpec spec;
    spec.type = type;
    spec.mode = mode;
    spec.value = value;
    spec.name = name;
    spec.klass = klass;
    return kel_append_argument(entry, spec);
}

// An input array: appended, then written at once when the frame records.
Argument *append_input_array(const char *entry, ArgType *type, int count, const void *values,
                             const char *name, KEL_type_class_s *klass = nullptr) {
    // With count 0 a null values pointer is accepted, since an empty array needs no data; mode
    // stays at the spec's ARG_IN.
    count = kel_checked_count(count);
    if (count > 0 && !has_value(entry, values, name))
        return nullptr;
    KelArgumentSpec spec;
    spec.type = type;
    spec.value = values;
    spec.name = name;
    spec.klass = klass;
    spec.count = count;
    return kel_append_argument(entry, spec);
}

Argument *append_output_array(const char *entry, ArgType *type, int *count, void *values,
                              const char *name, KEL_type_class_s *klass = nullptr,
                              KEL_ParameterAttribute attribute = 0) {
    // The length is not a number yet, so count stays -1 and count_ptr keeps the caller's count
    // variable instead.
    if (!has_output_array(entry, count, values, name))
        return nullptr;
    KelArgumentSpec spec;
    spec.type = type;
    spec.mode = ARG_OUT;
    spec.value = values;
    spec.name = name;
    spec.klass = klass;
    spec.count_ptr = count;
    spec.attribute = attribute;
    return kel_append_argument(entry, spec);
}

void mark_result_of(Argument *arg) {
    // The append succeeded only with an open frame, so kel_current_call is non-null here.
    if (arg != nullptr)
        kel_mark_result(*kel_current_call());
}

// The array writers run only for frames that record. The call's text
// begins before the array is named: its name and its lines are one piece
// of work, which an exit on another thread waits for.
template <typename Write> void write_if_recording(Argument *arg, Write write) {
    // A null record is checked before kel_current_call is touched. The call text is begun only
    // when the journal is actually written, yet the writer runs in every recording frame.
    if (arg == nullptr || !kel_current_call()->record)
        return;
    if (kel_should_write_journal())
        kel_begin_call_text();
    write(*arg);
}

// A null type record gives a null value type, which kel_append_argument then reports.
ArgType *enum_type(KEL_type_enum_s *type) { return type != nullptr ? type->value_type : nullptr; }
ArgType *struct_type(KEL_type_struct_s *type) {
    return type != nullptr ? type->value_type : nullptr;
}

// The value type of an id class, or null after an internal error.
ArgType *idclass_type(const char *entry, KEL_type_class_s *klass) {
    // The frame is checked first, so during a depth-refused call no id-class type is looked up and
    // nothing is reported.
    if (kel_marshalling_frame(entry) == nullptr)
        return nullptr;
    return kel_find_id_class_type(klass);
}

// Searches an input string for object references kept for its position.
void search_substitutions(Argument *arg, const char *locale_string) {
    if (arg == nullptr || locale_string == nullptr)
        return;
    Call *call = kel_current_call();
    kel_search_string_substitutions(*call, call->ArgumentCount() - 1, locale_string);
}

} // namespace

// ---- logicals ----

void KEL_in_logical(const bool *value, const char *name) {
    // Scalar inputs only append a record here; nothing is written to the journal at this point.
    append_scalar(__func__, kel_boolean_type(), ARG_IN, value, name);
}
void KEL_in_logical_array(int count, const bool *values, const char *name) {
    // Input arrays are written now, when the frame records, by the matching array writer, which
    // gives the record a fresh variable as its text.
    write_if_recording(append_input_array(__func__, kel_boolean_type(), count, values, name),
                       kel_write_logical_array);
}
void KEL_out_logical(const bool *value, const char *name) {
    // Outputs only append an ARG_OUT record.
    append_scalar(__func__, kel_boolean_type(), ARG_OUT, value, name);
}
void KEL_out_logical_array(int *count, bool **values, const char *name) {
    // Output arrays need both the count pointer and the values pointer to be non-null.
    append_output_array(__func__, kel_boolean_type(), count, values, name);
}
void KEL_result_logical(const bool *value, const char *name) {
    // A result is an output record that is also marked as the call's result; a null value appends
    // nothing and marks nothing.
    mark_result_of(append_scalar(__func__, kel_boolean_type(), ARG_OUT, value, name));
}
void KEL_result_logical_array(int *count, bool **values, const char *name) {
    mark_result_of(append_output_array(__func__, kel_boolean_type(), count, values, name));
}

// ---- ints ----

void KEL_in_int(const int *value, const char *name) {
    // As with logicals, the record only keeps the pointer to the caller's int.
    append_scalar(__func__, kel_int_type(), ARG_IN, value, name);
}
void KEL_in_int_array(int count, const int *values, const char *name) {
    // kel_write_int_array declares the array and assigns its elements when the frame records.
    write_if_recording(append_input_array(__func__, kel_int_type(), count, values, name),
                       kel_write_int_array);
}
void KEL_out_int(const int *value, const char *name) {
    append_scalar(__func__, kel_int_type(), ARG_OUT, value, name);
}
void KEL_out_int_array(int *count, int **values, const char *name) {
    append_output_array(__func__, kel_int_type(), count, values, name);
}
void KEL_result_int(const int *value, const char *name) {
    // Marking a second result in the same call is reported by kel_mark_result.
    mark_result_of(append_scalar(__func__, kel_int_type(), ARG_OUT, value, name));
}
void KEL_result_int_array(int *count, int **values, const char *name) {
    mark_result_of(append_output_array(__func__, kel_int_type(), count, values, name));
}

// ---- doubles ----

void KEL_in_double(const double *value, const char *name, KEL_ParameterAttribute attribute) {
    // The attribute is set only on a record that was actually appended.
    if (Argument *arg = append_scalar(__func__, kel_double_type(), ARG_IN, value, name))
        arg->attribute = attribute;
}
void KEL_in_double_array(int count, const double *values, const char *name) {
    // Written by kel_write_double_array.
    write_if_recording(append_input_array(__func__, kel_double_type(), count, values, name),
                       kel_write_double_array);
}
void KEL_out_double(const double *value, const char *name) {
    append_scalar(__func__, kel_double_type(), ARG_OUT, value, name);
}
void KEL_out_double_array(int *count, double **values, const char *name) {
    // The double array's length is read through the caller's count variable, like every output
    // array.
    append_output_array(__func__, kel_double_type(), count, values, name);
}
void KEL_result_double(const double *value, const char *name) {
    mark_result_of(append_scalar(__func__, kel_double_type(), ARG_OUT, value, name));
}
void KEL_result_double_array(int *count, double **values, const char *name) {
    mark_result_of(append_output_array(__func__, kel_double_type(), count, values, name));
}

// ---- strings ----

void KEL_in_string(const char *value, const char *name) {
    // The value is the string itself; a null string is a valid value.
    KelArgumentSpec spec;
    // Bypasses append_scalar and its null check; the spec's mode stays ARG_IN.
    spec.type = kel_string_type();
    spec.value = value;
    spec.name = name;
    search_substitutions(kel_append_argument(__func__, spec), value);
}
void KEL_in_string_array(int count, const char **values, const char *name) {
    write_if_recording(append_input_array(__func__, kel_string_type(), count, values, name),
                       kel_write_string_array);
}
void KEL_out_string(const char **value, const char *name) {
    // Here value points at the caller's string pointer, and that pointer itself must be non-null.
    append_scalar(__func__, kel_string_type(), ARG_OUT, value, name);
}
void KEL_out_string_array(int *count, char ***values, const char *name) {
    append_output_array(__func__, kel_string_type(), count, values, name);
}
void KEL_result_string(const char **value, const char *name) {
    mark_result_of(append_scalar(__func__, kel_string_type(), ARG_OUT, value, name));
}
void KEL_result_string_array(int *count, char ***values, const char *name) {
    mark_result_of(append_output_array(__func__, kel_string_type(), count, values, name));
}

// ---- texts ----

void KEL_in_utf8_string(const TEXT_s *value, const char *name) {
    KelArgumentSpec spec;
    spec.type = kel_utf8_string_type();
    spec.value = value;
    spec.name = name;
    Argument *arg = kel_append_argument(__func__, spec);
    if (arg != nullptr && value != nullptr) {
        // The search works on locale text, so the TEXT_s is converted and the converted copy is
        // freed after the search.
        char *locale = TEXT_to_locale(value);
        search_substitutions(arg, locale);
        TEXT_free_locale(locale);
    }
}
void KEL_in_utf8_string_array(int count, const TEXT_s **values, const char *name) {
    // Written by kel_write_text_array.
    write_if_recording(append_input_array(__func__, kel_utf8_string_type(), count, values, name),
                       kel_write_text_array);
}
void KEL_out_utf8_string(const TEXT_s **value, const char *name) {
    // The record keeps the address of the caller's TEXT_s pointer.
    append_scalar(__func__, kel_utf8_string_type(), ARG_OUT, value, name);
}
void KEL_out_utf8_string_array(int *count, const TEXT_s ***values, const char *name) {
    append_output_array(__func__, kel_utf8_string_type(), count, values, name);
}
void KEL_result_utf8_string(const TEXT_s **value, const char *name) {
    mark_result_of(append_scalar(__func__, kel_utf8_string_type(), ARG_OUT, value, name));
}
void KEL_result_utf8_string_array(int *count, const TEXT_s ***values, const char *name) {
    mark_result_of(append_output_array(__func__, kel_utf8_string_type(), count, values, name));
}

// ---- variants ----

void KEL_in_variant(const KEL_variant_s *value, const char *name) {
    Argument *arg = append_scalar(__func__, kel_variant_type(), ARG_IN, value, name);
    // append_scalar returns a record only for a non-null value, so value can be read below, and
    // kel_current_call is reached only once a record exists.
    if (arg == nullptr || !kel_current_call()->record)
        return;
    // Arrays are declared now and tags named now; other values are written
    // from the value with the statement.
    if ((value->type & KEL_variant_array) != 0 && kel_should_write_journal())
        kel_begin_call_text();
    // kel_write_variant_as_array answers null when the kind has no array form, which leaves the
    // record without text.
    if ((value->type & KEL_variant_array) != 0)
        arg->text = kel_write_variant_as_array(*value, name);
    else if (value->type == KEL_variant_tag)
        arg->text = kel_ask_tag_expression(nullptr, value->value.tag_value, true);
}
void KEL_in_variant_array(int count, const KEL_variant_s *values, const char *name) {
    // Written by kel_write_variant_array.
    write_if_recording(append_input_array(__func__, kel_variant_type(), count, values, name),
                       kel_write_variant_array);
}
void KEL_out_variant(const KEL_variant_s *value, const char *name) {
    // Output variants are appended without being inspected.
    append_scalar(__func__, kel_variant_type(), ARG_OUT, value, name);
}
void KEL_out_variant_array(int *count, KEL_variant_s **values, const char *name) {
    append_output_array(__func__, kel_variant_type(), count, values, name);
}
void KEL_result_variant(const KEL_variant_s *value, const char *name) {
    mark_result_of(append_scalar(__func__, kel_variant_type(), ARG_OUT, value, name));
}
void KEL_result_variant_array(int *count, KEL_variant_s **values, const char *name) {
    mark_result_of(append_output_array(__func__, kel_variant_type(), count, values, name));
}

// ---- enums ----

void KEL_in_enum(KEL_type_enum_s *type, const void *value, const char *name) {
    // An enumeration without a record has no value type. append_scalar checks the value first, so
    // a null value is reported before a missing type.
    append_scalar(__func__, enum_type(type), ARG_IN, value, name);
}
void KEL_in_enum_array(KEL_type_enum_s *type, int count, const void *values, const char *name) {
    // The lambda runs before the entry returns, so capturing type by reference is enough.
    write_if_recording(append_input_array(__func__, enum_type(type), count, values, name),
                       [&](Argument &arg) { kel_write_enum_array(arg, type); });
}
void KEL_out_enum(KEL_type_enum_s *type, const void *value, const char *name) {
    append_scalar(__func__, enum_type(type), ARG_OUT, value, name);
}
void KEL_out_enum_array(KEL_type_enum_s *type, int *count, void *values, const char *name) {
    // The enum's element size is taken from its value type later; only the pointers are kept here.
    append_output_array(__func__, enum_type(type), count, values, name);
}
void KEL_result_enum(KEL_type_enum_s *type, const void *value, const char *name) {
    mark_result_of(append_scalar(__func__, enum_type(type), ARG_OUT, value, name));
}
void KEL_result_enum_array(KEL_type_enum_s *type, int *count, void *values, const char *name) {
    mark_result_of(append_output_array(__func__, enum_type(type), count, values, name));
}

// ---- structs ----

void KEL_in_struct(KEL_type_struct_s *type, const void *value, const char *name) {
    // Unlike other scalar inputs, a struct is written at once: kel_write_struct declares it and
    // assigns its fields.
    write_if_recording(append_scalar(__func__, struct_type(type), ARG_IN, value, name),
                       [&](Argument &arg) { kel_write_struct(arg, type); });
}
void KEL_in_struct_array(KEL_type_struct_s *type, int count, const void *values,
                         const char *name) {
    // kel_write_struct_array declares the array and assigns each element's fields.
    write_if_recording(append_input_array(__func__, struct_type(type), count, values, name),
                       [&](Argument &arg) { kel_write_struct_array(arg, type); });
}
void KEL_out_struct(KEL_type_struct_s *type, const void *value, const char *name) {
    append_scalar(__func__, struct_type(type), ARG_OUT, value, name);
}
void KEL_out_struct_array(KEL_type_struct_s *type, int *count, void *values, const char *name) {
    // Output structs are appended like output enums.
    append_output_array(__func__, struct_type(type), count, values, name);
}
void KEL_result_struct(KEL_type_struct_s *type, const void *value, const char *name) {
    mark_result_of(append_scalar(__func__, struct_type(type), ARG_OUT, value, name));
}
void KEL_result_struct_array(KEL_type_struct_s *type, int *count, void *values,
                             const char *name) {
    mark_result_of(append_output_array(__func__, struct_type(type), count, values, name));
}

// ---- id classes ----

void KEL_in_idclass(KEL_type_class_s *klass, const int *value, const char *name) {
    // Id-class records carry klass as their journal type; when idclass_type yields null, nothing
    // is appended.
    if (ArgType *type = idclass_type(__func__, klass))
        append_scalar(__func__, type, ARG_IN, value, name, klass);
}
void KEL_in_idclass_array(KEL_type_class_s *klass, int count, const int *values,
                          const char *name) {
    if (ArgType *type = idclass_type(__func__, klass))
        write_if_recording(append_input_array(__func__, type, count, values, name, klass),
                           kel_write_idclass_array);
}
void KEL_out_idclass(KEL_type_class_s *klass, const int *value, const char *name) {
    // Output ids are kept as pointers to the caller's ints.
    if (ArgType *type = idclass_type(__func__, klass))
        append_scalar(__func__, type, ARG_OUT, value, name, klass);
}
void KEL_out_idclass_array(KEL_type_class_s *klass, int *count, int **values, const char *name,
                           KEL_ParameterAttribute) {
    if (ArgType *type = idclass_type(__func__, klass))
        append_output_array(__func__, type, count, values, name, klass);
}
void KEL_result_idclass(KEL_type_class_s *klass, const int *value, const char *name) {
    // A null type from idclass_type leaves the call without a result.
    if (ArgType *type = idclass_type(__func__, klass))
        mark_result_of(append_scalar(__func__, type, ARG_OUT, value, name, klass));
}
void KEL_result_idclass_array(KEL_type_class_s *klass, int *count, int **values,
                              const char *name, KEL_ParameterAttribute) {
    // The result array is marked only when the record was appended.
    if (ArgType *type = idclass_type(__func__, klass))
        mark_result_of(append_output_array(__func__, type, count, values, name, klass));
}
