#include "engine/call/engine_seams.hpp"

void kel_redo_before_call(Orv::Kel::Call &) {}

bool kel_redo_is_redoing() { return false; }

void kel_redo_add_call(Orv::Kel::Call &, bool) {}

void kel_redo_tag_deleted(unsigned) {}

void kel_check_history_mode() {}

void kel_report_type_check_failure(unsigned, KEL_type_class_s *) {}

void kel_check_builder_result_name(int) {}

void kel_clear_modified_objects() {}

void kel_print_modified_objects() {}
