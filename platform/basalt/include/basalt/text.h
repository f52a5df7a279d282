/* Text objects and character conversion.
 *
 * A TEXT_s * handle points at the text's zero-terminated UTF-8 bytes, so
 * (const char *)text is its contents. Texts are freed with TEXT_free, never
 * with SM_free.
 *
 * "Locale" strings are plain char * strings in the locale character set
 * (UTF-8 unless changed). Conversions that cannot be done give NULL.
 *
 * UTF-8 here is read in its general form: a surrogate code point written as
 * three bytes is accepted and stands for that 16-bit unit, so that UTF-16
 * holding a lone surrogate survives a round trip through UTF-8. Overlong
 * forms and code points above U+10FFFF are refused. */
#ifndef BASALT_TEXT_H
#define BASALT_TEXT_H

#include <stdarg.h>

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

typedef struct TEXT_s TEXT_s;

/* The contents of a text: its zero-terminated UTF-8 bytes. */
static inline const char *TEXT_ask_utf8(const TEXT_s *text) { return (const char *)text; }

/* A new text from UTF-8 bytes. NULL for NULL; bytes that are not UTF-8 are
 * reported as an internal error and give NULL. */
BASALT_API TEXT_s *TEXT_create_string(const char *utf8);
/* A new text from a locale string. NULL for NULL; a string the locale
 * character set cannot decode is reported as an internal error and gives NULL. */
BASALT_API TEXT_s *TEXT_init_string(const char *locale_string);
/* As TEXT_init_string, but a failed conversion gives NULL without a report. */
BASALT_API TEXT_s *TEXT_init_string_quiet(const char *locale_string);
/* A new text from a format whose result is a locale string. */
BASALT_API TEXT_s *TEXT_format_string(const char *fmt, ...) BASALT_PRINTF(1, 2);

/* NULL is ignored; a pointer that is not a live text is reported and left alone. */
BASALT_API void TEXT_free(TEXT_s *text);
/* An independent copy (transient); NULL for NULL. */
BASALT_API TEXT_s *TEXT_copy(const TEXT_s *text);
/* Appends UTF-8 bytes; the text moves: the result replaces the old handle,
 * which is no longer valid. A NULL text gives a new text. On failure (bytes
 * that are not UTF-8, a bad handle) the result is NULL and the old text is
 * left as it was. */
BASALT_API TEXT_s *TEXT_append(TEXT_s *text, const char *utf8);
/* Marks a text as kept beyond the current operation. */
BASALT_API void TEXT_mm_mark_persistent(TEXT_s *text);

/* The text in the locale character set, a string freed with
 * TEXT_free_locale; NULL for NULL or when the locale cannot hold a character. */
BASALT_API char *TEXT_to_locale(const TEXT_s *text);
BASALT_API void TEXT_free_locale(char *locale_string);

/* n UTF-16 units (one element per unit, surrogate pairs as two elements) to
 * a new zero-terminated UTF-8 storage-manager string. A pair becomes one
 * four-byte character; a lone surrogate becomes its three-byte form. */
BASALT_API char *TEXT_cs_unicode_to_utf8(const unsigned short *units, int n);
/* UTF-8 to a new storage-manager array of UTF-16 units with a zero unit
 * after them; *n_units gets the number of units without the zero. A code
 * point above U+FFFF becomes a surrogate pair, high surrogate first. NULL
 * (and *n_units 0) for NULL or bytes that are not UTF-8. */
BASALT_API unsigned short *TEXT_utf8_to_utf16(const char *utf8, int *n_units);

BASALT_EXTERN_C_END

#endif
