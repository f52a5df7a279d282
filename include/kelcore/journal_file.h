/* Journal files: the path, the text encoding, reading a journal back and
 * writing any text in one of the journal encodings. */
#ifndef KELCORE_JOURNAL_FILE_H
#define KELCORE_JOURNAL_FILE_H

#include "kelcore/export.h"
#include "kelcore/language.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Text encoding of a journal file. */
typedef int KEL_file_format_t;

enum {
    KEL_FILE_FORMAT_ASCII = 0,
    KEL_FILE_FORMAT_UTF16LE = 1, /* the default */
    KEL_FILE_FORMAT_UTF16BE = 2,
    KEL_FILE_FORMAT_UTF8 = 3
};

KEL_EXTERN_C_BEGIN

/* Keeps a copy of the path of the next journal (null: no journal file). */
KEL_API void KEL_set_journal_file(const char *path);
/* A persistent copy of the journal path that the caller frees, or null. */
KEL_API char *KEL_get_journal_file(void);

/* Sets the format of the next journal; returns the previous requested one.
 * Raises 3615018 when the format does not suit a C++ journal. */
KEL_API KEL_file_format_t KEL_set_file_format(KEL_file_format_t format);
/* The requested format. */
KEL_API KEL_file_format_t KEL_get_file_format(void);
/* The format of the journal being written. */
KEL_API KEL_file_format_t KEL_get_current_file_format(void);
/* False only for a C++ journal in a format other than ASCII. */
KEL_API bool KEL_is_file_format_valid_for_lang(KEL_file_format_t format,
                                               KEL_journal_language_t language);

/* The format of an existing journal, from its byte-order mark. Returns 1 when
 * the file cannot be opened or read or is no regular file (format
 * untouched), else 0. */
KEL_API int KEL_get_journal_format(const char *path, KEL_file_format_t *format);
/* Reads a journal as UTF-8 lines without their line ends. The lines and the
 * array are storage-manager blocks the caller frees. Returns 0 or an error:
 * 3615032 when the file cannot be opened or is no regular file (a FIFO, a
 * device, a folder), 3615002 when it cannot be read; the system log says
 * why. */
KEL_API int KEL_read_file(const char *path, int *count, char ***lines);
/* Reads a journal as one string, every line followed by "\n"; the caller
 * frees it. Returns 0 or an error (text null). */
KEL_API int KEL_read_file_as_string(const char *path, char **text);
/* The journal written so far, as KEL_read_file_as_string gives it. With no
 * journal file open returns 0 and leaves text untouched. */
KEL_API int KEL_get_current_journal_contents_as_string(char **text);
/* Writes UTF-8 text into a new file in the format, with its byte-order mark
 * and CR LF line ends, put at path once whole (an earlier file stays whole
 * until then; a link at path is replaced, never followed; a file its user
 * may not write is never replaced). Returns 0, 3615003 when the file cannot
 * be made, 3615002 when it cannot be written, or another error; a failure
 * is noted in the system log with its reason. */
KEL_API int KEL_write_file(const char *path, const char *text, KEL_file_format_t format);

KEL_EXTERN_C_END

#endif
