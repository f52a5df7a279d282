/* A look-alike of the Windows SearchPathA: finds a file along a search path
 * and answers its full path. */
#ifndef BASALT_WIN_SEARCH_PATH_H
#define BASALT_WIN_SEARCH_PATH_H

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

/* Looks for file_name in each directory of search_path (separated by ";",
 * as on Windows; a backslash in a directory or name counts as "/"). A null
 * search_path means the standard order: the current directory, then the
 * directories of LD_LIBRARY_PATH, then those of PATH. A file_name that
 * starts with "/" is checked as it is. When extension (e.g. ".dll") is not
 * null and file_name has no extension, it is appended.
 *
 * Found: the absolute path (links are not resolved) is copied into buffer
 * and its length without the terminating zero is answered; *file_part, when
 * file_part is not null, points at the file name inside buffer. When buffer
 * is too small (or null), nothing is written and the size it needs,
 * terminating zero included, is answered. Not found, or a null/empty
 * file_name: 0. Directories are never found. */
BASALT_API unsigned SearchPathA(const char *search_path, const char *file_name,
                                const char *extension, unsigned buffer_length, char *buffer,
                                char **file_part);

BASALT_EXTERN_C_END

#endif
