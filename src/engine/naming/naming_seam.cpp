// The seams of naming_seam.hpp: naming, type checks and substitutions
// forward to their subsystems; the redo contexts are still to come.
#include "engine/naming/naming_seam.hpp"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "basalt/om.h"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "bindings/wj_iomname_kel.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/values/string_substitutions.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/registry.h"
#include "kelcore/registry.hpp"

namespace {

// Deleter for SmString, so a storage-manager string is freed with SM_free when its holder goes out
// of scope.
struct SmFree {
    void operator()(char *text) const { SM_free(text); }
};
using SmString = std::unique_ptr<char, SmFree>;

} // namespace

// Uses the defaults: not for a call, no subject check, not in place, so the answer is a persistent
// string the caller frees.
char *kel_vt_tag_expression(KEL_type_class_s *expected, unsigned tag) {
    return kel_ask_tag_expression(expected, tag);
}

const char *kel_vt_tag_variable(unsigned tag) {
    // Answers the table's own text, not a copy; it stays valid until the table changes.
    const Orv::Kel::internal::TagVariable *entry = Orv::Kel::internal::tag_variable_entry(tag);
    return entry != nullptr ? entry->name.c_str() : nullptr;
}

void kel_vt_set_tag_variable(const char *name, unsigned tag, KEL_type_class_s *klass,
                             const char *warning) {
    kel_set_tag_variable(name, tag, klass, warning);
}

const char *kel_vt_pointer_variable(const void *pointer) {
    // The table answers a fixed entry for null; here null has no variable.
    if (pointer == nullptr)
        return nullptr;
    // The entry's own name, not a copy.
    const Orv::Kel::internal::PointerVariable *entry = kel_pointer_variable(pointer);
    return entry != nullptr ? entry->name.c_str() : nullptr;
}

void kel_vt_set_pointer_variable(const char *name, const void *pointer, KEL_type_class_s *klass) {
    kel_set_pointer_variable(name, pointer, klass);
}

unsigned kel_vt_object_tag(const void *object, KEL_type_class_s *klass) {
    return kel_naming_tag_of_object(object, klass);
}

const char *kel_vt_known_string_variable(const Orv::UString &value) {
    return kel_known_string_variable(value);
}

void kel_vt_new_arg_variable_name(Argument &argument) { kel_new_arg_variable_name(argument); }

const char *kel_vt_debug_session_variable() {
    // The lookup hands out a new string each time; the last answer is kept
    // here so that callers need not free it.
    static auto *last = new std::string;
    KEL_type_class_s *klass = kel_find_class("DebugSession", false, true);
    // Without the class, or without a singleton tag (0), there is no lookup and the answer is
    // null.
    const unsigned tag = klass != nullptr ? kel_singleton_tag(klass) : 0;
    // SmString frees the persistent lookup result once its text has been copied into last.
    SmString variable(tag != 0 ? kel_lookup_tag_variable(tag, nullptr, nullptr, nullptr) : nullptr);
    if (!variable)
        return nullptr;
    *last = variable.get();
    return last->c_str();
}

void kel_vt_check_tag_type(unsigned tag, KEL_type_class_s *klass) {
    // A null class means nothing to check against.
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

// When the buffer has room it always ends up terminated: buffer[0] is cleared before any call, so
// tag 0 leaves it empty.
void kel_vt_object_class_name(unsigned tag, char *buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return;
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

char *kel_vt_object_name(unsigned tag) {
    // A dead tag has no object to ask.
    if (tag == 0 || !TAG_allocated_tag(tag))
        return nullptr;
    char *name = nullptr;
    try {
        // A non-zero status is a failure: any name already handed out is freed and null is
        // returned; on success the caller owns the name.
        if (WJX_OM_get_object_name(tag, &name) != 0) {
            SM_free(name);
            return nullptr;
        }
    } catch (const std::exception &) {
        SM_free(name);
        return nullptr;
    }
    return name;
}

namespace {

// The substitutions kept for argument index, when they were found in the
// string that argument holds now.
const Orv::Kel::StringSubstitutions *current_substitutions(const Orv::Kel::Call &call, int index) {
    // Substitutions are answered only when the entry exists with an original string, the index is
    // in range and the argument holds a non-null scalar value.
    const Orv::Kel::StringSubstitutions *found = kel_string_substitutions_of(call, index);
    if (found == nullptr || found->GetOriginalString() == nullptr || index < 0 ||
        index >= call.ArgumentCount())
        return nullptr;
    const Argument &argument = call.args[static_cast<size_t>(index)];
    if (argument.value == nullptr || !argument.IsScalar())
        return nullptr;
    // UTF-8 text is converted to the locale to compare with the stored original, and the converted
    // copy is freed either way; e.g. original "abc" and an argument now holding "abd" give null,
    // so substitutions that no longer match are never written.
    if (argument.type == Orv::Kel::kel_utf8_string_type()) {
        char *locale = TEXT_to_locale(static_cast<const TEXT_s *>(argument.value));
        const bool same = locale != nullptr && std::strcmp(locale, found->GetOriginalString()) == 0;
        TEXT_free_locale(locale);
        return same ? found : nullptr;
    }
    // A plain string is compared as it stands.
    if (argument.type == Orv::Kel::kel_string_type())
        return std::strcmp(static_cast<const char *>(argument.value), found->GetOriginalString()) == 0
                   ? found
                   : nullptr;
    // Arguments of any other type have no substitutions.
    return nullptr;
}

} // namespace

// What a finished call kept at its depth went with its frame, so the store
// holds only this call's own finds.
void kel_vt_search_substitutions(Orv::Kel::Call &call, int index, const char *string) {
    kel_search_string_substitutions(call, index, string);
}

bool kel_vt_has_substitutions(const Orv::Kel::Call &call, int index) {
    return current_substitutions(call, index) != nullptr;
}

void kel_vt_write_concatenation(const Orv::Kel::Call &call, int index) {
    // Nothing is written unless the substitutions still match the argument's current string.
    if (const Orv::Kel::StringSubstitutions *found = current_substitutions(call, index))
        kel_write_substituted_string(*found);
}

char *kel_vt_rebuild_string(const char *) { return nullptr; }

void kel_vt_collect_string_tags(const char *, Orv::Kel::RecordContext &) {}

void kel_vt_add_input_tag(Orv::Kel::RecordContext &, unsigned) {}
void kel_vt_add_output_tag(Orv::Kel::RecordContext &, unsigned) {}
void kel_vt_add_tag_mapping(Orv::Kel::ReplayContext &, unsigned, unsigned) {}
void kel_vt_add_object_ptr_mapping(Orv::Kel::ReplayContext &, void *, void *) {}
void kel_vt_add_ptr_mapping(Orv::Kel::ReplayContext &, void *, void *) {}
void kel_vt_add_id_mapping(Orv::Kel::ReplayContext &, Orv::Kel::ArgType *, int, int) {}
unsigned kel_vt_map_tag(Orv::Kel::ReplayContext &, unsigned tag) { return tag; }
void *kel_vt_map_object_ptr(Orv::Kel::ReplayContext &, void *pointer) { return pointer; }
void *kel_vt_map_ptr(Orv::Kel::ReplayContext &, void *pointer) { return pointer; }
int kel_vt_map_id(Orv::Kel::ReplayContext &, Orv::Kel::ArgType *, int id) { return id; }
void *kel_vt_map_pair_object_of_tag(const Orv::Kel::MapPair *, int, unsigned) { return nullptr; }
unsigned kel_vt_map_pair_tag_of_object(const Orv::Kel::MapPair *, int, const void *) { return 0; }
