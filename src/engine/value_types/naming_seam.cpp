// The smallest honest bodies of the seams of naming_seam.hpp (see there).
#include "engine/value_types/naming_seam.hpp"

#include <cctype>
#include <exception>
#include <map>
#include <string>
#include <unordered_map>

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "engine/class_registry_internal.hpp"
#include "engine/engine_seams.hpp"
#include "engine/journal_seams.hpp"
#include "engine/languages/token_tables.hpp"
#include "kelcore/registry.h"
#include "kelcore/registry.hpp"

namespace {

// warning is stored as the pointer given, not copied.
struct TagVariable {
    std::string name;
    KEL_type_class_s *klass = nullptr;
    const char *warning = nullptr;
};

struct PointerVariable {
    std::string name;
    KEL_type_class_s *klass = nullptr;
};

// Per-journal tables, emptied at every start of recording.
struct NamingTables {
    // Tag to the variable that names the object with that tag in the journal.
    std::unordered_map<unsigned, TagVariable> tags;
    // Object pointer to the variable naming it, for objects named by address.
    std::unordered_map<const void *, PointerVariable> pointers;
    // Per-prefix counters used by kel_vt_new_arg_variable_name; a missing prefix starts at 0.
    std::map<std::string, int> prefix_numbers;
};

// Allocated once and never freed, so the tables stay usable during static destruction.
NamingTables &tables() {
    static auto *state = new NamingTables;
    return *state;
}

void reset_counters() { tables().prefix_numbers.clear(); }

void reset_variables() {
    tables().tags.clear();
    tables().pointers.clear();
}

// Steps 1 and 4 of the reset at the start of recording.
const bool g_reset_registered = [] {
    // Counters are cleared at step 1 and the variable tables at step 4 of the reset.
    kel_add_journal_reset_step(1, reset_counters);
    kel_add_journal_reset_step(4, reset_variables);
    return true;
}();

bool class_has_subobject_attribute(KEL_type_class_s *klass) {
    // Walks the superclass chain, stopping after 64 levels or at the first class with the
    // subobject attribute.
    for (int depth = 0; klass != nullptr && depth < 64; klass = klass->superclass, ++depth) {
        if ((klass->attributes & KEL_CLASS_SUBOBJECT) != 0)
            return true;
    }
    return false;
}

} // namespace

// Tries, in order, a recorded variable name, then a subject expression, then the language's null
// token; every result is a persistent string.
char *kel_vt_tag_expression(KEL_type_class_s *expected, unsigned tag) {
    auto it = tables().tags.find(tag);
    if (it != tables().tags.end())
        return SM_string_copy_persistent(it->second.name.c_str());
    if (char *expression = kel_subject_expression_for_tag(expected, tag))
        return expression;
    return SM_string_copy_persistent(kel_token(Orv::Kel::kTokenNull));
}

const char *kel_vt_tag_variable(unsigned tag) {
    auto it = tables().tags.find(tag);
    return it != tables().tags.end() ? it->second.name.c_str() : nullptr;
}

// A null name is ignored; an existing entry for the tag is overwritten.
void kel_vt_set_tag_variable(const char *name, unsigned tag, KEL_type_class_s *klass,
                             const char *warning) {
    if (name == nullptr)
        return;
    TagVariable &entry = tables().tags[tag];
    entry.name = name;
    entry.klass = klass;
    entry.warning = warning;
}

const char *kel_vt_pointer_variable(const void *pointer) {
    auto it = tables().pointers.find(pointer);
    return it != tables().pointers.end() ? it->second.name.c_str() : nullptr;
}

// A null name is ignored; an existing entry for the pointer is overwritten.
void kel_vt_set_pointer_variable(const char *name, const void *pointer, KEL_type_class_s *klass) {
    if (name == nullptr)
        return;
    PointerVariable &entry = tables().pointers[pointer];
    entry.name = name;
    entry.klass = klass;
}

unsigned kel_vt_object_tag(const void *object, KEL_type_class_s *klass) {
    if (object == nullptr)
        return 0;
    auto *om_object = static_cast<const Orv::OM::Object *>(object);
    // A class with the subobject attribute, here or in any superclass, is never named by its own
    // tag.
    unsigned tag = class_has_subobject_attribute(klass) ? 0 : OM_ask_object_tag(om_object);
    // Objects without a tag of their own are named by their special tag.
    return tag != 0 ? tag : OM_ask_special_tag(om_object);
}

// No string is ever known as a variable here.
const char *kel_vt_known_string_variable(const Orv::UString &) { return nullptr; }

// Builds a numbered name from a prefix: the journal type's short name for scalars, else the
// argument name, else the type name, else "arg". Example: "Point" counted to 3 gives "point3";
// "vec2" first gives "vec2_1", the underscore keeping the number apart.
void kel_vt_new_arg_variable_name(Argument &argument) {
    std::string prefix;
    if (argument.IsScalar() && argument.journal_type != nullptr)
        prefix = argument.journal_type->short_name;
    else if (argument.name != nullptr && argument.name[0] != '\0')
        prefix = argument.name;
    else if (argument.type != nullptr)
        prefix = argument.type->type_name;
    if (prefix.empty())
        prefix = "arg";
    // The counter is keyed by the prefix before lower-casing, so "Point" and "point" count
    // separately.
    const int number = ++tables().prefix_numbers[prefix];
    std::string name = prefix;
    if (std::isdigit(static_cast<unsigned char>(name.back())))
        name += "_";
    name += std::to_string(number);
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    // The previous text is freed before the new name replaces it.
    SM_free(argument.text);
    argument.text = SM_string_copy_persistent(name.c_str());
    if (argument.journal_type != nullptr)
        argument.journal_type->used = 1;
}

// Variable name of the DebugSession singleton, or null when the class, its tag or its variable is
// missing.
const char *kel_vt_debug_session_variable() {
    KEL_type_class_s *klass = kel_find_class("DebugSession", false, true);
    unsigned tag = klass != nullptr ? kel_singleton_tag(klass) : 0;
    return tag != 0 ? kel_vt_tag_variable(tag) : nullptr;
}

void kel_vt_check_tag_type(unsigned tag, KEL_type_class_s *klass) {
    if (klass != nullptr)
        kel_check_tag_type(tag, klass);
}

void kel_vt_complete_class(KEL_type_class_s *klass) {
    if (klass != nullptr)
        kel_resolve_class(klass);
}

KEL_type_class_s *kel_vt_create_id_class_record(const char *full_name) {
    return kel_create_class_record(full_name, "Object", false);
}

void kel_vt_object_class_name(unsigned tag, char *buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return;
    // The buffer is emptied first, so a zero tag or a raised exception leaves an empty string.
    buffer[0] = '\0';
    if (tag == 0)
        return;
    // A dead tag raises; its description is simply empty.
    try {
        KEL_ask_object_class_name(tag, static_cast<int>(size), buffer);
    } catch (const std::exception &) {
        buffer[0] = '\0';
    }
}

// These remaining seams do nothing: they return null, false or zero, add no mappings, collect no
// tags and write nothing.
char *kel_vt_object_name(unsigned) { return nullptr; }

void kel_vt_search_substitutions(Orv::Kel::Call &, int, const char *) {}

bool kel_vt_has_substitutions(const Orv::Kel::Call &, int) { return false; }

void kel_vt_write_concatenation(const Orv::Kel::Call &, int) {}

char *kel_vt_rebuild_string(const char *) { return nullptr; }

void kel_vt_collect_string_tags(const char *, Orv::Kel::RecordContext &) {}

void kel_vt_add_input_tag(Orv::Kel::RecordContext &, unsigned) {}
void kel_vt_add_output_tag(Orv::Kel::RecordContext &, unsigned) {}
void kel_vt_add_tag_mapping(Orv::Kel::ReplayContext &, unsigned, unsigned) {}
void kel_vt_add_object_ptr_mapping(Orv::Kel::ReplayContext &, void *, void *) {}
void kel_vt_add_ptr_mapping(Orv::Kel::ReplayContext &, void *, void *) {}
void kel_vt_add_id_mapping(Orv::Kel::ReplayContext &, Orv::Kel::ArgType *, int, int) {}
// Replay mappings are identity: each tag, pointer and id maps to itself.
unsigned kel_vt_map_tag(Orv::Kel::ReplayContext &, unsigned tag) { return tag; }
void *kel_vt_map_object_ptr(Orv::Kel::ReplayContext &, void *pointer) { return pointer; }
void *kel_vt_map_ptr(Orv::Kel::ReplayContext &, void *pointer) { return pointer; }
int kel_vt_map_id(Orv::Kel::ReplayContext &, Orv::Kel::ArgType *, int id) { return id; }
// Map pairs resolve nothing: no object for a tag, tag 0 for an object.
void *kel_vt_map_pair_object_of_tag(const Orv::Kel::MapPair *, int, unsigned) { return nullptr; }
unsigned kel_vt_map_pair_tag_of_object(const Orv::Kel::MapPair *, int, const void *) { return 0; }
