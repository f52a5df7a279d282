/* The type registry's entry for C callers. */
#ifndef KELCORE_REGISTRY_H
#define KELCORE_REGISTRY_H

#include "kelcore/export.h"

KEL_EXTERN_C_BEGIN

/* Copies the journal class name of the tag's object into the buffer.
 * 0: copied; 1: tag 0, or an object without a journal class name (buffer
 * emptied); 3: the name does not fit in size - 1 bytes (buffer emptied when
 * it has room for the terminator). */
KEL_API int KEL_ask_object_class_name(unsigned tag, int size, char *buffer);

KEL_EXTERN_C_END

#endif
