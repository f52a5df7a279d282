// Binding the registered rule-language helpers to their classes, done once
// by the module initialisation.
#ifndef KELCORE_ENGINE_VH_HELPER_MAP_HPP
#define KELCORE_ENGINE_VH_HELPER_MAP_HPP

#include "kelcore/export.h"

// Pass 1: each registered helper becomes its class record's helper.
KEL_INTERNAL void kel_attach_vh_helper();
// Pass 2: each helper's super helper becomes the helper of its class's
// superclass.
KEL_INTERNAL void kel_link_vh_helper_super();
// Both passes, in order.
KEL_INTERNAL void kel_bind_vh_helpers();

#endif
