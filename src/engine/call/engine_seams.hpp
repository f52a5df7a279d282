// Steps of the wrapped-call road that belong to subsystems built later: the
// redo journal, the statement writer, journal variables, the autotest
// printer, deferred disposers and the host's result checks. Each is a plain
// function named for what it will do; today most do nothing, and the issue
// that builds the subsystem replaces the body (or moves the function into
// its own file and drops it here).
#ifndef KELCORE_ENGINE_ENGINE_SEAMS_HPP
#define KELCORE_ENGINE_ENGINE_SEAMS_HPP

#include "engine/call/deferred_disposers.hpp"
#include "kelcore/call.hpp"
#include "kelcore/export.h"

// Redo journal: Orv::Kel::RedoJournal::BeforeCall, IsRedoing and AddCall.
KEL_INTERNAL void kel_redo_before_call(Orv::Kel::Call &call);
KEL_INTERNAL bool kel_redo_is_redoing();
KEL_INTERNAL void kel_redo_add_call(Orv::Kel::Call &call, bool replayed);

// Statement writing: the host's history-mode check written before the
// statement of a successful call; the journal variable of a disposed
// object is forgotten; the class recorded with a transient object's
// variable (null when none); the work- and display-part variables that
// changed during the call; the output strings of the call become known
// values (keep) or are dropped.
KEL_INTERNAL void kel_check_history_mode();
KEL_INTERNAL void kel_forget_disposed_pointer(void *object);
KEL_INTERNAL KEL_type_class_s *kel_pointer_variable_class(void *object);
KEL_INTERNAL void kel_write_changed_part_variables_seam();
KEL_INTERNAL void kel_finish_output_strings(bool keep);

// Journal variables: the persistent journal expression of a tag expected as
// a class (null when none), the persistent copy of the variable recorded for
// a transient object's pointer (null when none), and the tag that names an
// object (its special tag for sub-objects).
KEL_INTERNAL char *kel_subject_expression_for_tag(KEL_type_class_s *expected, unsigned tag);
KEL_INTERNAL char *kel_subject_expression_for_pointer(void *object);
KEL_INTERNAL unsigned kel_object_tag_for_class(void *object, KEL_type_class_s *klass);

// Autotest: the per-call set and list of objects reported modified are
// emptied at the start of a call; at its end they are printed (validation
// mode 2) and emptied.
KEL_INTERNAL void kel_clear_modified_objects();
KEL_INTERNAL void kel_print_modified_objects();

// Tag events: the redo journal's note of a deleted tag; the journal
// variable of a tag forgotten (kept aside with save) or given back; a
// pending property call of a deleted tag dropped.
KEL_INTERNAL void kel_redo_tag_deleted(unsigned tag);
KEL_INTERNAL void kel_forget_tag_variable(unsigned tag, bool save);
KEL_INTERNAL void kel_restore_tag_variable(unsigned tag);
KEL_INTERNAL void kel_drop_pending_call_of_tag(unsigned tag);

// Host checks: the type-check failure report, and the end-of-call hook of
// the builders' commit methods.
KEL_INTERNAL void kel_report_type_check_failure(unsigned tag, KEL_type_class_s *expected);
KEL_INTERNAL void kel_check_builder_result_name(int code);

// The string substitutions of the current frame, emptied when it is popped.
KEL_INTERNAL void kel_clear_frame_substitutions(int depth);

#endif
