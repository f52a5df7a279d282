// Journal variables across tag events: a deleted tag's variable is kept
// aside so that a restore gives it back; objects named through a deleted
// owner lose their variables; a tag number created afresh starts clean.
#ifndef KELCORE_ENGINE_TAG_EVENT_VARIABLES_HPP
#define KELCORE_ENGINE_TAG_EVENT_VARIABLES_HPP

#include "engine/naming/journal_variables.hpp"
#include "engine/registry/tag_relation_map.hpp"
#include "kelcore/export.h"

namespace Orv {
namespace Kel {
namespace internal {

// One saved variable of a deleted tag; the newest record of a tag points
// at the one below it.
struct SavedBinding {
    SavedBinding *older = nullptr;
    int refcount = 0;
    TagVariable variable;
    KEL_type_class_s *template_class = nullptr;
};

} // namespace internal
} // namespace Kel
} // namespace Orv

// Drops the tag's variable; with save it is kept for a restore.
KEL_INTERNAL void kel_forget_tag(unsigned tag, bool save);
// Undoes one save: the newest record while it is still referenced, else
// null (the variable is back, or there was nothing saved).
KEL_INTERNAL const Orv::Kel::internal::SavedBinding *kel_restore_saved_binding(unsigned tag);
// The tag's object is gone for good (purged): nothing can restore its
// variables, and every record saved for the tag is freed.
KEL_INTERNAL void kel_forget_saved_bindings(unsigned tag);
// A deleted tag leaves both relation maps: its own lists go, and it stands
// as 0 in the lists of other owners.
KEL_INTERNAL void kel_remove_tag_relations(unsigned tag);
// The tag's variable is a plain name, not a path through other objects.
KEL_INTERNAL bool kel_tag_has_plain_variable(unsigned tag);
// The newest saved record of a tag, or null.
KEL_INTERNAL const Orv::Kel::internal::SavedBinding *kel_saved_binding(unsigned tag);

#endif
