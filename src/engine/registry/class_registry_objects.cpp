// The registry's view of objects: an object's journal class name, type
// checks of tags, template types of template instances and the classes'
// initialisation functions.
#include <cstring>
#include <memory>
#include <string>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/call/c_entry_guard.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/registry/hash_table.hpp"
#include "engine/registry/tag_table.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/managed_services.h"
#include "kelcore/redo_journal.hpp"
#include "kelcore/registry.hpp"

namespace {

// Codes raised by this file. 3615013 is in the journal table ("Attempt to use an object that is
// not alive") and is raised for tag 0. 3615009 is raised when a tag has no object. 1 is raised
// when an object's journal class name finds no registered class.
constexpr int kNullTagCode = 3615013;
constexpr int kNotMethodicCode = 3615009;
constexpr int kClassNotFoundCode = 1;

// Tag to a persistent cell holding the class that the template instance
// with that tag holds.
kel_hash_table g_template_types = {KEL_HASH_TAG, 0, 0, nullptr};

// A cell of the template-type table. kel_set_template_type allocates it with SM_alloc_persistent,
// and SM_free releases it when the tag is taken, forgotten or the table is reset. A tag holds at
// most one cell.
struct TemplateCell {
    KEL_type_class_s *klass;
};

// Deleter for names that KEL_ask_object_class_name allocates, so that each return path releases
// them with SM_free.
struct SmFree {
    void operator()(char *text) const { SM_free(text); }
};
using SmString = std::unique_ptr<char, SmFree>;

// Passed to kel_hash_clear, so that resetting the table frees every cell it held.
void free_cell(void *cell) { SM_free(cell); }

// Journal classes of live objects found before, so that a call whose
// objects were met before neither asks them for their class name nor looks
// the name up. The table follows the live objects: a tag leaves it when its
// object is deleted or its number is given anew. A fixed front indexed by
// the tag answers most calls with one read.
struct TagClass {
    // 0 in a slot that is empty or cleared. Callers reject tag 0, so an empty slot never matches.
    unsigned tag;
    // kel_class_generation() when the class was found. Any later record change makes it differ,
    // and the entry is then ignored.
    unsigned generation;
    // The tag's object pointer when cached. If the tag number is given to a new object, the
    // pointer differs and the entry misses.
    const void *object;
    KEL_type_class_s *klass;
};
// The front is indexed by tag % 1024, so tags 5 and 1029 share slot 5 and the later one overwrites
// the earlier. Both stay in live_tag_classes, which holds one entry per tag.
constexpr unsigned kTagClassSlots = 1024;
TagClass g_tag_classes[kTagClassSlots];

// Allocated once and never deleted, so it stays usable while other static objects are being
// destroyed.
Orv::Kel::TagTable<TagClass> &live_tag_classes() {
    static auto *classes = new Orv::Kel::TagTable<TagClass>;
    return *classes;
}

} // namespace

/* ---- journal class names ---- */

char *KEL_ask_object_class_name(unsigned tag) {
    // Tag 0 is refused before any lookup.
    if (tag == 0)
        ERROR_raise(__FILE__, __LINE__, kNullTagCode, "Null tag");
    // Above checking level 0 the object-manager class is checked too. A mismatch is only logged.
    if (MACH__checking_level > 0)
        kel_report_tag_class_mismatch(tag, Orv::OM::MethodicObjectClassId);
    auto *object = static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
    // A tag naming no object prints the error context and raises 3615009.
    if (object == nullptr) {
        OM_error_print_object(nullptr);
        ERROR_raise(__FILE__, __LINE__, kNotMethodicCode, "Tag %d not OM_methodic_object",
                    static_cast<int>(tag));
    }
    // A methodic object's own journal name wins. When it gives null, the fixed names chosen by
    // class id are tried.
    if (auto *methodic = dynamic_cast<Orv::OM::MethodicObject *>(object)) {
        if (char *name = methodic->ask_journal_class_name())
            return name;
    }
    // The first matching class-id test decides the name, so the order of these tests matters for a
    // class that is a subclass of several.
    const int class_id = object->ask_class_id();
    if (Orv::OM::IsSubClass(class_id, Orv::OM::SchemaClassId))
        return SM_string_copy("OMSchema");
    if (Orv::OM::IsSubClass(class_id, Orv::OM::ClassClassId))
        return SM_string_copy("OMClass");
    if (Orv::OM::IsSubClass(class_id, Orv::OM::AttributeClassId))
        return SM_string_copy("OMAttribute");
    if (Orv::OM::IsSubClass(class_id, Orv::OM::TaggedObjectClassId))
        return SM_string_copy("QXObject");
    // No journal name. The caller receives nothing to free.
    return nullptr;
}

// Returns 0 when the name was copied, 1 for tag 0 or no name, 3 when the buffer is missing or too
// small, and otherwise the code of a raised error. For example, the name "A.B" (length 3) fits
// size 4, but size 3 gives 3. Whenever the buffer has room it is left empty unless the copy
// succeeds.
int KEL_ask_object_class_name(unsigned tag, int size, char *buffer) {
    // The buffer is only touched where it has room.
    const bool has_room = buffer != nullptr && size > 0;
    if (has_room)
        buffer[0] = '\0';
    if (tag == 0)
        return 1;
    // A dead tag raises 3615009, which is answered, not thrown at a C caller.
    SmString name;
    // kel_c_entry runs the first lambda. The second lambda turns a raised error's code into the
    // return value, so nothing is thrown to the C caller.
    const int code = kel_c_entry(
        "KEL_ask_object_class_name",
        [&] {
            name.reset(KEL_ask_object_class_name(tag));
            return 0;
        },
        [](int error) { return error; });
    if (code != 0)
        return code;
    if (!name)
        return 1;
    const size_t length = std::strlen(name.get());
    // size - 1 leaves room for the terminator.
    if (!has_room || length > static_cast<size_t>(size - 1))
        return 3;
    // Copies the terminator along with the text.
    std::memcpy(buffer, name.get(), length + 1);
    return 0;
}

// The namespace comes from the registered record's full name, and the short name from the object's
// own journal name. For full_name "A.B.C", ns is SM_string_ncopy(…, 3), which is "A.B". With no
// dot, ns is null. The caller owns and frees both results, and a result the caller does not want
// is freed here.
void KEL_ask_object_class_and_namespace(unsigned tag, char **short_name, char **name_space) {
    SmString name(KEL_ask_object_class_name(tag));
    KEL_type_class_s *klass = name ? KEL_lookup_class(name.get()) : nullptr;
    if (klass == nullptr) {
        // The name is copied into a std::string and freed before raising, so the message does not
        // read freed memory and the name is not leaked.
        const std::string shown = name ? name.get() : "(null)";
        name.reset();
        ERROR_raise(__FILE__, __LINE__, kClassNotFoundCode,
                    "Automation class with name %s could not be found", shown.c_str());
    }
    const char *last_dot = std::strrchr(klass->full_name, '.');
    char *ns = last_dot != nullptr
                   ? SM_string_ncopy(klass->full_name, static_cast<int>(last_dot - klass->full_name))
                   : nullptr;
    const char *dot = std::strrchr(name.get(), '.');
    // With no dot, the name buffer itself is handed over rather than copied.
    char *short_copy = dot != nullptr ? SM_string_copy(dot + 1) : name.release();
    if (short_name != nullptr)
        *short_name = short_copy;
    else
        SM_free(short_copy);
    if (name_space != nullptr)
        *name_space = ns;
    else
        SM_free(ns);
}

/* ---- type checks ---- */

namespace {

// The class kept for the tag's object, else asked of the host by name and
// kept for the next call when cached.
__attribute__((noinline)) KEL_type_class_s *ask_class_of_tag(unsigned tag, const void *object,
                                                             bool cached) {
    // The slow path. On a hit in the backing table, or after a fresh lookup, the front slot is
    // overwritten, which evicts whichever tag held it.
    TagClass &front = g_tag_classes[tag % kTagClassSlots];
    if (cached) {
        // The backing table is used only when caching. Its entry counts only if both the
        // generation and the object pointer still match.
        const TagClass *kept = live_tag_classes().Find(tag);
        if (kept != nullptr && kept->generation == kel_class_generation() &&
            kept->object == object) {
            // Copied into the front so that the next call for this tag hits in
            // kel_class_of_live_tag.
            front = *kept;
            return front.klass;
        }
    }
    // Asks the host for the name, then looks up the record. This is the costly path the cache
    // avoids.
    SmString name(KEL_ask_object_class_name(tag));
    if (!name)
        return nullptr;
    KEL_type_class_s *klass = KEL_lookup_class(name.get());
    // Only classes that are found are kept. A name that finds no record is asked again on each
    // call.
    if (cached && klass != nullptr) {
        front = TagClass{tag, kel_class_generation(), object, klass};
        bool inserted = false;
        // The entry that Insert returns is overwritten with front, so an out-of-date entry already
        // kept for the tag is replaced too.
        if (TagClass *kept = live_tag_classes().Insert(tag, front, inserted))
            *kept = front;
    }
    return klass;
}

} // namespace

// The fast path is one read of the front slot. The tag, generation and object must all match.
KEL_type_class_s *kel_class_of_live_tag(unsigned tag, const void *object) {
    if (tag == 0)
        return nullptr;
    const TagClass &known = g_tag_classes[tag % kTagClassSlots];
    // Above checking level 0 every object is checked again on each call.
    const bool cached = MACH__checking_level == 0 && object != nullptr;
    if (cached && known.tag == tag && known.generation == kel_class_generation() &&
        known.object == object)
        return known.klass;
    return ask_class_of_tag(tag, object, cached);
}

KEL_type_class_s *kel_class_of_tag(unsigned tag) {
    // Looks up the object once and passes it on. Tag 0 gives null without a lookup.
    return tag != 0 ? kel_class_of_live_tag(tag, TAG_ask_pointer_of_tag(tag)) : nullptr;
}

void kel_forget_class_of_tag(unsigned tag) {
    // The front slot is cleared only if it holds this tag, because it may belong to another tag
    // with the same remainder. Forgetting 1029 leaves tag 5's slot untouched.
    TagClass &known = g_tag_classes[tag % kTagClassSlots];
    if (known.tag == tag)
        known = TagClass{};
    live_tag_classes().Erase(tag);
}

void kel_check_tag_type(unsigned tag, KEL_type_class_s *expected) {
    // With tag 0 or no expected class, nothing is checked.
    if (tag == 0 || expected == nullptr)
        return;
    kel_check_tag_class(tag, kel_class_of_tag(tag), expected);
}

void kel_check_tag_class(unsigned tag, KEL_type_class_s *klass, KEL_type_class_s *expected) {
    // A class that cannot be found is not counted as a mismatch. It is logged only while
    // recording, and then the call returns without error.
    if (klass == nullptr) {
        if (KEL_get_journal_state().IsRecording()) {
            if (MACH__checking_level > 0)
                kel_report_tag_class_mismatch(tag, Orv::OM::ObjectClassId);
            OM_error_print_object(static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag)));
            ERROR_lprintf("Can not get journal class for object %u, expected type %s: can't type "
                          "check\n",
                          tag, expected->full_name);
        }
        return;
    }
    // No compatible class between the object's class and the expected one counts as a type-check
    // failure.
    if (kel_find_compatible_class(klass, expected) == nullptr)
        kel_report_type_check_failure(tag, expected);
}

/* ---- template types ---- */

void kel_create_template_type_table() {
    // A bucket count of 0 means the table has not been made yet. kel_set_template_type calls this,
    // so the table is made on first use.
    if (g_template_types.bucket_count == 0)
        kel_hash_init(KEL_HASH_TAG, &g_template_types);
}

void kel_reset_template_type_table() {
    // Frees every cell before emptying the table, then makes the table again.
    kel_hash_clear(&g_template_types, free_cell);
    kel_hash_init(KEL_HASH_TAG, &g_template_types);
}

void kel_forget_template_type(unsigned tag) {
    // The true flag takes the cell out of the table, and the cell is then freed.
    SM_free(kel_hash_find(&g_template_types, tag, true));
}

KEL_type_class_s *kel_take_template_type(unsigned tag) {
    // Hands back the class and frees the cell, so the tag no longer has a template type.
    auto *cell = static_cast<TemplateCell *>(kel_hash_find(&g_template_types, tag, true));
    KEL_type_class_s *klass = cell != nullptr ? cell->klass : nullptr;
    SM_free(cell);
    return klass;
}

void kel_set_template_type(unsigned tag, KEL_type_class_s *klass) {
    if (tag == 0)
        return;
    kel_create_template_type_table();
    // An existing cell is updated in place rather than given a second cell.
    if (auto *cell = static_cast<TemplateCell *>(kel_hash_find(&g_template_types, tag, false))) {
        cell->klass = klass;
        return;
    }
    auto *cell = static_cast<TemplateCell *>(SM_alloc_persistent(sizeof(TemplateCell)));
    cell->klass = klass;
    kel_hash_insert(&g_template_types, tag, cell);
}

void KEL_AssociateTemplateTypeClass(Orv::OM::Object *object, KEL_type_class_s *klass) {
    const Orv::Kel::JournalState state = KEL_get_journal_state();
    // Recorded only while recording and internally paused but not paused, and never during redo.
    if (!(state.IsRecording() && state.IsInternallyPaused() && !state.IsPaused()) ||
        Orv::Kel::RedoJournal::IsRedoing())
        return;
    kel_set_template_type(KEL_ask_object_tag(object), klass);
}

// A sub-object is named by its special tag, as everywhere in the journal.
KEL_type_class_s *KEL_GetTemplateType(Orv::OM::Object *object) {
    // A tag of 0, no cell, a cell without a class, a class without template_arg_name, or an
    // argument name that is not registered all fall back to the "TaggedObject" record. The result
    // is null if that name is not registered either.
    const unsigned tag = KEL_ask_object_tag(object);
    if (tag != 0) {
        auto *cell = static_cast<TemplateCell *>(kel_hash_find(&g_template_types, tag, false));
        // The answer is the class named by the held class's template_arg_name, not the held class
        // itself.
        if (cell != nullptr && cell->klass != nullptr && cell->klass->template_arg_name != nullptr) {
            if (KEL_type_class_s *held = KEL_lookup_class(cell->klass->template_arg_name))
                return held;
        }
    }
    return KEL_lookup_class("TaggedObject");
}

/* ---- initialisation functions ---- */

void kel_call_initialisation_function(Orv::OM::Object *object, bool flag) {
    // Objects that are not methodic, that have no journal name, or whose name is not registered
    // get no call.
    auto *methodic = dynamic_cast<Orv::OM::MethodicObject *>(object);
    if (methodic == nullptr)
        return;
    SmString name(methodic->ask_journal_class_name());
    if (!name)
        return;
    KEL_type_class_s *klass = KEL_lookup_class(name.get());
    if (klass == nullptr)
        return;
    // Resolving defines the class through its binding file, which makes init_fn available. It is
    // read only after that.
    kel_resolve_class(klass);
    if (klass->init_fn != nullptr)
        klass->init_fn(KEL_ask_object_tag(object), flag);
}
