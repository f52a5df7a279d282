// File-name functions splitting on both "/" and "\".
#include "basalt/cfi.h"

#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "basalt/sm.h"

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Index of the last separator, or npos.
size_t last_separator(const std::string &spec) {
    return spec.find_last_of("/\\");
}

char *copy_of(const std::string &text) {
    return SM_string_copy(text.c_str());
}

} // namespace

// Checks the text only, not the file system, and answers 0 or the first error met. For example,
// "dir/" passes the character scan and then gets CFI_ERR_NO_FILE_NAME.
int CFI_validate_file_specification(const char *spec, int /*mode*/) {
    if (!spec)
        return CFI_ERR_NULL_ARGUMENT;
    size_t length = strlen(spec);
    if (length == 0)
        return CFI_ERR_EMPTY;
    if (length >= PATH_MAX)
        return CFI_ERR_TOO_LONG;
    size_t part = 0;
    // part counts the bytes since the last separator, so each path component, not the whole spec,
    // is held to NAME_MAX. Control bytes and DEL are refused.
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(spec[i]);
        if (c < 0x20 || c == 0x7f)
            return CFI_ERR_BAD_CHARACTER;
        part = is_separator(spec[i]) ? 0 : part + 1;
        if (part > NAME_MAX)
            return CFI_ERR_TOO_LONG;
    }
    if (is_separator(spec[length - 1]))
        return CFI_ERR_NO_FILE_NAME;
    return 0;
}

// *name gets a copy of the text after the last separator, e.g. "a\b/c.txt" gives "c.txt". *name is
// set to null first, so a failed call leaves no stale pointer.
int CFI_get_simple_name(const char *spec, int /*mode*/, char **name) {
    if (!name)
        return CFI_ERR_NULL_ARGUMENT;
    *name = nullptr;
    if (!spec)
        return CFI_ERR_NULL_ARGUMENT;
    std::string s(spec);
    if (s.empty())
        return CFI_ERR_EMPTY;
    size_t sep = last_separator(s);
    std::string simple = sep == std::string::npos ? s : s.substr(sep + 1);
    if (simple.empty())
        return CFI_ERR_NO_FILE_NAME;
    *name = copy_of(simple);
    return 0;
}

int CFI_resolve_link(const char *spec, int /*mode*/, char **resolved) {
    if (!resolved)
        return CFI_ERR_NULL_ARGUMENT;
    *resolved = nullptr;
    if (!spec)
        return CFI_ERR_NULL_ARGUMENT;
    if (!*spec)
        return CFI_ERR_EMPTY;
    // When realpath fails, such as for a file that does not exist, the spec itself is answered
    // unchanged; only a null copy makes the call fail.
    char *real = realpath(spec, nullptr);
    *resolved = SM_string_copy(real ? real : spec);
    free(real);
    return *resolved ? 0 : CFI_ERR_RESOLVE_FAILED;
}

// Either output may be null to skip it; any non-null spec answers 0, and an empty one gives two
// empty texts.
int CFI_split_filespec(const char *spec, int /*mode*/, char **directory, char **file) {
    if (directory)
        *directory = nullptr;
    if (file)
        *file = nullptr;
    if (!spec)
        return CFI_ERR_NULL_ARGUMENT;
    std::string s(spec);
    size_t sep = last_separator(s);
    std::string dir, name;
    if (sep == std::string::npos) {
        name = s;
    } else {
        // A separator at index 0 is kept as the directory: "/a" gives "/" and "a", "a/b" gives "a"
        // and "b", and "c" gives "" and "c".
        dir = s.substr(0, sep == 0 ? 1 : sep);
        name = s.substr(sep + 1);
    }
    if (directory)
        *directory = copy_of(dir);
    if (file)
        *file = copy_of(name);
    return 0;
}
