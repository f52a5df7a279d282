// Meta-objects (schemas, classes, attributes), made on first need, and the
// reflection calls over the registered data.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "om_state.hpp"

using Orv::OM::Attribute;
using Orv::OM::AttributeId;
using Orv::OM::Class;
using Orv::OM::Object;
using Orv::OM::ObjectAccess;
using Orv::OM::Schema;

namespace Orv {
namespace OM {

RootObject::RootObject(int memory_kind, void *data)
    : MethodicObject(memory_kind, data), m_head(nullptr), m_file(0) {}
RootObject::~RootObject() = default;

Schema::Schema(int memory_kind, void *data) : TaggedObject(memory_kind, data), name(nullptr) {}
Schema::~Schema() = default;

Class::Class(int memory_kind, void *data) : TaggedObject(memory_kind, data), id(0) {}
Class::~Class() = default;

// The id starts as index 0 with defining class and position -1; attribute_object writes all three.
Attribute::Attribute(int memory_kind, void *data)
    : TaggedObject(memory_kind, data), id{0, -1, -1}, name(nullptr), defining_class(nullptr) {}
Attribute::~Attribute() = default;

// These byte offsets let code outside the classes reach the members through raw addresses.
int ObjectAccess::schema_name_offset() {
    return BASALT_OM_OFFSETOF(Schema, name);
}
int ObjectAccess::class_id_offset() {
    return BASALT_OM_OFFSETOF(Class, id);
}
int ObjectAccess::attribute_id_offset() {
    return BASALT_OM_OFFSETOF(Attribute, id);
}
int ObjectAccess::attribute_name_offset() {
    return BASALT_OM_OFFSETOF(Attribute, name);
}
int ObjectAccess::attribute_class_offset() {
    return BASALT_OM_OFFSETOF(Attribute, defining_class);
}

// Each builder places the object into memory the factory has already allocated and zeroed. Null
// memory gives null, which create_object reports as a callback that made no object.
Object *ObjectAccess::create_root(void *memory, int kind, void *data) {
    return memory ? new (memory) RootObject(kind, data) : nullptr;
}
Object *ObjectAccess::create_schema(void *memory, int kind, void *data) {
    return memory ? new (memory) Schema(kind, data) : nullptr;
}
Object *ObjectAccess::create_class(void *memory, int kind, void *data) {
    return memory ? new (memory) Class(kind, data) : nullptr;
}
Object *ObjectAccess::create_attribute(void *memory, int kind, void *data) {
    return memory ? new (memory) Attribute(kind, data) : nullptr;
}
// The argument is ignored; create_object calls these with null to size its allocation.
std::size_t ObjectAccess::size_root(void *) {
    return sizeof(RootObject);
}
std::size_t ObjectAccess::size_schema(void *) {
    return sizeof(Schema);
}
std::size_t ObjectAccess::size_class(void *) {
    return sizeof(Class);
}
std::size_t ObjectAccess::size_attribute(void *) {
    return sizeof(Attribute);
}

} // namespace OM
} // namespace Orv

namespace basalt_om {

namespace {

// The copy is malloc'd and owned by the caller, who must release it with free; on allocation
// failure the result is null.
char *copy_text(const std::string &text) {
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Schema files live in the data manager "OM".
int schema_file(const SchemaInfo &sc) {
    // Each schema gets its own file named "schema " plus its full name, so a schema named "geom"
    // lives in file "schema geom". Later calls find that file again instead of adding one.
    return establish_file(data_manager("OM", true), "schema " + sc.full_name);
}

} // namespace

// Schema meta-objects are made on first request and cached in SchemaInfo::meta. An index outside
// the schema list gives null.
Schema *schema_object(int schema) {
    State &s = state();
    if (schema < 0 || static_cast<std::size_t>(schema) >= s.schemas.size())
        return nullptr;
    if (s.schemas[static_cast<std::size_t>(schema)].meta)
        return s.schemas[static_cast<std::size_t>(schema)].meta;
    // The callback runs before the creation event fires, so handlers of that event already see
    // meta cached and the name set. The name is taken from the first of the schema's names.
    Object *made = create_object(Orv::OM::SchemaClassId, 1, nullptr, true, [&](Object *o) {
        auto *meta = static_cast<Schema *>(o);
        SchemaInfo &sc = s.schemas[static_cast<std::size_t>(schema)];
        sc.meta = meta;
        ObjectAccess::schema_name(meta) = copy_text(sc.names.front());
    });
    if (!made)
        return nullptr;
    // The root (and its file) once the schema object is announced.
    SchemaInfo &sc = s.schemas[static_cast<std::size_t>(schema)];
    // The root is made after the schema object so that object can be its head. The root is flagged
    // meta so delete_object refuses it. The schema then places itself in the root's file and takes
    // that file's next sub-file id.
    if (!sc.root) {
        sc.root = OM_create_root_object(made, schema_file(sc));
        if (sc.root)
            s.objects[sc.root].meta = true;
        static_cast<Schema *>(made)->init_object(sc.root);
    }
    // This is the object the callback cached, the same one as made.
    return sc.meta;
}

// A class object needs its schema's meta-object first, because making that object also makes the
// root the class is placed in. If the schema object cannot be made, the class object is still
// created but stays in no file.
Class *class_object(int class_id) {
    State &s = state();
    const ClassInfo *c = find_class(class_id);
    if (!c)
        return nullptr;
    if (c->meta)
        return c->meta;
    Schema *schema = schema_object(c->schema);
    create_object(Orv::OM::ClassClassId, 1, nullptr, true, [&](Object *o) {
        auto *meta = static_cast<Class *>(o);
        // Indexing s.classes by class_id relies on class ids being positions in that vector.
        s.classes[static_cast<std::size_t>(class_id)].meta = meta;
        ObjectAccess::class_id(meta) = class_id;
        if (schema)
            meta->init_object(s.schemas[static_cast<std::size_t>(c->schema)].root);
    });
    // The result of create_object is not checked here; if creation failed, meta is still null and
    // so is the answer.
    return s.classes[static_cast<std::size_t>(class_id)].meta;
}

Attribute *attribute_object(int index) {
    State &s = state();
    const AttrInfo *a = find_attribute(index);
    if (!a)
        return nullptr;
    if (a->meta)
        return a->meta;
    // The class object is made first, so the schema root exists before the attribute is placed in
    // it, and cls is ready to store.
    Class *cls = class_object(a->defining_class);
    int schema = find_class(a->defining_class)->schema;
    create_object(Orv::OM::AttributeClassId, 1, nullptr, true, [&](Object *o) {
        auto *meta = static_cast<Attribute *>(o);
        AttrInfo &info = s.attributes[static_cast<std::size_t>(index)];
        info.meta = meta;
        int *id = ObjectAccess::attribute_id(meta);
        // The id triple is laid out as index, defining class, position, the same three values
        // OM_ask_class_attributes returns in an AttributeId.
        id[0] = info.index;
        id[1] = info.defining_class;
        id[2] = info.position;
        ObjectAccess::attribute_name(meta) = copy_text(info.name);
        ObjectAccess::attribute_class(meta) = cls;
        meta->init_object(s.schemas[static_cast<std::size_t>(schema)].root);
    });
    return s.attributes[static_cast<std::size_t>(index)].meta;
}

// Makes every schema's meta-object and root so a root walk sees all of them; each call after the
// first for a schema is a cache hit.
void materialise_schemas() {
    for (std::size_t i = 0; i < state().schemas.size(); ++i)
        schema_object(static_cast<int>(i));
}

} // namespace basalt_om

extern "C" {

Class *OM_ask_class_of_class_id(int class_id) {
    return basalt_om::class_object(class_id);
}

Schema *OM_ask_class_schema(int class_id) {
    const basalt_om::ClassInfo *c = basalt_om::find_class(class_id);
    return c ? basalt_om::schema_object(c->schema) : nullptr;
}

// A schema matches on its full name or on any of its other names. The first match in list order
// wins, and its meta-object is made if needed.
Schema *OM_lookup_current_schema(const char *name) {
    if (!name)
        return nullptr;
    const basalt_om::State &s = basalt_om::state();
    for (std::size_t i = 0; i < s.schemas.size(); ++i) {
        const basalt_om::SchemaInfo &sc = s.schemas[i];
        bool match = sc.full_name == name;
        for (const std::string &n : sc.names)
            match = match || n == name;
        if (match)
            return basalt_om::schema_object(static_cast<int>(i));
    }
    return nullptr;
}

// The schema is found by its meta-object pointer, so only schemas whose object has been made can
// match. The id array comes from SM_alloc and belongs to the caller. An empty schema gives null
// with *count at 0.
int *OM_ask_classes_in_schema(Schema *schema, int *count) {
    if (count)
        *count = 0;
    if (!schema || !count)
        return nullptr;
    for (const basalt_om::SchemaInfo &sc : basalt_om::state().schemas) {
        if (sc.meta != schema)
            continue;
        // The limit keeps n * sizeof(int) within int for SM_alloc; with 4-byte ints that allows up
        // to INT_MAX / 4 classes.
        if (sc.classes.empty() || sc.classes.size() > INT_MAX / sizeof(int))
            return nullptr;
        const int n = static_cast<int>(sc.classes.size());
        int *ids = static_cast<int *>(SM_alloc(n * static_cast<int>(sizeof(int))));
        if (!ids)
            return nullptr;
        for (int i = 0; i < n; ++i)
            ids[i] = sc.classes[static_cast<std::size_t>(i)];
        *count = n;
        return ids;
    }
    return nullptr;
}

// Both outputs are cleared first, so every early return leaves *n at 0 and *ids null. On success
// the array comes from SM_alloc and belongs to the caller, filled in the order all_attributes
// gives.
void OM_ask_class_attributes(int class_id, int *n, AttributeId **ids) {
    if (n)
        *n = 0;
    if (ids)
        *ids = nullptr;
    if (!n || !ids)
        return;
    const std::vector<int> &all = basalt_om::all_attributes(class_id);
    if (all.empty() || all.size() > INT_MAX / sizeof(AttributeId))
        return;
    auto *out =
        static_cast<AttributeId *>(SM_alloc(static_cast<int>(all.size() * sizeof(AttributeId))));
    if (!out)
        return;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const basalt_om::AttrInfo *a = basalt_om::find_attribute(all[i]);
        out[i] = AttributeId{a->index, a->defining_class, a->position};
    }
    *n = static_cast<int>(all.size());
    *ids = out;
}

// Membership is checked by attribute.index alone; the other two fields of the id are not
// consulted. Returns -1 when the class lacks the attribute.
int OM_ask_defining_class_of_att(int class_id, AttributeId attribute) {
    if (!basalt_om::class_has_attribute(class_id, attribute.index))
        return -1;
    return basalt_om::find_attribute(attribute.index)->defining_class;
}

Attribute *OM_ask_attribute_p(int class_id, AttributeId attribute) {
    if (!basalt_om::class_has_attribute(class_id, attribute.index))
        return nullptr;
    return basalt_om::attribute_object(attribute.index);
}

int OM_ask_attribute_type(int class_id, AttributeId attribute) {
    if (!basalt_om::class_has_attribute(class_id, attribute.index))
        return -1;
    return basalt_om::find_attribute(attribute.index)->type;
}

// No class is checked: any registered index answers its name. The text stays owned by the
// registry.
const char *OM_ask_attribute_name(AttributeId attribute) {
    const basalt_om::AttrInfo *a = basalt_om::find_attribute(attribute.index);
    return a ? a->name.c_str() : nullptr;
}

} // extern "C"
