// SearchPathA look-alike over the file system.
#include "basalt/win_search_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns every backslash into a forward slash, so "lib\\a.so" becomes "lib/a.so" and Windows-style
// names match the POSIX separator.
std::string with_slashes(std::string text) {
    for (char &c : text)
        if (c == '\\')
            c = '/';
    return text;
}

void split_into(const char *list, char separator, std::vector<std::string> *out) {
    if (!list)
        return;
    std::string rest(list);
    size_t start = 0;
    // Empty fields are skipped and the loop ends once start passes the end, so "a;;b;" yields "a"
    // and "b", and a null list adds nothing.
    while (start <= rest.size()) {
        size_t end = rest.find(separator, start);
        if (end == std::string::npos)
            end = rest.size();
        if (end > start)
            out->push_back(rest.substr(start, end - start));
        start = end + 1;
    }
}

// An explicit path is split at semicolons; without one the search goes through the current
// directory, then LD_LIBRARY_PATH, then PATH, in that order.
std::vector<std::string> directories(const char *search_path) {
    std::vector<std::string> dirs;
    if (search_path) {
        split_into(search_path, ';', &dirs);
    } else {
        dirs.push_back(".");
        split_into(getenv("LD_LIBRARY_PATH"), ':', &dirs);
        split_into(getenv("PATH"), ':', &dirs);
    }
    return dirs;
}

// stat follows links, and anything that is not a directory counts, devices included.
bool is_file(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string absolute(const std::string &path) {
    if (!path.empty() && path[0] == '/')
        return path;
    std::string rest = path;
    // If getcwd fails, "." is used, and the result then stays relative.
    while (rest.compare(0, 2, "./") == 0)
        rest.erase(0, 2);
    char *cwd = getcwd(nullptr, 0);
    std::string result = std::string(cwd ? cwd : ".") + "/" + rest;
    free(cwd);
    return result;
}

// The dot must come after the last slash: "dir.d/name" has no extension, while ".bashrc" has one.
bool has_extension(const std::string &name) {
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

} // namespace

unsigned SearchPathA(const char *search_path, const char *file_name, const char *extension,
                     unsigned buffer_length, char *buffer, char **file_part) {
    if (!file_name || !*file_name)
        return 0;
    std::string name = with_slashes(file_name);
    if (extension && !has_extension(name))
        name += extension;

    std::string found;
    if (name[0] == '/') {
        if (is_file(name))
            found = name;
    } else {
        for (const std::string &dir : directories(search_path)) {
            std::string candidate = with_slashes(dir);
            // Entries are never empty, because empty fields were skipped and "." is non-empty, so
            // back() is valid here.
            if (candidate.back() != '/')
                candidate += '/';
            candidate += name;
            if (is_file(candidate)) {
                found = absolute(candidate);
                break;
            }
        }
    }
    if (found.empty())
        return 0;
    // A missing or short buffer returns the size needed, including the terminator. For a
    // 13-character path, buffer_length 13 returns 14 and copies nothing, while 14 copies it and
    // returns 13.
    if (!buffer || found.size() + 1 > buffer_length)
        return static_cast<unsigned>(found.size() + 1);
    memcpy(buffer, found.c_str(), found.size() + 1);
    if (file_part)
        *file_part = buffer + found.find_last_of('/') + 1;
    return static_cast<unsigned>(found.size());
}
