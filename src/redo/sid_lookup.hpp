// The ".SidLookup" calls of the redo journal: an input object the journal
// never met is found on replay by its sid path from a context it knows.
#ifndef KELCORE_REDO_SID_LOOKUP_HPP
#define KELCORE_REDO_SID_LOOKUP_HPP

#include "kelcore/call.hpp"
#include "kelcore/export.h"

// Records, into the newest mark, a lookup of path from the context object
// that finds the object of found.
KEL_INTERNAL void kel_redo_record_sid_lookup(unsigned context, const char *path, unsigned found);

// The replay callback of ".SidLookup": finds the object again (3615012 when
// the path names none), stores its tag in "found_object" and records the
// lookup again.
KEL_INTERNAL void kel_redo_sid_lookup_callback(Orv::Kel::Call &call);

#endif
