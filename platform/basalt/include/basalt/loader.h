/* Image loader: shared libraries loaded with dlopen, and the string-array
 * entry protocol.
 *
 * A string-array entry is an extern "C" function of the loaded library with
 * the signature of LDR_string_array_entry_t:
 *     int entry(int argc, char **argv, int *n, char ***results);
 * It gets the argument strings, sets *n to the number of result strings and
 * *results to an array of them, and answers a code that the loader hands
 * back unchanged (0 for success). The array and each string should be
 * storage-manager blocks (SM_alloc, SM_string_copy); they then pass to the
 * caller as they are. Results that are not storage-manager blocks are copied
 * and left to the library that made them. */
#ifndef BASALT_LOADER_H
#define BASALT_LOADER_H

#include <stdbool.h>

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

typedef struct LDR_module_s *LDR_module_t;

typedef int (*LDR_string_array_entry_t)(int argc, char **argv, int *n, char ***results);

/* Load statuses and invocation codes of the loader itself. */
enum {
    LDR_OK = 0,
    LDR_LOAD_FAILED = 1,  /* the library could not be loaded */
    LDR_BAD_ARGUMENT = 2, /* null path */
    LDR_NO_ENTRY = 8      /* no such module or entry, or results that cannot be
                             taken: failure without results */
};

/* Loads the library at path (resolved as dlopen does; every symbol bound now,
 * nothing exported to later loads). search_mode, name and flags are taken
 * for the callers' sake and change nothing. *load_status (when not null)
 * gets LDR_OK or LDR_LOAD_FAILED. A failed load answers null; with
 * report_failure it is also written to the system log with the reason.
 * A fault while the library's initialisers run is not offered to any
 * guard: it ends the process with a report naming the library on standard
 * error (the dynamic loader's lock would otherwise stay held). */
BASALT_API LDR_module_t LDR_load_imageEx(const char *path, int search_mode, const char *name,
                                         int flags, bool report_failure, int *load_status);

/* Calls the string-array entry of that name. Answers the entry's code, with
 * *n and *results as the entry set them (a negative count or a null array
 * with a positive count is reported and becomes no results). An unknown
 * module or a missing entry answers LDR_NO_ENTRY with *n 0 and *results
 * null; so does a negative argc or a null argv with arguments (reported),
 * and a count whose array of pointers would not fit in a storage-manager
 * block (reported; the entry's strings are left to it).
 * The caller frees each result string and the array with SM_free. */
BASALT_API int LDR_invoke_string_array(LDR_module_t module, const char *entry, int argc,
                                       char **argv, int *n, char ***results);

/* Unloads a module: 0, or non-zero (and an internal error) for a handle
 * that is not a loaded module. flags changes nothing. A fault in the
 * library's finalisers ends the process as one in its initialisers. */
BASALT_API int LDR_unload_image(LDR_module_t module, int flags);

BASALT_EXTERN_C_END

#endif
