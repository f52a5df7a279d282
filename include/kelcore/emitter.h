/* The sink of all journal text. Text is written only while a journal file is
 * open and recording is on (not paused, not inside an unrecorded call). The
 * format arguments follow printf; never pass data as the format. */
#ifndef KELCORE_EMITTER_H
#define KELCORE_EMITTER_H

#include "kelcore/export.h"

KEL_EXTERN_C_BEGIN

/* Writes formatted text to the journal (or to the innermost capture). */
KEL_API void KEL_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Writes the formatted text as comment lines of the journal language. */
KEL_API void KEL_comment(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* A comment saying the operation cannot be journaled, then the formatted text
 * as comment lines. */
KEL_API void KEL_not_yet_implemented(const char *format, ...)
    __attribute__((format(printf, 1, 2)));

KEL_EXTERN_C_END

#endif
