/*
 * Gives each call-road step for the redo journal, journal variables, autotest printing and host
 * checks a body that does nothing. Void steps return at once, and the queries answer false, null
 * or zero, so no redo is ever in progress.
 */
#include "engine/engine_seams.hpp"

void kel_redo_before_call(Orv::Kel::Call &) {}

bool kel_redo_is_redoing() { return false; }

void kel_redo_add_call(Orv::Kel::Call &, bool) {}

void kel_check_history_mode() {}

void kel_forget_disposed_pointer(void *) {}

KEL_type_class_s *kel_pointer_variable_class(void *) { return nullptr; }

void kel_write_changed_part_variables_seam() {}

void kel_finish_output_strings(bool) {}

// Null is the header's "none" answer, both for a tag and for a pointer.
char *kel_subject_expression_for_tag(KEL_type_class_s *, unsigned) { return nullptr; }

char *kel_subject_expression_for_pointer(void *) { return nullptr; }

unsigned kel_object_tag_for_class(void *, KEL_type_class_s *) { return 0; }

void kel_clear_modified_objects() {}

void kel_print_modified_objects() {}

void kel_redo_tag_deleted(unsigned) {}

void kel_forget_tag_variable(unsigned, bool) {}

void kel_restore_tag_variable(unsigned) {}

void kel_drop_pending_call_of_tag(unsigned) {}

void kel_report_type_check_failure(unsigned, KEL_type_class_s *) {}

void kel_check_builder_result_name(int) {}

void kel_clear_frame_substitutions(int) {}
