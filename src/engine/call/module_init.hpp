// The one-time module initialisation.
#ifndef KELCORE_ENGINE_MODULE_INIT_HPP
#define KELCORE_ENGINE_MODULE_INIT_HPP

#include "kelcore/export.h"
#include "kelcore/module.h"
#include "kelcore/records.hpp"

// True once KEL_init_module has started.
KEL_INTERNAL bool kel_module_initialised();
// The root class "TaggedObject" the initialisation made; null before it.
KEL_INTERNAL KEL_type_class_s *kel_root_class();

#endif
