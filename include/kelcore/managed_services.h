/* Services for the managed (.NET) layer of the automation interface: storage
 * blocks, text objects, log lines, error texts, environment variables,
 * tags, callback exceptions and the autotest display switch. */
#ifndef KELCORE_MANAGED_SERVICES_H
#define KELCORE_MANAGED_SERVICES_H

#include "kelcore/export.h"

typedef struct TEXT_s TEXT_s;

KEL_EXTERN_C_BEGIN

KEL_API int KEL_sm_length(const void *block);
KEL_API void *KEL_sm_alloc(int size);
KEL_API void KEL_sm_free(void *block);
KEL_API TEXT_s *KEL_text_create_string(const char *utf8);
KEL_API void KEL_text_free(TEXT_s *text);
/* Writes the text to the system log unchanged (it is not a format). */
KEL_API int KEL_lprintf(const char *text);
/* The variable's value, or null when it is not set. */
KEL_API const char *KEL_env_translate_variable(const char *name);
KEL_API void *KEL_lookup_tag(unsigned tag);
/* The text of an error code into *text (null when there is none); a
 * negative code stands for 1020000 - code. Codes of the data manager's
 * ranges go to its decoder. Answers the same text. */
KEL_API char *KEL_decode_error(int code, char **text);
/* The tag that names an object: its tag, the special tag of a sub-object,
 * or 0. */
KEL_API unsigned KEL_ask_object_tag(const void *object);
/* Keeps a copy of the message of an exception a managed callback raised
 * (null clears it); answers the kept copy. */
KEL_API const char *KEL_set_callback_exception(const char *message);
KEL_API void KEL_clear_callback_exception(void);
/* 1 when "QX_DISPLAY_AUTOTEST" is exactly "2" at the first call, else 0;
 * the answer is kept for the process. */
KEL_API int KEL_DisplayAutotest(void);

KEL_EXTERN_C_END

#ifdef __cplusplus
/* The data manager's decoder; replaces an earlier one, null removes it. */
KEL_API void KEL_register_zymgr_error_decoder_fn(char *(*decoder)(int code, const char *text));
/* Raises error 999 "Exception in callback: %s" while a callback exception
 * message is kept; the message stays until cleared or replaced. */
KEL_API void KEL_check_for_exception();
#endif

#endif
