// The library's answer to the object manager's tag events, the handlers
// that other code (managed code included) adds to it, and the managed
// event-loop functions run on UI events.
#ifndef KELCORE_ENGINE_TAG_EVENTS_HPP
#define KELCORE_ENGINE_TAG_EVENTS_HPP

#include "basalt/om.h"
#include "kelcore/export.h"
#include "kelcore/module.h"

// Registered with the object manager by the module initialisation.
KEL_INTERNAL void kel_tag_event_callback(TAG_event_t event, unsigned tag, void *user_data);
// Registered as a UI event callback; always answers false.
KEL_INTERNAL bool kel_ui_event_callback(void *user_data);

// Adds a handler (exactly one of the two functions); answers 0 and the new
// id, or -1 when neither function is given.
KEL_INTERNAL int kel_register_tag_event_handler(KEL_tag_event_handler_t native,
                                                KEL_tag_event_handler_t managed, int *id);
// On a thread stopped for good by the end of the process (see the journal's
// exit gate): the handler and event-loop function calls it is inside will
// never return, and are over for the unregistrations waiting for them.
KEL_INTERNAL void kel_end_calls_of_stopped_thread();
// Nodes in the handler list, inactive ones included (for tests).
KEL_INTERNAL int kel_tag_event_handler_nodes();

#endif
