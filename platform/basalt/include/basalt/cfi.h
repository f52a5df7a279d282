/* File names. A file path may be written with either separator:
 * "/" and "\" both count, so "D:\tests\case1.vb" splits into "D:\tests" and
 * "case1.vb" just like "/tmp/tests/case1.vb" into "/tmp/tests" and
 * "case1.vb".
 *
 * The mode argument of these functions (the callers pass 0 or -1) selects
 * nothing in this implementation: every mode treats a path alike.
 * Strings handed out are storage-manager blocks the caller frees with
 * SM_free; on failure the out pointers are set to null. */
#ifndef BASALT_CFI_H
#define BASALT_CFI_H

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

/* Results: 0 for success, else one of these. */
enum {
    CFI_ERR_NULL_ARGUMENT = 641001, /* null path or out pointer */
    CFI_ERR_EMPTY = 641002,         /* empty path */
    CFI_ERR_NO_FILE_NAME = 641003,  /* ends in a separator: names no file */
    CFI_ERR_TOO_LONG = 641004,      /* longer than PATH_MAX, or a part longer than NAME_MAX */
    CFI_ERR_BAD_CHARACTER = 641005, /* holds a control character */
    CFI_ERR_RESOLVE_FAILED = 641006 /* the resolved path could not be made */
};

/* The file name of a path with its extension: "a/b\c.vb" gives
 * "c.vb". A path that ends in a separator has none
 * (CFI_ERR_NO_FILE_NAME). */
BASALT_API int CFI_get_simple_name(const char *spec, int mode, char **name);

/* The path with every symbolic link resolved and made absolute,
 * when it names an existing file; otherwise a copy of it as given (a
 * path of another system, or of a file not yet made, passes
 * unchanged). */
BASALT_API int CFI_resolve_link(const char *spec, int mode, char **resolved);

/* Splits at the last separator: the directory without the separator, and
 * the file name. Without a separator the directory is ""; a separator at the
 * start keeps it ("/x" gives "/" and "x"); a trailing separator gives the
 * file "". Either out pointer may be null when that part is not wanted. */
BASALT_API int CFI_split_filespec(const char *spec, int mode, char **directory, char **file);

/* 0 when the path can name a file: not empty, no control
 * characters, within PATH_MAX and NAME_MAX, and not ending in a separator;
 * otherwise one of the codes above. */
BASALT_API int CFI_validate_file_specification(const char *spec, int mode);

BASALT_EXTERN_C_END

#endif
