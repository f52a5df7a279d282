// Saving and restoring journal variables across tag events (see
// tag_event_variables.hpp).
#include "engine/tag_event_variables.hpp"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "engine/class_registry_internal.hpp"
#include "engine/journal_seams.hpp"
#include "engine/property_variables.hpp"
#include "kelcore/language.h"
#include "kelcore/registry.hpp"

using Orv::Kel::internal::SavedBinding;
using Orv::Kel::internal::TagVariable;

namespace {

struct TagEventState {
    // Tag to its newest saved record.
    std::unordered_map<unsigned, SavedBinding *> saved;
    // How many entries of an owner's relation list were already taken. The
    // relation maps only grow during a journal, so a list once taken is
    // remembered here instead of being erased: a later deletion of the same
    // owner walks only the relations added since.
    std::unordered_map<unsigned, size_t> taken_subobjects;
    std::unordered_map<unsigned, size_t> taken_results;
};

TagEventState &state() {
    static auto *events = new TagEventState;
    return *events;
}

void free_saved_bindings() {
    for (auto &entry : state().saved) {
        SavedBinding *record = entry.second;
        while (record != nullptr) {
            SavedBinding *older = record->older;
            delete record;
            record = older;
        }
    }
    state().saved.clear();
}

void reset_taken_relations() {
    state().taken_subobjects.clear();
    state().taken_results.clear();
}

const bool g_reset_registered = [] {
    kel_add_journal_reset_step(5, reset_taken_relations);
    kel_add_journal_reset_step(6, free_saved_bindings);
    return true;
}();

// The relations of owner not taken before; they count as taken from now on.
std::vector<unsigned> take_relations(Orv::Kel::TagRelationMap &map,
                                     std::unordered_map<unsigned, size_t> &taken, unsigned owner) {
    std::vector<unsigned> fresh;
    const Orv::Kel::TagRelationMap::Tags *list = map.Relations(owner);
    if (list == nullptr)
        return fresh;
    size_t &already = taken[owner];
    if (already < list->size())
        fresh.assign(list->begin() + static_cast<std::ptrdiff_t>(already), list->end());
    already = list->size();
    return fresh;
}

} // namespace

const SavedBinding *kel_saved_binding(unsigned tag) {
    auto found = state().saved.find(tag);
    return found != state().saved.end() ? found->second : nullptr;
}

void kel_forget_tag(unsigned tag, bool save) {
    if (tag == 0) {
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "tag != NULL");
        return;
    }
    TagVariable entry;
    if (Orv::Kel::internal::take_tag_variable(tag, entry)) {
        // The template association cannot be read back out of the registry,
        // so a save keeps none and the restore stores none.
        kel_forget_template_type(tag);
        if (save) {
            auto *record = new SavedBinding;
            record->refcount = 1;
            record->variable = std::move(entry);
            SavedBinding *&newest = state().saved[tag];
            record->older = newest;
            newest = record;
        }
    } else {
        auto found = state().saved.find(tag);
        if (found != state().saved.end())
            ++found->second->refcount;
        kel_clear_property_tag(tag);
        // A tag number reused by a new object must not inherit the template
        // class of the deleted one.
        kel_forget_template_type(tag);
    }
    Orv::Kel::internal::clear_journalled_tag(tag);

    for (unsigned sub : take_relations(kel_subobject_relation(), state().taken_subobjects, tag)) {
        if (sub != 0 && !kel_tag_has_plain_variable(sub))
            kel_forget_tag(sub, save);
    }
    for (unsigned result : take_relations(kel_builder_relation(), state().taken_results, tag))
        kel_drop_pending_property_call(result);
}

bool kel_tag_has_plain_variable(unsigned tag) {
    const TagVariable *entry = Orv::Kel::internal::tag_variable_entry(tag);
    if (entry == nullptr)
        return false;
    const bool has_dot = entry->name.find('.') != std::string::npos;
    const bool has_arrow = entry->name.find("->") != std::string::npos;
    if (!has_dot && !has_arrow)
        return true;
    return has_arrow && !has_dot && KEL_get_journal_language() != KEL_LANGUAGE_CPP;
}

const SavedBinding *kel_restore_saved_binding(unsigned tag) {
    auto found = state().saved.find(tag);
    if (found == state().saved.end())
        return nullptr;
    SavedBinding *record = found->second;
    if (record->refcount-- != 1)
        return record;
    kel_set_tag_variable(record->variable.name.c_str(), tag, record->variable.klass, nullptr);
    if (record->template_class != nullptr) {
        KEL_AssociateTemplateTypeClass(static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag)),
                                       record->template_class);
    }
    if (record->older != nullptr)
        found->second = record->older;
    else
        state().saved.erase(found);
    delete record;
    return nullptr;
}
