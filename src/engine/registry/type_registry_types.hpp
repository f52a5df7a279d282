// Engine-internal side of the registry of enums, structs and id classes.
#ifndef KELCORE_ENGINE_TYPE_REGISTRY_TYPES_HPP
#define KELCORE_ENGINE_TYPE_REGISTRY_TYPES_HPP

#include <vector>

#include "engine/values/value_types.hpp"
#include "kelcore/export.h"
#include "kelcore/types.hpp"

// The newest enum and struct (each list runs on through next).
KEL_INTERNAL KEL_type_enum_s *kel_enum_list();
KEL_INTERNAL KEL_type_struct_s *kel_struct_list();
// The id-class value types in creation order; null before the first id
// class is created.
KEL_INTERNAL const std::vector<Orv::Kel::ArgTypeIdClass *> *kel_id_class_types();
// The value type of an id class; null (after an internal error) when there
// is none.
KEL_INTERNAL Orv::Kel::ArgTypeIdClass *kel_find_id_class_type(KEL_type_class_s *klass);
// Forgets every id variable of every enum (each start of recording).
KEL_INTERNAL void kel_reset_enum_id_tables();

#endif
