// Engine-internal operations of the type registry.
#ifndef KELCORE_ENGINE_CLASS_REGISTRY_INTERNAL_HPP
#define KELCORE_ENGINE_CLASS_REGISTRY_INTERNAL_HPP

#include "kelcore/export.h"
#include "kelcore/records.hpp"

namespace Orv {
namespace OM {
class Object;
}
} // namespace Orv

// The newest record (the list runs from it through next).
KEL_INTERNAL KEL_type_class_s *kel_class_list();
// Changes whenever a record is made, given its parent or destroyed: what a
// name finds may have changed, so class records found before are stale.
KEL_INTERNAL unsigned kel_class_generation();
// A record whose full or short name equals name; created when asked.
KEL_INTERNAL KEL_type_class_s *kel_find_class(const char *name, bool create, bool case_sensitive);
KEL_INTERNAL KEL_type_class_s *kel_create_class_record(const char *full_name,
                                                       const char *parent_name,
                                                       bool is_interface);
// Defines the class through its binding file, links its superclass and
// derives its transient flag, once.
KEL_INTERNAL void kel_resolve_class(KEL_type_class_s *klass);
KEL_INTERNAL bool kel_is_subclass(KEL_type_class_s *klass, KEL_type_class_s *expected);
KEL_INTERNAL KEL_type_class_s *kel_find_compatible_class(KEL_type_class_s *klass,
                                                         KEL_type_class_s *expected);
KEL_INTERNAL void kel_check_tag_type(unsigned tag, KEL_type_class_s *expected);
// The same for a tag (not 0) whose class (kel_class_of_tag) the caller has
// already found, and an expected class that is not null.
KEL_INTERNAL void kel_check_tag_class(unsigned tag, KEL_type_class_s *klass,
                                      KEL_type_class_s *expected);
// The record of the tag's journal class, or null. An object's journal class
// is fixed for its life, so the record found for a tag is kept and used
// again while the tag names the same object and no record has changed.
KEL_INTERNAL KEL_type_class_s *kel_class_of_tag(unsigned tag);
// The same for a tag whose object the caller has just asked the tag table
// for (null when the tag names none), so a call looks each tag up once.
KEL_INTERNAL KEL_type_class_s *kel_class_of_live_tag(unsigned tag, const void *object);
// Forgets the class found for a tag: its object is gone, or the tag was
// given to a new object.
KEL_INTERNAL void kel_forget_class_of_tag(unsigned tag);
KEL_INTERNAL unsigned kel_singleton_tag(KEL_type_class_s *klass);
// The method name is copied.
KEL_INTERNAL void kel_register_end_call_hook(const char *class_name, const char *method,
                                             KEL_end_call_hook_t hook);
// The hook of the class itself (superclasses are not searched), or null.
KEL_INTERNAL KEL_end_call_hook_t kel_find_end_call_hook(KEL_type_class_s *klass,
                                                        const char *method);
KEL_INTERNAL void kel_call_initialisation_function(Orv::OM::Object *object, bool flag);

// OM_check_tag_class of the tag against an object-manager class, its
// failure reported to the system log instead of raised.
KEL_INTERNAL void kel_report_tag_class_mismatch(unsigned tag, int class_id);
// An object that is not of the class the journal expects: error 3615015 for
// callers whose calls are not recorded, else an assertion or (at checking
// level 0 while not recording) a note. expected may be null.
KEL_INTERNAL void kel_report_type_check_failure(unsigned tag, KEL_type_class_s *expected);
// End-of-call hook of the builders' commit methods: notes a returned object
// whose journal class name is generic or names no registered class.
KEL_INTERNAL void kel_check_builder_result_name(int status);

// The template-type table: made by the module initialisation, emptied and
// made again whenever recording starts.
KEL_INTERNAL void kel_create_template_type_table();
KEL_INTERNAL void kel_reset_template_type_table();
// Forgets the template class of a deleted tag.
KEL_INTERNAL void kel_forget_template_type(unsigned tag);
// Takes the template class of a tag out of the table (null when none).
KEL_INTERNAL KEL_type_class_s *kel_take_template_type(unsigned tag);
// Gives a tag its template class whatever the journal state (a restored
// tag gets back the class saved with it).
KEL_INTERNAL void kel_set_template_type(unsigned tag, KEL_type_class_s *klass);

// The text after the last '.' (the whole name without one).
KEL_INTERNAL const char *kel_short_name(const char *name);

#endif
