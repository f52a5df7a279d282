// Property owners by journal class name, the library's property framework,
// and the builder walk of the autotest printer.
#include "kelcore/property_framework.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/registry/chained_hash_map.hpp"
#include "engine/registry/tag_relation_map.hpp"

namespace {

using OwnerMap = Orv::Kel::CStringHashMap<Orv::Property::Owner *>;

// Made on first use and never freed: owners register from other files'
// static initialisers, before or after this one's.
OwnerMap *g_owner_map = nullptr;

// Built on the first registration or lookup, whichever static initialiser runs first.
OwnerMap &owner_map() {
    if (g_owner_map == nullptr)
        g_owner_map = new OwnerMap;
    return *g_owner_map;
}

// Handed out for classes without an owner. One shared instance instead of a
// new one per question: nobody the library hands it to deletes it.
Orv::Property::Owner &default_owner() {
    // Its GetProperty answers null for every name, so lookups through the fallback owner find no
    // property.
    static Orv::Property::Owner *owner = new Orv::Kel::TaggedObjectPropertyOwner;
    return *owner;
}

struct SmFree {
    void operator()(char *text) const { SM_free(text); }
};

using BuilderCallback = void (*)(unsigned tag, unsigned builder, void *data);

// A tag with no object counts as not of the class.
bool is_of_class(unsigned tag, int class_id) {
    auto *object = static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
    return object != nullptr && Orv::OM::IsSubClass(object->ask_class_id(), class_id);
}

bool tag_is_usable(unsigned tag) {
    if (TAG_allocated_tag(tag))
        return true;
    // Large enough for the message with any int value of the tag.
    char text[64];
    std::snprintf(text, sizeof text, "tag %d is not allocated", static_cast<int>(tag));
    ERROR_assertion_failed(__FILE__, __LINE__, text);
    return false;
}

// The relation lists are copied before the walk: the callback may add
// relations, which can move the lists. Builders already on the way down are
// not entered again, so a relation that leads back cannot recurse forever.
void walk_builder(unsigned builder, int class_id, void *data, BuilderCallback callback,
                  std::vector<unsigned> &path) {
    // The builder goes on the path before its lists are read, so a subobject relation back to it
    // is not entered again.
    path.push_back(builder);
    if (const auto *subobjects = kel_subobject_relation().Relations(builder)) {
        const std::vector<unsigned> tags = *subobjects;
        for (unsigned tag : tags) {
            // Relation lists hold 0 where a tag was deleted; unallocated tags are reported through
            // an assertion and skipped.
            if (tag == 0 || !tag_is_usable(tag))
                continue;
            // A subobject of the class is reported and not entered; any other subobject is walked
            // as a builder in its own right.
            if (is_of_class(tag, class_id))
                callback(tag, builder, data);
            else if (std::find(path.begin(), path.end(), tag) == path.end())
                walk_builder(tag, class_id, data, callback, path);
        }
    }
    // Objects of the builder relation are reported when of the class but never walked into.
    if (const auto *objects = kel_builder_relation().Relations(builder)) {
        const std::vector<unsigned> tags = *objects;
        for (unsigned tag : tags) {
            if (tag == 0 || !tag_is_usable(tag))
                continue;
            if (is_of_class(tag, class_id))
                callback(tag, builder, data);
        }
    }
    // Popping lets a builder reached along two separate branches be walked along each.
    path.pop_back();
}

} // namespace

/* ---- the relations ---- */

Orv::Kel::TagRelationMap &kel_subobject_relation() {
    // Made on first use and never deleted, like the owner map.
    static auto *relation = new Orv::Kel::TagRelationMap;
    return *relation;
}

Orv::Kel::TagRelationMap &kel_builder_relation() {
    static auto *relation = new Orv::Kel::TagRelationMap;
    return *relation;
}

/* ---- the default owners ---- */

namespace Orv {
namespace Kel {

// The name is ignored; both default owner kinds report no properties and drop every property set
// on them.
TaggedObjectPropertyOwner::TaggedObjectPropertyOwner(const char *) {}
TaggedObjectPropertyOwner::~TaggedObjectPropertyOwner() = default;
TaggedObjectPropertyOwner &
TaggedObjectPropertyOwner::operator=(const TaggedObjectPropertyOwner &other) {
    // Self-assignment is skipped before the base part is copied.
    if (this != &other)
        Orv::Property::Owner::operator=(other);
    return *this;
}
void TaggedObjectPropertyOwner::GetProperties(Orv::OM::Object *, Orv::Property::List *) const {}
void TaggedObjectPropertyOwner::SetProperties(Orv::OM::Object *, const Orv::Property::List *) {}
Orv::Property::Value *TaggedObjectPropertyOwner::GetProperty(Orv::OM::Object *,
                                                             const char *) const {
    return nullptr;
}
void TaggedObjectPropertyOwner::SetProperty(Orv::OM::Object *, const char *,
                                            const Orv::Property::Value *) {}

TaggedObjectCollectionPropertyOwner::TaggedObjectCollectionPropertyOwner(const char *) {}
TaggedObjectCollectionPropertyOwner::~TaggedObjectCollectionPropertyOwner() = default;
TaggedObjectCollectionPropertyOwner &
TaggedObjectCollectionPropertyOwner::operator=(const TaggedObjectCollectionPropertyOwner &other) {
    if (this != &other)
        Orv::Property::Owner::operator=(other);
    return *this;
}
void TaggedObjectCollectionPropertyOwner::GetProperties(Orv::OM::Object *,
                                                        Orv::Property::List *) const {}
void TaggedObjectCollectionPropertyOwner::SetProperties(Orv::OM::Object *,
                                                        const Orv::Property::List *) {}
Orv::Property::Value *TaggedObjectCollectionPropertyOwner::GetProperty(Orv::OM::Object *,
                                                                       const char *) const {
    return nullptr;
}
void TaggedObjectCollectionPropertyOwner::SetProperty(Orv::OM::Object *, const char *,
                                                      const Orv::Property::Value *) {}

/* ---- the mapper ---- */

void PropertyMapper::RegisterPropertyOwner(const char *name, Orv::Property::Owner *owner) {
    // Without a name there is no key, so the owner is dropped after the error.
    if (name == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Property owner registered without a class name");
        return;
    }
    OwnerMap &map = owner_map();
    // Duplicates are asserted only when checking is on; either way the newer owner replaces the
    // older one.
    if (MACH__checking_level != 0 && map.Contains(name))
        ERROR_assertion_failed(__FILE__, __LINE__, "ownerMap->find(name) == ownerMap->end()");
    map[name] = owner;
    // A dotted name is also registered under its last part: "pkg.Widget" answers to "Widget" too,
    // and a later owner with the same last part takes that short name over.
    if (const char *dot = std::strrchr(name, '.'))
        map[dot + 1] = owner;
}

Orv::Property::Owner *PropertyMapper::GetPropertyOwner(const char *name) {
    OwnerMap &map = owner_map();
    if (name != nullptr) {
        auto found = map.Find(name);
        if (found != map.End())
            return found.value();
    }
    // A missing or null name only logs a note and falls back to the shared default owner.
    ERROR_note(__FILE__, __LINE__, "Cant find property owner for %s", name ? name : "(null)");
    return &default_owner();
}

void PropertyMapper::GetClasses(int *count, char ***names) {
    if (count == nullptr || names == nullptr)
        return;
    // Before any registration the map does not exist; it is not made just to report zero classes.
    if (g_owner_map == nullptr) {
        *count = 0;
        *names = nullptr;
        return;
    }
    const int n = static_cast<int>(g_owner_map->Size());
    *count = n;
    ERROR_lprintf("There are %d classes\n", n);
    // At least one slot is taken so an empty map still gets an array: 0 classes allocate one slot
    // with count 0.
    char **array = static_cast<char **>(SM_alloc(static_cast<int>(sizeof(char *)) * (n > 0 ? n : 1)));
    int i = 0;
    // Keys are copied in the map's iteration order; the caller owns the array and each copied
    // name.
    for (auto it = g_owner_map->Begin(); it != g_owner_map->End(); ++it)
        array[i++] = SM_string_copy(it.key());
    *names = array;
}

} // namespace Kel
} // namespace Orv

/* ---- the framework ---- */

Orv::Property::Owner *KelPropertyFramework::GetPropertyOwner(const char *class_name) {
    return Orv::Kel::PropertyMapper::GetPropertyOwner(class_name);
}

Orv::Property::Owner *KelPropertyFramework::GetPropertyOwner(Orv::OM::Object *object) {
    auto *methodic = dynamic_cast<Orv::OM::MethodicObject *>(object);
    // The journal class name is an allocated string freed once the lookup is done; objects that
    // are not methodic have no name and get the default owner.
    std::unique_ptr<char, SmFree> name(methodic ? methodic->ask_journal_class_name() : nullptr);
    if (!name) {
        ERROR_note(__FILE__, __LINE__, "Cant find property owner for %s", "(null)");
        return &default_owner();
    }
    return Orv::Kel::PropertyMapper::GetPropertyOwner(name.get());
}

KelPropertyFramework *KEL_get_property_framework() {
    static KelPropertyFramework *framework = new KelPropertyFramework;
    return framework;
}

void KEL_ask_named_attribute_value(Orv::OM::Object *object, const char *name, char **out) {
    if (out == nullptr)
        return;
    // A null name skips the lookup; either way the caller receives an allocated string, empty when
    // there is no property.
    Orv::Property::Value *value =
        name != nullptr ? KEL_get_property_framework()->GetProperty(object, name) : nullptr;
    if (value == nullptr) {
        *out = SM_string_copy("");
        return;
    }
    *out = value->GetDataInStringForm(0);
    // The property value returned by the framework is the caller's to delete once it is in string
    // form.
    delete value;
}

// No names are reported: whichever outputs are given are set to null and 0.
void KEL_ask_attribute_names(Orv::OM::Object *, char ***names, int *count) {
    if (names != nullptr)
        *names = nullptr;
    if (count != nullptr)
        *count = 0;
}

void KEL_get_classes(int *count, char ***names) {
    Orv::Kel::PropertyMapper::GetClasses(count, names);
}

void KEL_for_all_object_properties_in_builder(unsigned builder, int class_id, void *data,
                                              BuilderCallback callback) {
    if (callback == nullptr)
        return;
    // A fresh path per call, so each walk starts with no builders on its way down.
    std::vector<unsigned> path;
    walk_builder(builder, class_id, data, callback, path);
}
