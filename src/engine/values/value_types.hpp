// The value types: one class per kind of argument value, each knowing how to
// write a value as journal code, name outputs, pair and remap values on
// replay, collect the objects a value holds, copy and free a kept value,
// size it and print it to the system log.
#ifndef KELCORE_ENGINE_VALUE_TYPES_VALUE_TYPES_HPP
#define KELCORE_ENGINE_VALUE_TYPES_VALUE_TYPES_HPP

#include "kelcore/export.h"
#include "kelcore/records.hpp"
#include "kelcore/types.hpp"
#include "kelcore/variant.hpp"

namespace Orv {
namespace Kel {

class KEL_INTERNAL ArgTypeTag : public ArgType {
public:
    ArgTypeTag() : ArgType("Object") {}
    void WriteValue(const Argument &arg) override;
    void DeclareOutput(Argument &arg) override;
    void MapRecordedOutput(Argument &recorded, Argument &replayed,
                           ReplayContext &context) override;
    void DebugPrint(const Argument &arg, const MapPair *pair) override;
    void RemapInput(Argument &arg, ReplayContext &context) override;
    void CollectTags(Argument &arg, int direction, RecordContext &context) override;
    int ValueSize(const Argument &arg) override;
};

// Objects passed by pointer.
class KEL_INTERNAL ArgTypePtr : public ArgType {
public:
    ArgTypePtr() : ArgType("Object") {}
    void WriteValue(const Argument &arg) override;
    int ValueSize(const Argument &arg) override;
};

// Objects of the object manager, named through their tags.
class KEL_INTERNAL ArgTypeObjectPtr : public ArgTypePtr {
public:
    void DeclareOutput(Argument &arg) override;
    void MapRecordedOutput(Argument &recorded, Argument &replayed,
                           ReplayContext &context) override;
    void DebugPrint(const Argument &arg, const MapPair *pair) override;
    void RemapInput(Argument &arg, ReplayContext &context) override;
    void CollectTags(Argument &arg, int direction, RecordContext &context) override;
};

// Objects of transient classes, which have no tag: named by pointer.
class KEL_INTERNAL ArgTypeTransientPtr : public ArgTypePtr {
public:
    void DeclareOutput(Argument &arg) override;
    void MapRecordedOutput(Argument &recorded, Argument &replayed,
                           ReplayContext &context) override;
    void DebugPrint(const Argument &arg, const MapPair *pair) override;
    void RemapInput(Argument &arg, ReplayContext &context) override;
};

class KEL_INTERNAL ArgTypeInt : public ArgType {
public:
    ArgTypeInt() : ArgType(2, "Integer") {}
    void WriteValue(const Argument &arg) override;
    void DebugPrint(const Argument &arg, const MapPair *pair) override;
    int ValueSize(const Argument &arg) override;
};

class KEL_INTERNAL ArgTypeDouble : public ArgType {
public:
    ArgTypeDouble() : ArgType(3, "Double") {}
    void WriteValue(const Argument &arg) override;
    void DebugPrint(const Argument &arg, const MapPair *pair) override;
    int ValueSize(const Argument &arg) override;
};

class KEL_INTERNAL ArgTypeBoolean : public ArgType {
public:
    ArgTypeBoolean() : ArgType(5, "Boolean") {}
    void WriteValue(const Argument &arg) override;
    void DebugPrint(const Argument &arg, const MapPair *pair) override;
    int ValueSize(const Argument &arg) override;
};

// char * strings in the locale character set.
class KEL_INTERNAL ArgTypeString : public ArgType {
public:
    ArgTypeString() : ArgType(4, "String") {}
    void WriteValue(const Argument &arg) override;
    void DebugPrint(const Argument &arg, const MapPair *pair) override;
    void RemapInput(Argument &arg, ReplayContext &context) override;
    void CollectTags(Argument &arg, int direction, RecordContext &context) override;
    void CopyValue(const Argument &source, Argument &copy) override;
    int ValueSize(const Argument &arg) override;
    void FreeCopy(Argument &arg) override;
    void FreeOutput(Argument &arg) override;
};

// TEXT_s * texts.
class KEL_INTERNAL ArgTypeUtf8String : public ArgType {
public:
    ArgTypeUtf8String() : ArgType(4, "String") {}
    void WriteValue(const Argument &arg) override;
    void DebugPrint(const Argument &arg, const MapPair *pair) override;
    void RemapInput(Argument &arg, ReplayContext &context) override;
    void CollectTags(Argument &arg, int direction, RecordContext &context) override;
    void CopyValue(const Argument &source, Argument &copy) override;
    int ValueSize(const Argument &arg) override;
    void FreeCopy(Argument &arg) override;
    void FreeOutput(Argument &arg) override;
};

class KEL_INTERNAL ArgTypeVariant : public ArgType {
public:
    ArgTypeVariant() : ArgType("Object") { type_name = "variant"; }
    void WriteValue(const Argument &arg) override;
    // Kept copies are deep: the caller frees its own variants after the call.
    void CopyValue(const Argument &source, Argument &copy) override;
    int ValueSize(const Argument &arg) override;
    void FreeCopy(Argument &arg) override;
    void FreeOutput(Argument &arg) override;
};

class KEL_INTERNAL ArgTypeEnum : public ArgType {
public:
    explicit ArgTypeEnum(KEL_type_enum_s *enumeration);
    KEL_type_enum_s *Enum() const { return static_cast<KEL_type_enum_s *>(type_record); }
    bool IsIdType() const { return Enum()->member_count == 0; }

    void WriteValue(const Argument &arg) override;
    void DeclareOutput(Argument &arg) override;
    void MapRecordedOutput(Argument &recorded, Argument &replayed,
                           ReplayContext &context) override;
    void DebugPrint(const Argument &arg, const MapPair *pair) override;
    void RemapInput(Argument &arg, ReplayContext &context) override;
    int ValueSize(const Argument &arg) override;
};

class KEL_INTERNAL ArgTypeStruct : public ArgType {
public:
    // A struct with a record, or (null record) a type known only by name.
    ArgTypeStruct(const char *name, KEL_type_struct_s *structure);
    KEL_type_struct_s *Struct() const { return static_cast<KEL_type_struct_s *>(type_record); }

    void WriteValue(const Argument &arg) override;
    void DebugPrint(const Argument &arg, const MapPair *pair) override;
    void RemapInput(Argument &arg, ReplayContext &context) override;
    void CollectTags(Argument &arg, int direction, RecordContext &context) override;
    void CopyValue(const Argument &source, Argument &copy) override;
    int ValueSize(const Argument &arg) override;
    void FreeCopy(Argument &arg) override;
    void FreeOutput(Argument &arg) override;
};

class KEL_INTERNAL ArgTypeIdClass : public ArgType {
public:
    ArgTypeIdClass(KEL_type_class_s *klass, const char *full_name,
                   IdClassObjectCreator *creator);
    KEL_type_class_s *Class() const { return static_cast<KEL_type_class_s *>(type_record); }
    IdClassObjectCreator *Creator() const { return creator_; }

    void WriteValue(const Argument &arg) override;
    void DebugPrint(const Argument &arg, const MapPair *pair) override;
    int ValueSize(const Argument &arg) override;

private:
    IdClassObjectCreator *creator_;
};

// Receives each object field of a struct value in a walk.
class KEL_INTERNAL TagProcessor {
public:
    virtual ~TagProcessor() = default;
    virtual void ProcessTag(int direction, unsigned *field) = 0;
};

// Hands each tag to the redo record: inputs for direction 1, else outputs.
class KEL_INTERNAL TagRecorder : public TagProcessor {
public:
    explicit TagRecorder(RecordContext *context) : context_(context) {}
    void ProcessTag(int direction, unsigned *field) override;

private:
    RecordContext *context_;
};

// Replaces each tag in place by the object of the replay.
class KEL_INTERNAL TagMapper : public TagProcessor {
public:
    explicit TagMapper(ReplayContext *context) : context_(context) {}
    void ProcessTag(int direction, unsigned *field) override;

private:
    ReplayContext *context_;
};

// ---- the shared instances ----

// Makes the shared instances in their fixed order (once).
KEL_INTERNAL void kel_create_value_type_singletons();
// Each accessor makes the shared instances first when they do not exist yet.
KEL_INTERNAL ArgTypeTag *kel_tag_type();
KEL_INTERNAL ArgTypeDouble *kel_double_type();
KEL_INTERNAL ArgTypeInt *kel_int_type();
KEL_INTERNAL ArgTypeBoolean *kel_boolean_type();
KEL_INTERNAL ArgTypeString *kel_string_type();
KEL_INTERNAL ArgTypeUtf8String *kel_utf8_string_type();
KEL_INTERNAL ArgTypeTransientPtr *kel_transient_ptr_type();
KEL_INTERNAL ArgTypeObjectPtr *kel_object_ptr_type();
KEL_INTERNAL ArgTypeVariant *kel_variant_type();

} // namespace Kel
} // namespace Orv

// The first value type whose journal class name is name, else a new struct
// type known only by that name.
KEL_INTERNAL Orv::Kel::ArgType *kel_lookup_or_create_arg_type(const char *name);
// The transient-pointer type for a transient class, else the object-pointer
// type (the class is completed first).
KEL_INTERNAL Orv::Kel::ArgType *kel_pointer_arg_type(KEL_type_class_s *klass);

// Writes the argument's journal text.
KEL_INTERNAL void print_in_var(const Argument &arg);

// ---- values of registered types ----

// The value at address read by the enum's byte size; 0 (and an internal
// error) for any other size.
KEL_INTERNAL int kel_read_enum_value(const KEL_type_enum_s *enumeration, const void *address);
// Stores the value by the enum's byte size.
KEL_INTERNAL void kel_store_enum_value(const KEL_type_enum_s *enumeration, void *address,
                                       int value);
KEL_INTERNAL void kel_write_enum_value(int value, const KEL_type_enum_s *enumeration);
// Writes the enum value at address: an ordinary enum by member or number,
// an id by the variable an earlier output gave it.
KEL_INTERNAL void kel_write_enum_at(KEL_type_enum_s *enumeration, const void *address);
// The variable an output gave an id of an id type, or null.
KEL_INTERNAL const char *kel_enum_id_variable(const KEL_type_enum_s *enumeration, int id);
KEL_INTERNAL void kel_walk_struct_tags(int direction, void *address,
                                       const KEL_type_struct_s *structure,
                                       Orv::Kel::TagProcessor &processor);
KEL_INTERNAL void kel_write_struct_field(const KEL_struct_field_s *field, const void *address);
KEL_INTERNAL void kel_debug_print_struct(const void *address, const KEL_type_struct_s *structure);
KEL_INTERNAL void kel_copy_struct_strings(const KEL_type_struct_s *structure, void *address);
KEL_INTERNAL void kel_free_struct_strings(const KEL_type_struct_s *structure, void *address);

// ---- path names ----

// Marks an input string that is a path name: it is written as the debug
// session's call that maps the original path, with the path as a literal.
constexpr KEL_ParameterAttribute kel_attribute_pathname = 0x10000;
KEL_INTERNAL void kel_write_pathname(const char *path);

// ---- variant values ----

// Writes a variant's value as code (arrays and variants of variants only as
// a note and the null token).
KEL_INTERNAL void kel_write_variant_value(const KEL_variant_s &variant);

// ---- shared helpers ----

// Where the elements (or the scalar value) of an argument are: an output
// array's array pointer is read through the caller's variable.
inline void *kel_value_data(const Argument &arg) {
    if (arg.mode == ARG_OUT && !arg.IsScalar())
        return arg.value != nullptr ? *static_cast<void **>(arg.value) : nullptr;
    return arg.value;
}
// Element count of the argument's value, never negative (1 for a scalar).
inline int kel_value_count(const Argument &arg) {
    int n = arg.ElementCount();
    return n > 0 ? n : 0;
}

// Element size times count, or 0 with an internal error when the product
// does not fit.
KEL_INTERNAL int kel_value_size(int element_size, int count);
// Names element i of an output array: text, index open, i, index close; a
// new persistent string.
KEL_INTERNAL char *kel_element_name(const char *text, int index);
// The persistent-pointer check of transient pointers: raises 3520022 at a
// checking level above 0, else logs a warning and goes on.
KEL_INTERNAL void kel_check_persistent_pointer(const void *pointer);

#endif
