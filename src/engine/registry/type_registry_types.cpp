// The registry of enums, structs and id classes. Records and their value
// types are made by the binding files' init functions and live for the
// process; members and fields are only ever added.
#include <cstring>
#include <vector>

#include "basalt/error.h"
#include "basalt/sm.h"
#include "engine/journal/journal_reset.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/registry/hash_table.hpp"
#include "engine/registry/type_registry_types.hpp"

using Orv::Kel::ArgTypeEnum;
using Orv::Kel::ArgTypeIdClass;
using Orv::Kel::ArgTypeStruct;

namespace {

// Zero before any constructor runs, so bindings' static initialisers may
// register types in any order.
KEL_type_enum_s *g_enums = nullptr;
// Newest-first list of struct records, searched from the head by find_struct.
KEL_type_struct_s *g_structs = nullptr;
// Created on the first KEL_create_idclass and never freed; stays null until then, which
// kel_find_id_class_type reports as an internal error.
std::vector<ArgTypeIdClass *> *g_id_classes = nullptr;

// Every start of recording forgets the id variables (reset step 6).
const bool g_reset_registered = [] {
    // The lambda runs once during static initialisation; the bool only gives the registration a
    // place to run.
    kel_add_journal_reset_step(6, kel_reset_enum_id_tables);
    return true;
}();

// Common guard for every create, lookup and add below: a null name is reported as an internal
// error and makes the caller return at once.
bool named(const char *what, const char *name) {
    if (name != nullptr)
        return true;
    ERROR_internal(__FILE__, __LINE__, "%s without a name", what);
    return false;
}

// Byte size of a field's value, for the check that it lies in its struct.
unsigned field_size(KEL_basic_type_t basic_type, const KEL_type_enum_s *enumeration,
                    const KEL_type_struct_s *nested) {
    // An enum's or nested struct's own size wins over the basic type, in that order, so
    // KEL_basic_none with neither falls through to the 4-byte default.
    if (enumeration != nullptr)
        return enumeration->size;
    if (nested != nullptr)
        return nested->size;
    switch (basic_type) {
    case KEL_basic_double:
        return sizeof(double);
    case KEL_basic_logical:
        return 1;
    case KEL_basic_string:
    case KEL_basic_text:
        return sizeof(void *);
    default:
        return 4;
    }
}

void append_field(KEL_type_struct_s *structure, const char *name, KEL_basic_type_t basic_type,
                  KEL_type_enum_s *enumeration, KEL_type_struct_s *nested,
                  KEL_type_class_s *klass, unsigned offset, int extra) {
    if (!named("struct field", name))
        return;
    if (structure == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "field %s added to no struct", name);
        return;
    }
    // Writers and walks read the field at its offset: it must lie inside
    // the struct.
    const unsigned size = field_size(basic_type, enumeration, nested);
    // Testing offset first keeps structure->size - offset from wrapping below zero. Example with a
    // 16-byte struct: a double at 8 passes (8 <= 16, 8 <= 8), a logical at 16 fails (1 > 0).
    if (offset > structure->size || size > structure->size - offset) {
        ERROR_internal(__FILE__, __LINE__, "field %s at %u lies outside struct %s of %u bytes",
                       name, offset, structure->name, structure->size);
        return;
    }
    auto *field =
        static_cast<KEL_struct_field_s *>(SM_calloc_persistent(1, sizeof(KEL_struct_field_s)));
    field->name = SM_string_copy_persistent(name);
    field->basic_type = basic_type;
    field->enum_type = enumeration;
    field->struct_type = nested;
    field->klass = klass;
    field->offset = offset;
    field->extra = extra;
    // The field list is circular: structure->fields is the newest field and its next is the
    // oldest, so a walk from fields->next visits fields in the order they were added. After adding
    // a then b: fields is b, b->next is a, a->next is b.
    if (structure->fields == nullptr) {
        field->next = field;
    } else {
        field->next = structure->fields->next;
        structure->fields->next = field;
    }
    // field_count grows only when a field is really appended; the KEL_add_* wrappers compare it
    // with their saved count to see whether the add succeeded.
    structure->fields = field;
    ++structure->field_count;
}

} // namespace

// Head of the newest-first enum list; follow next for older ones.
KEL_type_enum_s *kel_enum_list() { return g_enums; }

KEL_type_struct_s *kel_struct_list() { return g_structs; }

const std::vector<ArgTypeIdClass *> *kel_id_class_types() { return g_id_classes; }

// Empties each enum's id table and frees its values with SM_free; the tables stay allocated and
// enums without one are skipped.
void kel_reset_enum_id_tables() {
    for (KEL_type_enum_s *enumeration = g_enums; enumeration != nullptr;
         enumeration = enumeration->next) {
        if (enumeration->id_table != nullptr)
            kel_hash_clear(enumeration->id_table, SM_free);
    }
}

// ---- enums ----

KEL_type_enum_s *KEL_create_enum(const char *name, unsigned size) {
    // No check for an existing name: a second create puts a new record in front, and since lookups
    // search from the head they then find the newer one.
    if (!named("enum", name))
        return nullptr;
    auto *enumeration =
        static_cast<KEL_type_enum_s *>(SM_calloc_persistent(1, sizeof(KEL_type_enum_s)));
    enumeration->name = SM_string_copy_persistent(name);
    enumeration->size = size;
    // The value type is allocated with new and kept for the life of the process, like the record.
    enumeration->value_type = new ArgTypeEnum(enumeration);
    enumeration->next = g_enums;
    g_enums = enumeration;
    return enumeration;
}

namespace {
KEL_type_enum_s *find_enum(const char *name) {
    for (KEL_type_enum_s *enumeration = g_enums; enumeration != nullptr;
         enumeration = enumeration->next) {
        // Exact, case-sensitive comparison; the first match from the head is the newest record of
        // that name.
        if (std::strcmp(enumeration->name, name) == 0)
            return enumeration;
    }
    return nullptr;
}

KEL_type_struct_s *find_struct(const char *name) {
    for (KEL_type_struct_s *structure = g_structs; structure != nullptr;
         structure = structure->next) {
        if (std::strcmp(structure->name, name) == 0)
            return structure;
    }
    return nullptr;
}
} // namespace

// Reports a missing enum as an internal error but still returns null, so callers must check the
// result.
KEL_type_enum_s *KEL_lookup_enum(const char *name) {
    if (!named("enum", name))
        return nullptr;
    KEL_type_enum_s *enumeration = find_enum(name);
    if (enumeration == nullptr)
        ERROR_internal(__FILE__, __LINE__, "enum %s not defined yet", name);
    return enumeration;
}

// size is used only when the enum is created here; an existing enum keeps its own size.
KEL_type_enum_s *KEL_lookup_or_create_enum(const char *name, unsigned size) {
    if (!named("enum", name))
        return nullptr;
    KEL_type_enum_s *enumeration = find_enum(name);
    return enumeration != nullptr ? enumeration : KEL_create_enum(name, size);
}

void KEL_add_enum_member(KEL_type_enum_s *enumeration, const char *name, int value) {
    if (!named("enum member", name))
        return;
    if (enumeration == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "enum member %s added to no enum", name);
        return;
    }
    auto *member =
        static_cast<KEL_enum_member_s *>(SM_calloc_persistent(1, sizeof(KEL_enum_member_s)));
    member->name = SM_string_copy_persistent(name);
    member->value = value;
    // Members are prepended, so the list from KEL_get_enum_members runs newest first; duplicate
    // names or values are not checked.
    member->next = enumeration->members;
    enumeration->members = member;
    ++enumeration->member_count;
}

// A null enum gives null without reporting an error.
KEL_enum_member_s *KEL_get_enum_members(KEL_type_enum_s *enumeration) {
    return enumeration != nullptr ? enumeration->members : nullptr;
}

// ---- structs ----

KEL_type_struct_s *KEL_create_struct(const char *name, unsigned size) {
    if (!named("struct", name))
        return nullptr;
    auto *structure =
        static_cast<KEL_type_struct_s *>(SM_calloc_persistent(1, sizeof(KEL_type_struct_s)));
    structure->name = SM_string_copy_persistent(name);
    structure->size = size;
    // Starts at 1; the object, id-class and nested-struct field adders clear it once they append a
    // field, while plain and enum fields leave it set.
    structure->constructor_syntax = 1;
    // The value type gets the persistent copy of the name, not the caller's string.
    structure->value_type = new ArgTypeStruct(structure->name, structure);
    structure->next = g_structs;
    g_structs = structure;
    return structure;
}

KEL_type_struct_s *KEL_lookup_struct(const char *name) {
    if (!named("struct", name))
        return nullptr;
    KEL_type_struct_s *structure = find_struct(name);
    if (structure == nullptr)
        ERROR_internal(__FILE__, __LINE__, "struct %s not defined yet", name);
    return structure;
}

void KEL_add_field(KEL_type_struct_s *structure, const char *name, KEL_basic_type_t basic_type,
                   unsigned offset, int extra) {
    // The count before the add tells whether append_field accepted the field; a rejected field
    // leaves constructor_syntax unchanged.
    const int before = structure != nullptr ? structure->field_count : 0;
    append_field(structure, name, basic_type, nullptr, nullptr, nullptr, offset, extra);
    // Only an object-typed field clears constructor_syntax here; doubles, strings and other basic
    // types keep it.
    if (basic_type == KEL_basic_object && structure != nullptr && structure->field_count > before)
        structure->constructor_syntax = 0;
}

void KEL_add_field(KEL_type_struct_s *structure, const char *name, KEL_type_class_s *klass,
                   unsigned offset, int extra) {
    const int before = structure != nullptr ? structure->field_count : 0;
    append_field(structure, name, KEL_basic_object, nullptr, nullptr, klass, offset, extra);
    if (structure != nullptr && structure->field_count > before)
        structure->constructor_syntax = 0;
}

void KEL_add_enum_field(KEL_type_struct_s *structure, const char *name,
                        KEL_type_enum_s *enumeration, unsigned offset, int extra) {
    // Rejected here because append_field would otherwise size the field as a 4-byte
    // KEL_basic_none.
    if (enumeration == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "enum field %s without an enum",
                       name ? name : "(null)");
        return;
    }
    append_field(structure, name, KEL_basic_none, enumeration, nullptr, nullptr, offset, extra);
}

void KEL_add_struct_field(KEL_type_struct_s *structure, const char *name,
                          KEL_type_struct_s *nested, unsigned offset, int extra) {
    // A struct inside itself would be walked without end.
    if (nested == nullptr || nested == structure) {
        ERROR_internal(__FILE__, __LINE__, "struct field %s without a valid nested struct",
                       name ? name : "(null)");
        return;
    }
    // Same before/after test as KEL_add_field: constructor_syntax is cleared only if the nested
    // field was appended.
    const int before = structure != nullptr ? structure->field_count : 0;
    append_field(structure, name, KEL_basic_none, nullptr, nested, nullptr, offset, extra);
    if (structure != nullptr && structure->field_count > before)
        structure->constructor_syntax = 0;
}

// ---- id classes ----

KEL_type_class_s *KEL_create_idclass(const char *full_name,
                                     Orv::Kel::IdClassObjectCreator *creator) {
    // An id class needs both a name and a creator; either missing returns null with no record
    // made.
    if (!named("id class", full_name))
        return nullptr;
    if (creator == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "id class %s created without a creator", full_name);
        return nullptr;
    }
    // The class record is made through the class registry with "Object" as its superclass name.
    KEL_type_class_s *klass = kel_create_class_record(full_name, "Object", false);
    if (klass == nullptr)
        return nullptr;
    // The vector is created lazily on the first id class.
    if (g_id_classes == nullptr)
        g_id_classes = new std::vector<ArgTypeIdClass *>;
    // A duplicate was reported by the class registry; it gets no second
    // value type.
    for (ArgTypeIdClass *type : *g_id_classes) {
        if (type->Class() == klass)
            return klass;
    }
    // The value type takes the record's full_name, so it does not depend on the lifetime of the
    // caller's string.
    g_id_classes->push_back(new ArgTypeIdClass(klass, klass->full_name, creator));
    return klass;
}

// Returns the value type registered for this class record, reporting an internal error for a null
// class, an empty list or no match.
ArgTypeIdClass *kel_find_id_class_type(KEL_type_class_s *klass) {
    if (klass == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "IDClassType %s not found", "(null)");
        return nullptr;
    }
    // The class is resolved before the search, even if the search then fails.
    kel_resolve_class(klass);
    // An existing but empty vector is reported with the same message as a null one.
    if (g_id_classes == nullptr || g_id_classes->empty()) {
        ERROR_internal(__FILE__, __LINE__, "argTypeIdClassVector should not be NULL");
        return nullptr;
    }
    // Linear search comparing class record pointers, not names.
    for (ArgTypeIdClass *type : *g_id_classes) {
        if (type->Class() == klass)
            return type;
    }
    ERROR_internal(__FILE__, __LINE__, "IDClassType %s not found", klass->full_name);
    return nullptr;
}
