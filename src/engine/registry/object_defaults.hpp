// Engine side of object defaults.
#ifndef KELCORE_ENGINE_REGISTRY_OBJECT_DEFAULTS_HPP
#define KELCORE_ENGINE_REGISTRY_OBJECT_DEFAULTS_HPP

#include "kelcore/export.h"

// Whether property calls made now are recorded for redo: false while an
// initialisation function runs unjournaled or collects defaults, else true.
KEL_INTERNAL bool kel_property_call_redo();

// The end-of-call hook of creator methods: initialises the builder the
// successful call returned.
KEL_INTERNAL void kel_creator_method_hook(int status);

#endif
