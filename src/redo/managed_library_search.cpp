// The search for the managed utilities library along the directories the
// host names in its environment.
#include "redo/managed_library_search.hpp"

#include <sys/stat.h>

#include <cstring>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/win_search_path.h"

namespace {

constexpr const char *kDllPathVariable = "ZYII_MANAGED_DLL_PATH";
constexpr const char *kRootVariable = "ZYII_ROOT_DIR";
constexpr const char *kManagedFolder = "\\managed";
// The buffer the first search is given; a longer path is fetched again.
constexpr unsigned kPathBuffer = 260;

// The search path reads a backslash as a separator, as the host writes it.
bool is_absolute(const std::string &dir) { return !dir.empty() && (dir[0] == '/' || dir[0] == '\\'); }

// Adds, each followed by suffix, the absolute directories among the pieces
// of value separated by ";" (the search path's own separator, so that no
// piece can bring one in). An empty or relative piece would be searched
// from the current directory: it is noted and left out.
void add_pieces(std::vector<std::string> &dirs, const std::string &value, const char *suffix,
                const char *variable) {
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = value.find(';', start);
        const std::string piece =
            value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (is_absolute(piece))
            dirs.push_back(piece + suffix);
        else if (piece.empty())
            ERROR_note(__FILE__, __LINE__,
                       "%s names an empty directory: it is not searched for %s", variable,
                       kel_managed_utilities_library_name());
        else
            ERROR_note(__FILE__, __LINE__,
                       "%s names the relative directory \"%s\": it is not searched for %s",
                       variable, piece.c_str(), kel_managed_utilities_library_name());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

// The entries of a system path, separated by ":", each split further.
void add_entries(std::vector<std::string> &dirs, const char *list, const char *variable) {
    const std::string value = list;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = value.find(':', start);
        add_pieces(dirs,
                   value.substr(start, end == std::string::npos ? std::string::npos : end - start),
                   "", variable);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

// The library as SearchPathA finds it in one directory (a storage-manager
// string), or null.
char *search_directory(const std::string &dir, const char *name) {
    std::vector<char> buffer(kPathBuffer);
    unsigned length = SearchPathA(dir.c_str(), name, nullptr, kPathBuffer, buffer.data(), nullptr);
    if (length >= kPathBuffer) {
        // Too long for the first buffer: the answer is the size it needs.
        buffer.resize(length);
        length = SearchPathA(dir.c_str(), name, nullptr, length, buffer.data(), nullptr);
        if (length == 0 || length >= buffer.size())
            return nullptr;
    }
    return length == 0 ? nullptr : SM_string_copy(buffer.data());
}

// Only a regular file is a library: loading a FIFO or a device would wait
// for a writer or read whatever it gives.
bool is_regular_file(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

const char *kel_managed_utilities_library_name() { return "QXOpen.Utilities.dll"; }

std::vector<std::string> kel_managed_library_directories() {
    std::vector<std::string> dirs;
    const char *dll_path = ENV_translate_variable(kDllPathVariable);
    const char *root = ENV_translate_variable(kRootVariable);
    if (dll_path != nullptr)
        add_pieces(dirs, dll_path, "", kDllPathVariable);
    if (root != nullptr)
        add_pieces(dirs, root, kManagedFolder, kRootVariable);
    if (dll_path == nullptr && root == nullptr) {
        // The system's order without its first place, the current directory.
        const char *libraries = ENV_translate_variable("LD_LIBRARY_PATH");
        const char *programs = ENV_translate_variable("PATH");
        if (libraries != nullptr)
            add_entries(dirs, libraries, "LD_LIBRARY_PATH");
        if (programs != nullptr)
            add_entries(dirs, programs, "PATH");
    }
    return dirs;
}

char *kel_find_managed_library(const char *name) {
    for (const std::string &dir : kel_managed_library_directories()) {
        char *found = search_directory(dir, name);
        if (found == nullptr)
            continue;
        if (is_regular_file(found))
            return found;
        ERROR_note(__FILE__, __LINE__, "%s is not a regular file: it is not loaded", found);
        SM_free(found);
    }
    return nullptr;
}
