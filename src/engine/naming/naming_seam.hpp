// Where the value types meet the journal's object naming, the type checks of
// the class registry, the string substitutions and the redo contexts. Every
// value type and marshalling entry goes through these functions, so that
// they stay apart from how each of those subsystems keeps its state.
//
// Naming, type checks and substitutions forward to the journal variables,
// the class registry and the string substitutions. The redo journal's
// record and replay contexts do not exist yet: collecting objects for redo
// does nothing, and mappings on replay are identities.
#ifndef KELCORE_ENGINE_VALUE_TYPES_NAMING_SEAM_HPP
#define KELCORE_ENGINE_VALUE_TYPES_NAMING_SEAM_HPP

#include <cstddef>

#include "basalt/ustring.hpp"
#include "kelcore/call.hpp"
#include "kelcore/export.h"
#include "kelcore/records.hpp"

// ---- journal variables of objects ----

// The journal expression of a tag passed where a class is expected (null:
// any class): a new persistent string the caller frees, never null.
KEL_INTERNAL char *kel_vt_tag_expression(KEL_type_class_s *expected, unsigned tag);
// The variable the tag table holds for a tag, or null (not a copy; valid
// until the table changes).
KEL_INTERNAL const char *kel_vt_tag_variable(unsigned tag);
// Gives the tag a variable declared as the class; warning is a message
// format with one "%s" for the variable, or null.
KEL_INTERNAL void kel_vt_set_tag_variable(const char *name, unsigned tag, KEL_type_class_s *klass,
                                          const char *warning);
// The variable recorded for a transient object's pointer, or null for a
// null pointer and a pointer without one (not a copy).
KEL_INTERNAL const char *kel_vt_pointer_variable(const void *pointer);
KEL_INTERNAL void kel_vt_set_pointer_variable(const char *name, const void *pointer,
                                              KEL_type_class_s *klass);
// The tag that names an object: 0 for null, the special tag for sub-objects
// and classes with the sub-object attribute, else the object's tag.
KEL_INTERNAL unsigned kel_vt_object_tag(const void *object, KEL_type_class_s *klass);
// The variable that an earlier successful call's output string received
// for this value, or null.
KEL_INTERNAL const char *kel_vt_known_string_variable(const Orv::UString &value);
// Gives the argument a fresh variable name as its text (persistent).
KEL_INTERNAL void kel_vt_new_arg_variable_name(Argument &argument);
// The journal variable of the debug-session singleton, or null (not a copy;
// valid until the next call).
KEL_INTERNAL const char *kel_vt_debug_session_variable();
// Checks that a tag is of the class (null: any); a failure is reported.
KEL_INTERNAL void kel_vt_check_tag_type(unsigned tag, KEL_type_class_s *klass);
// Completes a class record (superclass links, flags) before its flags are
// read.
KEL_INTERNAL void kel_vt_complete_class(KEL_type_class_s *klass);
// The class record of a new id class: made as a child of "Object"; a
// duplicate is reported by the registry and its existing record answered.
KEL_INTERNAL KEL_type_class_s *kel_vt_create_id_class_record(const char *full_name);
// The journal class name of a tag's object into buffer (emptied first);
// empty for tag 0, a dead tag or a name that does not fit.
KEL_INTERNAL void kel_vt_object_class_name(unsigned tag, char *buffer, size_t size);
// The name of a tag's object as a new storage-manager string, or null.
KEL_INTERNAL char *kel_vt_object_name(unsigned tag);

// ---- string substitutions ----

// Searches an input string of the current frame for object references and
// keeps them for argument index; nothing is kept while no substitution
// function applies.
KEL_INTERNAL void kel_vt_search_substitutions(Orv::Kel::Call &call, int index, const char *string);
// True when the current call keeps substitutions for argument index.
KEL_INTERNAL bool kel_vt_has_substitutions(const Orv::Kel::Call &call, int index);
// Writes the string of argument index as a concatenation of literals and
// object expressions.
KEL_INTERNAL void kel_vt_write_concatenation(const Orv::Kel::Call &call, int index);
// Redo: the string rebuilt with the objects of the replay, a new
// storage-manager string, or null when nothing changes (always null until
// the replay context exists).
KEL_INTERNAL char *kel_vt_rebuild_string(const char *string);
// Redo: hands the objects referenced by an input string to the redo record
// (nothing until the record context exists).
KEL_INTERNAL void kel_vt_collect_string_tags(const char *string, Orv::Kel::RecordContext &context);

// ---- redo contexts ----

KEL_INTERNAL void kel_vt_add_input_tag(Orv::Kel::RecordContext &context, unsigned tag);
KEL_INTERNAL void kel_vt_add_output_tag(Orv::Kel::RecordContext &context, unsigned tag);
KEL_INTERNAL void kel_vt_add_tag_mapping(Orv::Kel::ReplayContext &context, unsigned recorded,
                                         unsigned replayed);
KEL_INTERNAL void kel_vt_add_object_ptr_mapping(Orv::Kel::ReplayContext &context, void *recorded,
                                                void *replayed);
KEL_INTERNAL void kel_vt_add_ptr_mapping(Orv::Kel::ReplayContext &context, void *recorded,
                                         void *replayed);
KEL_INTERNAL void kel_vt_add_id_mapping(Orv::Kel::ReplayContext &context,
                                        Orv::Kel::ArgType *type, int recorded, int replayed);
KEL_INTERNAL unsigned kel_vt_map_tag(Orv::Kel::ReplayContext &context, unsigned tag);
KEL_INTERNAL void *kel_vt_map_object_ptr(Orv::Kel::ReplayContext &context, void *pointer);
KEL_INTERNAL void *kel_vt_map_ptr(Orv::Kel::ReplayContext &context, void *pointer);
KEL_INTERNAL int kel_vt_map_id(Orv::Kel::ReplayContext &context, Orv::Kel::ArgType *type,
                               int id);
// The object pointer a map pair records for a tag (or the tag for a
// pointer), for the debug print; null or 0 when it records none.
KEL_INTERNAL void *kel_vt_map_pair_object_of_tag(const Orv::Kel::MapPair *pair, int mode,
                                                 unsigned tag);
KEL_INTERNAL unsigned kel_vt_map_pair_tag_of_object(const Orv::Kel::MapPair *pair, int mode,
                                                    const void *object);

#endif
