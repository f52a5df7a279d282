// Finding the host's managed utilities library: the directories named by the
// environment, or the system's library directories, never the current one.
#ifndef KELCORE_REDO_MANAGED_LIBRARY_SEARCH_HPP
#define KELCORE_REDO_MANAGED_LIBRARY_SEARCH_HPP

#include <string>

#include "kelcore/export.h"

// "QXOpen.Utilities.dll".
KEL_INTERNAL const char *kel_managed_utilities_library_name();

// The directories to search, separated by ";": those of
// "ZYII_MANAGED_DLL_PATH", then the "managed" folder of "ZYII_ROOT_DIR";
// with neither variable set, the directories of LD_LIBRARY_PATH and PATH.
// Only absolute directories are kept (a relative one named by either
// variable is reported with a note), so a library planted in whatever
// directory the host was started from is never found. Empty: nowhere.
KEL_INTERNAL std::string kel_managed_library_search_path();

// The full path of the library (a storage-manager string the caller frees),
// or null when it is not in any directory of the search path.
KEL_INTERNAL char *kel_find_managed_library(const char *name);

#endif
