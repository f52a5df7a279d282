// Class registration: registrants (processed as soon as their parent is
// known), the built-in classes, class lookup and the class tree.
#include <cstring>
#include <utility>

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "om_state.hpp"

namespace Orv {
namespace OM {

// Fixed ids of the built-in classes; registered classes follow them.
int ObjectClassId = 1;
int MethodicObjectClassId = 2;
int TaggedObjectClassId = 3;
int SubObjectClassId = 4;
int RootObjectClassId = 5;
int VersionedObjectClassId = 6;
int SchemaClassId = 7;
int ClassClassId = 8;
int AttributeClassId = 9;

} // namespace OM
} // namespace Orv

// Index 0 is the slot register_core_classes leaves empty in the attribute table and find_attribute
// refuses, so this id names no attribute; the other two fields, class and position as add_class
// fills them, are -1.
extern "C" const Orv::OM::AttributeId OM_null_attribute = {0, -1, -1};

namespace basalt_om {

namespace {

// Null entries are skipped rather than kept as empty names, and a null array or an n of 0 or less
// gives an empty list, so the result may hold fewer than n names.
std::vector<std::string> copy_names(int n, const char *const *names) {
    std::vector<std::string> out;
    for (int i = 0; names && i < n; ++i)
        if (names[i])
            out.emplace_back(names[i]);
    return out;
}

// A schema matches on its full name or on any of its names, and the first match in registration
// order wins; -1 when none does. make_schema puts the full name into names when none are given, so
// both checks usually agree.
int find_schema(const std::string &name) {
    const State &s = state();
    for (std::size_t i = 0; i < s.schemas.size(); ++i) {
        const SchemaInfo &sc = s.schemas[i];
        if (sc.full_name == name)
            return static_cast<int>(i);
        for (const std::string &n : sc.names)
            if (n == name)
                return static_cast<int>(i);
    }
    return -1;
}

// Checks only registered classes; register_pending compares against queued ones itself, and only
// by full name.
bool name_taken(const State &s, const PendingClass &p) {
    if (s.class_names.count(p.full_name))
        return true;
    for (const std::string &n : p.short_names)
        if (s.class_names.count(n))
            return true;
    return false;
}

// Registers a class whose parent is known; returns its id.
int add_class(PendingClass &p, int parent) {
    State &s = state();
    // ids are the positions in s.classes, slot 0 included, so refusing once the size passes 0xffff
    // keeps every id at 65535 or below: with 65536 entries the class is refused.
    if (s.classes.size() > 0xffff) {
        ERROR_internal(__FILE__, __LINE__, "too many object-manager classes, %s refused",
                       p.full_name.c_str());
        return -1;
    }
    // The new class takes the next slot, which find_class depends on (classes[id].id == id).
    int id = static_cast<int>(s.classes.size());
    ClassInfo c;
    c.id = id;
    c.full_name = p.full_name;
    c.short_names = p.short_names;
    c.number = p.number;
    c.flags = p.flags;
    c.parent = parent;
    c.create = p.create;
    c.size = p.size;
    // A schema not yet known is made here from this registrant's names; later registrants naming
    // it by full name or any of those names join it.
    int schema = find_schema(p.schema_full_name);
    if (schema < 0)
        schema = make_schema(p.schema_full_name, p.schema_names);
    c.schema = schema;
    s.schemas[static_cast<std::size_t>(schema)].classes.push_back(id);
    s.class_names[c.full_name] = id;
    for (const std::string &n : c.short_names)
        s.class_names[n] = id;

    // position counts only this class's own attributes, from 0; index is global over every class,
    // and inherited attributes come in through all_attributes.
    int position = 0;
    for (PendingAttr &pa : p.attributes) {
        AttrInfo a;
        a.index = static_cast<int>(s.attributes.size());
        a.name = pa.name;
        a.number = pa.number;
        a.type = pa.type;
        a.count = pa.count;
        a.offset = pa.offset;
        a.defining_class = id;
        a.position = position++;
        a.targets = pa.targets;
        c.attributes.push_back(a.index);
        if (pa.id_var)
            *pa.id_var = Orv::OM::AttributeId{a.index, id, a.position};
        s.attributes.push_back(std::move(a));
    }
    s.classes.push_back(std::move(c));
    // The caller's id variable is written only now, so a class still waiting for its parent leaves
    // it as it was.
    if (p.id_var)
        *p.id_var = id;
    return id;
}

// Registers every pending class whose parent has become known.
void drain_pending() {
    State &s = state();
    bool progress = true;
    // Each registration can make some earlier-queued class's parent known, so the scan restarts
    // from the front after every one and stops after a full pass that registers nothing. With B
    // waiting on A and C on B, registering A gives B on the first pass, C on the second, and
    // nothing on the third.
    while (progress) {
        progress = false;
        for (std::size_t i = 0; i < s.pending.size(); ++i) {
            auto it = s.class_names.find(s.pending[i].parent);
            if (it == s.class_names.end())
                continue;
            // Moved out before erase, which would otherwise destroy the entry add_class is about
            // to read.
            PendingClass p = std::move(s.pending[i]);
            s.pending.erase(s.pending.begin() + static_cast<std::ptrdiff_t>(i));
            add_class(p, it->second);
            progress = true;
            break;
        }
    }
}

} // namespace

// No lookup is done here: calling it with a name already in use adds a second schema, which
// find_schema never returns because the earlier one matches first.
int make_schema(const std::string &full_name, const std::vector<std::string> &names) {
    State &s = state();
    SchemaInfo sc;
    sc.full_name = full_name;
    sc.names = names;
    if (sc.names.empty())
        sc.names.push_back(full_name);
    s.schemas.push_back(std::move(sc));
    return static_cast<int>(s.schemas.size() - 1);
}

void register_pending(PendingClass p) {
    State &s = state();
    if (name_taken(s, p)) {
        ERROR_internal(__FILE__, __LINE__, "duplicate object-manager class %s",
                       p.full_name.c_str());
        return;
    }
    for (const PendingClass &q : s.pending) {
        if (q.full_name == p.full_name) {
            ERROR_internal(__FILE__, __LINE__, "duplicate object-manager class %s",
                           p.full_name.c_str());
            return;
        }
    }
    // An unknown parent queues the class; it is registered by a later drain_pending once a
    // registration makes that parent's name known.
    auto parent = s.class_names.find(p.parent);
    if (parent == s.class_names.end()) {
        s.pending.push_back(std::move(p));
        return;
    }
    // The new class may itself be the parent some queued classes wait for.
    add_class(p, parent->second);
    drain_pending();
}

const ClassInfo *find_class(int class_id) {
    const State &s = state();
    // Id 0 is the empty placeholder and negative ids include the -1 parent of the root class, so
    // both end up here as null.
    if (class_id <= 0 || static_cast<std::size_t>(class_id) >= s.classes.size())
        return nullptr;
    const ClassInfo &c = s.classes[static_cast<std::size_t>(class_id)];
    return c.id == class_id ? &c : nullptr;
}

const AttrInfo *find_attribute(int index) {
    const State &s = state();
    if (index <= 0 || static_cast<std::size_t>(index) >= s.attributes.size())
        return nullptr;
    return &s.attributes[static_cast<std::size_t>(index)];
}

// Computed once per class and cached: the parent's full list first, then the class's own, so the
// root ancestor's attributes come first. For Orv::OM::Attribute, whose ancestors define none, this
// gives {3, 4, 5}. A parent of -1 yields the empty list and ends the recursion.
const std::vector<int> &all_attributes(int class_id) {
    static const std::vector<int> none;
    const ClassInfo *c = find_class(class_id);
    if (!c)
        return none;
    if (!c->all_attributes_known) {
        std::vector<int> all = all_attributes(c->parent);
        all.insert(all.end(), c->attributes.begin(), c->attributes.end());
        c->all_attributes = std::move(all);
        c->all_attributes_known = true;
    }
    return c->all_attributes;
}

// True when the class defines the attribute itself or descends from the class that does.
bool class_has_attribute(int class_id, int index) {
    const AttrInfo *a = find_attribute(index);
    return a && Orv::OM::IsSubClass(class_id, a->defining_class);
}

// The built-in classes, with the fixed ids of om.hpp, in schema "Orv::OM".
void register_core_classes(State &s) {
    using Orv::OM::ObjectAccess;
    // These placeholders make built-in class ids and attribute indices start at 1, matching the
    // fixed ids above.
    s.classes.resize(1);    // id 0 is no class
    s.attributes.resize(1); // index 0 is OM_null_attribute
    // Runs while state() is being made: only s is used here.
    SchemaInfo core_schema;
    core_schema.full_name = "Orv::OM";
    core_schema.names = {"OM", "Orv::OM"};
    s.schemas.push_back(core_schema);
    int schema = static_cast<int>(s.schemas.size() - 1);
    struct Core {
        int id;
        const char *full;
        const char *short_name;
        int parent;
        Orv::OM::CreateCallback create;
        Orv::OM::SizeCallback size;
    };
    // Classes are pushed in table order right after the placeholder, so each entry's position in
    // s.classes equals its id only while the table stays in id order. Object's parent of -1 makes
    // it the root.
    const Core core[] = {
        {1, "Orv::OM::Object", "OM_object", -1, nullptr, nullptr},
        {2, "Orv::OM::MethodicObject", "OM_methodic_object", 1, nullptr, nullptr},
        {3, "Orv::OM::TaggedObject", "OM_tagged_object", 2, nullptr, nullptr},
        {4, "Orv::OM::SubObject", "OM_sub_object", 2, nullptr, nullptr},
        {5, "Orv::OM::RootObject", "OM_root_object", 2, ObjectAccess::create_root,
         ObjectAccess::size_root},
        {6, "Orv::OM::VersionedObject", "OM_versioned_object", 3, nullptr, nullptr},
        {7, "Orv::OM::Schema", "OM_schema", 3, ObjectAccess::create_schema,
         ObjectAccess::size_schema},
        {8, "Orv::OM::Class", "OM_class", 3, ObjectAccess::create_class, ObjectAccess::size_class},
        {9, "Orv::OM::Attribute", "OM_attribute", 3, ObjectAccess::create_attribute,
         ObjectAccess::size_attribute},
    };
    for (const Core &c : core) {
        ClassInfo info;
        info.id = c.id;
        info.full_name = c.full;
        info.short_names = {c.short_name};
        // A built-in class's number is its id.
        info.number = c.id;
        info.parent = c.parent;
        info.schema = schema;
        info.create = c.create;
        info.size = c.size;
        s.classes.push_back(info);
        s.class_names[c.full] = c.id;
        s.class_names[c.short_name] = c.id;
        s.schemas[static_cast<std::size_t>(schema)].classes.push_back(c.id);
    }
    struct CoreAttr {
        int cls;
        const char *name;
        int type;
        int count;
        int offset;
        const char *target;
    };
    const CoreAttr attrs[] = {
        {7, "name", Orv::OM::OM_ATTR_STRING, 0x201, ObjectAccess::schema_name_offset(), nullptr},
        {8, "id", Orv::OM::OM_ATTR_INT, 1, ObjectAccess::class_id_offset(), nullptr},
        {9, "id", Orv::OM::OM_ATTR_INT, 3, ObjectAccess::attribute_id_offset(), nullptr},
        {9, "name", Orv::OM::OM_ATTR_STRING, 0x201, ObjectAccess::attribute_name_offset(), nullptr},
        {9, "defining_class", Orv::OM::OM_ATTR_POINTER, 1, ObjectAccess::attribute_class_offset(),
         "Orv::OM::Class"},
    };
    // number runs 1 to 5 across all built-in attributes, while position restarts per class:
    // Attribute's id, name and defining_class get positions 0, 1 and 2 and indices 3, 4 and 5.
    unsigned number = 1;
    for (const CoreAttr &ca : attrs) {
        // This reference stays usable because only s.attributes grows inside the loop.
        ClassInfo &c = s.classes[static_cast<std::size_t>(ca.cls)];
        AttrInfo a;
        a.index = static_cast<int>(s.attributes.size());
        a.name = ca.name;
        a.number = number++;
        a.type = ca.type;
        a.count = ca.count;
        a.offset = ca.offset;
        a.defining_class = ca.cls;
        a.position = static_cast<int>(c.attributes.size());
        if (ca.target)
            a.targets.push_back(ca.target);
        c.attributes.push_back(a.index);
        s.attributes.push_back(a);
    }
}

} // namespace basalt_om

namespace Orv {
namespace OM {

ClassRegistrant::ClassRegistrant(
    const char *full_name, int n_short_names, const char *const *short_names, int *class_id,
    int class_number, int flags, int n_attributes, const ClassAttributeStruct *attributes,
    const char *parent_full_name, const char *schema_full_name, int n_schema_names,
    const char *const *schema_names, int /*reserved*/, CreateCallback create, SizeCallback size,
    AllocationFunction /*allocate*/, PerObjectFunction /*per_object*/) {
    // An empty name or a null parent registers nothing and leaves *class_id untouched; a null
    // schema name becomes an empty one below.
    if (!full_name || !*full_name || !parent_full_name) {
        ERROR_internal(__FILE__, __LINE__, "class registrant without %s",
                       full_name && *full_name ? "a parent" : "a name");
        return;
    }
    basalt_om::PendingClass p;
    p.full_name = full_name;
    p.short_names = basalt_om::copy_names(n_short_names, short_names);
    p.id_var = class_id;
    p.number = class_number;
    p.flags = flags;
    for (int i = 0; attributes && i < n_attributes; ++i) {
        const ClassAttributeStruct &e = attributes[i];
        basalt_om::PendingAttr a;
        a.class_id_var = e.class_id;
        a.id_var = e.attribute_id;
        a.name = e.name ? e.name : "";
        a.number = e.number;
        a.type = e.type;
        a.count = e.count;
        a.offset = e.offset;
        a.targets = basalt_om::copy_names(e.n_targets, e.targets);
        p.attributes.push_back(std::move(a));
    }
    p.parent = parent_full_name;
    p.schema_full_name = schema_full_name ? schema_full_name : "";
    p.schema_names = basalt_om::copy_names(n_schema_names, schema_names);
    p.create = create;
    p.size = size;
    basalt_om::register_pending(std::move(p));
}

bool IsSubClass(int class_id, int ancestor_id) {
    // The parent chain is finite: a class's parent always has a smaller id.
    for (const basalt_om::ClassInfo *c = basalt_om::find_class(class_id); c;
         c = basalt_om::find_class(c->parent)) {
        // The class itself counts, so a class is a subclass of itself; an unknown class_id gives
        // false.
        if (c->id == ancestor_id)
            return true;
    }
    return false;
}

} // namespace OM
} // namespace Orv

extern "C" {

// Full and short names share one map, so either finds the class; a null name or an unknown one
// gives -1.
int OM_lookup_class(const char *name) {
    if (!name)
        return -1;
    const basalt_om::State &s = basalt_om::state();
    auto it = s.class_names.find(name);
    return it == s.class_names.end() ? -1 : it->second;
}

const char *OM_ask_class_name(int class_id) {
    const basalt_om::ClassInfo *c = basalt_om::find_class(class_id);
    return c ? c->full_name.c_str() : nullptr;
}

int OM_ask_superclass(int class_id) {
    const basalt_om::ClassInfo *c = basalt_om::find_class(class_id);
    // -1 both for an unknown id and for Orv::OM::Object, whose parent is -1.
    return c ? c->parent : -1;
}

int OM_ask_class_number(int class_id) {
    const basalt_om::ClassInfo *c = basalt_om::find_class(class_id);
    // 0 when the id names no class.
    return c ? c->number : 0;
}

} // extern "C"
