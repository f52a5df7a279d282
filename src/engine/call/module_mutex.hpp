// The module mutex: the library's only lock. It guards the tag-event handler
// list, the managed event-loop functions and the deferred-disposer queue.
#ifndef KELCORE_ENGINE_MODULE_MUTEX_HPP
#define KELCORE_ENGINE_MODULE_MUTEX_HPP

#include "basalt/threading.hpp"
#include "kelcore/export.h"

// Made on first use, from any thread, and never freed: worker threads may
// queue disposers before the host has initialised the module.
KEL_INTERNAL Orv::System::Threading::Mutex &kel_module_mutex();

#endif
