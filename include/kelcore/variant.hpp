// The library's tagged value: an int, a double, a logical, a string, an
// object tag, nothing, or an array of any of these (arrays of variants
// included). A variant owns its string and its array (and, for an array of
// variants, what each element owns); they are storage-manager blocks.
#ifndef KELCORE_VARIANT_HPP
#define KELCORE_VARIANT_HPP

#include "kelcore/export.h"

// Element types; the array bit is added to the type of an array.
typedef int KEL_variant_type_t;
enum {
    KEL_variant_int = 0,
    KEL_variant_double = 1,
    KEL_variant_logical = 2,
    KEL_variant_string = 3,
    KEL_variant_tag = 4,
    KEL_variant_null = 5,
    // Element type of arrays of variants; never a scalar.
    KEL_variant_variant = 6,
    KEL_variant_array = 0x1000,
    KEL_variant_element_mask = 0xFFF
};

struct KEL_variant_s;

namespace Orv {
namespace Property {
class Value;
class List;
} // namespace Property
} // namespace Orv

union KEL_variant_value_u {
    int int_value;
    double double_value;
    // One byte, non-zero for true (not a bool: callers may store any byte).
    unsigned char logical_value;
    char *string_value;
    unsigned tag_value;
    // Arrays: the first element.
    void *array;
    int *ints;
    double *doubles;
    unsigned char *logicals;
    char **strings;
    unsigned *tags;
    KEL_variant_s *variants;
};

struct KEL_variant_s {
    // Low 12 bits: the element type; KEL_variant_array marks an array.
    int type;
    // Number of elements of an array; not used by scalars.
    int count;
    KEL_variant_value_u value;
};

static_assert(sizeof(KEL_variant_s) == 16, "a variant is 16 bytes");

// Type 5, count 0, null value; frees nothing.
KEL_API void KEL_init_variant(KEL_variant_s *variant);
// New null variant (SM_alloc); the caller frees its data and then the
// variant with SM_free.
KEL_API KEL_variant_s *KEL_new_variant();
// New variant holding a copy of the source.
KEL_API KEL_variant_s *KEL_new_variant(const KEL_variant_s *source);
// One SM_alloc block of n null variants; null when n is too large.
KEL_API KEL_variant_s *KEL_new_variant_array(unsigned n);
// Frees what the variant owns and sets its type to null; count and value
// bytes stay, the variant itself is not freed.
KEL_API void KEL_free_variant_data(KEL_variant_s *variant);
// Frees the target's data and makes it an independent copy of the source.
// Copying a variant onto itself changes nothing.
KEL_API void KEL_copy_variant(const KEL_variant_s *source, KEL_variant_s *target);
// A readable text of the value as a new storage-manager string ("NULL" for a
// null pointer); null for a variant that has no text form.
KEL_API char *KEL_ask_string_of_variant(const KEL_variant_s *variant);

// ---- property values ----
// Conversion between variants and property values is not available: these
// give null variants and empty values, and note that in the system log.

// Sets the variant to null (type 5, count 0, null value) without freeing
// what it held, as KEL_init_variant does; notes "KEL_ask_variant_of_value
// not yet implemented". A null variant pointer is ignored.
KEL_API void KEL_ask_variant_of_value(const Orv::Property::Value *value, KEL_variant_s *variant);
// A new empty property value the caller deletes. A variant holding
// anything but null notes "KEL_create_value_for_variant not yet
// implemented".
KEL_API Orv::Property::Value *KEL_create_value_for_variant(const KEL_variant_s *variant);
// The variant of the list's property of that name (null when the list or
// the property does not exist), as KEL_ask_variant_of_value gives it.
KEL_API void KEL_ask_variant_of_list(const Orv::Property::List *list, const char *name,
                                     KEL_variant_s *variant);
// Puts the value made for the variant into the list under the name (the
// list keeps it). Without a list or a name nothing is added: an internal
// error is reported.
KEL_API void KEL_add_variant_to_list(Orv::Property::List *list, const char *name,
                                     const KEL_variant_s *variant);

#endif
