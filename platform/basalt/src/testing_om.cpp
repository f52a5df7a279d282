// Test hooks of the object manager and its configurable test classes.
#include <algorithm>
#include <new>

#include "basalt/sm.h"
#include "basalt/testing_om.h"
#include "om_state.hpp"

using Orv::OM::MethodicObject;
using Orv::OM::Object;
using Orv::OM::ObjectAccess;

namespace basalt_test {

// The addresses of these ids go into the attribute tables built in register_classes.
Orv::OM::AttributeId SidObject::ownedAttId = {0, -1, -1};
Orv::OM::AttributeId SidObject::valueAttId = {0, -1, -1};
Orv::OM::AttributeId SidObject::labelAttId = {0, -1, -1};
Orv::OM::AttributeId SubObj::valueAttId = {0, -1, -1};

namespace {

// Zero until register_classes has run; sub_obj_class_id being non-zero is what marks registration
// as done.
int sid_object_class_id = 0;
int sub_obj_class_id = 0;
// Passed to every registrant below together with its count of 2.
const char *const test_schema_names[] = {"BASALT_TEST", "basalt_test"};

// Gives a fresh SM_string_copy of the configured name, or null when has_journal_class is false.
char *journal_class_of(const SidConfig &c) {
    return c.has_journal_class ? SM_string_copy(c.journal_class.c_str()) : nullptr;
}
char *sid_of(const SidConfig &c) {
    return c.has_sid ? SM_string_copy(c.sid.c_str()) : nullptr;
}
// Linear search of the configured (object, sid) pairs; the first pair whose object matches wins,
// and the sid comes back as a fresh copy.
char *sid_of_child(const SidConfig &c, const MethodicObject *child) {
    for (const auto &entry : c.children)
        if (entry.first == child)
            return SM_string_copy(entry.second.c_str());
    return nullptr;
}
// A null sid finds nothing; otherwise the first pair whose stored sid equals the given text gives
// its object.
MethodicObject *child_of_sid(const SidConfig &c, const char *sid) {
    if (!sid)
        return nullptr;
    for (const auto &entry : c.children)
        if (entry.second == sid)
            return const_cast<MethodicObject *>(entry.first);
    return nullptr;
}

} // namespace

struct TestClassAccess {
    // The object manager supplies the memory; the object is placement-constructed there, and null
    // memory gives null without constructing anything.
    static Object *create_sid_object(void *memory, int kind, void *data) {
        return memory ? new (memory) SidObject(kind, data) : nullptr;
    }
    static Object *create_sub_obj(void *memory, int kind, void *data) {
        return memory ? new (memory) SubObj(kind, data) : nullptr;
    }
    // The argument is ignored: every instance of a class built on these callbacks has the fixed
    // C++ size.
    static std::size_t size_sid_object(void *) { return sizeof(SidObject); }
    static std::size_t size_sub_obj(void *) { return sizeof(SubObj); }

    // Runs at most once per process in effect: later calls return as soon as sub_obj_class_id is
    // non-zero. SubObj is registered first, and SidObject's owned attribute names it as its target
    // class.
    static void register_classes() {
        if (sub_obj_class_id)
            return;
        static const char *const sub_short[] = {"SubObj"};
        // The table is value-initialized and then filled field by field in the order that
        // ClassAttributeStruct declares them.
        Orv::OM::ClassAttributeStruct sub_attrs[1] = {};
        sub_attrs[0] = {&sub_obj_class_id,
                        &SubObj::valueAttId,
                        OM_null_attribute,
                        "value",
                        1,
                        0,
                        Orv::OM::OM_ATTR_INT,
                        1,
                        BASALT_OM_OFFSETOF(SubObj, m_value),
                        {},
                        0,
                        nullptr,
                        {}};
        // The address of sub_obj_class_id is passed here along with the factory and size
        // callbacks; the guard above reads that variable on every later call.
        Orv::OM::ClassRegistrant sub("basalt_test::SubObj", 1, sub_short, &sub_obj_class_id, 2,
                                     0x1200, 1, sub_attrs, "Orv::OM::SubObject", "basalt_test", 2,
                                     test_schema_names, 0, create_sub_obj, size_sub_obj, nullptr,
                                     nullptr);
        static const char *const sid_short[] = {"SidObject"};
        static const char *const owned_targets[] = {"basalt_test::SubObj"};
        Orv::OM::ClassAttributeStruct sid_attrs[3] = {};
        sid_attrs[0] = {&sid_object_class_id,
                        &SidObject::ownedAttId,
                        OM_null_attribute,
                        "owned",
                        3,
                        0,
                        Orv::OM::OM_ATTR_POINTER,
                        0x10001,
                        BASALT_OM_OFFSETOF(SidObject, m_owned),
                        {},
                        1,
                        owned_targets,
                        {}};
        sid_attrs[1] = {&sid_object_class_id,
                        &SidObject::valueAttId,
                        OM_null_attribute,
                        "value",
                        4,
                        0,
                        Orv::OM::OM_ATTR_INT,
                        1,
                        BASALT_OM_OFFSETOF(SidObject, m_value),
                        {},
                        0,
                        nullptr,
                        {}};
        sid_attrs[2] = {&sid_object_class_id,
                        &SidObject::labelAttId,
                        OM_null_attribute,
                        "label",
                        5,
                        0,
                        Orv::OM::OM_ATTR_STRING,
                        0x201,
                        BASALT_OM_OFFSETOF(SidObject, m_label),
                        {},
                        0,
                        nullptr,
                        {}};
        // The count 3 matches the three entries of sid_attrs.
        Orv::OM::ClassRegistrant sid("basalt_test::SidObject", 1, sid_short, &sid_object_class_id,
                                     1, 0x1000, 3, sid_attrs, "Orv::OM::TaggedObject",
                                     "basalt_test", 2, test_schema_names, 0, create_sid_object,
                                     size_sid_object, nullptr, nullptr);
    }
};

// Members start empty: no owned object, value 0, no label; m_config starts from its own defaults.
SidObject::SidObject(int memory_kind, void *data)
    : TaggedObject(memory_kind, data), m_owned(nullptr), m_value(0), m_label(nullptr) {}
SidObject::~SidObject() = default;
// Each ask_ method answers only from m_config, so a test shapes the object's replies by editing
// config() before use.
char *SidObject::ask_journal_class_name() const {
    return journal_class_of(m_config);
}
MethodicObject *SidObject::ask_sid_context() const {
    return m_config.context;
}
char *SidObject::ask_sid() const {
    return sid_of(m_config);
}
char *SidObject::ask_sid_of_object(const MethodicObject *child) const {
    return sid_of_child(m_config, child);
}
MethodicObject *SidObject::ask_object_of_sid(const char *sid) const {
    return child_of_sid(m_config, sid);
}

// SubObj answers every ask_ method exactly as SidObject does, from its own m_config.
SubObj::SubObj(int memory_kind, void *data) : SubObject(memory_kind, data), m_value(0) {}
SubObj::~SubObj() = default;
char *SubObj::ask_journal_class_name() const {
    return journal_class_of(m_config);
}
MethodicObject *SubObj::ask_sid_context() const {
    return m_config.context;
}
char *SubObj::ask_sid() const {
    return sid_of(m_config);
}
char *SubObj::ask_sid_of_object(const MethodicObject *child) const {
    return sid_of_child(m_config, child);
}
MethodicObject *SubObj::ask_object_of_sid(const char *sid) const {
    return child_of_sid(m_config, sid);
}

// Registers the test classes on first use, so callers never need a separate setup step.
int SidObjectClassId() {
    TestClassAccess::register_classes();
    return sid_object_class_id;
}

int SubObjClassId() {
    TestClassAccess::register_classes();
    return sub_obj_class_id;
}

// A null journal_class leaves has_journal_class false, so ask_journal_class_name then returns
// null; a null result from OM_create_object is passed straight through.
SidObject *MakeSidObject(const char *journal_class) {
    auto *o = static_cast<SidObject *>(OM_create_object(SidObjectClassId()));
    if (o && journal_class) {
        o->config().has_journal_class = true;
        o->config().journal_class = journal_class;
    }
    return o;
}

SubObj *MakeSubObj(const char *journal_class) {
    auto *o = static_cast<SubObj *>(OM_create_object(SubObjClassId()));
    if (o && journal_class) {
        o->config().has_journal_class = true;
        o->config().journal_class = journal_class;
    }
    return o;
}

// Gives -1 for a null name or parent, or for a parent the manager does not know. The factory is
// chosen by the parent's ancestry: a TaggedObject descendant gets SidObject's layout, and another
// MethodicObject descendant gets SubObj's. Any other parent gets no create or size callback.
// TaggedObject is tested first, so a parent that matches both tests gets SidObject.
int RegisterTestClass(const char *name, const char *parent) {
    if (!name || !parent)
        return -1;
    // This comes first so the two test classes can serve as parents by name.
    TestClassAccess::register_classes();
    int parent_id = OM_lookup_class(parent);
    if (parent_id < 0)
        return -1;
    Orv::OM::CreateCallback create = nullptr;
    Orv::OM::SizeCallback size = nullptr;
    if (Orv::OM::IsSubClass(parent_id, Orv::OM::TaggedObjectClassId)) {
        create = TestClassAccess::create_sid_object;
        size = TestClassAccess::size_sid_object;
    } else if (Orv::OM::IsSubClass(parent_id, Orv::OM::MethodicObjectClassId)) {
        create = TestClassAccess::create_sub_obj;
        size = TestClassAccess::size_sub_obj;
    }
    const char *parent_name = OM_ask_class_name(parent_id);
    // The new class gets no short names, no attributes and no id pointer; its id comes only from
    // the lookup below.
    Orv::OM::ClassRegistrant registrant(name, 0, nullptr, nullptr, 0, 0, 0, nullptr, parent_name,
                                        "basalt_test", 2, test_schema_names, 0, create, size,
                                        nullptr, nullptr);
    // The result comes from a fresh lookup, so whatever registration did is seen through the
    // manager's own table.
    return OM_lookup_class(name);
}

// ---- objects and tags --------------------------------------------------------

unsigned ResetObjects(unsigned first_tag) {
    // Meta objects and RootObject descendants survive; every other recorded object is destroyed.
    basalt_om::State &s = basalt_om::state();
    // Doomed objects are gathered before any is destroyed, so the scan of s.objects is not
    // interleaved with destruction.
    std::vector<Object *> doomed;
    for (const auto &entry : s.objects) {
        const Object *o = entry.first;
        if (!entry.second.meta &&
            !Orv::OM::IsSubClass(o->ask_class_id(), Orv::OM::RootObjectClassId))
            doomed.push_back(const_cast<Object *>(o));
    }
    for (Object *o : doomed)
        basalt_om::destroy_object(o);
    // Empties the deleted-object list as well, so DeletedCount then reads 0.
    s.graveyard.take_all();
    // A root whose head was just destroyed is pointed at nothing and keeps its file.
    for (Orv::OM::RootObject *root : s.roots)
        if (root->ask_head() && !s.objects.count(root->ask_head()))
            ObjectAccess::set_root(root, nullptr, root->ask_file());
    s.printed.clear();
    s.undo_bytes.clear();
    s.reusable_tags.clear();
    // The next tag is the larger of first_tag and one past every tag still in use, with 0 treated
    // as 1. With tags 4 and 9 left, first_tag 0 gives 10 and first_tag 20 gives 20.
    unsigned next = first_tag ? first_tag : 1;
    s.tags.for_each([&next](unsigned tag, const basalt_om::TagInfo &) {
        next = std::max(next, tag + 1);
    });
    s.next_tag = next;
    return next;
}

// Refuses tag 0 and any tag still in use. A free tag offered twice is queued twice.
bool ReuseTag(unsigned tag) {
    basalt_om::State &s = basalt_om::state();
    if (tag == 0 || s.tags.contains(tag))
        return false;
    s.reusable_tags.push_back(tag);
    return true;
}

// False when no object has the tag. After the delete, the result is true only if the object is
// still recorded and carries the deleted flag.
bool DeleteTag(unsigned tag) {
    auto *o = static_cast<Object *>(TAG_ask_pointer_of_tag(tag));
    if (!o)
        return false;
    OM_delete_object(o);
    return IsDeleted(o);
}

bool RestoreTag(unsigned tag) {
    return basalt_om::restore_tag(tag);
}

void PurgeDeleted() {
    basalt_om::purge_deleted();
}

// The graveyard's size, narrowed to int.
int DeletedCount() {
    return static_cast<int>(basalt_om::state().graveyard.size());
}

// The record is checked first, and && stops there, so a pointer the manager does not know is never
// dereferenced.
bool IsDeleted(const Object *object) {
    return basalt_om::find_record(object) &&
           (object->ask_header_flags() & Orv::OM::OM_FLAG_DELETED);
}

// The int is cast to TAG_event_t without a range check.
void FireTagEvent(int event, unsigned tag) {
    basalt_om::fire_event(static_cast<TAG_event_t>(event), tag);
}

void ClearTagEventCallbacks() {
    basalt_om::state().callbacks.clear();
}

// Unknown objects are ignored. Only the newly-created bit changes; every other header flag is
// kept.
void SetNewlyCreated(Object *object, bool newly_created) {
    if (!basalt_om::find_record(object))
        return;
    unsigned flags = object->ask_header_flags();
    if (newly_created)
        flags |= Orv::OM::OM_FLAG_NEWLY_CREATED;
    else
        flags &= ~unsigned(Orv::OM::OM_FLAG_NEWLY_CREATED);
    ObjectAccess::set_flags(object, flags);
}

// ---- files ------------------------------------------------------------------

bool AssignFile(unsigned tag, const char *name, int sub_file_id) {
    basalt_om::State &s = basalt_om::state();
    basalt_om::TagInfo *info = s.tags.find(tag);
    if (!name || info == nullptr || info->deleted)
        return false;
    int file = basalt_om::establish_file(basalt_om::data_manager("RM", true), name);
    info->file = file;
    info->sub_file = sub_file_id;
    // File numbers from establish_file start at 1, hence the index file - 1.
    basalt_om::FileInfo &f = s.files[static_cast<std::size_t>(file - 1)];
    // next_sub_file only grows. If it is 3, assigning sub-file 5 raises it to 6, and assigning
    // sub-file 1 leaves it at 3.
    f.next_sub_file = std::max(f.next_sub_file, sub_file_id + 1);
    return true;
}

// A null name gives 0 without touching the data manager.
int MakeFile(int dm, const char *name) {
    return name ? basalt_om::establish_file(dm, name) : 0;
}

// ---- log, undo bytes, printing --------------------------------------------------

int LogCount(const Object *object) {
    // Objects with no record count as 0.
    const basalt_om::ObjRecord *r = basalt_om::find_record(object);
    return r ? r->log_count : 0;
}

// Clears the logged bit on every recorded object and leaves its other flags alone.
void ClearLoggedFlags() {
    for (auto &entry : basalt_om::state().objects) {
        auto *o = const_cast<Object *>(entry.first);
        ObjectAccess::set_flags(o, o->ask_header_flags() & ~unsigned(Orv::OM::OM_FLAG_LOGGED));
    }
}

// The result is a copy in recorded order; clearing the state later does not change it.
std::vector<SavedUndoBytes> SavedUndo() {
    std::vector<SavedUndoBytes> out;
    for (const basalt_om::SavedBytes &b : basalt_om::state().undo_bytes)
        out.push_back({b.address, b.bytes});
    return out;
}

void ClearSavedUndo() {
    basalt_om::state().undo_bytes.clear();
}

// Also a copy in recorded order, with each entry's object and full flag.
std::vector<PrintedObject> PrintedObjects() {
    std::vector<PrintedObject> out;
    for (const basalt_om::PrintedObject &p : basalt_om::state().printed)
        out.push_back({p.object, p.full});
    return out;
}

void ClearPrintedObjects() {
    basalt_om::state().printed.clear();
}

} // namespace basalt_test
