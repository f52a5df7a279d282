// Internal state of the object manager: registered classes, attributes and
// schemas, the records of live and deleted objects, tags, files and the
// test-visible counters. One instance, made on first use and never destroyed,
// so that registrants of other libraries may use it at load and objects stay
// reachable until the process ends. Main thread only.
#ifndef BASALT_SRC_OM_STATE_HPP
#define BASALT_SRC_OM_STATE_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "basalt/om.hpp"

namespace Orv {
namespace OM {

// Reaches the private header fields of the object classes.
struct ObjectAccess {
    static void set_class(Object *o, int id) { o->m_class_id = static_cast<std::uint16_t>(id); }
    static void set_flags(Object *o, unsigned f) { o->m_flags = static_cast<std::uint16_t>(f); }
    static void set_tag(TaggedObject *o, unsigned tag) { o->m_tag = tag; }
    static void set_root(RootObject *r, Object *head, int file) {
        r->m_head = head;
        r->m_file = file;
    }
    static char *&schema_name(Schema *s) { return s->name; }
    static int &class_id(Class *c) { return c->id; }
    static int *attribute_id(Attribute *a) { return a->id; }
    static char *&attribute_name(Attribute *a) { return a->name; }
    static Class *&attribute_class(Attribute *a) { return a->defining_class; }
    // Member offsets of the meta-object attributes.
    static int schema_name_offset();
    static int class_id_offset();
    static int attribute_id_offset();
    static int attribute_name_offset();
    static int attribute_class_offset();
    // Create and size callbacks of the built-in classes that have objects.
    static Object *create_root(void *memory, int kind, void *data);
    static Object *create_schema(void *memory, int kind, void *data);
    static Object *create_class(void *memory, int kind, void *data);
    static Object *create_attribute(void *memory, int kind, void *data);
    static std::size_t size_root(void *);
    static std::size_t size_schema(void *);
    static std::size_t size_class(void *);
    static std::size_t size_attribute(void *);
};

} // namespace OM
} // namespace Orv

namespace basalt_om {

using Orv::OM::Object;

struct AttrInfo {
    int index = 0; // first word of the AttributeId
    std::string name;
    unsigned number = 0;
    int type = 0;
    int count = 0;
    int offset = 0;
    int defining_class = 0;
    int position = 0; // position in the defining class's own list
    std::vector<std::string> targets;
    Orv::OM::Attribute *meta = nullptr;
};

struct ClassInfo {
    int id = 0;
    std::string full_name;
    std::vector<std::string> short_names;
    int number = 0;
    int flags = 0;
    int parent = -1;
    int schema = -1;             // index into State::schemas
    std::vector<int> attributes; // own attributes, global indices
    // Inherited attributes first, then its own: asked on every deletion, so
    // worked out once (a class's attributes are fixed once it exists).
    mutable std::vector<int> all_attributes;
    mutable bool all_attributes_known = false;
    Orv::OM::CreateCallback create = nullptr;
    Orv::OM::SizeCallback size = nullptr;
    Orv::OM::Class *meta = nullptr;
};

struct SchemaInfo {
    std::string full_name;
    std::vector<std::string> names;
    std::vector<int> classes;
    Orv::OM::Schema *meta = nullptr;
    Orv::OM::RootObject *root = nullptr;
};

// A registrant whose parent is not registered yet (all of it copied).
struct PendingAttr {
    int *class_id_var;
    Orv::OM::AttributeId *id_var;
    std::string name;
    unsigned number;
    int type, count, offset;
    std::vector<std::string> targets;
};
struct PendingClass {
    std::string full_name;
    std::vector<std::string> short_names;
    int *id_var;
    int number;
    int flags;
    std::vector<PendingAttr> attributes;
    std::string parent;
    std::string schema_full_name;
    std::vector<std::string> schema_names;
    Orv::OM::CreateCallback create;
    Orv::OM::SizeCallback size;
};

struct ObjRecord {
    // A deleted object's place among the deleted (the graveyard links the
    // records): a restore takes it out without a search. buried is the
    // object while it is there.
    ObjRecord *grave_prev = nullptr;
    ObjRecord *grave_next = nullptr;
    Object *buried = nullptr;
    unsigned special_tag = 0; // 0 until asked (tagged objects use their own)
    int log_count = 0;
    std::size_t size = 0;  // bytes the object occupies
    bool meta = false;     // meta-object or schema root: kept by resets
    bool deleting = false; // inside OM_delete_object (event 2 running)
};

// The deleted objects, in the order they were deleted, linked through their
// records: a deletion and a restore touch only the record they hold already
// (a list of its own keeps a node apart from the record, cold once the
// session's heap is large).
class Graveyard {
public:
    std::size_t size() const { return count_; }
    // Puts the object of r at the end.
    void bury(ObjRecord &r, Object *o) {
        r.buried = o;
        r.grave_prev = tail_;
        r.grave_next = nullptr;
        (tail_ != nullptr ? tail_->grave_next : head_) = &r;
        tail_ = &r;
        ++count_;
    }
    // Takes the object of r out, wherever it is; nothing when it is not in.
    void raise(ObjRecord &r) {
        if (r.buried == nullptr)
            return;
        (r.grave_prev != nullptr ? r.grave_prev->grave_next : head_) = r.grave_next;
        (r.grave_next != nullptr ? r.grave_next->grave_prev : tail_) = r.grave_prev;
        r.grave_prev = r.grave_next = nullptr;
        r.buried = nullptr;
        --count_;
    }
    // The deleted objects in order; the graveyard is left empty.
    std::vector<Object *> take_all() {
        std::vector<Object *> objects;
        objects.reserve(count_);
        while (head_ != nullptr) {
            objects.push_back(head_->buried);
            raise(*head_);
        }
        return objects;
    }

private:
    ObjRecord *head_ = nullptr;
    ObjRecord *tail_ = nullptr;
    std::size_t count_ = 0;
};

struct TagInfo {
    Object *object = nullptr;
    bool deleted = false;
    int file = 0;
    int sub_file = 0;
};

// The handed-out tags by number, as the host's tag table keeps them: in pages
// of neighbouring tags, so that the objects a host made together (and
// deletes, restores or passes together) are found in a few cache lines
// however long the session; a page goes with its last tag, so the table
// follows the live tags, not the numbers handed out. An entry stays where
// it is until its tag is removed.
class TagPages {
public:
    TagInfo *find(unsigned tag) {
        Page *page = page_of(tag);
        return page != nullptr && (page->used & bit(tag)) ? &page->info[tag & kMask] : nullptr;
    }
    const TagInfo *find(unsigned tag) const { return const_cast<TagPages *>(this)->find(tag); }
    bool contains(unsigned tag) const { return find(tag) != nullptr; }
    // The entry of tag, made empty when there was none.
    TagInfo &add(unsigned tag) {
        std::unique_ptr<Page> &page = pages_[tag >> kBits];
        if (!page)
            page = std::make_unique<Page>();
        if (!(page->used & bit(tag))) {
            page->used |= bit(tag);
            page->info[tag & kMask] = TagInfo{};
        }
        return page->info[tag & kMask];
    }
    void erase(unsigned tag) {
        auto page = pages_.find(tag >> kBits);
        if (page == pages_.end())
            return;
        page->second->used &= ~bit(tag);
        if (page->second->used != 0)
            return;
        if (page->second.get() == last_page_)
            last_page_ = nullptr;
        pages_.erase(page);
    }
    // f(tag, entry) for every entry, in no set order.
    template <class F> void for_each(F f) const {
        for (const auto &page : pages_)
            for (unsigned i = 0; i <= kMask; ++i)
                if (page.second->used & (std::uint64_t{1} << i))
                    f(page.first << kBits | i, page.second->info[i]);
    }

private:
    // A page stays under 1 KB: glibc's malloc sweeps every small block freed
    // since the last sweep before it hands out a larger one.
    static constexpr unsigned kBits = 5;
    static constexpr unsigned kMask = (1u << kBits) - 1;
    static std::uint64_t bit(unsigned tag) { return std::uint64_t{1} << (tag & kMask); }
    struct Page {
        std::uint64_t used = 0;
        TagInfo info[kMask + 1];
    };
    // The page last found answers again without the directory: a host
    // works on neighbouring objects, and a wrapped call asks for the same
    // tag several times.
    Page *page_of(unsigned tag) {
        if (last_page_ != nullptr && last_number_ == tag >> kBits)
            return last_page_;
        auto page = pages_.find(tag >> kBits);
        if (page == pages_.end())
            return nullptr;
        last_number_ = tag >> kBits;
        last_page_ = page->second.get();
        return last_page_;
    }
    std::unordered_map<unsigned, std::unique_ptr<Page>> pages_;
    unsigned last_number_ = 0;
    Page *last_page_ = nullptr;
};

struct FileInfo {
    int dm = 0;
    std::string name;
    int next_sub_file = 1;
};

struct EventCallback {
    TAG_event_cb_t fn;
    void *user_data;
};

struct SavedBytes {
    const void *address;
    std::vector<unsigned char> bytes;
};

struct PrintedObject {
    const Object *object;
    bool full;
};

struct State {
    State();

    // classes (index = class id; unused ids hold id 0)
    std::vector<ClassInfo> classes;
    std::map<std::string, int> class_names; // full and short names
    std::vector<AttrInfo> attributes;       // index = AttributeId::index
    std::vector<SchemaInfo> schemas;
    std::vector<PendingClass> pending;

    // objects
    std::unordered_map<const Object *, ObjRecord> objects; // live and deleted
    // Handed-out tags: looked up on every wrapped call, so found in
    // constant time as the host's tag table finds them. Added only through
    // add_tag and removed only through remove_tag, which keep the front
    // table of TAG_ask_pointer_of_tag right.
    TagPages tags;
    Graveyard graveyard; // deleted, in order
    std::vector<Orv::OM::RootObject *> roots;
    unsigned next_tag = 1;
    std::vector<unsigned> reusable_tags; // ReuseTag queue

    // files
    std::vector<std::string> data_managers; // index + 1 = dm id
    std::vector<FileInfo> files;            // index + 1 = file id

    std::vector<EventCallback> callbacks;
    std::vector<SavedBytes> undo_bytes;
    std::vector<PrintedObject> printed;
};

State &state();

// Gives a tag to an object, and takes it back for good.
void add_tag(unsigned tag, Object *object);
void remove_tag(unsigned tag);
// The entry of a handed-out tag (deleted objects' included), or null.
const TagInfo *find_tag(unsigned tag);

// Registration (om_classes.cpp).
const ClassInfo *find_class(int class_id);
void register_pending(PendingClass pending);
int make_schema(const std::string &full_name, const std::vector<std::string> &names);
// Inherited first. Valid until the next class is registered.
const std::vector<int> &all_attributes(int class_id);
const AttrInfo *find_attribute(int index);
bool class_has_attribute(int class_id, int index);

// Objects (om_objects.cpp).
ObjRecord *find_record(const Object *object); // live or deleted
bool is_live(const Object *object);
unsigned tag_of(const Object *object); // own or special tag, 0 if none
unsigned allocate_tag();
void fire_event(TAG_event_t event, unsigned tag);
// prepare, when given, runs on the new object once it has its tag and
// before tag event 1 announces it (meta-objects fill their data there).
Object *create_object(int class_id, int memory_kind, void *data, bool meta,
                      const std::function<void(Object *)> &prepare = nullptr);
void destroy_object(Object *object); // runs the destructor, frees memory
bool restore_tag(unsigned tag);
void purge_deleted();

// Meta-objects (om_meta.cpp).
Orv::OM::Schema *schema_object(int schema);
Orv::OM::Class *class_object(int class_id);
Orv::OM::Attribute *attribute_object(int index);
void materialise_schemas();
void register_core_classes(State &s);

// Files (om_files.cpp).
int data_manager(const std::string &name, bool create);
int establish_file(int dm, const std::string &name);

} // namespace basalt_om

#endif
