// The type registry of enums, structs and id classes: the records the
// binding code registers for the parameter types of bound methods, and the
// creator through which a journal re-creates an id-class value.
#ifndef KELCORE_TYPES_HPP
#define KELCORE_TYPES_HPP

#include "kelcore/export.h"
#include "kelcore/records.hpp"

struct kel_hash_table;

namespace Orv {
namespace Kel {
class ArgTypeEnum;
class ArgTypeStruct;
class ArgTypeIdClass;

// Re-creates id-class values in a journal: the journal calls the creator
// method on the owning object with the argument text of the value. Not owned
// by the registry: the binding that creates the id class keeps it alive.
class KEL_API IdClassObjectCreator {
public:
    IdClassObjectCreator() = default;
    IdClassObjectCreator(const IdClassObjectCreator &) = delete;
    IdClassObjectCreator &operator=(const IdClassObjectCreator &) = delete;

    // The method, with any member path before it (such as "Colors.Find").
    virtual const char *GetCreatorMethod() = 0;
    // The argument text for a value: a new storage-manager string the
    // caller frees.
    virtual char *GetCreatorMethodArgs(int value) = 0;
    // The tag of the object the method is called on.
    virtual unsigned GetCreatorOwningObject() = 0;
    // The class that owns the creator method.
    virtual const char *GetCreatorClassName() = 0;
    virtual ~IdClassObjectCreator();
};

} // namespace Kel
} // namespace Orv

// Basic types of struct fields.
enum KEL_basic_type_t {
    // Enum and nested-struct fields.
    KEL_basic_none = 0,
    KEL_basic_int = 1,
    KEL_basic_double = 2,
    // One byte.
    KEL_basic_logical = 4,
    // char *
    KEL_basic_string = 5,
    // A 32-bit tag of an object of the field's class.
    KEL_basic_object = 6,
    // TEXT_s *
    KEL_basic_text = 7,
    // A 32-bit id-class value.
    KEL_basic_idclass = 9
};

struct KEL_enum_member_s {
    KEL_enum_member_s *next;
    char *name;   // persistent copy
    int value;
};

// An enum with members is an ordinary enum; one without is an id type whose
// values the journal names by variables.
struct KEL_type_enum_s {
    char *name;              // persistent copy
    unsigned size;           // 1, 2 or 4: the byte size values are read with
    KEL_enum_member_s *members;   // newest first
    Orv::Kel::ArgTypeEnum *value_type;
    KEL_type_enum_s *next;   // the enum created before it
    int member_count;
    // Value to journal variable name; null until the first output id is
    // named, emptied at every start of recording.
    kel_hash_table *id_table;
};

struct KEL_type_struct_s;

struct KEL_struct_field_s {
    char *name;                      // persistent copy
    KEL_basic_type_t basic_type;     // KEL_basic_none for enum and struct fields
    KEL_type_enum_s *enum_type;
    KEL_type_struct_s *struct_type;
    KEL_type_class_s *klass;         // object fields
    KEL_struct_field_s *next;        // circular: the last field leads to the first
    unsigned offset;
    int extra;                       // kept as given; nothing reads it
};

struct KEL_type_struct_s {
    char *name;                      // persistent copy
    unsigned size;
    int field_count;
    KEL_struct_field_s *fields;      // the last field added (or null)
    Orv::Kel::ArgTypeStruct *value_type;
    KEL_type_struct_s *next;         // the struct created before it
    // Set while the struct may be written as a constructor call: cleared by
    // any object or nested-struct field.
    unsigned char constructor_syntax;
};

// Enums.
KEL_API KEL_type_enum_s *KEL_create_enum(const char *name, unsigned size);
// The newest enum of the name; none is an internal error and null.
KEL_API KEL_type_enum_s *KEL_lookup_enum(const char *name);
// An existing enum keeps its own size.
KEL_API KEL_type_enum_s *KEL_lookup_or_create_enum(const char *name, unsigned size);
KEL_API void KEL_add_enum_member(KEL_type_enum_s *enumeration, const char *name, int value);
// Newest first.
KEL_API KEL_enum_member_s *KEL_get_enum_members(KEL_type_enum_s *enumeration);

// Structs. A field must lie inside the struct's size.
KEL_API KEL_type_struct_s *KEL_create_struct(const char *name, unsigned size);
KEL_API KEL_type_struct_s *KEL_lookup_struct(const char *name);
KEL_API void KEL_add_field(KEL_type_struct_s *structure, const char *name,
                           KEL_basic_type_t basic_type, unsigned offset, int extra);
// An object field (a tag) of the class.
KEL_API void KEL_add_field(KEL_type_struct_s *structure, const char *name,
                           KEL_type_class_s *klass, unsigned offset, int extra);
KEL_API void KEL_add_enum_field(KEL_type_struct_s *structure, const char *name,
                                KEL_type_enum_s *enumeration, unsigned offset, int extra);
KEL_API void KEL_add_struct_field(KEL_type_struct_s *structure, const char *name,
                                  KEL_type_struct_s *nested, unsigned offset, int extra);

// Id classes: the class record (a child of "Object") and its value type.
KEL_API KEL_type_class_s *KEL_create_idclass(const char *full_name,
                                             Orv::Kel::IdClassObjectCreator *creator);

#endif
