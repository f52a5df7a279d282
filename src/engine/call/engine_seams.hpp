// Steps of the wrapped-call road that belong to a subsystem not built yet,
// the redo journal. Each is a plain function named for what it will do and
// does nothing today; the work that builds the subsystem replaces the
// function with the real call.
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

#endif
