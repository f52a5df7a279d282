// Object manager: objects and their classes, registrants, the object factory,
// attributes, schemas, roots and reflection. Tags, events, files and the
// error codes are in basalt/om.h.
//
// Model. Every object derives from Orv::OM::Object and is made by the object
// manager (ObjectFactory::CreateObject or OM_create_object): the memory comes
// zero-filled from CppMemory, the class's create callback constructs the
// object in place, and only when that has returned does a tagged object get
// its tag, its newly-created flag and tag event 1. OM_delete_object deletes
// the sub-objects the object owns through owning pointer attributes, fires
// event 2 while the object still exists, and then keeps the object aside so
// that it can be restored with its old tag (event 3); deleted objects are
// destroyed only when a test purges them (basalt/testing_om.h).
//
// Classes are registered by ClassRegistrant objects, usually static objects
// of other libraries built at load in any order; a registrant whose parent
// is not registered yet waits until it is. Processing a registrant fills the
// class-id variable and the AttributeId variables it names; give those
// variables constant initialisers so that no later dynamic initialiser
// overwrites them. Class ids are small ints of one runtime id space (all
// reflection calls take them); the class number a registrant passes is kept
// as data (OM_ask_class_number).
//
// Schemas, classes and attributes are described by tagged meta-objects
// (Schema, Class, Attribute), made on first need. A class object's "id" is
// its class id; an attribute object's "id" is its AttributeId; each schema
// has a root object whose file head is the schema object.
#ifndef BASALT_OM_HPP
#define BASALT_OM_HPP

#include <cstddef>
#include <cstdint>

#include "basalt/export.h"
#include "basalt/om.h"

// Byte offset of a member of an object-manager class, for attribute tables.
// The classes are polymorphic (not standard-layout); GCC and Clang lay them
// out predictably and answer offsetof for them, with a warning this macro
// silences.
#define BASALT_OM_OFFSETOF(type, member)                                                           \
    ([]() {                                                                                        \
        _Pragma("GCC diagnostic push")                                                             \
            _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return static_cast<int>(      \
                offsetof(type, member));                                                           \
        _Pragma("GCC diagnostic pop")                                                              \
    }())

namespace Orv {
namespace OM {

class Object;
class MethodicObject;
class TaggedObject;
class RootObject;
class Schema;
class Class;
class Attribute;

// Class ids of the built-in classes (fixed, constant-initialised).
BASALT_API extern int ObjectClassId;
BASALT_API extern int MethodicObjectClassId;
BASALT_API extern int TaggedObjectClassId;
BASALT_API extern int SubObjectClassId;
BASALT_API extern int RootObjectClassId;
BASALT_API extern int VersionedObjectClassId;
BASALT_API extern int SchemaClassId;
BASALT_API extern int ClassClassId;
BASALT_API extern int AttributeClassId;

// Names an attribute: {global index, class id, position in the class}. Only
// the first word identifies the attribute; OM_null_attribute is no attribute.
struct AttributeId {
    int index;
    int class_id;
    int position;
};

// Attribute type codes.
enum AttributeType {
    OM_ATTR_INT = 3,
    OM_ATTR_POINTER = 4, // object pointer; owning when the count word has OM_COUNT_OWNING
    OM_ATTR_DOUBLE = 6,
    OM_ATTR_TAG = 9,
    OM_ATTR_STRING = 13 // char * member holding a copy the object manager owns
};
// Count word: the low byte is the number of values; flag bits above it.
enum AttributeCount { OM_COUNT_MASK = 0xff, OM_COUNT_STRING = 0x200, OM_COUNT_OWNING = 0x10000 };

// Header flags of an object.
enum ObjectFlags {
    OM_FLAG_LOGGED = 1,        // logged for undo since the last undo mark
    OM_FLAG_NEWLY_CREATED = 2, // created since the last undo mark
    OM_FLAG_DELETED = 4        // deleted, kept for restoring
};

typedef Object *(*CreateCallback)(void *memory, int memory_kind, void *data);
typedef std::size_t (*SizeCallback)(void *data);
typedef void *(*AllocationFunction)(std::size_t size);
typedef void (*PerObjectFunction)(Object *object);

// One entry of a registrant's attribute table.
struct ClassAttributeStruct {
    int *class_id;             // owning class's class-id variable
    AttributeId *attribute_id; // filled in when the registrant is processed
    AttributeId null_id;       // a copy of OM_null_attribute
    const char *name;
    unsigned number; // attribute number, unique within the schema
    int reserved0;
    int type;   // AttributeType
    int count;  // AttributeCount word
    int offset; // byte offset of the member in the object
    int reserved1[4];
    int n_targets;              // number of allowed target classes
    const char *const *targets; // their full names, or null
    int reserved2[3];
};

class BASALT_API ClassRegistrant {
public:
    // Registers the class now, or as soon as its parent is registered. The
    // names, lists and the table are copied; the class-id and AttributeId
    // variables must live for the process. A second class of a name already
    // registered is refused with an internal error.
    ClassRegistrant(const char *full_name, int n_short_names, const char *const *short_names,
                    int *class_id, int class_number, int flags, int n_attributes,
                    const ClassAttributeStruct *attributes, const char *parent_full_name,
                    const char *schema_full_name, int n_schema_names,
                    const char *const *schema_names, int reserved, CreateCallback create,
                    SizeCallback size, AllocationFunction allocate, PerObjectFunction per_object);
    ClassRegistrant(const ClassRegistrant &) = delete;
    ClassRegistrant &operator=(const ClassRegistrant &) = delete;
};

class BASALT_API Object {
public:
    virtual ~Object();
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    // The object's class id (16 bits) and header flags.
    int ask_class_id() const { return m_class_id; }
    unsigned ask_header_flags() const { return m_flags; }
    // The usual inline test before OM__log.
    bool is_logged() const { return (m_flags & OM_FLAG_LOGGED) != 0; }

    // The object manager's part of constructing an object in place: sets the
    // header when the object is the one the factory is making. memory_kind
    // and data are what the factory passed to the create callback.
    static void CustomConstructObjectFunction(Object *object, int memory_kind, void *data);

protected:
    Object(int memory_kind, void *data);

private:
    friend struct ObjectAccess;
    std::uint16_t m_class_id;
    std::uint16_t m_flags;
};

// Base of objects the library can ask for a journal class name and sids.
// Every answer is a storage-manager block the caller frees, or null.
class BASALT_API MethodicObject : public Object {
public:
    ~MethodicObject() override;
    virtual char *ask_journal_class_name() const;
    // The object this one belongs to, or null.
    virtual MethodicObject *ask_sid_context() const;
    virtual char *ask_sid() const;
    virtual char *ask_sid_of_object(const MethodicObject *child) const;
    virtual MethodicObject *ask_object_of_sid(const char *sid) const;

protected:
    MethodicObject(int memory_kind, void *data);
};

class BASALT_API TaggedObject : public MethodicObject {
public:
    ~TaggedObject() override;
    unsigned ask_tag() const { return m_tag; }
    // Attaches the object to a root: it takes the root's file and the next
    // sub-file id of that file. A null root is ignored.
    void init_object(RootObject *root);
    bool IsNewlyCreated() const;

protected:
    TaggedObject(int memory_kind, void *data);

private:
    friend struct ObjectAccess;
    unsigned m_tag;
};

class BASALT_API SubObject : public MethodicObject {
public:
    ~SubObject() override;

protected:
    SubObject(int memory_kind, void *data);
};

class BASALT_API VersionedObject : public TaggedObject {
public:
    ~VersionedObject() override;

protected:
    VersionedObject(int memory_kind, void *data);
};

// The root of a file: its head object (may be null) and the file.
class BASALT_API RootObject : public MethodicObject {
public:
    ~RootObject() override;
    Object *ask_head() const { return m_head; }
    int ask_file() const { return m_file; }

protected:
    RootObject(int memory_kind, void *data);

private:
    friend struct ObjectAccess;
    Object *m_head;
    int m_file;
};

// Meta-object of a schema: string attribute "name" (the first schema name).
class BASALT_API Schema : public TaggedObject {
public:
    ~Schema() override;
    const char *ask_name() const { return name; }

protected:
    Schema(int memory_kind, void *data);

private:
    friend struct ObjectAccess;
    char *name;
};

// Meta-object of a class: int attribute "id" (the class id).
class BASALT_API Class : public TaggedObject {
public:
    ~Class() override;
    int ask_id() const { return id; }

protected:
    Class(int memory_kind, void *data);

private:
    friend struct ObjectAccess;
    int id;
};

// Meta-object of an attribute: "id" (3 ints, its AttributeId), "name" and
// "defining_class" (the class object of the class that defines it).
class BASALT_API Attribute : public TaggedObject {
public:
    ~Attribute() override;
    AttributeId ask_id() const { return AttributeId{id[0], id[1], id[2]}; }
    const char *ask_name() const { return name; }
    Class *ask_defining_class() const { return defining_class; }

protected:
    Attribute(int memory_kind, void *data);

private:
    friend struct ObjectAccess;
    int id[3];
    char *name;
    Class *defining_class;
};

class BASALT_API ObjectFactory {
public:
    // A new initialised object of the class; null (with an internal error)
    // for an unknown class, a class without a create callback or a failed
    // allocation. memory_kind and data are handed to the create callback.
    static Object *CreateObject(int class_id, int memory_kind, void *data);
};

// True when class_id is ancestor_id or derives from it.
BASALT_API bool IsSubClass(int class_id, int ancestor_id);
// Undo log of an object before a change: sets its logged flag.
BASALT_API void OM__log(Object *object);

} // namespace OM
} // namespace Orv

extern "C" {

BASALT_API extern const Orv::OM::AttributeId OM_null_attribute;

/* ---- objects ---------------------------------------------------------------- */

BASALT_API Orv::OM::Object *OM_create_object(int class_id);
/* Null is accepted. Unknown or already deleted objects are reported as
 * internal errors and left alone. */
BASALT_API void OM_delete_object(Orv::OM::Object *object);
/* Tag of a tagged object (also after its deletion); 0 for any other object,
 * null and pointers the object manager does not know. */
BASALT_API unsigned OM_ask_object_tag(const Orv::OM::Object *object);
/* A tagged object's own tag; for any other live object its special tag,
 * handed out on the first ask (no event). 0 for null and unknown pointers. */
BASALT_API unsigned OM_ask_special_tag(const Orv::OM::Object *object);
/* Raises OM_ERROR_NO_OBJECT for null, unknown or deleted objects and
 * OM_ERROR_WRONG_CLASS for an object of another class; else returns it. */
BASALT_API Orv::OM::Object *OM_check_object_class(const char *file, int line,
                                                  const Orv::OM::Object *object, int class_id);

/* Attribute writes: OM__log unless logged, then the member is written. The
 * attribute must belong to the object's class and have the right type;
 * otherwise an internal error and nothing is written. A string attribute
 * gets a copy of the text (null gives null); the old copy is freed. */
BASALT_API void OM_set_pointer(Orv::OM::Object *object, Orv::OM::AttributeId attribute,
                               void *value);
BASALT_API void OM_set_string(Orv::OM::Object *object, Orv::OM::AttributeId attribute,
                              const char *value);

/* ---- roots and files ------------------------------------------------------ */

BASALT_API Orv::OM::RootObject *OM_create_root_object(Orv::OM::Object *head, int file);
/* Roots in creation order, from null until null. Schema roots are included. */
BASALT_API Orv::OM::RootObject *OM_next_root_object(Orv::OM::RootObject *previous);
BASALT_API Orv::OM::Object *OM_ask_file_head(Orv::OM::RootObject *root);

/* ---- reflection (class ids of the runtime id space) ------------------------ */

BASALT_API int OM_ask_class_number(int class_id);
BASALT_API Orv::OM::Class *OM_ask_class_of_class_id(int class_id);
BASALT_API Orv::OM::Schema *OM_ask_class_schema(int class_id);
BASALT_API Orv::OM::Schema *OM_lookup_current_schema(const char *name);
/* Class ids of the schema in registration order: a storage-manager array the
 * caller frees; null with count 0 for a null or unknown schema. */
BASALT_API int *OM_ask_classes_in_schema(Orv::OM::Schema *schema, int *count);
/* All attributes of the class, inherited ones first: a storage-manager array
 * the caller frees (null and 0 for an unknown class or none). */
BASALT_API void OM_ask_class_attributes(int class_id, int *n, Orv::OM::AttributeId **ids);
/* These answer -1 (or null) when the attribute is not one of the class's. */
BASALT_API int OM_ask_defining_class_of_att(int class_id, Orv::OM::AttributeId attribute);
BASALT_API Orv::OM::Attribute *OM_ask_attribute_p(int class_id, Orv::OM::AttributeId attribute);
BASALT_API int OM_ask_attribute_type(int class_id, Orv::OM::AttributeId attribute);
BASALT_API const char *OM_ask_attribute_name(Orv::OM::AttributeId attribute);

/* ---- printing -------------------------------------------------------------- */

/* One line to the system log; null is accepted. The full form adds one line
 * per attribute. */
BASALT_API void OM_error_print_object(const Orv::OM::Object *object);
BASALT_API void OM_error_print_object_in_full(const Orv::OM::Object *object);
/* The same line to standard output. */
BASALT_API void OM_print_object(const Orv::OM::Object *object);
/* "<class name> <tag or special tag>" or "<class name> &<address>"; a
 * storage-manager string the caller frees; null for null. */
BASALT_API char *OM_ask_debug_object_name(const Orv::OM::Object *object);

} // extern "C"

#endif
