/* Error module: raising errors, reports to the system log, message decoders
 * and the structured-exception filter decision. The C++ exception classes are
 * in basalt/exception.hpp. */
#ifndef BASALT_ERROR_H
#define BASALT_ERROR_H

#include <stdio.h>

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

/* Throws Orv::Error::Exception {code, formatted message, location}. */
BASALT_API void ERROR_raise(const char *file, int line, int code, const char *fmt, ...)
    BASALT_NORETURN BASALT_PRINTF(4, 5);
/* Throws Orv::Error::Severe {code, formatted message, location}. */
BASALT_API void ERROR_severe(const char *file, int line, int code, const char *fmt, ...)
    BASALT_NORETURN BASALT_PRINTF(4, 5);
/* Throws Orv::Error::Exception with the code and an empty message. */
BASALT_API void ERROR_exception(const char *file, int line, int code) BASALT_NORETURN;

/* Reports to the system log. By default they return; callers stop where
 * their next step needs the failed result. A test switch makes internal
 * errors and assertions throw. */
BASALT_API void ERROR_internal(const char *file, int line, const char *fmt, ...)
    BASALT_PRINTF(3, 4);
BASALT_API void ERROR_assertion_failed(const char *file, int line, const char *text);
BASALT_API void ERROR_note(const char *file, int line, const char *fmt, ...) BASALT_PRINTF(3, 4);
BASALT_API int ERROR_lprintf(const char *fmt, ...) BASALT_PRINTF(1, 2);

/* The system log as a C stream; the same stream for the process's life. */
BASALT_API FILE *ERROR_ask_system_log_stream(void);
/* The path of the system log file: BASALT_SYSLOG_FILE when it is set and
 * could be opened (it is appended to, never through a symbolic link),
 * otherwise "<program>.<pid>.XXXXXX.syslog" made for this process in the
 * temporary folder (TMPDIR, else /tmp). Null when no file could be made and
 * the log goes to standard error, as do lines the file cannot take. The
 * text stays valid for the process's life. */
BASALT_API const char *ERROR_ask_system_log_name(void);
/* Time stamp text of the current moment (fixed in tests). */
BASALT_API const char *ERROR_timestamp(void);

/* Message decoders registered for ranges of codes. */
typedef const char *(*ERROR_decoder_fn_t)(int code, const void *table);
/* A table for ERROR_decode_in_table: rows in any order, ended by {0, NULL}. */
typedef struct ERROR_message_s {
    int code;
    const char *message;
} ERROR_message_t;
BASALT_API void ERROR_register_decoder_fn(int first, int count, ERROR_decoder_fn_t fn,
                                          const void *table);
BASALT_API const char *ERROR_decode_in_table(int code, const void *table);
/* The message of a code, or NULL when no decoder has a row for it. The text
 * belongs to the decoder's table; callers do not free it. */
BASALT_API const char *ERROR_decode(int code);

/* Decision of structured exception handling for a fault:
 * 1 run the handler, 0 search outward, -1 resume. */
BASALT_API int ERROR_filter_exception(int code, void *information);

BASALT_EXTERN_C_END

#endif
