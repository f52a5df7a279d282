/* Plain string helpers and message translation. */
#ifndef BASALT_STR_H
#define BASALT_STR_H

#include <stdbool.h>
#include <stddef.h>

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

/* Compares without regard to ASCII letter case: 0 when equal, negative or
 * positive as strcmp. NULL sorts before every string and equals NULL. */
BASALT_API int STR_compare_i(const char *a, const char *b);
/* True when no byte is above 7F; NULL holds no such byte. */
BASALT_API bool STR_is_ascii(const char *s);
/* snprintf into a buffer of size bytes (always terminated when size > 0);
 * the length the whole result needs, or -1 for bad arguments. */
BASALT_API int STR_snprintf(char *buffer, int size, const char *fmt, ...) BASALT_PRINTF(3, 4);

/* The translation of a message text for the user's language. This system
 * has one language, so the text comes back as it is. */
BASALT_API const char *nat110(const char *message);

BASALT_EXTERN_C_END

#endif
