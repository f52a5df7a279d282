// Enum values: ordinary enums are written by member, id types (enums without
// members) by the journal variable an earlier output gave the id.
#include <cstdint>
#include <cstring>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/journal/language_select.hpp"
#include "engine/registry/hash_table.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/emitter.h"
#include "kelcore/redo_journal.hpp"

// Reads one value of the enumeration's byte size. One byte is read unsigned, so a stored 200 gives
// 200. Two and four bytes are read signed, so a two-byte -1 gives -1. memcpy lets address be
// unaligned. Any other size is reported as an internal error, and the value reads as 0 if that
// report returns.
int kel_read_enum_value(const KEL_type_enum_s *enumeration, const void *address) {
    switch (enumeration->size) {
    case 1:
        return *static_cast<const unsigned char *>(address);
    case 2: {
        int16_t value;
        std::memcpy(&value, address, sizeof value);
        return value;
    }
    case 4: {
        int32_t value;
        std::memcpy(&value, address, sizeof value);
        return value;
    }
    default:
        ERROR_internal(__FILE__, __LINE__, "unexpected enum size %d",
                       static_cast<int>(enumeration->size));
        return 0;
    }
}

// Writes exactly size bytes, so neighbouring elements stay untouched. The value is narrowed to
// fit, so 300 stored in a one-byte enum becomes 44.
void kel_store_enum_value(const KEL_type_enum_s *enumeration, void *address, int value) {
    switch (enumeration->size) {
    case 1:
        *static_cast<unsigned char *>(address) = static_cast<unsigned char>(value);
        break;
    case 2: {
        auto narrow = static_cast<int16_t>(value);
        std::memcpy(address, &narrow, sizeof narrow);
        break;
    }
    case 4: {
        int32_t wide = value;
        std::memcpy(address, &wide, sizeof wide);
        break;
    }
    default:
        ERROR_internal(__FILE__, __LINE__, "unexpected enum size %d",
                       static_cast<int>(enumeration->size));
        break;
    }
}

// Members are tried in list order, and the first with a matching value is written by name. A value
// that no member has, or an empty member list, is written as a number of the enumeration.
void kel_write_enum_value(int value, const KEL_type_enum_s *enumeration) {
    for (const KEL_enum_member_s *member = enumeration->members; member != nullptr;
         member = member->next) {
        if (member->value == value) {
            kel_language().EnumMemberExpression(enumeration->name, member->name);
            return;
        }
    }
    kel_language().EnumValueExpression(enumeration->name, value);
}

namespace {

// Ids are keyed by their 32-bit pattern.
uintptr_t id_key(int id) { return static_cast<unsigned>(id); }

} // namespace

// Null when no output has named this id, including when the table was never allocated or was never
// initialised (bucket_count 0).
const char *kel_enum_id_variable(const KEL_type_enum_s *enumeration, int id) {
    kel_hash_table *table = enumeration->id_table;
    if (table == nullptr || table->bucket_count == 0)
        return nullptr;
    return static_cast<const char *>(kel_hash_find(table, id_key(id), false));
}

namespace Orv {
namespace Kel {

namespace {

// The table is allocated zeroed on first use, so its bucket_count of 0 makes kel_hash_init run
// once. Whatever the lookup with true yields for the id is freed before a persistent copy of name
// is inserted, so the table never holds the caller's string.
void name_id(KEL_type_enum_s *enumeration, int id, const char *name) {
    if (enumeration->id_table == nullptr) {
        enumeration->id_table =
            static_cast<kel_hash_table *>(SM_calloc_persistent(1, sizeof(kel_hash_table)));
    }
    kel_hash_table *table = enumeration->id_table;
    if (table->bucket_count == 0)
        kel_hash_init(KEL_HASH_TAG, table);
    SM_free(kel_hash_find(table, id_key(id), true));
    kel_hash_insert(table, id_key(id), SM_string_copy_persistent(name));
}

// Steps of the enum's byte size through the argument's elements.
unsigned char *element_at(const Argument &arg, const KEL_type_enum_s *enumeration, int i) {
    // Element 3 of a two-byte enum starts 6 bytes past the data; the size_t cast keeps the product
    // out of int arithmetic.
    return static_cast<unsigned char *>(kel_value_data(arg)) +
           static_cast<size_t>(i) * enumeration->size;
}

} // namespace

ArgTypeEnum::ArgTypeEnum(KEL_type_enum_s *enumeration) : ArgType(enumeration->name) {
    type_record = enumeration;
}

void ArgTypeEnum::WriteValue(const Argument &arg) {
    if (arg.value != nullptr)
        kel_write_enum_at(Enum(), arg.value);
}

// Only id types whose record has a variable name (text) and data take part. Each id the output
// produced is entered in the id table under that name, so later writes of the same id use the
// variable.
void ArgTypeEnum::DeclareOutput(Argument &arg) {
    if (!IsIdType() || arg.text == nullptr || kel_value_data(arg) == nullptr)
        return;
    KEL_type_enum_s *enumeration = Enum();
    if (arg.IsScalar()) {
        name_id(enumeration, kel_read_enum_value(enumeration, arg.value), arg.text);
        return;
    }
    // Each id of an output array is named by its element of the array.
    const int n = kel_value_count(arg);
    for (int i = 0; i < n; ++i) {
        char *name = kel_element_name(arg.text, i);
        name_id(enumeration, kel_read_enum_value(enumeration, element_at(arg, enumeration, i)),
                name);
        // name_id kept its own copy, so the element name is released here.
        SM_free(name);
    }
}

// Pairs the id seen when recording with the one produced on replay, so that RemapInput can
// translate it through the context. Only scalar pairs are mapped. Arrays fail an assertion when
// checking is on and are skipped otherwise.
void ArgTypeEnum::MapRecordedOutput(Argument &recorded, Argument &replayed,
                                    ReplayContext &context) {
    if (!IsIdType())
        return;
    if (!recorded.IsScalar() || !replayed.IsScalar()) {
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "FALSE");
        return;
    }
    if (recorded.value == nullptr || replayed.value == nullptr)
        return;
    context.AddIdMapping(this, kel_read_enum_value(Enum(), recorded.value),
                          kel_read_enum_value(Enum(), replayed.value));
}

// Values are read at the enum's own size. A scalar prints signed and array elements print
// unsigned, so a two-byte -1 prints as -1 alone but as 4294967295 inside braces with a 32-bit
// unsigned.
void ArgTypeEnum::DebugPrint(const Argument &arg, const MapPair *) {
    KEL_type_enum_s *enumeration = Enum();
    if (kel_value_data(arg) == nullptr) {
        ERROR_lprintf("null");
        return;
    }
    if (arg.IsScalar()) {
        ERROR_lprintf("%d", kel_read_enum_value(enumeration, arg.value));
        return;
    }
    ERROR_lprintf("{");
    const int n = kel_value_count(arg);
    for (int i = 0; i < n; ++i) {
        ERROR_lprintf(i > 0 ? ", %u" : "%u", static_cast<unsigned>(kel_read_enum_value(
                                                 enumeration, element_at(arg, enumeration, i))));
    }
    ERROR_lprintf("}");
}

// Only id-type inputs that have a value are remapped, each element in place through the context's
// mapping.
void ArgTypeEnum::RemapInput(Argument &arg, ReplayContext &context) {
    if (!IsIdType() || arg.mode != ARG_IN || arg.value == nullptr)
        return;
    // Read and written by the enum's own size: a narrower id must not
    // overwrite its neighbours.
    KEL_type_enum_s *enumeration = Enum();
    const int n = kel_value_count(arg);
    for (int i = 0; i < n; ++i) {
        unsigned char *element = element_at(arg, enumeration, i);
        kel_store_enum_value(enumeration, element,
                             context.MapId(this, kel_read_enum_value(enumeration, element)));
    }
}

int ArgTypeEnum::ValueSize(const Argument &arg) {
    return kel_value_size(static_cast<int>(Enum()->size), kel_value_count(arg));
}

} // namespace Kel
} // namespace Orv

// Enums with members go through the member lookup, and member-less ids use the variable that
// DeclareOutput named. An id without a variable is reported when checking is on and is still
// written as a number, so the statement stays complete.
void kel_write_enum_at(KEL_type_enum_s *enumeration, const void *address) {
    const int value = kel_read_enum_value(enumeration, address);
    if (enumeration->member_count != 0) {
        kel_write_enum_value(value, enumeration);
        return;
    }
    if (const char *variable = kel_enum_id_variable(enumeration, value)) {
        KEL_printf("%s", variable);
        return;
    }
    if (MACH__checking_level > 0) {
        char *text = SM_sprintf(
            "Attempting to record an ID of type %s (value %d) that does not correspond to a "
            "variable.\n Did you journal the creation? Typically, this occurs when you don't "
            "journal the setting of an undo mark.",
            enumeration->name, value);
        ERROR_assertion_failed(__FILE__, __LINE__, text);
        SM_free(text);
    }
    kel_language().EnumValueExpression(enumeration->name, value);
}
