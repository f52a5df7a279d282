/* UI events and the host's event-loop wake function. */
#ifndef BASALT_SYS_H
#define BASALT_SYS_H

#include <stdbool.h>

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

/* A UI event callback: called with the user data it was added with; the
 * answer is not used by the callers of this stand-in. */
typedef bool (*SYS_ui_event_fn_t)(void *user_data);
typedef void (*SYS_wake_fn_t)(void);

/* Adds a callback run on each UI event; a null function is ignored. */
BASALT_API void SYS_add_ui_event_callback(SYS_ui_event_fn_t fn, void *user_data);
/* The function that wakes the host's event loop, or null when there is none. */
BASALT_API SYS_wake_fn_t SYS_ask_wake_evt_loop_fn(void);

BASALT_EXTERN_C_END

#endif
