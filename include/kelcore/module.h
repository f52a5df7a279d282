/* Starting the library, following the object manager's tag events, the
 * managed event-loop functions and disposals that other threads ask for. */
#ifndef KELCORE_MODULE_H
#define KELCORE_MODULE_H

#include "basalt/om.h"
#include "kelcore/export.h"

/* Disposes of one object; answers the wrapper's status. */
typedef int (*KEL_disposer_fn_t)(void *data);
/* Called after the library has handled a tag event. */
typedef void (*KEL_tag_event_handler_t)(TAG_event_t event, unsigned tag);

KEL_EXTERN_C_BEGIN

/* The module entry of the host: runs the module initialisation once. */
KEL_API void KELCORE_init_zyytun(void);

/* A managed handler; *id receives its id (ids count up from 1 and are never
 * reused). Answers 0, or -1 (and no id) for a null handler. */
KEL_API int KEL_register_managed_tag_event_handler(KEL_tag_event_handler_t handler, int *id);
/* The handler stops being called; an unknown id changes nothing. Answers 0.
 * Called on another thread than the one calling the handler, it returns
 * once that call has ended: the handler is then not running and is not
 * called again. A handler must not wait for a thread that is unregistering
 * it. The library holds no lock of its own while it waits, nor while it
 * runs event-loop functions and queued disposers, so these may unregister
 * handlers too. */
KEL_API int KEL_unregister_tag_event_handler(int id);
/* Functions run, in order, on each UI event of the host. */
KEL_API void KEL_register_managed_event_loop_fn(void (*fn)(void));
/* Removes every event-loop function. Called on another thread than the one
 * running them, it returns once none of the functions it removed is running
 * there: none of them is then running or called again, so their state may
 * be torn down. A call of one of them on the calling thread (a function
 * unregistering) is not waited for. */
KEL_API void KEL_unregister_managed_event_loop_fns(void);

KEL_EXTERN_C_END

#ifdef __cplusplus
/* The module initialisation: the first call runs it, later calls return at
 * once. Main thread only. */
KEL_API void KEL_init_module();
/* A native handler; as KEL_register_managed_tag_event_handler. */
KEL_API int KEL_register_tag_event_handler(KEL_tag_event_handler_t handler, int *id);
/* On the main thread the disposer runs now and its status is answered; on
 * any other thread it is queued, to run on the main thread when the
 * outermost managed call ends, and 0 is answered. */
KEL_API int KEL_run_disposer(KEL_disposer_fn_t disposer, void *data);
#endif

#endif
