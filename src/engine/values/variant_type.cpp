// Variants as argument values.
#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/journal/emitter.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/values/value_types.hpp"
#include "engine/values/variant_internal.hpp"
#include "kelcore/emitter.h"

namespace Orv {
namespace Kel {

namespace {

// A persistent block of n empty variants; a block whose size is refused (n
// times a variant's size does not fit) or finds no room is null, and n
// becomes 0.
KEL_variant_s *new_variant_block(int &n) {
    // A size of 0 is asked for only when n is 0; for a positive n, a size that is not positive
    // means the block is refused and no allocation is tried.
    const int size = kel_value_size(sizeof(KEL_variant_s), n);
    auto *variants =
        size > 0 || n == 0 ? static_cast<KEL_variant_s *>(SM_alloc_persistent(size)) : nullptr;
    // Setting n to 0 here means neither the loop below nor a caller that reads n back walks a null
    // block.
    if (variants == nullptr)
        n = 0;
    for (int i = 0; i < n; ++i)
        KEL_init_variant(&variants[i]);
    return variants;
}

// A persistent block of n deep copies (n as new_variant_block leaves it).
KEL_variant_s *copy_variants(const KEL_variant_s *source, int &n) {
    // A null source gives null and leaves n as it was passed.
    if (source == nullptr)
        return nullptr;
    KEL_variant_s *copy = new_variant_block(n);
    // When the block could not be made, n is already 0, so nothing is copied.
    for (int i = 0; i < n; ++i)
        kel_copy_variant_persistent(&source[i], &copy[i]);
    return copy;
}

// Each variant's own data is freed before the block, since freeing the block alone would leave it
// allocated.
void free_variants(KEL_variant_s *variants, int n) {
    if (variants == nullptr)
        return;
    for (int i = 0; i < n; ++i)
        KEL_free_variant_data(&variants[i]);
    SM_free(variants);
}

} // namespace

} // namespace Kel
} // namespace Orv

// Writes a variant as a value in the replay language. Arrays, variant-typed variants and unknown
// types write the null token, so a value is written in every case.
void kel_write_variant_value(const KEL_variant_s &variant) {
    using namespace Orv::Kel;
    const char *null_token = kel_token(kTokenNull);
    if ((variant.type & KEL_variant_array) != 0) {
        kel_comment("KEL_variant arrays not suported");
        KEL_printf("%s", null_token);
        return;
    }
    switch (variant.type) {
    case KEL_variant_int:
        KEL_printf("%d", variant.value.int_value);
        break;
    case KEL_variant_double:
        // As a double, so that it replays as one (2.0, not the int 2).
        kel_write_double(variant.value.double_value);
        break;
    case KEL_variant_logical:
        KEL_printf("%s", kel_logical_token(variant.value.logical_value != 0));
        break;
    case KEL_variant_string:
        kel_write_string_literal(variant.value.string_value);
        break;
    case KEL_variant_tag: {
        // The expression is a new string, freed once it is printed.
        char *expression = kel_ask_tag_expression(nullptr, variant.value.tag_value);
        KEL_printf("%s", expression);
        SM_free(expression);
        break;
    }
    case KEL_variant_null:
        KEL_printf("%s", null_token);
        break;
    case KEL_variant_variant:
        kel_comment("KEL_variant_variant not suported");
        KEL_printf("%s", null_token);
        break;
    default:
        // An unknown type stops on an assertion only when checking is on; otherwise null is
        // written.
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "FALSE");
        KEL_printf("%s", null_token);
        break;
    }
}

namespace Orv {
namespace Kel {

// Text already set for the argument wins over its value; an argument with no value writes the null
// token.
void ArgTypeVariant::WriteValue(const Argument &arg) {
    if (arg.text != nullptr) {
        KEL_printf("%s", arg.text);
        return;
    }
    if (arg.value == nullptr) {
        KEL_printf("%s", kel_token(kTokenNull));
        return;
    }
    kel_write_variant_value(*static_cast<const KEL_variant_s *>(arg.value));
}

// An output array's copy is a one-pointer cell holding the block of copies, the shape that
// FreeOutput frees through. An input with no value gets n fresh empty variants. Any other input
// gets deep copies.
void ArgTypeVariant::CopyValue(const Argument &source, Argument &copy) {
    int n = kel_value_count(source);
    copy.owns_copy = 1;
    if (source.mode == ARG_OUT && !source.IsScalar()) {
        auto *cell = static_cast<KEL_variant_s **>(SM_alloc_persistent(sizeof(void *)));
        *cell = copy_variants(static_cast<const KEL_variant_s *>(kel_value_data(source)), n);
        copy.value = cell;
    } else if (source.value == nullptr) {
        copy.value = new_variant_block(n);
    } else {
        copy.value = copy_variants(static_cast<const KEL_variant_s *>(source.value), n);
    }
    // When the block could not be made, n is 0, so an array copy reports no entries and later
    // frees and writes touch none.
    if (!source.IsScalar() && n == 0)
        copy.count = 0;
}

int ArgTypeVariant::ValueSize(const Argument &arg) {
    return kel_value_size(sizeof(KEL_variant_s), kel_value_count(arg));
}

// For an output, FreeOutput frees the data first: the scalar variant's contents, or the array
// block behind the cell. SM_free then frees the scalar's block or the cell itself.
void ArgTypeVariant::FreeCopy(Argument &arg) {
    if (!arg.owns_copy)
        return;
    if (arg.mode == ARG_OUT) {
        // The block of a scalar, the cell of an array.
        FreeOutput(arg);
        SM_free(arg.value);
    } else {
        free_variants(static_cast<KEL_variant_s *>(arg.value), kel_value_count(arg));
    }
    arg.value = nullptr;
    arg.owns_copy = 0;
}

// Frees only the data of an output copy. A scalar's block stays for FreeCopy to free.
void ArgTypeVariant::FreeOutput(Argument &arg) {
    if (MACH__checking_level > 0 && arg.mode != ARG_OUT)
        ERROR_assertion_failed(__FILE__, __LINE__, "arg.mode == ARG_OUT");
    if (arg.mode != ARG_OUT || !arg.owns_copy || arg.value == nullptr)
        return;
    if (arg.IsScalar()) {
        // The copy itself holds the data; its block goes with the copy.
        KEL_free_variant_data(static_cast<KEL_variant_s *>(arg.value));
        return;
    }
    auto **cell = static_cast<KEL_variant_s **>(arg.value);
    // After the array block is freed, the cell is set to null, so a second call finds no block and
    // frees nothing.
    free_variants(*cell, kel_value_count(arg));
    *cell = nullptr;
}

} // namespace Kel
} // namespace Orv
