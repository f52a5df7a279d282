/* Storage manager: transient and persistent blocks, each freed with SM_free.
 * Every string or array handed across the library boundary is such a block.
 * All functions are thread-safe. */
#ifndef BASALT_SM_H
#define BASALT_SM_H

#include <stdarg.h>
#include <stddef.h>

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

/* Block types answered by SM_ask_type. */
enum { SM_TYPE_TRANSIENT = 0, SM_TYPE_PERSISTENT = 1, SM_TYPE_NONE = -1 };

typedef struct SM_area_s *SM_area_t;

BASALT_API void *SM_alloc(int size);
BASALT_API void *SM_alloc_persistent(int size);
/* A persistent block of at most 256 bytes for a handle that must stay
 * refused after its free for the life of the process: no other block ever
 * takes its address, so a pointer to it, once freed, is refused by SM_free,
 * SM_validate and the rest for good. The room of freed handles goes back to
 * the system a page at a time; their addresses do not. */
BASALT_API void *SM_alloc_handle(int size);
/* Zeroed persistent array of count elements of size bytes. */
BASALT_API void *SM_calloc_persistent(int count, int size);
/* A null pointer is ignored; a pointer that is not a live block is reported
 * as an internal error and left alone.
 *
 * A freed block's room is held back for a while (up to a budget of bytes; a
 * block larger than the budget goes back at once, and an allocation that
 * finds no room gets everything held back given back first). While it is
 * held, a stale pointer to the block is refused by SM_free, SM_validate and
 * the rest. Once the room has gone back, a new block may take the same
 * address, and a stale pointer to the old block cannot be told from the new
 * one: SM_free of it frees the new block without a report. (Under
 * AddressSanitizer a block's room goes back at once, and the sanitizer's
 * own quarantine catches the stale pointer.) A caller that must refuse its
 * freed blocks for the life of the process makes them with SM_alloc_handle. */
BASALT_API void SM_free(void *block);

/* String copies; a null source gives null. */
BASALT_API char *SM_string_copy(const char *s);
BASALT_API char *SM_string_copy_persistent(const char *s);
/* Copies at most n bytes and terminates the copy. */
BASALT_API char *SM_string_ncopy(const char *s, int n);
/* Appends text to a string block (null block: a new transient copy); the
 * block may move, the returned pointer replaces the old one. */
BASALT_API char *SM_string_append(char *block, const char *text);

BASALT_API char *SM_sprintf(const char *fmt, ...) BASALT_PRINTF(1, 2);
BASALT_API char *SM_sprintf_persistent(const char *fmt, ...) BASALT_PRINTF(1, 2);
BASALT_API char *SM_vsprintf(const char *fmt, va_list args) BASALT_PRINTF(1, 0);

/* Byte size the block was asked with; -1 for a pointer that is not a block. */
BASALT_API int SM_length(const void *block);
/* 0 when p is the start of a live block, non-zero otherwise. */
BASALT_API int SM_validate(const void *p);
/* SM_TYPE_TRANSIENT, SM_TYPE_PERSISTENT, or SM_TYPE_NONE for a non-block. */
BASALT_API int SM_ask_type(const void *p);

/* An area that any thread may allocate in, and reallocation within it
 * (a null block allocates). */
BASALT_API SM_area_t SM_ask_threadsafe_area(void);
BASALT_API void *SM_realloc_in_area(SM_area_t area, void *block, int size);

BASALT_EXTERN_C_END

#ifdef __cplusplus
#include <cstddef>
namespace Orv {
namespace Memory {
/* Raw memory for the library's C++ objects. */
struct BASALT_API CppMemory {
    static void *allocate(std::size_t size);
    static void free(void *p);
};
} // namespace Memory
} // namespace Orv
#endif

#endif
