/*
 * Redo-journal steps: each does nothing, and redoing always answers false.
 */
#include "engine/call/engine_seams.hpp"

void kel_redo_before_call(Orv::Kel::Call &) {}

bool kel_redo_is_redoing() { return false; }

void kel_redo_add_call(Orv::Kel::Call &, bool) {}

void kel_redo_tag_deleted(unsigned) {}
