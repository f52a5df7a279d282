// Steps of the wrapped-call road that belong to subsystems not built yet:
// the redo journal and the autotest printer. Each is a plain function named
// for what it will do and does nothing today; the work that builds the
// subsystem replaces the function with the real call.
#ifndef KELCORE_ENGINE_CALL_ENGINE_SEAMS_HPP
#define KELCORE_ENGINE_CALL_ENGINE_SEAMS_HPP

#include "kelcore/call.hpp"
#include "kelcore/export.h"
#include "kelcore/records.hpp"

// Redo journal: Orv::Kel::RedoJournal::BeforeCall, IsRedoing and AddCall,
// and its note of a deleted tag.
KEL_INTERNAL void kel_redo_before_call(Orv::Kel::Call &call);
KEL_INTERNAL bool kel_redo_is_redoing();
KEL_INTERNAL void kel_redo_add_call(Orv::Kel::Call &call, bool replayed);
KEL_INTERNAL void kel_redo_tag_deleted(unsigned tag);

// Autotest: the per-call set and list of objects reported modified are
// emptied at the start of a call; at its end they are printed (validation
// mode 2) and emptied.
KEL_INTERNAL void kel_clear_modified_objects();
KEL_INTERNAL void kel_print_modified_objects();

#endif
