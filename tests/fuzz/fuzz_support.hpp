// What the fuzzing targets share: a scratch file per process, and a check
// that stops the run (a crash libFuzzer keeps) when a property fails.
#ifndef KELCORE_TESTS_FUZZ_FUZZ_SUPPORT_HPP
#define KELCORE_TESTS_FUZZ_FUZZ_SUPPORT_HPP

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fuzz {

// A path in a folder of this process's own, made on first use.
inline std::string ScratchPath(const char *name) {
    static const std::string dir = [] {
        char pattern[] = "/tmp/kel_fuzz_XXXXXX";
        const char *made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return dir + "/" + name;
}

inline void WriteFile(const std::string &path, const std::uint8_t *data, std::size_t size) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

inline std::string ReadFile(const std::string &path) {
    std::string out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        out.append(buffer, n);
    std::fclose(f);
    return out;
}

// A property of the target failed: say which, and crash.
[[noreturn]] inline void Fail(const char *what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

inline void Check(bool holds, const char *what) {
    if (!holds)
        Fail(what);
}

} // namespace fuzz

#endif
