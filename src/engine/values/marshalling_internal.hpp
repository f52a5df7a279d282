// The shared steps of the marshalling entries: appending a record to the
// current frame, and writing input arrays, structs and variants into the
// journal at once.
#ifndef KELCORE_ENGINE_MARSHALLING_INTERNAL_HPP
#define KELCORE_ENGINE_MARSHALLING_INTERNAL_HPP

#include "kelcore/call.hpp"
#include "kelcore/export.h"
#include "kelcore/records.hpp"
#include "kelcore/types.hpp"
#include "kelcore/variant.hpp"

// What a marshalling entry reports.
struct KelArgumentSpec {
    Orv::Kel::ArgType *type = nullptr;
    int mode = ARG_IN;
    const void *value = nullptr;
    const char *name = nullptr;
    KEL_type_class_s *klass = nullptr;
    int count = -1;
    int *count_ptr = nullptr;
    KEL_ParameterAttribute attribute = 0;
};

// The frame the entries append to; null (nothing to do) while a call that
// was refused for depth is open, and null after an internal error when no
// frame is open.
KEL_INTERNAL Orv::Kel::Call *kel_marshalling_frame(const char *entry);
// Appends the record; null, after an internal error, when there is no frame
// or no value type (a record never holds a null value type).
KEL_INTERNAL Argument *kel_append_argument(const char *entry, const KelArgumentSpec &spec);
// Makes the record just appended the call's result.
KEL_INTERNAL void kel_mark_result(Orv::Kel::Call &call);
// The count of an input array: a negative count is reported and taken as an
// empty array.
KEL_INTERNAL int kel_checked_count(int count);

// Writers of input values (only for frames that record). Each gives the
// record a fresh variable name as its text, declares the array or struct
// and assigns its elements or fields.
KEL_INTERNAL void kel_write_int_array(Argument &arg);
KEL_INTERNAL void kel_write_logical_array(Argument &arg);
KEL_INTERNAL void kel_write_double_array(Argument &arg);
KEL_INTERNAL void kel_write_string_array(Argument &arg);
KEL_INTERNAL void kel_write_text_array(Argument &arg);
KEL_INTERNAL void kel_write_enum_array(Argument &arg, KEL_type_enum_s *type);
KEL_INTERNAL void kel_write_idclass_array(Argument &arg);
KEL_INTERNAL void kel_write_struct_array(Argument &arg, KEL_type_struct_s *type);
KEL_INTERNAL void kel_write_tag_array(Argument &arg);
KEL_INTERNAL void kel_write_ptr_array(Argument &arg);
KEL_INTERNAL void kel_write_variant_array(Argument &arg);
KEL_INTERNAL void kel_write_struct(Argument &arg, KEL_type_struct_s *type);
// An array variant passed as one value: its elements are written as an
// array of their kind, whose name (persistent) is answered; null when the
// kind has no array form.
KEL_INTERNAL char *kel_write_variant_as_array(const KEL_variant_s &variant, const char *name);

// Assigns the fields of the struct value at address to prefix.field.
KEL_INTERNAL void kel_struct_field_assignments(const KEL_type_struct_s *type, const char *prefix,
                                              const void *address);

#endif
