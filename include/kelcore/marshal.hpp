// The marshalling entries: between KEL_start_call and KEL_end_of_arguments a
// wrapper reports each parameter of the bound method, in declaration order,
// with one of these calls. Each appends one argument record to the current
// frame. Nothing is copied: the record points into the caller's memory,
// which must stay valid until KEL_end_call.
//
// Value pointers: scalars (inputs and outputs) pass a pointer to the value
// or to the caller's variable; strings and texts pass the string itself as
// an input. Input arrays pass the count and the first element; output
// arrays pass a pointer to the caller's count and a pointer to the caller's
// variable that holds the array. Enum, struct, id-class, tag and pointer
// entries take their type record first; every entry takes the parameter
// name last, except for the attributes noted below.
//
// KEL_result_* is the matching KEL_out_* that also marks the record as the
// call's result.
#ifndef KELCORE_MARSHAL_HPP
#define KELCORE_MARSHAL_HPP

#include "kelcore/export.h"
#include "kelcore/records.hpp"
#include "kelcore/types.hpp"
#include "kelcore/variant.hpp"

struct TEXT_s;

namespace QXOpen {
class BaseCallback;
} // namespace QXOpen

// ---- logicals ----
KEL_API void KEL_in_logical(const bool *value, const char *name);
KEL_API void KEL_in_logical_array(int count, const bool *values, const char *name);
KEL_API void KEL_out_logical(const bool *value, const char *name);
KEL_API void KEL_out_logical_array(int *count, bool **values, const char *name);
KEL_API void KEL_result_logical(const bool *value, const char *name);
KEL_API void KEL_result_logical_array(int *count, bool **values, const char *name);

// ---- ints ----
KEL_API void KEL_in_int(const int *value, const char *name);
KEL_API void KEL_in_int_array(int count, const int *values, const char *name);
KEL_API void KEL_out_int(const int *value, const char *name);
KEL_API void KEL_out_int_array(int *count, int **values, const char *name);
KEL_API void KEL_result_int(const int *value, const char *name);
KEL_API void KEL_result_int_array(int *count, int **values, const char *name);

// ---- doubles (KEL_PARAMETER_ANGLE: the input is an angle in radians) ----
KEL_API void KEL_in_double(const double *value, const char *name,
                           KEL_ParameterAttribute attribute);
KEL_API void KEL_in_double_array(int count, const double *values, const char *name);
KEL_API void KEL_out_double(const double *value, const char *name);
KEL_API void KEL_out_double_array(int *count, double **values, const char *name);
KEL_API void KEL_result_double(const double *value, const char *name);
KEL_API void KEL_result_double_array(int *count, double **values, const char *name);

// ---- char * strings ----
KEL_API void KEL_in_string(const char *value, const char *name);
KEL_API void KEL_in_string_array(int count, const char **values, const char *name);
KEL_API void KEL_out_string(const char **value, const char *name);
KEL_API void KEL_out_string_array(int *count, char ***values, const char *name);
KEL_API void KEL_result_string(const char **value, const char *name);
KEL_API void KEL_result_string_array(int *count, char ***values, const char *name);

// ---- texts ----
KEL_API void KEL_in_utf8_string(const TEXT_s *value, const char *name);
KEL_API void KEL_in_utf8_string_array(int count, const TEXT_s **values, const char *name);
KEL_API void KEL_out_utf8_string(const TEXT_s **value, const char *name);
KEL_API void KEL_out_utf8_string_array(int *count, const TEXT_s ***values, const char *name);
KEL_API void KEL_result_utf8_string(const TEXT_s **value, const char *name);
KEL_API void KEL_result_utf8_string_array(int *count, const TEXT_s ***values, const char *name);

// ---- variants ----
KEL_API void KEL_in_variant(const KEL_variant_s *value, const char *name);
KEL_API void KEL_in_variant_array(int count, const KEL_variant_s *values, const char *name);
KEL_API void KEL_out_variant(const KEL_variant_s *value, const char *name);
KEL_API void KEL_out_variant_array(int *count, KEL_variant_s **values, const char *name);
KEL_API void KEL_result_variant(const KEL_variant_s *value, const char *name);
KEL_API void KEL_result_variant_array(int *count, KEL_variant_s **values, const char *name);

// ---- enums (values of the enum's byte size) ----
KEL_API void KEL_in_enum(KEL_type_enum_s *type, const void *value, const char *name);
KEL_API void KEL_in_enum_array(KEL_type_enum_s *type, int count, const void *values,
                               const char *name);
KEL_API void KEL_out_enum(KEL_type_enum_s *type, const void *value, const char *name);
KEL_API void KEL_out_enum_array(KEL_type_enum_s *type, int *count, void *values,
                                const char *name);
KEL_API void KEL_result_enum(KEL_type_enum_s *type, const void *value, const char *name);
KEL_API void KEL_result_enum_array(KEL_type_enum_s *type, int *count, void *values,
                                   const char *name);

// ---- structs ----
KEL_API void KEL_in_struct(KEL_type_struct_s *type, const void *value, const char *name);
KEL_API void KEL_in_struct_array(KEL_type_struct_s *type, int count, const void *values,
                                 const char *name);
KEL_API void KEL_out_struct(KEL_type_struct_s *type, const void *value, const char *name);
KEL_API void KEL_out_struct_array(KEL_type_struct_s *type, int *count, void *values,
                                  const char *name);
KEL_API void KEL_result_struct(KEL_type_struct_s *type, const void *value, const char *name);
KEL_API void KEL_result_struct_array(KEL_type_struct_s *type, int *count, void *values,
                                     const char *name);

// ---- id classes (the attribute of the output arrays is not used) ----
KEL_API void KEL_in_idclass(KEL_type_class_s *klass, const int *value, const char *name);
KEL_API void KEL_in_idclass_array(KEL_type_class_s *klass, int count, const int *values,
                                  const char *name);
KEL_API void KEL_out_idclass(KEL_type_class_s *klass, const int *value, const char *name);
KEL_API void KEL_out_idclass_array(KEL_type_class_s *klass, int *count, int **values,
                                   const char *name, KEL_ParameterAttribute attribute);
KEL_API void KEL_result_idclass(KEL_type_class_s *klass, const int *value, const char *name);
KEL_API void KEL_result_idclass_array(KEL_type_class_s *klass, int *count, int **values,
                                      const char *name, KEL_ParameterAttribute attribute);

// ---- objects by tag ----
KEL_API void KEL_in_tag(KEL_type_class_s *klass, const unsigned *value, const char *name);
KEL_API void KEL_in_tag_array(KEL_type_class_s *klass, int count, const unsigned *values,
                              const char *name);
KEL_API void KEL_out_tag(KEL_type_class_s *klass, const unsigned *value, const char *name);
KEL_API void KEL_out_tag_array(KEL_type_class_s *klass, int *count, unsigned **values,
                               const char *name, KEL_ParameterAttribute attribute);
KEL_API void KEL_result_tag(KEL_type_class_s *klass, const unsigned *value, const char *name);
KEL_API void KEL_result_tag_array(KEL_type_class_s *klass, int *count, unsigned **values,
                                  const char *name, KEL_ParameterAttribute attribute);

// ---- objects by pointer (value: pointer to the object pointer) ----
KEL_API void KEL_in_ptr(KEL_type_class_s *klass, const void *value, const char *name);
KEL_API void KEL_in_ptr_array(KEL_type_class_s *klass, int count, const void *values,
                              const char *name);
KEL_API void KEL_out_ptr(KEL_type_class_s *klass, const void *value, const char *name);
KEL_API void KEL_out_ptr_array(KEL_type_class_s *klass, int *count, void *values,
                               const char *name);
KEL_API void KEL_result_ptr(KEL_type_class_s *klass, const void *value, const char *name);
KEL_API void KEL_result_ptr_array(KEL_type_class_s *klass, int *count, void *values,
                                  const char *name);

// ---- objects that must not be null: raise 3520011 before appending ----
KEL_API void KEL_in_non_null_tag(KEL_type_class_s *klass, const unsigned *value,
                                 const char *name);
KEL_API void KEL_in_non_null_tag_array(KEL_type_class_s *klass, int count,
                                       const unsigned *values, const char *name);
KEL_API void KEL_in_non_null_ptr(KEL_type_class_s *klass, const void *value, const char *name);
KEL_API void KEL_in_non_null_ptr_array(KEL_type_class_s *klass, int count, const void *values,
                                       const char *name);

// A file path, journaled as the debug session's mapping of the original
// path, with the path written as a string literal of the journal language.
KEL_API void KEL_in_pathname(const char *path, const char *name);
// Callback parameters have no record.
KEL_API void KEL_in_function(const QXOpen::BaseCallback *callback, const char *name);

#endif
