// The type registry of automation classes and interfaces: records by name,
// lazy definition and resolution, and the declarations bindings make.
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/str.h"
#include "engine/registry/chained_hash_map.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/registry.hpp"

namespace Orv {
namespace Kel {

// Only the keys are freed: each was copied by kel_register_end_call_hook when first inserted. The
// values are function pointers the map does not own.
EndCallHookMap::~EndCallHookMap() {
    for (auto it = Begin(); it != End(); ++it)
        SM_free(const_cast<char *>(it.key()));
}

} // namespace Kel
} // namespace Orv

namespace {

// Zero before any constructor runs: binding files may register before this
// file's own initialisers.
KEL_type_class_s *g_class_head = nullptr;
// Bumped whenever a record is made, refilled or destroyed, so a caller holding an earlier value of
// kel_class_generation can tell the registry has changed. A duplicate create does not bump it.
unsigned g_class_generation = 0;
// Looked up on the first resolution at checking level 1 or higher. If "Builder" is not yet
// registered, this stays null and the lookup is tried again on later resolutions.
KEL_type_class_s *g_builder_class = nullptr;
KEL_type_class_s *g_feature_builder_class = nullptr;

// Each full and short name to the newest record that has it as either, so
// that a lookup by exact name does not walk the list. Keys point into the
// records' own names, which live as long as the records: for ever. Made on
// first use, for the same reason as the list is zero-initialised.
std::unordered_map<std::string_view, KEL_type_class_s *> &records_by_name() {
    // Allocated with new and never deleted, so the map is not destroyed at exit while records
    // still point into it. Lookups by const char * build a string_view, which measures the name
    // with strlen.
    static auto *names = new std::unordered_map<std::string_view, KEL_type_class_s *>;
    return *names;
}

// Parent names of destroyed classes: readers may still hold them, so they
// are kept (and stay reachable) for the life of the process.
std::vector<char *> &retired_parent_names() {
    // Held on the heap and never freed, like the name map, so the retired strings stay reachable
    // for the whole run.
    static auto *names = new std::vector<char *>;
    return *names;
}

// Superclass, owner and parent-name chains are walked at most this far, so
// that a class named as its own ancestor cannot hang the engine.
constexpr int kMaxChain = 256;

// Zero-filled, so next, flags and pointers start null or zero without being set. Nodes are
// released one by one with SM_free through free_list.
template <class Node>
Node *new_node() {
    return static_cast<Node *>(SM_calloc_persistent(1, sizeof(Node)));
}

template <class Node>
void free_list(Node *node) {
    while (node != nullptr) {
        // next is read before the node is freed; reading it afterwards would touch released
        // memory.
        Node *next = node->next;
        SM_free(node);
        node = next;
    }
}

// Pushes the accessor onto the head of the chosen list, so the newest declaration is found first.
// Repeated names are not rejected. The property pointer is stored as given, not copied, so the
// caller's string must live as long as the record.
void declare_property_accessor(KEL_type_class_s *klass, bool tag_property,
                               const char *property, KEL_replay_fn_t accessor, bool subobject) {
    if (klass == nullptr || property == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Property accessor %s declared without a class or name",
                       property ? property : "(null)");
        return;
    }
    // A reference to the record's own list head, so the assignment below updates the record and
    // not a copy.
    KEL_property_accessor_s *&list =
        tag_property ? klass->tag_property_accessors : klass->ptr_property_accessors;
    auto *node = new_node<KEL_property_accessor_s>();
    node->name = property;
    node->accessor = accessor;
    node->subobject = subobject;
    node->next = list;
    list = node;
}

// Only nodes flagged as subobjects count. Nodes without a name are skipped rather than compared.
bool has_subobject_accessor(const KEL_property_accessor_s *node, const char *property) {
    for (; node != nullptr; node = node->next) {
        if (node->subobject && node->name != nullptr && std::strcmp(node->name, property) == 0)
            return true;
    }
    return false;
}

// Asks the ancestors by parent name first, then the class's own tag and pointer accessors. For
// example, if A has parent B and B declared "Face" as a subobject, then ("A", "Face") is true.
// kel_find_class is called with create set, so an unknown name leaves behind an empty record.
bool is_subobject(const char *class_name, const char *property, int depth) {
    KEL_type_class_s *klass = kel_find_class(class_name, true, true);
    if (klass == nullptr)
        return false;
    if (klass->parent_name != nullptr && depth < kMaxChain) {
        // Resolving runs the superclass's initialiser, so its accessors are declared before the
        // recursive call looks for them.
        if (klass->superclass != nullptr)
            kel_resolve_class(klass->superclass);
        if (is_subobject(klass->parent_name, property, depth + 1))
            return true;
    }
    return has_subobject_accessor(klass->tag_property_accessors, property) ||
           has_subobject_accessor(klass->ptr_property_accessors, property);
}

// Walks the superclass chain and resolves each class on the way. A class matches if it is the
// expected one, or a template instance whose template is the expected one. Interfaces are searched
// only when the expected class is itself an interface.
bool is_subclass(KEL_type_class_s *klass, KEL_type_class_s *expected, int depth) {
    if (klass == nullptr || expected == nullptr || depth > kMaxChain)
        return false;
    int steps = 0;
    for (KEL_type_class_s *current = klass; current != nullptr && steps < kMaxChain;
         current = current->superclass, ++steps) {
        if (!current->resolved)
            kel_resolve_class(current);
        if (!expected->resolved)
            kel_resolve_class(expected);
        if (current == expected || current->template_class == expected)
            return true;
        // A non-interface can only be reached along the superclass chain, so interface lists are
        // not searched for it.
        if (!expected->is_interface)
            continue;
        for (KEL_interface_node_s *node = current->interfaces; node != nullptr; node = node->next) {
            // Interface records are found lazily by name. The file initialiser for the short name
            // runs first, so the interface can register itself. A failed lookup leaves record null
            // and is tried again next time.
            if (node->record == nullptr) {
                Orv::Kel::FileInitializer::InitializeQuiet(kel_short_name(node->name));
                node->record = KEL_lookup_class(node->name);
            }
            // An interface may in turn extend other interfaces. The depth argument stops
            // interfaces that name each other from recursing without end.
            if (node->record != nullptr && is_subclass(node->record, expected, depth + 1))
                return true;
        }
    }
    return false;
}

// Out of line: the common case, the very class expected, is answered
// before this is called, without its frame.
__attribute__((noinline)) KEL_type_class_s *
find_compatible_class(KEL_type_class_s *klass, KEL_type_class_s *expected, int depth) {
    // Answers with the class itself if it already qualifies. Otherwise it searches depth-first
    // through the owned classes of the class and of each superclass, and returns the first owned
    // class at any level that qualifies. Ownership lists are newest-first, so later declarations
    // are tried first.
    if (klass == nullptr || expected == nullptr || depth > kMaxChain)
        return nullptr;
    if (kel_is_subclass(klass, expected))
        return klass;
    int steps = 0;
    for (KEL_type_class_s *current = klass; current != nullptr && steps < kMaxChain;
         current = current->superclass, ++steps) {
        for (KEL_owned_class_s *node = current->owned_classes; node != nullptr; node = node->next) {
            kel_resolve_class(node->owned);
            if (KEL_type_class_s *found = find_compatible_class(node->owned, expected, depth + 1))
                return found;
        }
    }
    return nullptr;
}

// Resolves a dotted member path one segment at a time. For "Body.Face", the head is "Body" with
// length 4 and the rest is "Face". An owned class whose member name is exactly "Body" is found on
// the class or a superclass, then "Face" is looked up inside it. The first member that matches the
// head decides the result, even if the deeper lookup then returns null.
KEL_type_class_s *owned_class(KEL_type_class_s *klass, const char *path, int depth) {
    if (klass == nullptr || path == nullptr || depth > kMaxChain)
        return nullptr;
    const char *dot = std::strchr(path, '.');
    const size_t head_length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
    // An empty rest marks the last segment, which is checked below to return the match itself.
    const char *rest = dot != nullptr ? dot + 1 : "";
    int steps = 0;
    for (KEL_type_class_s *current = klass; current != nullptr && steps < kMaxChain;
         current = current->superclass, ++steps) {
        kel_resolve_class(current);
        for (KEL_owned_class_s *node = current->owned_classes; node != nullptr; node = node->next) {
            KEL_type_class_s *owned = node->owned;
            kel_resolve_class(owned);
            // Classes never declared as owned have no member name, because records start zeroed,
            // so they cannot match.
            const char *member = owned->member_name;
            if (member == nullptr || std::strlen(member) != head_length ||
                std::strncmp(member, path, head_length) != 0)
                continue;
            if (*rest == '\0')
                return owned;
            return owned_class(owned, rest, depth + 1);
        }
    }
    return nullptr;
}

// The record that supplies a class's custom print function: its own, else
// its parent's (by parent name), as far as parent names go.
KEL_type_class_s *custom_print_record(const char *class_name) {
    // For example, if C has no function but its parent P does, P's record is returned. A class
    // with neither a function nor a parent name yields null.
    KEL_type_class_s *klass = kel_find_class(class_name, true, true);
    for (int depth = 0; klass != nullptr && depth < kMaxChain; ++depth) {
        if (klass->custom_print_fn != nullptr)
            return klass;
        if (klass->parent_name == nullptr)
            return nullptr;
        klass = kel_find_class(klass->parent_name, true, true);
    }
    return nullptr;
}

} // namespace

/* ---- records ---- */

const char *kel_short_name(const char *name) {
    // Returns a pointer into the same string, not a copy. "Features.Feature" gives "Feature", and
    // a name without a dot is returned whole.
    if (name == nullptr)
        return nullptr;
    const char *dot = std::strrchr(name, '.');
    return dot != nullptr ? dot + 1 : name;
}

KEL_type_class_s *kel_class_list() { return g_class_head; }

unsigned kel_class_generation() { return g_class_generation; }

// An exact lookup uses the name map, which holds both full and short names. So "Feature" finds the
// newest record whose short name is "Feature". A case-insensitive lookup walks the list instead,
// newest record first, testing the full name and then the short name.
KEL_type_class_s *kel_find_class(const char *name, bool create, bool case_sensitive) {
    if (name == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Class looked up without a name");
        return nullptr;
    }
    if (case_sensitive) {
        auto found = records_by_name().find(name);
        if (found != records_by_name().end())
            return found->second;
    } else {
        for (KEL_type_class_s *klass = g_class_head; klass != nullptr; klass = klass->next) {
            if (STR_compare_i(klass->full_name, name) == 0 ||
                STR_compare_i(klass->short_name, name) == 0)
                return klass;
        }
    }
    // On a miss with create, a record with no parent name is made. It acts as a placeholder that a
    // later real definition fills in instead of being reported as a duplicate.
    return create ? KEL_create_class(name, nullptr) : nullptr;
}

KEL_type_class_s *kel_create_class_record(const char *full_name, const char *parent_name,
                                          bool is_interface) {
    if (full_name == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Class created without a name");
        return nullptr;
    }
    // A record found with a null parent name is a placeholder or a destroyed class, and is
    // refilled here. One that already has a parent name is a duplicate: it is reported and
    // returned unchanged.
    KEL_type_class_s *klass = kel_find_class(full_name, false, true);
    if (klass == nullptr) {
        klass = static_cast<KEL_type_class_s *>(SM_calloc_persistent(1, sizeof(KEL_type_class_s)));
        klass->full_name = SM_string_copy_persistent(full_name);
        klass->short_name = kel_short_name(klass->full_name);
        // New records go on the head of the list, which is why list walks see the newest class
        // first.
        klass->next = g_class_head;
        g_class_head = klass;
        // Both names are keys, so each can be used for an exact lookup. A newer class with the
        // same short name takes over that key. If the full name has no dot, the two keys are the
        // same and one entry results.
        records_by_name()[klass->full_name] = klass;
        records_by_name()[klass->short_name] = klass;
    } else if (klass->parent_name != nullptr) {
        ERROR_internal(__FILE__, __LINE__, "duplicate class %s", full_name);
        return klass;
    }
    ++g_class_generation;
    klass->parent_name = SM_string_copy_persistent(parent_name);
    klass->is_interface = is_interface ? 1 : 0;
    return klass;
}

KEL_type_class_s *KEL_create_class(const char *full_name, const char *parent_name) {
    return kel_create_class_record(full_name, parent_name, false);
}

KEL_type_class_s *KEL_create_interface(const char *full_name, const char *parent_name) {
    return kel_create_class_record(full_name, parent_name, true);
}

// Clears the record's definition but keeps it in the list and the name map, so pointers held
// elsewhere stay valid. Its null parent name lets a later create refill it.
void KEL_destroy_class(const char *full_name, const char *) {
    if (full_name == nullptr)
        return;
    KEL_type_class_s *klass = kel_find_class(full_name, false, true);
    if (klass == nullptr)
        return;
    ++g_class_generation;
    // The old parent name is not freed: readers may still hold it.
    if (klass->parent_name != nullptr)
        retired_parent_names().push_back(klass->parent_name);
    klass->parent_name = nullptr;
    SM_free(klass->member_name);
    klass->member_name = nullptr;
    klass->find_object_fn = nullptr;
    free_list(klass->owned_classes);
    klass->owned_classes = nullptr;
    klass->template_class = nullptr;
    // Interface names were copied when added, so they are freed before the nodes that hold them.
    for (KEL_interface_node_s *node = klass->interfaces; node != nullptr; node = node->next)
        SM_free(node->name);
    free_list(klass->interfaces);
    klass->interfaces = nullptr;
    klass->this_accessor = nullptr;
    free_list(klass->tag_property_accessors);
    klass->tag_property_accessors = nullptr;
    free_list(klass->ptr_property_accessors);
    klass->ptr_property_accessors = nullptr;
    klass->null_variable_declared = 0;
    klass->is_template = 0;
    klass->used = 0;
    klass->resolved = 0;
    klass->transient = 0;
    klass->test_print_fn = nullptr;
    klass->init_fn = nullptr;
    // Deleting the map runs its destructor, which frees the copied method names.
    delete klass->end_call_hooks;
    klass->end_call_hooks = nullptr;
    klass->attributes = 0;
    SM_free(klass->template_arg_name);
    klass->template_arg_name = nullptr;
}

void KEL_destroy_interface(const char *full_name, const char *unused) {
    KEL_destroy_class(full_name, unused);
}

/* ---- lookup and resolution ---- */

KEL_type_class_s *KEL_lookup_class(const char *name) {
    if (name == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Class looked up without a name");
        return nullptr;
    }
    // Never creates a record. On a miss it runs the file initialiser for the short name, which may
    // register the class, and then looks again.
    if (KEL_type_class_s *klass = kel_find_class(name, false, true))
        return klass;
    Orv::Kel::FileInitializer::InitializeQuiet(kel_short_name(name));
    return kel_find_class(name, false, true);
}

KEL_type_class_s *KEL_lookup_or_create_class(const char *name) {
    return kel_find_class(name, true, true);
}

// Creates both records if missing and marks the template as one. It links the instance to the
// template, which makes the instance count as a subclass of the template in is_subclass. The
// argument name is only set the first time, and later calls keep it.
KEL_type_class_s *KEL_lookup_or_create_template_class(const char *instance_name,
                                                      const char *template_name,
                                                      const char *template_arg_name) {
    KEL_type_class_s *tmpl = KEL_lookup_or_create_class(template_name);
    KEL_type_class_s *instance = KEL_lookup_or_create_class(instance_name);
    if (tmpl == nullptr || instance == nullptr)
        return instance;
    tmpl->is_template = 1;
    instance->template_class = tmpl;
    if (instance->template_arg_name == nullptr && template_arg_name != nullptr)
        instance->template_arg_name = SM_string_copy_persistent(template_arg_name);
    return instance;
}

KEL_type_class_s *KEL_lookup_or_create_template_class(const char *instance_name,
                                                      const char *template_name) {
    return KEL_lookup_or_create_template_class(instance_name, template_name, nullptr);
}

void kel_resolve_class(KEL_type_class_s *klass) {
    if (klass == nullptr || klass->resolved)
        return;
    // If the class's initialiser fails, the record stays unresolved, so a later call tries again.
    if (!Orv::Kel::FileInitializer::InitializeQuiet(klass->short_name))
        return;
    // Marked before the parent is resolved, so a class reached again through its own ancestry
    // returns at once instead of recursing.
    klass->resolved = 1;
    if (klass->superclass == nullptr) {
        if (klass->parent_name == nullptr) {
            // A record with neither superclass nor parent name is a placeholder that was never
            // defined. It is reported but still left marked resolved.
            ERROR_internal(__FILE__, __LINE__, "%s has not been properly created", klass->full_name);
            return;
        }
        klass->superclass = KEL_lookup_class(klass->parent_name);
        if (klass->superclass != nullptr)
            kel_resolve_class(klass->superclass);
    }
    // The superclass is resolved first, so transience passes down the whole chain from any class
    // whose parent is named "TransientObject".
    if ((klass->superclass != nullptr && klass->superclass->transient) ||
        (klass->parent_name != nullptr && std::strcmp(klass->parent_name, "TransientObject") == 0))
        klass->transient = 1;
    if (MACH__checking_level >= 1) {
        if (g_builder_class == nullptr) {
            g_builder_class = KEL_lookup_class("Builder");
            g_feature_builder_class = KEL_lookup_class("Features.FeatureBuilder");
        }
        // After Commit on Builder, or CommitFeature on Features.FeatureBuilder,
        // kel_check_builder_result_name reports a created object whose journal class name is
        // generic or names no registered class.
        if (klass == g_builder_class)
            kel_register_end_call_hook(klass->full_name, "Commit", kel_check_builder_result_name);
        else if (klass == g_feature_builder_class)
            kel_register_end_call_hook(klass->full_name, "CommitFeature",
                                       kel_check_builder_result_name);
    }
}

bool kel_is_subclass(KEL_type_class_s *klass, KEL_type_class_s *expected) {
    return is_subclass(klass, expected, 0);
}

KEL_type_class_s *kel_find_compatible_class(KEL_type_class_s *klass, KEL_type_class_s *expected) {
    // The common case: the object is of the very class the call expects.
    if (klass != nullptr && klass == expected && klass->resolved)
        return klass;
    return find_compatible_class(klass, expected, 0);
}

// Walks owners, not superclasses: an owned class without an accessor of its own is reached through
// its owner's. If nothing is found, it reports and returns 0.
unsigned kel_singleton_tag(KEL_type_class_s *klass) {
    int steps = 0;
    for (KEL_type_class_s *current = klass; current != nullptr && steps < kMaxChain;
         current = current->owner, ++steps) {
        if (current->this_accessor != nullptr)
            return current->this_accessor();
    }
    ERROR_internal(__FILE__, __LINE__, "Cannot find this_accessor for type %s",
                   klass != nullptr ? klass->full_name : "(null)");
    return 0;
}

/* ---- end-of-call hooks ---- */

void kel_register_end_call_hook(const char *class_name, const char *method,
                                KEL_end_call_hook_t hook) {
    // Creates the record if it is missing, so a hook may be registered before its class is
    // defined.
    KEL_type_class_s *klass = kel_find_class(class_name, true, true);
    if (klass == nullptr || method == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "End-of-call hook without a class or method name");
        return;
    }
    if (klass->end_call_hooks == nullptr)
        klass->end_call_hooks = new Orv::Kel::EndCallHookMap;
    // A second registration for the same method replaces the hook. The method name is copied only
    // when it is first inserted.
    auto found = klass->end_call_hooks->Find(method);
    if (found != klass->end_call_hooks->End())
        found.value() = hook;
    else
        klass->end_call_hooks->Insert(SM_string_copy_persistent(method), hook);
}

KEL_end_call_hook_t kel_find_end_call_hook(KEL_type_class_s *klass, const char *method) {
    if (klass == nullptr || method == nullptr || klass->end_call_hooks == nullptr)
        return nullptr;
    auto found = klass->end_call_hooks->Find(method);
    return found != klass->end_call_hooks->End() ? found.value() : nullptr;
}

/* ---- declarations ---- */

const char *KEL_get_class_name(KEL_type_class_s *klass) {
    return klass != nullptr ? klass->full_name : nullptr;
}

void KEL_set_class_attribute(KEL_type_class_s *klass, KEL_class_attribute_t bits) {
    // Bits accumulate with each call. Only KEL_destroy_class clears them.
    if (klass != nullptr)
        klass->attributes |= bits;
}

void KEL_declare_ownership(KEL_type_class_s *owner, KEL_type_class_s *owned,
                           const char *member_name) {
    if (owner == nullptr || owned == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Ownership of %s declared without both classes",
                       member_name ? member_name : "(null)");
        return;
    }
    // The owner's list gains a node each call, newest first. The owned class keeps a single owner
    // and member name, which each call overwrites; an earlier owner still lists it.
    auto *node = new_node<KEL_owned_class_s>();
    node->owned = owned;
    node->next = owner->owned_classes;
    owner->owned_classes = node;
    owned->owner = owner;
    SM_free(owned->member_name);
    owned->member_name = SM_string_copy_persistent(member_name);
}

void KEL_declare_this_accessor(KEL_type_class_s *klass, KEL_this_accessor_fn_t accessor) {
    if (klass != nullptr)
        klass->this_accessor = accessor;
}

void KEL_declare_find_object_fn(KEL_type_class_s *klass, KEL_find_object_fn_t fn) {
    if (klass != nullptr)
        klass->find_object_fn = fn;
}

void KEL_declare_tag_property_accessor(KEL_type_class_s *klass, const char *property,
                                       KEL_replay_fn_t accessor, bool subobject) {
    declare_property_accessor(klass, true, property, accessor, subobject);
}

void KEL_declare_ptr_property_accessor(KEL_type_class_s *klass, const char *property,
                                       KEL_replay_fn_t accessor, bool subobject) {
    declare_property_accessor(klass, false, property, accessor, subobject);
}

void KEL_add_interface(KEL_type_class_s *klass, const char *interface_name) {
    if (klass == nullptr || interface_name == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Interface %s added without a class or name",
                       interface_name ? interface_name : "(null)");
        return;
    }
    // Duplicates are matched by exact name. The interface's record is only looked up later, by
    // is_subclass.
    for (KEL_interface_node_s *node = klass->interfaces; node != nullptr; node = node->next) {
        if (std::strcmp(node->name, interface_name) == 0) {
            ERROR_internal(__FILE__, __LINE__, "duplicate interface specified %s for %s",
                           interface_name, klass->full_name);
            return;
        }
    }
    auto *node = new_node<KEL_interface_node_s>();
    node->name = SM_string_copy_persistent(interface_name);
    node->next = klass->interfaces;
    klass->interfaces = node;
}

/* ---- queries ---- */

KEL_type_class_s *KEL_get_owned_class(KEL_type_class_s *klass, const char *path) {
    return owned_class(klass, path, 0);
}

// The function is inherited: each class on the superclass chain is resolved, so its initialiser
// has run, before its own function is checked.
KEL_find_object_fn_t KEL_get_find_object_fn(KEL_type_class_s *klass) {
    int steps = 0;
    for (KEL_type_class_s *current = klass; current != nullptr && steps < kMaxChain;
         current = current->superclass, ++steps) {
        kel_resolve_class(current);
        if (current->find_object_fn != nullptr)
            return current->find_object_fn;
    }
    return nullptr;
}

bool KEL_is_subobject(const char *class_name, const char *property) {
    if (class_name == nullptr || property == nullptr)
        return false;
    return is_subobject(class_name, property, 0);
}

unsigned KEL_lookup_singleton_tag(const char *class_name) {
    KEL_type_class_s *klass = KEL_lookup_class(class_name);
    if (klass == nullptr)
        return 0;
    // Resolution runs the class's initialiser, which is where a this accessor would be declared.
    kel_resolve_class(klass);
    return kel_singleton_tag(klass);
}

/* ---- print, initialisation and substitution functions ---- */

void KEL_test_register_print_fn(const char *class_name, KEL_test_print_fn_t fn) {
    // This and the registrations below it create the record if it is missing, so they may run
    // before the class itself is created.
    if (KEL_type_class_s *klass = kel_find_class(class_name, true, true))
        klass->test_print_fn = fn;
}

void KEL_test_register_custom_print_fn(const char *class_name, KEL_test_print_fn_t fn,
                                       KEL_custom_print_option_t option) {
    if (KEL_type_class_s *klass = kel_find_class(class_name, true, true)) {
        klass->custom_print_fn = fn;
        klass->custom_print_option = option;
    }
}

KEL_test_print_fn_t KEL_test_get_custom_print_fn(const char *class_name) {
    KEL_type_class_s *klass = custom_print_record(class_name);
    return klass != nullptr ? klass->custom_print_fn : nullptr;
}

// The option comes from the record that supplied the function, so that the
// two are always used together.
KEL_custom_print_option_t KEL_test_get_custom_print_option(const char *class_name) {
    // The option comes from the same record as the function returned by
    // KEL_test_get_custom_print_fn. A class with no function anywhere on its parent chain gets 0.
    KEL_type_class_s *klass = custom_print_record(class_name);
    return klass != nullptr ? klass->custom_print_option : 0;
}

void KEL_register_initialisation_function(const char *class_name, KEL_initialisation_fn_t fn) {
    if (KEL_type_class_s *klass = kel_find_class(class_name, true, true))
        klass->init_fn = fn;
}

void KEL_register_substitution_fn(const char *class_name, KEL_substitution_fn_t fn) {
    // Unlike the print registrations, this one needs the class to exist, though the lookup may run
    // its initialiser. Only one substitution function is accepted per class; a second is reported
    // and ignored.
    KEL_type_class_s *klass = KEL_lookup_class(class_name);
    if (klass == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Cannot register substitution_fn for unknown class %s",
                       class_name ? class_name : "(null)");
        return;
    }
    if (klass->substitution_fn != nullptr) {
        ERROR_internal(__FILE__, __LINE__,
                       "Cannot register more than one substitution_fn for class %s\n",
                       klass->full_name);
        return;
    }
    klass->substitution_fn = fn;
}
