// A library for the loader tests, with string-array entries.
#include <cstdlib>
#include <cstring>

#include "basalt/export.h"
#include "basalt/sm.h"

extern "C" {

// Answers "ECHO" followed by its arguments, all storage-manager blocks, and
// the argument count as its code.
BASALT_API int RunEcho(int argc, char **argv, int *n, char ***results) {
    char **out = static_cast<char **>(SM_alloc(static_cast<int>((argc + 1) * sizeof(char *))));
    out[0] = SM_string_copy("ECHO");
    for (int i = 0; i < argc; ++i)
        out[i + 1] = SM_string_copy(argv[i]);
    *n = argc + 1;
    *results = out;
    return argc;
}

// Answers texts that belong to the library itself: a static array of
// literals and a null entry.
BASALT_API int RunStatic(int, char **, int *n, char ***results) {
    static char first[] = "SCRIPT_RUN";
    static char second[] = "message from the library";
    static char *array[] = {first, second, nullptr};
    *n = 3;
    *results = array;
    return 0;
}

// Claims results without giving any.
BASALT_API int RunBroken(int, char **, int *n, char ***results) {
    *n = 2;
    *results = nullptr;
    return 0;
}

// Claims 2^29 + 1 results, more than an array of pointers sized in an int
// can hold, in an array of one.
BASALT_API int RunTooMany(int, char **, int *n, char ***results) {
    static char only[] = "SCRIPT_RUN";
    static char *array[] = {only};
    *n = (1 << 29) + 1;
    *results = array;
    return 0;
}

// Nothing to say: code 0 and no results.
BASALT_API int RunQuiet(int, char **, int *n, char ***results) {
    *n = 0;
    *results = nullptr;
    return 0;
}

} // extern "C"
