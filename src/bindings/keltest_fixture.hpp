// What every implementation of the test fixture "KelTest" shares: the
// handle check, the log line, and the checks and blocks of its arrays.
#ifndef KELCORE_BINDINGS_KELTEST_FIXTURE_HPP
#define KELCORE_BINDINGS_KELTEST_FIXTURE_HPP

#include <cstring>
#include <string>

#include "bindings/keltest_checks.hpp"
#include "kelcore/keltest_fixture.hpp"

struct TEXT_s;

// Raises 3520022 for a null handle and 3520001 "Validation codes are wrong"
// for one whose codes are not the fixture's.
void wjx_keltest_check_handle(const WJ_KELTEST_s *handle);

// One formatted line to the system log and to standard output.
void wjx_keltest_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same, formatted onto the end of a line being built.
void wjx_keltest_append(std::string &line, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// A string for "%s": "(null)" stands for null, as the C library prints it.
inline const char *wjx_keltest_text(const char *s) {
    return s != nullptr ? s : "(null)";
}
inline const char *wjx_keltest_logical(bool value) {
    return value ? "True" : "False";
}

// Equal C strings; null equals nothing.
inline bool wjx_keltest_same(const char *s, const char *expected) {
    return s != nullptr && std::strcmp(s, expected) == 0;
}
// A text whose UTF-8 contents equal the literal; null equals nothing.
inline bool wjx_keltest_same_text(const TEXT_s *text, const char *expected) {
    return wjx_keltest_same(reinterpret_cast<const char *>(text), expected);
}

// The elements of an input array to read: none for a negative count; a
// null array with elements raises 3520011.
inline int wjx_keltest_elements(int count, const void *array, const char *name) {
    if (count <= 0)
        return 0;
    Orv::Kel::KelTestChecks::Require(array, name);
    return count;
}

// A new storage-manager block of n elements of T (n >= 0); raises when it
// cannot be had.
void *wjx_keltest_block(int n, std::size_t size);
template <class T> T *wjx_keltest_new_array(int n) {
    return static_cast<T *>(wjx_keltest_block(n, sizeof(T)));
}

#endif
