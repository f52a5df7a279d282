/* Journal languages: the language ids, choosing the journal language, and the
 * file-name services that depend on it (extensions, filters, replayability). */
#ifndef KELCORE_LANGUAGE_H
#define KELCORE_LANGUAGE_H

#include "kelcore/export.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* The language of a journal, or the automation language of a caller. */
typedef int KEL_journal_language_t;

enum {
    KEL_LANGUAGE_VB = 0,
    KEL_LANGUAGE_CPP = 1,
    KEL_LANGUAGE_JAVA = 2,
    KEL_LANGUAGE_CS = 3,
    /* Callers whose calls are not recorded; never a journal language. */
    KEL_LANGUAGE_UNRECORDED = 4,
    KEL_LANGUAGE_NONE = 100
};

/* Host code of an invalid Java journal file name. */
#define KEL_INVALID_JAVA_FILENAME 1020005

#ifdef __cplusplus
struct TEXT_s;
#else
typedef struct TEXT_s TEXT_s;
#endif

KEL_EXTERN_C_BEGIN

/* Selects the journal language; while a journal is being written the request
 * is kept and applied when that journal closes. Values other than 1, 2 and 3
 * select Visual Basic. */
KEL_API void KEL_set_journal_language(KEL_journal_language_t language);
/* The requested language while a journal is being written, else the language
 * of the current back-end. */
KEL_API KEL_journal_language_t KEL_get_journal_language(void);
/* The extension of the current language, e.g. ".vb" (static; not freed). */
KEL_API const char *KEL_get_journal_extension(void);
/* Writes "*" and the current extension into out (at least 8 bytes). */
KEL_API void KEL_get_journal_filter_string(char *out);
/* A new text holding an empty journal of the current language; the caller
 * frees it with TEXT_free. */
KEL_API struct TEXT_s *KEL_get_boilerplate_iti(void);
/* True when the file name ends in ".vb" or ".cs", in any case. */
KEL_API bool KEL_is_journal_replayable(const char *path);
/* 0 for a file name acceptable for a journal of the language (100: taken
 * from the extension); otherwise the host's error code. */
KEL_API int KEL_is_valid_journal_filename(const char *path, KEL_journal_language_t language);

/* The replay language kept by the current back-end. */
KEL_API KEL_journal_language_t KEL_get_replay_language(void);
KEL_API void KEL_set_replay_language(KEL_journal_language_t language);

KEL_EXTERN_C_END

#ifdef __cplusplus
/* The static filter table: five filters ("*.vb", "*.cxx", "*.cpp", "*.java",
 * "*.cs") and their languages. Returns 5. */
KEL_API unsigned KEL_get_all_journal_filter_strings(const char *const *&filters,
                                                    const KEL_journal_language_t *&languages);
/* The filter strings of the static table; stores 5 in count. */
KEL_API const char *const *KEL_get_all_journal_filter_strings(unsigned *count);
#endif

#endif
