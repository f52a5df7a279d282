// Variants: creating, copying and freeing.
#include <climits>
#include <cstring>

#include "basalt/error.h"
#include "basalt/sm.h"
#include "engine/values/variant_internal.hpp"
#include "kelcore/variant.hpp"

namespace {

// The array flag and the element type share the type word: the flag is a bit, and the mask takes
// out the element type.
bool is_array(const KEL_variant_s &variant) { return (variant.type & KEL_variant_array) != 0; }

int element_type(const KEL_variant_s &variant) { return variant.type & KEL_variant_element_mask; }

} // namespace

const char *kel_string_of_logical(bool value) { return value ? "True" : "False"; }

// Returns 0 for strings and unknown types; string arrays are copied pointer by pointer elsewhere
// and never by element size.
int kel_variant_element_size(int type) {
    switch (type) {
    case KEL_variant_int:
    case KEL_variant_tag:
        return 4;
    case KEL_variant_double:
        return 8;
    case KEL_variant_logical:
        return 1;
    case KEL_variant_variant:
        return static_cast<int>(sizeof(KEL_variant_s));
    default:
        return 0;
    }
}

void KEL_init_variant(KEL_variant_s *variant) {
    if (variant == nullptr)
        return;
    // Gives a null, empty variant, which KEL_free_variant_data and copy_variant can handle without
    // freeing anything.
    variant->type = KEL_variant_null;
    variant->count = 0;
    variant->value.array = nullptr;
}

KEL_variant_s *KEL_new_variant() {
    auto *variant = static_cast<KEL_variant_s *>(SM_alloc(sizeof(KEL_variant_s)));
    KEL_init_variant(variant);
    return variant;
}

KEL_variant_s *KEL_new_variant(const KEL_variant_s *source) {
    KEL_variant_s *variant = KEL_new_variant();
    // The copy is non-persistent, because it goes through KEL_copy_variant.
    KEL_copy_variant(source, variant);
    return variant;
}

KEL_variant_s *KEL_new_variant_array(unsigned n) {
    // The limit keeps n times the element size within the int that SM_alloc takes.
    if (n > static_cast<unsigned>(INT_MAX) / sizeof(KEL_variant_s)) {
        ERROR_internal(__FILE__, __LINE__, "variant array of %u elements is too large", n);
        return nullptr;
    }
    auto *variants =
        static_cast<KEL_variant_s *>(SM_alloc(static_cast<int>(n * sizeof(KEL_variant_s))));
    // Every element starts as null, so a later copy or free of an element sees no data.
    for (unsigned i = 0; i < n; ++i)
        KEL_init_variant(&variants[i]);
    return variants;
}

// Frees everything the variant owns, nested variants and each string included, then sets the type
// to null so that a second call frees nothing.
void KEL_free_variant_data(KEL_variant_s *variant) {
    if (variant == nullptr)
        return;
    const int type = element_type(*variant);
    if (is_array(*variant)) {
        const int n = kel_variant_count(*variant);
        if (type == KEL_variant_variant && variant->value.variants != nullptr) {
            for (int i = 0; i < n; ++i)
                KEL_free_variant_data(&variant->value.variants[i]);
        } else if (type == KEL_variant_string && variant->value.strings != nullptr) {
            for (int i = 0; i < n; ++i)
                SM_free(variant->value.strings[i]);
        }
        SM_free(variant->value.array);
    } else if (type == KEL_variant_string) {
        SM_free(variant->value.string_value);
    }
    // The count is left as it is; only the type is reset.
    variant->type = KEL_variant_null;
}

namespace {

// persistent: every block of the copy is persistent (kept copies of calls);
// otherwise only the blocks of string arrays are.
void copy_variant(const KEL_variant_s *source, KEL_variant_s *target, bool persistent) {
    if (source == nullptr || target == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "KEL_copy_variant called with a null variant");
        return;
    }
    // Freeing the target first would free the source's own data.
    if (source == target)
        return;
    // The target's old data is freed first, so the target must already hold a valid variant,
    // either initialized or copied into.
    KEL_free_variant_data(target);
    *target = *source;
    const int type = element_type(*source);
    if (!is_array(*source)) {
        if (type == KEL_variant_string)
            target->value.string_value = persistent
                                             ? SM_string_copy_persistent(source->value.string_value)
                                             : SM_string_copy(source->value.string_value);
        return;
    }
    // The count comes from the caller; a negative one is an empty array.
    const int n = kel_variant_count(*source);
    target->count = n;
    // String arrays are copied persistently even when persistent is false, with each string copied
    // one by one.
    if (source->type == (KEL_variant_array | KEL_variant_string)) {
        target->value.strings = nullptr;
        if (n == 0 || source->value.strings == nullptr)
            return;
        // This overflow test and the failed allocation below both leave an empty array and do not
        // report a partial copy.
        if (static_cast<std::size_t>(n) > INT_MAX / sizeof(char *)) {
            ERROR_internal(__FILE__, __LINE__, "variant array of %d elements is too large", n);
            target->count = 0;
            return;
        }
        target->value.strings = static_cast<char **>(
            SM_alloc_persistent(static_cast<int>(static_cast<std::size_t>(n) * sizeof(char *))));
        if (target->value.strings == nullptr) {
            target->count = 0;
            return;
        }
        for (int i = 0; i < n; ++i)
            target->value.strings[i] = SM_string_copy_persistent(source->value.strings[i]);
        return;
    }
    int size = kel_variant_element_size(type);
    if (size == 0)
        ERROR_internal(__FILE__, __LINE__, "Cannot copy variant of type %d", source->type);
    target->value.array = nullptr;
    if (n == 0 || source->value.array == nullptr)
        return;
    if (size > 0 && n > INT_MAX / size) {
        ERROR_internal(__FILE__, __LINE__, "variant array of %d elements is too large", n);
        target->count = 0;
        return;
    }
    // With a size of 8 and a count of 4, this allocates 32 bytes, persistent or not according to
    // the flag.
    target->value.array = persistent ? SM_alloc_persistent(size * n) : SM_alloc(size * n);
    if (target->value.array == nullptr) {
        target->count = 0;
        return;
    }
    if (type == KEL_variant_variant) {
        for (int i = 0; i < n; ++i) {
            // The new block holds whatever bytes were there before, and copy_variant frees its
            // target first, so each element is set to null before it is copied into.
            KEL_init_variant(&target->value.variants[i]);
            copy_variant(&source->value.variants[i], &target->value.variants[i], persistent);
        }
    } else if (size > 0) {
        std::memcpy(target->value.array, source->value.array, static_cast<size_t>(size) * n);
    }
}

} // namespace

void KEL_copy_variant(const KEL_variant_s *source, KEL_variant_s *target) {
    // Non-persistent copy: only the blocks of string arrays are persistent.
    copy_variant(source, target, false);
}

void kel_copy_variant_persistent(const KEL_variant_s *source, KEL_variant_s *target) {
    // Every block is persistent, so the copy can be kept beyond the call that produced it.
    copy_variant(source, target, true);
}
