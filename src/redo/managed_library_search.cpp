// The search for the managed utilities library along the directories the
// host names in its environment.
#include "redo/managed_library_search.hpp"

#include <cstring>
#include <vector>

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

void add_directory(std::string &path, const std::string &dir) {
    if (!path.empty())
        path += ';';
    path += dir;
}

// Adds each absolute directory of list; relative ones are reported when the
// list is one of the host's variables (variable not null), and skipped.
void add_directories(std::string &path, const char *list, char separator, const char *variable) {
    const char *start = list;
    for (;;) {
        const char *end = std::strchr(start, separator);
        std::string dir = end != nullptr ? std::string(start, end) : std::string(start);
        if (is_absolute(dir))
            add_directory(path, dir);
        else if (!dir.empty() && variable != nullptr)
            ERROR_note(__FILE__, __LINE__,
                       "%s names the relative directory \"%s\": it is not searched for %s",
                       variable, dir.c_str(), kel_managed_utilities_library_name());
        if (end == nullptr)
            break;
        start = end + 1;
    }
}

} // namespace

const char *kel_managed_utilities_library_name() { return "QXOpen.Utilities.dll"; }

std::string kel_managed_library_search_path() {
    std::string path;
    const char *dll_path = ENV_translate_variable(kDllPathVariable);
    const char *root = ENV_translate_variable(kRootVariable);
    if (dll_path != nullptr)
        add_directories(path, dll_path, ';', kDllPathVariable);
    if (root != nullptr) {
        if (is_absolute(root))
            add_directory(path, std::string(root) + kManagedFolder);
        else
            ERROR_note(__FILE__, __LINE__,
                       "%s names the relative directory \"%s\": it is not searched for %s",
                       kRootVariable, root, kel_managed_utilities_library_name());
    }
    if (dll_path == nullptr && root == nullptr) {
        // The system's order without its first place, the current directory;
        // an empty or relative entry would stand for it again.
        const char *libraries = ENV_translate_variable("LD_LIBRARY_PATH");
        const char *programs = ENV_translate_variable("PATH");
        if (libraries != nullptr)
            add_directories(path, libraries, ':', nullptr);
        if (programs != nullptr)
            add_directories(path, programs, ':', nullptr);
    }
    return path;
}

char *kel_find_managed_library(const char *name) {
    const std::string path = kel_managed_library_search_path();
    if (path.empty())
        return nullptr;
    std::vector<char> buffer(kPathBuffer);
    unsigned length =
        SearchPathA(path.c_str(), name, nullptr, kPathBuffer, buffer.data(), nullptr);
    if (length >= kPathBuffer) {
        // Too long for the first buffer: the answer is the size it needs.
        buffer.resize(length);
        length = SearchPathA(path.c_str(), name, nullptr, length, buffer.data(), nullptr);
        if (length == 0 || length >= buffer.size())
            return nullptr;
    }
    return length == 0 ? nullptr : SM_string_copy(buffer.data());
}
