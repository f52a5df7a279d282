/* Callback reasons and their lists of functions.
 *
 * A reason is a named list; its number is positive and never reused, even
 * after the reason is removed. Calling a list runs the functions registered
 * at that moment, in the order they were added: a function added during the
 * call waits for the next call, and a function removed during the call (by
 * itself or another) does not run after its removal. Functions run without
 * any lock held, so they may add, remove and call freely. A C++ exception
 * thrown by a function leaves the call and skips the rest of the list. */
#ifndef BASALT_CALLBACK_H
#define BASALT_CALLBACK_H

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

/* A registered function; the handle stays valid until it is removed (by
 * CALLBACK_remove_function or with its reason). */
typedef struct CALLBACK_registered_fn_s CALLBACK_registered_fn_s;

typedef void (*CALLBACK_fn_t)(int reason, const void *data, void *user_data);

/* Creates the reason of that name, or answers the existing one's number.
 * 0 (and an internal error) for a null name. */
BASALT_API int CALLBACK_add_reason(const char *name);
/* The number of an existing reason, 0 when there is none of that name. */
BASALT_API int CALLBACK_ask_reason_number(const char *name);

/* Adds fn to the end of the reason's list. Null (and an internal error) for
 * an unknown reason or a null function. */
BASALT_API CALLBACK_registered_fn_s *CALLBACK_add_function(int reason, CALLBACK_fn_t fn,
                                                           void *user_data);
/* Runs the reason's functions with (reason, data, user data). Reason 0, or a
 * reason without functions or unknown, does nothing. */
BASALT_API void CALLBACK_call_list(int reason, const void *data);

/* Removes one registration: 0, or non-zero (and an internal error) for a
 * handle that is not registered. A null handle is ignored (answers 1). */
BASALT_API int CALLBACK_remove_function(CALLBACK_registered_fn_s *registration);
/* Removes a reason and all its functions: 0, or non-zero for an unknown
 * reason. */
BASALT_API int CALLBACK_remove_reason(int reason);

BASALT_EXTERN_C_END

#endif
