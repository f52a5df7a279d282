#include "engine/call/engine_seams.hpp"

#include "basalt/sm.h"
#include "engine/naming/journal_variables.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/property_variables.hpp"
#include "engine/values/string_substitutions.hpp"
#include "engine/naming/tag_event_variables.hpp"

void kel_redo_before_call(Orv::Kel::Call &) {}

bool kel_redo_is_redoing() { return false; }

void kel_redo_add_call(Orv::Kel::Call &, bool) {}

void kel_check_history_mode() {}

void kel_forget_disposed_pointer(void *object) { kel_forget_pointer_variable(object); }

KEL_type_class_s *kel_pointer_variable_class(void *object) {
    const Orv::Kel::internal::PointerVariable *entry = kel_pointer_variable(object);
    return entry != nullptr ? entry->klass : nullptr;
}

void kel_write_changed_part_variables_seam() { kel_write_changed_part_variables(); }

void kel_finish_output_strings(bool keep) {
    if (keep)
        kel_keep_output_strings();
    kel_drop_output_strings();
}

char *kel_subject_expression_for_tag(KEL_type_class_s *expected, unsigned tag) {
    return kel_ask_tag_expression(expected, tag);
}

char *kel_subject_expression_for_pointer(void *object) {
    if (object == nullptr)
        return SM_string_copy_persistent(kel_token(Orv::Kel::kTokenNull));
    const Orv::Kel::internal::PointerVariable *entry = kel_pointer_variable(object);
    return entry != nullptr ? SM_string_copy_persistent(entry->name.c_str()) : nullptr;
}

unsigned kel_object_tag_for_class(void *object, KEL_type_class_s *klass) {
    return kel_naming_tag_of_object(object, klass);
}

void kel_clear_modified_objects() {}

void kel_print_modified_objects() {}

void kel_redo_tag_deleted(unsigned) {}

void kel_forget_tag_variable(unsigned tag, bool save) { kel_forget_tag(tag, save); }

void kel_restore_tag_variable(unsigned tag) { kel_restore_saved_binding(tag); }

void kel_drop_pending_call_of_tag(unsigned tag) { kel_drop_pending_property_call(tag); }

void kel_report_type_check_failure(unsigned, KEL_type_class_s *) {}

void kel_check_builder_result_name(int) {}

// What a call found in its string arguments ends with the call, so the next
// call at the same depth starts with nothing kept.
void kel_clear_frame_substitutions(int depth) { kel_drop_string_substitutions(depth); }
