// Struct values: their fields written as code, their object fields walked
// for redo, their strings and texts copied and freed with kept copies.
#include <cstring>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "engine/journal/emitter.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/registry/type_registry_types.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/emitter.h"
#include "kelcore/redo_journal.hpp"

namespace {

// Copying the bytes with memcpy reads a field at any offset without needing the address to be
// aligned for T.
template <typename T> T read_field(const void *address) {
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

// The counterpart of read_field: it stores the bytes of value at any offset, aligned or not.
template <typename T> void write_field(void *address, T value) {
    std::memcpy(address, &value, sizeof value);
}

// A field lives at its byte offset from the start of the struct value that contains it.
unsigned char *field_address(void *base, const KEL_struct_field_s *field) {
    return static_cast<unsigned char *>(base) + field->offset;
}

const unsigned char *field_address(const void *base, const KEL_struct_field_s *field) {
    return static_cast<const unsigned char *>(base) + field->offset;
}

// Calls visit on every field, first added first.
template <typename Visit> void for_each_field(const KEL_type_struct_s *structure, Visit visit) {
    // A null record is a struct type known only by name, so there are no fields to visit.
    if (structure == nullptr || structure->fields == nullptr)
        return;
    // The field list is circular and fields points at its last entry, so next is the first field;
    // the do-while stops when the walk returns to it.
    const KEL_struct_field_s *first = structure->fields->next;
    const KEL_struct_field_s *field = first;
    do {
        visit(field);
        field = field->next;
    } while (field != first);
}

bool is_nested(const KEL_struct_field_s *field) { return field->struct_type != nullptr; }

void bad_field(const KEL_struct_field_s *field) {
    ERROR_internal(__FILE__, __LINE__, "Bad field type for %s %d", field->name,
                   static_cast<int>(field->basic_type));
}

} // namespace

// Object fields are handed to the processor as pointers into the value, so a processor may rewrite
// them in place; nested structs are walked at their own offsets with the same direction.
void kel_walk_struct_tags(int direction, void *address, const KEL_type_struct_s *structure,
                          Orv::Kel::TagProcessor &processor) {
    for_each_field(structure, [&](const KEL_struct_field_s *field) {
        if (is_nested(field)) {
            kel_walk_struct_tags(direction, field_address(address, field), field->struct_type,
                                 processor);
        } else if (field->basic_type == KEL_basic_object && field->enum_type == nullptr) {
            // Object fields that carry an enum type are ids rather than tags, so they are not
            // handed to the processor.
            processor.ProcessTag(direction,
                                 reinterpret_cast<unsigned *>(field_address(address, field)));
        }
    });
}

// Writes one field as code; a field with an enum type is written through the enum, whatever its
// basic type.
void kel_write_struct_field(const KEL_struct_field_s *field, const void *address) {
    using namespace Orv::Kel;
    if (field->enum_type != nullptr) {
        // The enum is read by its own byte size, because that size can differ from the size of
        // int.
        kel_write_enum_value(kel_read_enum_value(field->enum_type, address), field->enum_type);
        return;
    }
    switch (field->basic_type) {
    case KEL_basic_int:
        KEL_printf("%d", read_field<int>(address));
        break;
    case KEL_basic_double:
        kel_write_double(read_field<double>(address));
        break;
    case KEL_basic_logical:
        // Any nonzero byte counts as true.
        KEL_printf("%s", kel_logical_token(read_field<unsigned char>(address) != 0));
        break;
    case KEL_basic_string:
        kel_write_string_literal(read_field<const char *>(address));
        break;
    case KEL_basic_text:
        kel_write_text_literal(read_field<const TEXT_s *>(address));
        break;
    // A value of an id class can be written only when exactly one id-class type is registered;
    // with none or with two, the value is written as a comment holding the raw number.
    case KEL_basic_idclass: {
        const int value = read_field<int>(address);
        const std::vector<ArgTypeIdClass *> *types = kel_id_class_types();
        if (types != nullptr && types->size() == 1)
            kel_language().WriteIdClassValue(value, types->front()->Creator());
        else
            kel_comment("Journaling of this operation is not yet implemented\n"
                        "Recording for this type not implemented.  Value is %d",
                        value);
        break;
    }
    default:
        bad_field(field);
        break;
    }
}

// Prints nested structs as nested braces, for example {3, {1.5, true}, "a"}; fields are separated
// by commas.
void kel_debug_print_struct(const void *address, const KEL_type_struct_s *structure) {
    ERROR_lprintf("{");
    bool first = true;
    for_each_field(structure, [&](const KEL_struct_field_s *field) {
        // The separator goes before every field except the first.
        if (!first)
            ERROR_lprintf(", ");
        first = false;
        const unsigned char *at = field_address(address, field);
        if (is_nested(field)) {
            kel_debug_print_struct(at, field->struct_type);
            // Returning from the lambda skips only the rest of this field; the walk goes on to the
            // next field.
            return;
        }
        if (field->enum_type != nullptr) {
            // Enum fields print as their number and not as a member name.
            ERROR_lprintf("%d", kel_read_enum_value(field->enum_type, at));
            return;
        }
        switch (field->basic_type) {
        case KEL_basic_int:
        case KEL_basic_idclass:
            ERROR_lprintf("%d", read_field<int>(at));
            break;
        case KEL_basic_double:
            ERROR_lprintf("%g", read_field<double>(at));
            break;
        case KEL_basic_logical:
            ERROR_lprintf("%s", read_field<unsigned char>(at) != 0 ? "true" : "false");
            break;
        case KEL_basic_string:
        case KEL_basic_text: {
            // A text handle points at its UTF-8 contents.
            const char *s = read_field<const char *>(at);
            if (s != nullptr)
                ERROR_lprintf("\"%s\"", s);
            else
                ERROR_lprintf("null");
            break;
        }
        case KEL_basic_object:
            ERROR_lprintf("%u", read_field<unsigned>(at));
            break;
        default:
            bad_field(field);
            break;
        }
    });
    ERROR_lprintf("}");
}

// Replaces each string and text pointer in place with a persistent copy of what it points to, so
// it must run on a byte copy and never on the caller's own struct.
void kel_copy_struct_strings(const KEL_type_struct_s *structure, void *address) {
    for_each_field(structure, [&](const KEL_struct_field_s *field) {
        unsigned char *at = field_address(address, field);
        if (is_nested(field)) {
            kel_copy_struct_strings(field->struct_type, at);
        } else if (field->enum_type != nullptr) {
            return;
        } else if (field->basic_type == KEL_basic_string) {
            write_field(at, SM_string_copy_persistent(read_field<const char *>(at)));
        } else if (field->basic_type == KEL_basic_text) {
            // A null text gives a null copy, which is stored without being marked.
            TEXT_s *copy = TEXT_copy(read_field<const TEXT_s *>(at));
            if (copy != nullptr)
                TEXT_mm_mark_persistent(copy);
            write_field(at, copy);
        }
    });
}

// Undoes kel_copy_struct_strings on a kept copy, with nested structs and enum fields handled in
// the same order.
void kel_free_struct_strings(const KEL_type_struct_s *structure, void *address) {
    // Freed fields are cleared, so that freeing twice frees nothing.
    for_each_field(structure, [&](const KEL_struct_field_s *field) {
        unsigned char *at = field_address(address, field);
        if (is_nested(field)) {
            kel_free_struct_strings(field->struct_type, at);
        } else if (field->enum_type != nullptr) {
            return;
        } else if (field->basic_type == KEL_basic_string) {
            SM_free(read_field<char *>(at));
            write_field<char *>(at, nullptr);
        } else if (field->basic_type == KEL_basic_text) {
            TEXT_free(read_field<TEXT_s *>(at));
            write_field<TEXT_s *>(at, nullptr);
        }
    });
}

namespace Orv {
namespace Kel {

namespace {

// Runs fn on each of the n structs of z bytes from data.
template <typename Fn> void for_each_struct(void *data, int n, unsigned z, Fn fn) {
    if (data == nullptr)
        return;
    // The offset is computed in size_t, so i times z cannot overflow int; a count of zero or less
    // visits nothing.
    for (int i = 0; i < n; ++i)
        fn(static_cast<unsigned char *>(data) + static_cast<size_t>(i) * z);
}

} // namespace

void TagRecorder::ProcessTag(int direction, unsigned *field) {
    // Only ARG_IN counts as input; every other direction is recorded as an output tag.
    if (direction == ARG_IN)
        context_->AddInputTag(*field);
    else
        context_->AddOutputTag(*field);
}

// The direction is ignored: every tag is overwritten with the tag the replay context maps it to.
void TagMapper::ProcessTag(int, unsigned *field) { *field = context_->MapTag(*field); }

ArgTypeStruct::ArgTypeStruct(const char *name, KEL_type_struct_s *structure) : ArgType(name) {
    // The record may be null, and every method below checks Struct() before it uses the record.
    type_record = structure;
}

// The journal text is written through the argument's variable and not field by field.
void ArgTypeStruct::WriteValue(const Argument &arg) { print_in_var(arg); }

// A scalar prints as a single struct; an array is wrapped in outer braces, so two elements give
// {{1}, {2}}.
void ArgTypeStruct::DebugPrint(const Argument &arg, const MapPair *) {
    KEL_type_struct_s *structure = Struct();
    void *data = kel_value_data(arg);
    if (structure == nullptr || data == nullptr) {
        ERROR_lprintf("null");
        return;
    }
    if (arg.IsScalar()) {
        kel_debug_print_struct(data, structure);
        return;
    }
    ERROR_lprintf("{");
    bool first = true;
    for_each_struct(data, kel_value_count(arg), structure->size, [&](void *element) {
        if (!first)
            ERROR_lprintf(", ");
        first = false;
        kel_debug_print_struct(element, structure);
    });
    ERROR_lprintf("}");
}

void ArgTypeStruct::RemapInput(Argument &arg, ReplayContext &context) {
    KEL_type_struct_s *structure = Struct();
    // Only input values are remapped before replay.
    if (structure == nullptr || arg.mode != ARG_IN)
        return;
    TagMapper mapper(&context);
    // For an input, arg.value points at the elements themselves, so no indirection is needed.
    for_each_struct(arg.value, kel_value_count(arg), structure->size, [&](void *element) {
        kel_walk_struct_tags(arg.mode, element, structure, mapper);
    });
}

// Each argument adds its tags only when its mode matches the direction being asked about, so it is
// counted once across both collection passes.
void ArgTypeStruct::CollectTags(Argument &arg, int direction, RecordContext &context) {
    KEL_type_struct_s *structure = Struct();
    if (structure == nullptr || arg.mode != direction)
        return;
    TagRecorder recorder(&context);
    for_each_struct(kel_value_data(arg), kel_value_count(arg), structure->size,
                    [&](void *element) { kel_walk_struct_tags(arg.mode, element, structure, recorder); });
}

// Makes a persistent deep copy: the bytes are copied, then every string field in each element is
// replaced with a kept copy.
void ArgTypeStruct::CopyValue(const Argument &source, Argument &copy) {
    KEL_type_struct_s *structure = Struct();
    int n = kel_value_count(source);
    // For example, a 16-byte struct with a count of 3 gives 48; the size is 0 when there is no
    // record, when the count is 0, or when the product overflows.
    int size = ValueSize(source);
    const void *data = kel_value_data(source);
    void *block = SM_alloc_persistent(size);
    // An array whose size was refused (its count times the struct's size
    // does not fit), or that found no room, is kept as an empty one.
    if (size == 0 || block == nullptr) {
        size = 0;
        n = 0;
        if (!source.IsScalar())
            copy.count = 0;
    }
    // A failed call may leave no array: the copy is then all zero, so that
    // no field holds a pointer to copy or free.
    if (data != nullptr && size > 0)
        std::memcpy(block, data, static_cast<size_t>(size));
    else if (size > 0)
        std::memset(block, 0, static_cast<size_t>(size));
    // Deep copying is skipped for a zeroed block, because it holds no pointers to copy.
    if (data != nullptr && structure != nullptr) {
        for_each_struct(block, n, structure->size,
                        [&](void *element) { kel_copy_struct_strings(structure, element); });
    }
    // An output array is reached through the caller's pointer variable, so the copy gets its own
    // cell that holds the block, and kel_value_data reads through it in the same way.
    if (source.mode == ARG_OUT && !source.IsScalar()) {
        auto *cell = static_cast<void **>(SM_alloc_persistent(sizeof(void *)));
        *cell = block;
        copy.value = cell;
    } else {
        copy.value = block;
    }
    // Marks the copy as one that FreeCopy must release.
    copy.owns_copy = 1;
}

int ArgTypeStruct::ValueSize(const Argument &arg) {
    KEL_type_struct_s *structure = Struct();
    if (structure == nullptr)
        return 0;
    // The struct's size is its element size, multiplied by the element count with an overflow
    // check.
    return kel_value_size(static_cast<int>(structure->size), kel_value_count(arg));
}

// Calling this a second time does nothing, because value and owns_copy are cleared at the end.
void ArgTypeStruct::FreeCopy(Argument &arg) {
    if (!arg.owns_copy)
        return;
    if (arg.value != nullptr) {
        // FreeOutput releases the strings and the array block of an output; the SM_free below then
        // releases the cell, or the scalar block.
        if (arg.mode == ARG_OUT) {
            FreeOutput(arg);
        } else if (Struct() != nullptr) {
            // For an input, arg.value is the element block, so each element's strings are freed
            // before the block is.
            for_each_struct(arg.value, kel_value_count(arg), Struct()->size,
                            [&](void *element) { kel_free_struct_strings(Struct(), element); });
        }
        SM_free(arg.value);
    }
    arg.value = nullptr;
    arg.owns_copy = 0;
}

void ArgTypeStruct::FreeOutput(Argument &arg) {
    if (MACH__checking_level > 0 && arg.mode != ARG_OUT)
        ERROR_assertion_failed(__FILE__, __LINE__, "arg.mode == ARG_OUT");
    // With checking turned off, a call on anything other than an owned output with a value simply
    // returns.
    if (arg.mode != ARG_OUT || !arg.owns_copy || arg.value == nullptr)
        return;
    KEL_type_struct_s *structure = Struct();
    void *data = kel_value_data(arg);
    if (data != nullptr && structure != nullptr) {
        for_each_struct(data, kel_value_count(arg), structure->size,
                        [&](void *element) { kel_free_struct_strings(structure, element); });
    }
    // For a scalar output, data is arg.value itself, so that block is left for FreeCopy to free;
    // for an array, the element block is freed and the cell is cleared so it no longer points to
    // freed memory.
    if (!arg.IsScalar()) {
        SM_free(data);
        *static_cast<void **>(arg.value) = nullptr;
    }
}

} // namespace Kel
} // namespace Orv
