// Finding the host's managed utilities library: the directories named by the
// environment, or the system's library directories, never the current one.
#ifndef KELCORE_REDO_MANAGED_LIBRARY_SEARCH_HPP
#define KELCORE_REDO_MANAGED_LIBRARY_SEARCH_HPP

#include <string>
#include <vector>

#include "kelcore/export.h"

// "QXOpen.Utilities.dll".
KEL_INTERNAL const char *kel_managed_utilities_library_name();

// The directories to search, in order: those of "ZYII_MANAGED_DLL_PATH",
// then the "managed" folder of each directory of "ZYII_ROOT_DIR"; with
// neither variable set, the directories of LD_LIBRARY_PATH and PATH. Every
// value is split on ";" (and a system path first on ":"), and only the
// absolute pieces are kept: an empty or relative one is noted, so a
// library planted in whatever directory the host was started from is never
// found.
KEL_INTERNAL std::vector<std::string> kel_managed_library_directories();

// The full path of the library (a storage-manager string the caller frees)
// in the first directory that holds it as a regular file, or null. A
// candidate that is not a regular file (a FIFO, a device, a directory) is
// noted and passed over.
KEL_INTERNAL char *kel_find_managed_library(const char *name);

#endif
