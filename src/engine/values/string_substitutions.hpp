// The engine's side of string substitutions: finding them in the string
// arguments of the current call, keeping them per frame and argument,
// writing a string as a concatenation, and rebuilding it on redo.
#ifndef KELCORE_ENGINE_STRING_SUBSTITUTIONS_HPP
#define KELCORE_ENGINE_STRING_SUBSTITUTIONS_HPP

#include "kelcore/call.hpp"
#include "kelcore/export.h"
#include "kelcore/string_substitutions.hpp"

// The substitution function that applies to the current call: its own, else
// the first one on its class or up the superclass chain; null when none.
KEL_INTERNAL KEL_substitution_fn_t kel_call_substitution_fn();

// Runs the current call's substitution function on a copy of the string;
// true when it found at least one substitution (then kept in found).
KEL_INTERNAL bool kel_find_string_substitutions(const char *string,
                                                Orv::Kel::StringSubstitutions &found);

// Marshalling of an input string: the substitutions found in the string of
// argument index of the frame are kept with the frame until it is popped.
KEL_INTERNAL void kel_search_string_substitutions(Orv::Kel::Call &call, int index,
                                                  const char *string);
// The substitutions kept for argument index of the frame, or null.
KEL_INTERNAL const Orv::Kel::StringSubstitutions *
kel_string_substitutions_of(const Orv::Kel::Call &call, int index);
// True when the frame keeps substitutions for argument index that were found
// in the string the argument holds now.
KEL_INTERNAL bool kel_has_string_substitutions(const Orv::Kel::Call &call, int index);
// Writes the string of argument index as a concatenation of literals and
// object expressions (nothing when it has no current substitutions).
KEL_INTERNAL void kel_write_string_substitutions(const Orv::Kel::Call &call, int index);
// Forgets what frame depth (0 the outermost) kept; run when it is popped.
KEL_INTERNAL void kel_drop_string_substitutions(int depth);

// The journal expression of a tag (a new persistent string), or null when
// the tag has none.
using KelTagExpressionFn = char *(*)(unsigned tag);
// Writes the original string as literals joined with the property
// expressions of the substituted objects. A substitution whose object has
// no expression, or that lies outside the string or before the end of the
// previous one, stays part of the literal text.
KEL_INTERNAL void kel_write_substituted_string(const Orv::Kel::StringSubstitutions &substitutions,
                                               KelTagExpressionFn expression_of = nullptr);

// The tag of the replayed object that stands for a recorded tag (0: none).
using KelMapTagFn = unsigned (*)(unsigned tag, void *context);
// The original string rebuilt with the current property values of the
// objects the recorded ones map to: a new storage-manager string.
KEL_INTERNAL char *kel_rebuild_substituted_string(const Orv::Kel::StringSubstitutions &substitutions,
                                                  KelMapTagFn map_tag, void *context);

// Redo, collecting an input string of the current call: the substitutions
// its function finds are kept by the record context.
KEL_INTERNAL void kel_collect_string_substitutions(const char *string,
                                                   Orv::Kel::RecordContext &context);
// Redo, replaying: the string rebuilt with the objects the recorded ones map
// to (a new storage-manager string), or null when the recorded call kept no
// substitutions for it.
KEL_INTERNAL char *kel_rebuild_replayed_string(const char *string,
                                               Orv::Kel::ReplayContext &context);

#endif
