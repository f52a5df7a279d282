// The sid path format and the internal steps of finding objects.
#ifndef KELCORE_ENGINE_SID_PATHS_HPP
#define KELCORE_ENGINE_SID_PATHS_HPP

#include "basalt/om.hpp"
#include "kelcore/export.h"
#include "kelcore/records.hpp"

// The path with the sid appended (path may be null): a new storage-manager
// string. A sid with "|", a leading "(", or unbalanced brackets is quoted.
KEL_INTERNAL char *kel_append_sid_component(const char *sid, const char *path);
// Splits off the first sid (a new storage-manager string) and the rest (a
// new one, or null when none remains). False for a malformed path, with
// both outs null.
KEL_INTERNAL bool kel_split_sid(const char *path, char **first, char **rest);
// The class record named by the object's journal class name, or null.
KEL_INTERNAL KEL_type_class_s *kel_journal_class_of_object(const Orv::OM::MethodicObject *object);
// Journal code that finds the object from its nearest owner with a journal
// variable (persistent), or null.
KEL_INTERNAL char *kel_find_code_by_context_path(Orv::OM::MethodicObject *object,
                                                 KEL_type_class_s *klass);

#endif
