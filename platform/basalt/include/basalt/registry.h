/* Registry of the current user: integer values under a key, kept in a small
 * file so that they outlive the process.
 *
 * Keys and value names are texts taken exactly as given (case and a trailing
 * backslash count). The store file is the one named by the environment
 * variable BASALT_REGISTRY_FILE, or else $XDG_CONFIG_HOME/basalt/registry
 * (~/.config/basalt/registry when XDG_CONFIG_HOME is unset). It is read at
 * every call and rewritten through a temporary file and a rename, or, where
 * a new file would change who may read or write it, in place under its own
 * lock, which its readers take: a reader never sees half a file. A lock file
 * beside it serialises writers of different processes. Lines that cannot be read are skipped (and noted in the
 * system log), never fatal. */
#ifndef BASALT_REGISTRY_H
#define BASALT_REGISTRY_H

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

/* Results of the registry functions. */
enum {
    REG_OK = 0,
    REG_NOT_FOUND = 1,    /* no such value */
    REG_BAD_ARGUMENT = 2, /* null key, name or output pointer */
    REG_STORE_FAILED = 3  /* the store file could not be written */
};

/* Reads an integer value; when it is missing (or the store cannot be read)
 * *value gets default_value. */
BASALT_API int REG_ask_int(const char *key, const char *name, int *value, int default_value);
/* Stores an integer value, replacing an earlier one. */
BASALT_API int REG_store_int(const char *key, const char *name, int value);
/* Removes a value; REG_NOT_FOUND when there was none. */
BASALT_API int REG_delete_value(const char *key, const char *name);

BASALT_EXTERN_C_END

#endif
