/* Profiling of wrapped calls: between a start and a stop every wrapped call
 * is counted and timed per class, method and method type, and the stop
 * writes the figures into an XML profile file. */
#ifndef KELCORE_PROFILING_H
#define KELCORE_PROFILING_H

#include "kelcore/export.h"

KEL_EXTERN_C_BEGIN

/* The file the next stops write (a copy is kept; null goes back to the
 * default names "kel1.profile", "kel2.profile", ... in the current
 * directory). */
KEL_API void KEL_set_profile_filename(const char *name);
/* Starts counting and timing calls with an empty table. A start while
 * profiling runs is noted and changes nothing. */
KEL_API void KEL_start_profiling(void);
/* Stops, writes the profile and empties the table. A stop without a start
 * is noted and does nothing. */
KEL_API void KEL_stop_profiling(void);

KEL_EXTERN_C_END

#endif
