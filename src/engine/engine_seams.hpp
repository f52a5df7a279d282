// Steps of the wrapped-call road that belong to subsystems built later: the
// redo journal, the statement writer, journal variables, the autotest
// printer, deferred disposers and the host's result checks. Each is a plain
// function named for what it will do; today most do nothing, and the issue
// that builds the subsystem replaces the body (or moves the function into
// its own file and drops it here).
#ifndef KELCORE_ENGINE_ENGINE_SEAMS_HPP
#define KELCORE_ENGINE_ENGINE_SEAMS_HPP

#include "kelcore/call.hpp"
#include "kelcore/export.h"

// Redo journal: Orv::Kel::RedoJournal::BeforeCall, IsRedoing and AddCall.
KEL_INTERNAL void kel_redo_before_call(Orv::Kel::Call &call);
KEL_INTERNAL bool kel_redo_is_redoing();
KEL_INTERNAL void kel_redo_add_call(Orv::Kel::Call &call, bool replayed);

// Statement writing at the end of a call: the journal text of the finished
// call (everything between the redo hand-over and the callbacks); writes
// nothing unless the text gate is open.
KEL_INTERNAL void kel_write_call_statement(Orv::Kel::Call &call, int code);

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

// Disposers other threads queued, run when the outermost managed call ends.
KEL_INTERNAL void kel_run_deferred_disposers();

// Host checks: the type-check failure report, and the end-of-call hook of
// the builders' commit methods.
KEL_INTERNAL void kel_report_type_check_failure(unsigned tag, KEL_type_class_s *expected);
KEL_INTERNAL void kel_check_builder_result_name(int code);

// The string substitutions of the current frame, emptied when it is popped.
KEL_INTERNAL void kel_clear_frame_substitutions(int depth);

#endif
