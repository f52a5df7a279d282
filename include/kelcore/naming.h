/* Objects as journal variables: the variable a journal uses for an object,
 * and a fresh variable for an object that already has an expression. */
#ifndef KELCORE_NAMING_H
#define KELCORE_NAMING_H

#include "kelcore/export.h"

KEL_EXTERN_C_BEGIN

/* The expression naming the tag's object in the journal (a persistent
 * storage-manager string the caller frees), or null when it has none. */
KEL_API char *KEL_ask_variable_of_object(unsigned tag);
/* Declares a fresh variable of the object's journal class initialised with
 * its current expression; the object is named by it from then on. Tag 0,
 * and an object without an expression, are left alone. */
KEL_API void KEL_associate_new_var_to_object(unsigned tag);

KEL_EXTERN_C_END

#endif
