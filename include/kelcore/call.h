/* The entries of the wrapped-call protocol that a C caller reaches by their
 * plain names: the bracket of a managed (Visual Basic) caller and the end of
 * a call of the procedural user-function interface. */
#ifndef KELCORE_CALL_H
#define KELCORE_CALL_H

#include "kelcore/export.h"

KEL_EXTERN_C_BEGIN

KEL_API void KEL_start_wrapped_call(void);
KEL_API void KEL_end_wrapped_call(void);
KEL_API void KEL_end_wrapped_yt_call(void);

KEL_EXTERN_C_END

#endif
