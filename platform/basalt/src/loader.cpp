// Image loader over dlopen/dlsym/dlclose.
#include "basalt/loader.h"

#include <dlfcn.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "basalt/error.h"
#include "basalt/seh.hpp"
#include "basalt/sm.h"

struct LDR_module_s {
    void *handle;
    std::string path;
};

namespace {

struct Loader {
    std::mutex mutex;
    std::set<LDR_module_s *> modules;
};

Loader &loader() {
    static Loader *l = new Loader;
    return *l;
}

bool is_block(const void *p) {
    return p && SM_validate(p) == 0;
}

// The most results whose array of pointers a storage-manager block holds.
constexpr int kMaxResults = static_cast<int>(INT_MAX / sizeof(char *));

// Makes the entry's results the caller's: an SM array of SM strings
// (at most kMaxResults of them).
char **adopt_results(int n, char **results) {
    char **array = results;
    const size_t bytes = static_cast<size_t>(n) * sizeof(char *);
    if (!is_block(results) || static_cast<size_t>(SM_length(results)) < bytes) {
        array = static_cast<char **>(SM_alloc(static_cast<int>(bytes)));
        if (!array)
            return nullptr;
        memcpy(array, results, bytes);
    }
    for (int i = 0; i < n; ++i) {
        if (!array[i]) {
            ERROR_internal(__FILE__, __LINE__,
                           "LDR_invoke_string_array: result %d is null; taken as \"\"", i);
            array[i] = SM_string_copy("");
        } else if (!is_block(array[i])) {
            array[i] = SM_string_copy(array[i]);
        }
    }
    return array;
}

} // namespace

LDR_module_t LDR_load_imageEx(const char *path, int /*search_mode*/, const char * /*name*/,
                              int /*flags*/, bool report_failure, int *load_status) {
    if (load_status)
        *load_status = LDR_LOAD_FAILED;
    if (!path) {
        ERROR_internal(__FILE__, __LINE__, "LDR_load_imageEx: null path");
        if (load_status)
            *load_status = LDR_BAD_ARGUMENT;
        return nullptr;
    }
    // The dynamic loader holds its lock while the library's initialisers
    // run: a fault there cannot be resumed from (every later load would wait
    // for that lock), so it ends the process, naming the library.
    const std::string loading = std::string("loading ") + path;
    void *handle = basalt::seh::Unguarded(loading.c_str(),
                                          [path] { return dlopen(path, RTLD_NOW | RTLD_LOCAL); });
    if (!handle) {
        if (report_failure) {
            const char *why = dlerror();
            ERROR_note(__FILE__, __LINE__, "could not load %s: %s", path, why ? why : "unknown");
        }
        return nullptr;
    }
    auto *module = new LDR_module_s{handle, path};
    Loader &l = loader();
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        l.modules.insert(module);
    }
    if (load_status)
        *load_status = LDR_OK;
    return module;
}

int LDR_invoke_string_array(LDR_module_t module, const char *entry, int argc, char **argv, int *n,
                            char ***results) {
    if (!n || !results) {
        ERROR_internal(__FILE__, __LINE__, "LDR_invoke_string_array: null result pointers");
        return LDR_NO_ENTRY;
    }
    *n = 0;
    *results = nullptr;
    if (!entry)
        return LDR_NO_ENTRY;
    if (argc < 0 || (argc > 0 && !argv)) {
        ERROR_internal(__FILE__, __LINE__, "LDR_invoke_string_array: %d arguments at %p", argc,
                       static_cast<void *>(argv));
        return LDR_NO_ENTRY;
    }
    void *symbol = nullptr;
    {
        Loader &l = loader();
        std::lock_guard<std::mutex> lock(l.mutex);
        if (!module || !l.modules.count(module))
            return LDR_NO_ENTRY;
        symbol = dlsym(module->handle, entry);
    }
    if (!symbol)
        return LDR_NO_ENTRY;
    // dlsym answers data pointers; a function's address converts back to
    // its own type, which is how POSIX defines the use of dlsym.
    LDR_string_array_entry_t fn;
    static_assert(sizeof fn == sizeof symbol, "function and data pointers differ in size");
    memcpy(&fn, &symbol, sizeof fn);

    int count = 0;
    char **strings = nullptr;
    int code = fn(argc, argv, &count, &strings);
    if (count < 0 || (count > 0 && !strings)) {
        ERROR_internal(__FILE__, __LINE__,
                       "LDR_invoke_string_array: entry %s gave %d results at %p", entry, count,
                       static_cast<void *>(strings));
        return code;
    }
    if (count > kMaxResults) {
        ERROR_internal(__FILE__, __LINE__,
                       "LDR_invoke_string_array: entry %s gave %d results, more than %d", entry,
                       count, kMaxResults);
        return LDR_NO_ENTRY;
    }
    if (count > 0) {
        *results = adopt_results(count, strings);
        *n = *results ? count : 0;
    } else if (is_block(strings)) {
        SM_free(strings); // an empty array the caller would not look at
    }
    return code;
}

int LDR_unload_image(LDR_module_t module, int /*flags*/) {
    Loader &l = loader();
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        if (!module || l.modules.erase(module) == 0)
            module = nullptr;
    }
    if (!module) {
        ERROR_internal(__FILE__, __LINE__, "LDR_unload_image: not a loaded module");
        return 1;
    }
    // The library's finalisers run under the dynamic loader's lock as well.
    const std::string unloading = "unloading " + module->path;
    const int rc =
        basalt::seh::Unguarded(unloading.c_str(), [module] { return dlclose(module->handle); });
    delete module;
    return rc == 0 ? 0 : 1;
}
