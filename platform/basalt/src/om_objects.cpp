// Objects: the factory, tags and special tags, tag events, deletion with
// owned sub-objects, restore and purge, the undo log and attribute writes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <list>
#include <new>
#include <unordered_set>

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "om_state.hpp"

using Orv::OM::Object;
using Orv::OM::ObjectAccess;

namespace basalt_om {

namespace {

// The object the factory is constructing on this thread, so that
// CustomConstructObjectFunction can give it its header.
struct UnderConstruction {
    void *memory = nullptr;
    int class_id = 0;
};
// The object is kept per thread so factories on different threads do not see each other's object.
// create_object saves and restores it, so an object created from inside a constructor does not
// leave the outer object's entry overwritten.
thread_local UnderConstruction under_construction;

// The {0, nullptr} entry ends the table; the State constructor registers it for the OM error
// codes.
const ERROR_message_t om_messages[] = {
    {OM_ERROR_NO_OBJECT, "Object manager: no live object"},
    {OM_ERROR_WRONG_CLASS, "Object manager: object of the wrong class"},
    {0, nullptr},
};

// Tagged objects carry their tag in their own header; other objects can only get a special tag,
// which is kept in their record.
bool is_tagged(const Object *o) {
    return Orv::OM::IsSubClass(o->ask_class_id(), Orv::OM::TaggedObjectClassId);
}

// Only owning pointer attributes count, and only when the pointer lies wholly inside the recorded
// size: with 8-byte pointers and size 32, offset 24 fits and offset 28 does not.
Object **owned_slot(Object *o, const AttrInfo &a, const ObjRecord &r) {
    if (a.type != Orv::OM::OM_ATTR_POINTER || !(a.count & Orv::OM::OM_COUNT_OWNING))
        return nullptr;
    if (a.offset < 0 || static_cast<std::size_t>(a.offset) + sizeof(Object *) > r.size)
        return nullptr;
    return reinterpret_cast<Object **>(reinterpret_cast<char *>(o) + a.offset);
}

// The owned sub-objects of an object, in attribute order.
std::vector<Object *> owned_objects(Object *o) {
    std::vector<Object *> out;
    const ObjRecord *r = find_record(o);
    if (!r)
        return out;
    for (int index : all_attributes(o->ask_class_id())) {
        const AttrInfo *a = find_attribute(index);
        Object **slot = a ? owned_slot(o, *a, *r) : nullptr;
        // Null, self-pointers and addresses without a record are skipped. Deleted sub-objects
        // still have records and so are included; callers check their state themselves.
        if (slot && *slot && *slot != o && find_record(*slot))
            out.push_back(*slot);
    }
    return out;
}

// Deleting marks the object rather than freeing it. The object gets the DELETED flag, its tag
// entry is marked deleted, and it goes to the graveyard until purge_deleted destroys it or
// restore_object brings it back. Roots and meta-objects are refused.
void delete_object(Object *o) {
    State &s = state();
    ObjRecord *r = find_record(o);
    if (!r) {
        ERROR_internal(__FILE__, __LINE__, "OM_delete_object of &%p, which is not an object",
                       static_cast<void *>(o));
        return;
    }
    if ((o->ask_header_flags() & Orv::OM::OM_FLAG_DELETED) || r->deleting) {
        ERROR_internal(__FILE__, __LINE__, "OM_delete_object of &%p, which is already deleted",
                       static_cast<void *>(o));
        return;
    }
    if (r->meta || Orv::OM::IsSubClass(o->ask_class_id(), Orv::OM::RootObjectClassId)) {
        ERROR_internal(__FILE__, __LINE__,
                       "OM_delete_object of &%p, a root or meta-object, refused",
                       static_cast<void *>(o));
        return;
    }
    // The deleting mark makes a second delete of this object, through an ownership cycle or from
    // an event handler, stop at the check above instead of recursing.
    r->deleting = true;
    // The owner deletes what it owns first.
    for (Object *sub : owned_objects(o))
        if (is_live(sub))
            delete_object(sub);
    // The event fires before the flag is set, so handlers still see the object as live, after its
    // sub-objects' own DELETED events.
    unsigned tag = tag_of(o);
    if (tag)
        fire_event(TAG_EVENT_DELETED, tag);
    r = find_record(o); // handlers may have changed the maps
    if (r)
        r->deleting = false;
    ObjectAccess::set_flags(o, o->ask_header_flags() | Orv::OM::OM_FLAG_DELETED);
    if (tag) {
        if (TagInfo *info = s.tags.find(tag))
            info->deleted = true;
    }
    if (r)
        s.graveyard.bury(*r, o);
}

// Undoes delete_object in the reverse order: the owner is cleared, raised and announced before its
// owned sub-objects that are still deleted. Returns false for non-objects and for objects that are
// not deleted.
bool restore_object(Object *o) {
    State &s = state();
    ObjRecord *r = find_record(o);
    if (!r || !(o->ask_header_flags() & Orv::OM::OM_FLAG_DELETED))
        return false;
    ObjectAccess::set_flags(o, o->ask_header_flags() & ~unsigned(Orv::OM::OM_FLAG_DELETED));
    s.graveyard.raise(*r);
    unsigned tag = tag_of(o);
    if (tag) {
        if (TagInfo *info = s.tags.find(tag))
            info->deleted = false;
        fire_event(TAG_EVENT_RESTORED, tag);
    }
    for (Object *sub : owned_objects(o))
        if (sub->ask_header_flags() & Orv::OM::OM_FLAG_DELETED)
            restore_object(sub);
    return true;
}

} // namespace

// Core classes are registered before anything can be created. Data managers start as "RM" with id
// 1 and "OM" with id 2.
State::State() {
    register_core_classes(*this);
    data_managers = {"RM", "OM"};
    ERROR_register_decoder_fn(OM_ERROR_NO_OBJECT, 2, ERROR_decode_in_table, om_messages);
}

State &state() {
    // Never destroyed: objects and classes stay valid for other libraries'
    // exit handlers, and everything stays reachable for leak checkers.
    static State *s = new State;
    // The state is built on first call, so whichever entry point runs first registers the core
    // classes.
    return *s;
}

// The host finds an object's record in the object's own header; the map
// costs a bucket and a node, both cold once the session outgrows the cache.
// A direct-mapped front, filled when an object is made or found and cleared
// when it is destroyed, finds the objects a host is working on in one read.
// Entries point into the map's nodes, which stay where they are while the
// map grows.
namespace {
struct RecordSlot {
    const Object *object;
    ObjRecord *record;
};
constexpr std::size_t kRecordSlots = 4096;
RecordSlot g_records[kRecordSlots];

// Shifting by 4 drops low address bits that alignment keeps mostly equal, so neighbouring objects
// spread over the slots: address 0x1230 gives 0x123, which is slot 291.
RecordSlot &record_slot(const Object *object) {
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    return g_records[(address >> 4) % kRecordSlots];
}

// The cache slot is cleared before the map entry goes, so a later object at the same address never
// finds a stale record. Raising the record from the graveyard keeps a purge from listing an object
// that is being freed.
void forget_record(const Object *object) {
    RecordSlot &slot = record_slot(object);
    if (slot.object == object)
        slot = RecordSlot{};
    State &s = state();
    auto found = s.objects.find(object);
    if (found == s.objects.end())
        return;
    s.graveyard.raise(found->second);
    s.objects.erase(found);
}

} // namespace

// A cache hit answers with no map look-up; a miss fills the slot from the map. Records of deleted
// objects are still found, so a result here does not mean the object is live.
ObjRecord *find_record(const Object *object) {
    if (!object)
        return nullptr;
    RecordSlot &slot = record_slot(object);
    if (slot.object == object)
        return slot.record;
    State &s = state();
    auto it = s.objects.find(object);
    if (it == s.objects.end())
        return nullptr;
    slot = RecordSlot{object, &it->second};
    return &it->second;
}

bool is_live(const Object *object) {
    return find_record(object) && !(object->ask_header_flags() & Orv::OM::OM_FLAG_DELETED);
}

// A tagged object answers the tag in its header; any other object answers its special tag, which
// is 0 until OM_ask_special_tag assigns one.
unsigned tag_of(const Object *object) {
    const ObjRecord *r = find_record(object);
    if (!r)
        return 0;
    if (is_tagged(object))
        return static_cast<const Orv::OM::TaggedObject *>(object)->ask_tag();
    return r->special_tag;
}

// The host's tag table is an array indexed by the tag; a hash map pays a
// division on every look-up. A direct-mapped front of the map, filled when a
// tag is given (so a look-up only reads) and cleared when it is taken back,
// gives the wrapped calls the array's cost. Entries point into the table's
// pages, where an entry stays until its tag is removed.
namespace {
struct FrontSlot {
    unsigned tag;
    const TagInfo *info;
};
constexpr unsigned kFrontSlots = 4096;
FrontSlot g_front[kFrontSlots];
} // namespace

// The entry is overwritten with the object and its other fields reset. Two tags that share a slot
// evict each other: tags 5 and 4101 both use slot 5, and the one evicted is then found through the
// map.
void add_tag(unsigned tag, Object *object) {
    TagInfo &info = state().tags.add(tag);
    info = TagInfo{object, false, 0, 0};
    g_front[tag % kFrontSlots] = FrontSlot{tag, &info};
}

// The slot is cleared only if it still holds this tag, since another tag may have taken it.
void remove_tag(unsigned tag) {
    FrontSlot &slot = g_front[tag % kFrontSlots];
    if (slot.tag == tag)
        slot = FrontSlot{};
    state().tags.erase(tag);
}

// Empty slots hold tag 0 with null info, so tag 0 is never served from the cache. Deleted entries
// are returned too; callers check deleted.
const TagInfo *find_tag(unsigned tag) {
    const FrontSlot &slot = g_front[tag % kFrontSlots];
    if (slot.tag == tag && tag != 0)
        return slot.info;
    return state().tags.find(tag);
}

// Reusable tags are taken from the front, skipping 0 and tags still in the table. Otherwise
// next_tag counts past 0 and taken tags: with next_tag at 7 and 7 in use, this answers 8 and
// leaves next_tag at 9.
unsigned allocate_tag() {
    State &s = state();
    while (!s.reusable_tags.empty()) {
        unsigned t = s.reusable_tags.front();
        s.reusable_tags.erase(s.reusable_tags.begin());
        if (t != 0 && !s.tags.contains(t))
            return t;
    }
    while (s.next_tag == 0 || s.tags.contains(s.next_tag))
        ++s.next_tag;
    return s.next_tag++;
}

void fire_event(TAG_event_t event, unsigned tag) {
    // Handlers registered by a handler hear the next event, not this one;
    // the list is read by position, since a handler may make it grow.
    const std::vector<EventCallback> &callbacks = state().callbacks;
    const std::size_t count = callbacks.size();
    for (std::size_t i = 0; i < count && i < callbacks.size(); ++i) {
        // The callback is copied before the call, since a handler that registers another may move
        // the vector's storage.
        const EventCallback cb = callbacks[i];
        cb.fn(event, tag, cb.user_data);
    }
}

// Allocates the size the class reports, zeroes it, and runs the class's create callback there
// while the thread's under-construction entry marks the memory. It then sets the class, records
// the object, gives a tagged object a fresh tag, runs prepare, and finally fires CREATED.
Object *create_object(int class_id, int memory_kind, void *data, bool meta,
                      const std::function<void(Object *)> &prepare) {
    const ClassInfo *c = find_class(class_id);
    if (!c || !c->create || !c->size) {
        ERROR_internal(__FILE__, __LINE__, "cannot create an object of class %d (%s)", class_id,
                       c ? "no create callback" : "unknown class");
        return nullptr;
    }
    Orv::OM::CreateCallback create = c->create;
    std::size_t size = c->size(nullptr);
    if (size < sizeof(Object)) {
        ERROR_internal(__FILE__, __LINE__, "class %s answers an object size of %zu",
                       c->full_name.c_str(), size);
        return nullptr;
    }
    void *memory = Orv::Memory::CppMemory::allocate(size);
    if (!memory) {
        ERROR_internal(__FILE__, __LINE__, "no memory for an object of class %s",
                       c->full_name.c_str());
        return nullptr;
    }
    std::memset(memory, 0, size);
    // The outer entry is saved and restored, on success and on exception, so creating an object
    // from inside a constructor does not lose it.
    UnderConstruction saved = under_construction;
    under_construction = {memory, class_id};
    Object *o = nullptr;
    try {
        o = create(memory, memory_kind, data);
    } catch (...) {
        under_construction = saved;
        Orv::Memory::CppMemory::free(memory);
        throw;
    }
    under_construction = saved;
    if (!o) {
        Orv::Memory::CppMemory::free(memory);
        ERROR_internal(__FILE__, __LINE__, "create callback of class %s made no object",
                       state().classes[static_cast<std::size_t>(class_id)].full_name.c_str());
        return nullptr;
    }
    if (static_cast<void *>(o) != memory) {
        // Not an object the factory can manage; leave it as it is.
        ERROR_internal(__FILE__, __LINE__, "create callback of class %d built elsewhere", class_id);
        return nullptr;
    }
    ObjectAccess::set_class(o, class_id);
    State &s = state();
    ObjRecord rec;
    rec.size = size;
    rec.meta = meta;
    // The record exists before tagging, prepare and the event, so find_record and is_live already
    // work inside prepare and the handlers.
    s.objects[o] = rec;
    unsigned tag = 0;
    if (is_tagged(o)) {
        tag = allocate_tag();
        ObjectAccess::set_tag(static_cast<Orv::OM::TaggedObject *>(o), tag);
        add_tag(tag, o);
        // Meta-objects are never marked newly created.
        if (!meta)
            ObjectAccess::set_flags(o, o->ask_header_flags() | Orv::OM::OM_FLAG_NEWLY_CREATED);
    }
    if (prepare)
        prepare(o);
    // Only now is the object complete: handlers may call its virtuals.
    if (tag)
        fire_event(TAG_EVENT_CREATED, tag);
    return o;
}

// Frees the object for good: string attributes are released, the tag is removed, the record and
// cache slot are forgotten, then the destructor runs and the memory is returned. Addresses without
// a record are ignored.
void destroy_object(Object *o) {
    State &s = state();
    auto it = s.objects.find(o);
    if (it == s.objects.end())
        return;
    std::size_t size = it->second.size;
    // String attributes hold copies the object manager made.
    for (int index : all_attributes(o->ask_class_id())) {
        const AttrInfo *a = find_attribute(index);
        if (!a || a->type != Orv::OM::OM_ATTR_STRING || a->offset < 0 ||
            static_cast<std::size_t>(a->offset) + sizeof(char *) > size)
            continue;
        char **slot = reinterpret_cast<char **>(reinterpret_cast<char *>(o) + a->offset);
        // free of null does nothing, so unset string members are handled too.
        std::free(*slot);
        *slot = nullptr;
    }
    unsigned tag = tag_of(o);
    if (tag)
        remove_tag(tag);
    forget_record(o);
    o->~Object();
    Orv::Memory::CppMemory::free(o);
}

// Only a tag whose entry is marked deleted can be restored; unknown or live tags answer false.
bool restore_tag(unsigned tag) {
    State &s = state();
    const TagInfo *info = s.tags.find(tag);
    if (info == nullptr || !info->deleted)
        return false;
    return restore_object(info->object);
}

// Takes every buried object at once. Live owners lose their pointers to doomed sub-objects before
// any memory is freed.
void purge_deleted() {
    State &s = state();
    const std::vector<Object *> dead = s.graveyard.take_all();
    std::unordered_set<const Object *> doomed(dead.begin(), dead.end());
    // A live owner may still point at a deleted sub-object (deleted on its
    // own): the pointer must not outlive the memory.
    for (auto &entry : s.objects) {
        // Map keys are const; the pointer is cast so an owning slot can be cleared.
        auto *o = const_cast<Object *>(entry.first);
        if (doomed.count(o))
            continue;
        for (int index : all_attributes(o->ask_class_id())) {
            const AttrInfo *a = find_attribute(index);
            Object **slot = a ? owned_slot(o, *a, entry.second) : nullptr;
            if (slot && doomed.count(*slot))
                *slot = nullptr;
        }
    }
    for (Object *o : dead) {
        // The tag is read before destroy_object removes it. PURGED fires after the memory is gone,
        // so handlers may use only the tag.
        const unsigned tag = tag_of(o);
        destroy_object(o);
        if (tag)
            fire_event(TAG_EVENT_PURGED, tag);
    }
}

} // namespace basalt_om

namespace Orv {
namespace OM {

Object::Object(int memory_kind, void *data) : m_class_id(0), m_flags(0) {
    CustomConstructObjectFunction(this, memory_kind, data);
}

Object::~Object() = default;

void Object::CustomConstructObjectFunction(Object *object, int, void *) {
    // memory_kind and data are the caller's; the stand-in keeps one kind of
    // memory and needs neither.
    const basalt_om::UnderConstruction &u = basalt_om::under_construction;
    // Only the object at the address the factory is filling gets a class id, so an Object built
    // outside the factory keeps 0. The id is stored in 16 bits.
    if (object && static_cast<void *>(object) == u.memory)
        object->m_class_id = static_cast<std::uint16_t>(u.class_id);
}

MethodicObject::MethodicObject(int memory_kind, void *data) : Object(memory_kind, data) {}
MethodicObject::~MethodicObject() = default;
// MethodicObject answers null to the journal-name and sid queries.
char *MethodicObject::ask_journal_class_name() const {
    return nullptr;
}
MethodicObject *MethodicObject::ask_sid_context() const {
    return nullptr;
}
char *MethodicObject::ask_sid() const {
    return nullptr;
}
char *MethodicObject::ask_sid_of_object(const MethodicObject *) const {
    return nullptr;
}
MethodicObject *MethodicObject::ask_object_of_sid(const char *) const {
    return nullptr;
}

TaggedObject::TaggedObject(int memory_kind, void *data)
    : MethodicObject(memory_kind, data), m_tag(0) {}
TaggedObject::~TaggedObject() = default;

bool TaggedObject::IsNewlyCreated() const {
    // The factory sets this flag on tagged objects that are not meta-objects.
    return (ask_header_flags() & OM_FLAG_NEWLY_CREATED) != 0;
}

SubObject::SubObject(int memory_kind, void *data) : MethodicObject(memory_kind, data) {}
SubObject::~SubObject() = default;

VersionedObject::VersionedObject(int memory_kind, void *data) : TaggedObject(memory_kind, data) {}
VersionedObject::~VersionedObject() = default;

Object *ObjectFactory::CreateObject(int class_id, int memory_kind, void *data) {
    // Objects made here are never meta-objects, so delete_object accepts them.
    return basalt_om::create_object(class_id, memory_kind, data, false);
}

// Counts log requests and sets the logged flag, which attribute writes test so that they log an
// object only while the flag is clear.
void OM__log(Object *object) {
    basalt_om::ObjRecord *r = basalt_om::find_record(object);
    if (!r) {
        if (object)
            ERROR_internal(__FILE__, __LINE__, "OM__log of &%p, which is not an object",
                           static_cast<void *>(object));
        return;
    }
    ++r->log_count;
    ObjectAccess::set_flags(object, object->ask_header_flags() | OM_FLAG_LOGGED);
}

} // namespace OM
} // namespace Orv

namespace {

// The member an attribute write goes to, or null (reported) when the write
// does not fit the object.
void *attribute_slot(Object *object, Orv::OM::AttributeId attribute, int type, std::size_t width,
                     const char *what) {
    // A write is refused unless the object is live, the attribute belongs to its class, the type
    // matches, and the member lies within the recorded size.
    const basalt_om::ObjRecord *r = basalt_om::find_record(object);
    if (!r || (object->ask_header_flags() & Orv::OM::OM_FLAG_DELETED)) {
        ERROR_internal(__FILE__, __LINE__, "%s on &%p, which is not a live object", what,
                       static_cast<void *>(object));
        return nullptr;
    }
    const basalt_om::AttrInfo *a = basalt_om::find_attribute(attribute.index);
    if (!a || !basalt_om::class_has_attribute(object->ask_class_id(), attribute.index) ||
        a->type != type || a->offset < 0 || static_cast<std::size_t>(a->offset) + width > r->size) {
        ERROR_internal(__FILE__, __LINE__, "%s: attribute %d does not fit object &%p", what,
                       attribute.index, static_cast<void *>(object));
        return nullptr;
    }
    // The object is logged before the slot is handed back, so the log comes ahead of the change.
    if (!object->is_logged())
        Orv::OM::OM__log(object);
    return reinterpret_cast<char *>(object) + a->offset;
}

} // namespace

extern "C" {

void TAG_register_event_cb(TAG_event_cb_t fn, void *user_data) {
    // A null function is ignored. The same function registered twice is called twice per event.
    if (fn)
        basalt_om::state().callbacks.push_back({fn, user_data});
}

// Tag 0 never answers. A deleted object's entry stays until the purge but answers null here.
void *TAG_ask_pointer_of_tag(unsigned tag) {
    if (tag == 0)
        return nullptr;
    const basalt_om::TagInfo *info = basalt_om::find_tag(tag);
    return info != nullptr && !info->deleted ? info->object : nullptr;
}

bool TAG_allocated_tag(unsigned tag) {
    return TAG_ask_pointer_of_tag(tag) != nullptr;
}

unsigned OM_check_tag_class(const char *file, int line, unsigned tag, int class_id) {
    const Object *o = static_cast<const Object *>(TAG_ask_pointer_of_tag(tag));
    if (!o)
        ERROR_raise(file, line, OM_ERROR_NO_OBJECT, "tag %u is not a live object", tag);
    if (!Orv::OM::IsSubClass(o->ask_class_id(), class_id)) {
        const char *has = OM_ask_class_name(o->ask_class_id());
        const char *wanted = OM_ask_class_name(class_id);
        ERROR_raise(file, line, OM_ERROR_WRONG_CLASS, "tag %u is an object of class %s, not %s",
                    tag, has ? has : "(unknown)", wanted ? wanted : "(unknown)");
    }
    // The tag comes back unchanged when both checks pass, so the call can wrap a tag inline.
    return tag;
}

Object *OM_check_object_class(const char *file, int line, const Object *object, int class_id) {
    if (!basalt_om::is_live(object))
        ERROR_raise(file, line, OM_ERROR_NO_OBJECT, "&%p is not a live object",
                    static_cast<const void *>(object));
    if (!Orv::OM::IsSubClass(object->ask_class_id(), class_id)) {
        const char *has = OM_ask_class_name(object->ask_class_id());
        const char *wanted = OM_ask_class_name(class_id);
        ERROR_raise(file, line, OM_ERROR_WRONG_CLASS, "&%p is an object of class %s, not %s",
                    static_cast<const void *>(object), has ? has : "(unknown)",
                    wanted ? wanted : "(unknown)");
    }
    return const_cast<Object *>(object);
}

Object *OM_create_object(int class_id) {
    return Orv::OM::ObjectFactory::CreateObject(class_id, 1, nullptr);
}

void OM_delete_object(Object *object) {
    if (object)
        basalt_om::delete_object(object);
}

unsigned OM_ask_object_tag(const Object *object) {
    if (!basalt_om::find_record(object) || !basalt_om::is_tagged(object))
        return 0;
    return static_cast<const Orv::OM::TaggedObject *>(object)->ask_tag();
}

// A live untagged object gets a special tag on first ask, kept in its record and the tag table. A
// deleted object without one answers 0.
unsigned OM_ask_special_tag(const Object *object) {
    basalt_om::ObjRecord *r = basalt_om::find_record(object);
    if (!r)
        return 0;
    if (basalt_om::is_tagged(object))
        return static_cast<const Orv::OM::TaggedObject *>(object)->ask_tag();
    if (r->special_tag || !basalt_om::is_live(object))
        return r->special_tag;
    unsigned tag = basalt_om::allocate_tag();
    r->special_tag = tag;
    basalt_om::add_tag(tag, const_cast<Object *>(object));
    return tag;
}

void OM_set_pointer(Object *object, Orv::OM::AttributeId attribute, void *value) {
    void *slot = attribute_slot(object, attribute, Orv::OM::OM_ATTR_POINTER, sizeof(void *),
                                "OM_set_pointer");
    if (slot)
        *static_cast<void **>(slot) = value;
}

void OM_set_string(Object *object, Orv::OM::AttributeId attribute, const char *value) {
    // The copy is made before the slot is checked, so an allocation failure leaves the attribute
    // untouched; a refused write frees it again.
    char *copy = nullptr;
    if (value) {
        copy = static_cast<char *>(std::malloc(std::strlen(value) + 1));
        if (!copy) {
            ERROR_internal(__FILE__, __LINE__, "OM_set_string: no memory");
            return;
        }
        std::strcpy(copy, value);
    }
    void *slot =
        attribute_slot(object, attribute, Orv::OM::OM_ATTR_STRING, sizeof(char *), "OM_set_string");
    if (!slot) {
        std::free(copy);
        return;
    }
    char **member = static_cast<char **>(slot);
    // The old text is freed, so the attribute always owns its string, which destroy_object frees
    // in turn.
    std::free(*member);
    *member = copy;
}

} // extern "C"
