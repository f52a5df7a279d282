/* Clock: timers, readings and the local date text. */
#ifndef BASALT_CLOCK_H
#define BASALT_CLOCK_H

#include <stdbool.h>

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

/* A timer id, 1 to 65535 (0 is never a timer). Timers are never deleted:
 * ids are handed out in turn and wrap round after 65535, so a new timer
 * takes over the id (and the slot) of the oldest one. An id therefore stays
 * good for the next 65534 timers created. */
typedef unsigned short CLOCK_timer_t;

/* Creates a timer; it runs from now when start is true, and otherwise reads
 * 0 for ever. */
BASALT_API CLOCK_timer_t CLOCK_create_timer(bool start);

/* Reading kinds of CLOCK_read_timer. */
enum { CLOCK_READ_SECONDS = 2 };
/* Reads a timer in seconds since its start: values[0] CPU time of the
 * process (user and system), values[1] the system part of it, values[2]
 * elapsed (monotonic wall) time. The timer keeps running. Answers 0, or
 * non-zero with all three values 0 (and an internal error) for an id that
 * names no timer, another kind or a null array. */
BASALT_API int CLOCK_read_timer(CLOCK_timer_t timer, int kind, double values[3]);

/* A local date and time, decoded. */
typedef struct CLOCK_decoded_time_s {
    int year;   /* e.g. 2024 */
    int month;  /* 1 to 12 */
    int day;    /* 1 to 31 */
    int hour;   /* 0 to 23 */
    int minute; /* 0 to 59 */
    int second; /* 0 to 60 */
} CLOCK_decoded_time_t;

/* The current local date and time: 0, or non-zero for a null record. */
BASALT_API int CLOCK_local_decoded_time(CLOCK_decoded_time_t *decoded);

/* The date text of a decoded time, "DD-Mon-YYYY HH:MM:SS" with English month
 * abbreviations (date_only true: "DD-Mon-YYYY"). The result is a
 * storage-manager string that the caller frees with SM_free; null for a null
 * record. */
BASALT_API char *CLOCK_get_date_string(const CLOCK_decoded_time_t *decoded, bool date_only);

BASALT_EXTERN_C_END

#endif
