// Saving and restoring journal variables across tag events (see
// tag_event_variables.hpp).
#include "engine/naming/tag_event_variables.hpp"

#include <cstring>
#include <vector>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "engine/journal/journal_reset.hpp"
#include "engine/naming/property_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/registry/tag_table.hpp"
#include "kelcore/language.h"
#include "kelcore/registry.hpp"

using Orv::Kel::internal::SavedBinding;
using Orv::Kel::internal::TagVariable;

namespace {

struct TagEventState {
    // Tag to its newest saved record.
    Orv::Kel::TagTable<SavedBinding *> saved;
    // Records given back, for the next deletions: a host deletes and brings
    // back the same objects over and over, and a record allocated and freed
    // each time costs the most once the session's heap is large.
    std::vector<SavedBinding *> spare;
};

constexpr std::size_t kSpareRecords = 1024;

TagEventState &state() {
    static auto *events = new TagEventState;
    return *events;
}

SavedBinding *new_record() {
    std::vector<SavedBinding *> &spare = state().spare;
    if (spare.empty())
        return new SavedBinding;
    SavedBinding *record = spare.back();
    spare.pop_back();
    return record;
}

void free_record(SavedBinding *record) {
    std::vector<SavedBinding *> &spare = state().spare;
    if (spare.size() >= kSpareRecords) {
        delete record;
        return;
    }
    *record = SavedBinding{};
    spare.push_back(record);
}

void free_records(SavedBinding *record) {
    while (record != nullptr) {
        SavedBinding *older = record->older;
        free_record(record);
        record = older;
    }
}

void free_saved_bindings() {
    state().saved.ForEach([](unsigned, SavedBinding *newest) { free_records(newest); });
    state().saved.Clear();
}

const bool g_reset_registered = [] {
    kel_add_journal_reset_step(6, free_saved_bindings);
    return true;
}();

} // namespace

const SavedBinding *kel_saved_binding(unsigned tag) {
    SavedBinding *const *found = state().saved.Find(tag);
    return found != nullptr ? *found : nullptr;
}

void kel_forget_tag(unsigned tag, bool save) {
    if (tag == 0) {
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "tag != NULL");
        return;
    }
    TagVariable entry;
    if (Orv::Kel::internal::take_tag_variable(tag, entry)) {
        KEL_type_class_s *template_class = kel_take_template_type(tag);
        if (save) {
            SavedBinding *record = new_record();
            record->refcount = 1;
            record->variable = std::move(entry);
            record->template_class = template_class;
            bool inserted = false;
            SavedBinding *&newest = *state().saved.Insert(tag, nullptr, inserted);
            record->older = newest;
            newest = record;
        }
    } else {
        if (SavedBinding **found = state().saved.Find(tag))
            ++(*found)->refcount;
        kel_clear_property_tag(tag);
        // A tag number reused by a new object must not inherit the template
        // class of the deleted one.
        kel_forget_template_type(tag);
    }
    Orv::Kel::internal::journalled_tags().Remove(tag);

    for (unsigned sub : kel_subobject_relation().TakeRelations(tag)) {
        if (sub != 0 && !kel_tag_has_plain_variable(sub))
            kel_forget_tag(sub, save);
    }
    for (unsigned result : kel_builder_relation().TakeRelations(tag))
        kel_drop_pending_property_call(result);
}

void kel_forget_saved_bindings(unsigned tag) {
    SavedBinding **found = state().saved.Find(tag);
    if (found == nullptr)
        return;
    free_records(*found);
    state().saved.Erase(tag);
}

void kel_remove_tag_relations(unsigned tag) {
    kel_subobject_relation().RemoveTag(tag);
    kel_builder_relation().RemoveTag(tag);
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
    SavedBinding **found = state().saved.Find(tag);
    if (found == nullptr)
        return nullptr;
    SavedBinding *record = *found;
    if (record->refcount-- != 1)
        return record;
    kel_set_tag_variable(record->variable.name.c_str(), tag, record->variable.klass, nullptr);
    // The tag event is no internally paused call, so the association is
    // made directly rather than through KEL_AssociateTemplateTypeClass,
    // which only records during one.
    if (record->template_class != nullptr)
        kel_set_template_type(tag, record->template_class);
    // kel_set_tag_variable adds no saved record: found still holds.
    if (record->older != nullptr)
        *found = record->older;
    else
        state().saved.Erase(tag);
    free_record(record);
    return nullptr;
}
