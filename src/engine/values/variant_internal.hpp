// Engine helpers shared by the variant functions and the variant value type.
#ifndef KELCORE_ENGINE_VARIANT_INTERNAL_HPP
#define KELCORE_ENGINE_VARIANT_INTERNAL_HPP

#include "kelcore/export.h"
#include "kelcore/variant.hpp"

// "True" or "False".
KEL_INTERNAL const char *kel_string_of_logical(bool value);
// Byte size of one element of an array of the element type (int and tag 4,
// double 8, logical 1, variant 16); 0 for any other type.
KEL_INTERNAL int kel_variant_element_size(int element_type);
// KEL_copy_variant with every block of the copy persistent.
KEL_INTERNAL void kel_copy_variant_persistent(const KEL_variant_s *source, KEL_variant_s *target);
// The element count of an array variant, 0 when it is not positive.
inline int kel_variant_count(const KEL_variant_s &variant) {
    return variant.count > 0 ? variant.count : 0;
}

#endif
