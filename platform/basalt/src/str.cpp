// Plain string helpers and message translation.
#include "basalt/str.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Only ASCII A-Z are lowered; bytes above 0x7F compare as they are, whatever the locale.
int ascii_lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

} // namespace

extern "C" {

int STR_compare_i(const char *a, const char *b) {
    if (!a || !b)
        return (a != nullptr) - (b != nullptr);
    const auto *x = reinterpret_cast<const unsigned char *>(a);
    const auto *y = reinterpret_cast<const unsigned char *>(b);
    for (;; ++x, ++y) {
        int difference = ascii_lower(*x) - ascii_lower(*y);
        // The loop stops at the end of a; a shorter b gives a nonzero difference at its terminator
        // before that.
        if (difference != 0 || *x == '\0')
            return difference;
    }
}

bool STR_is_ascii(const char *s) {
    if (!s)
        return true;
    for (const auto *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
        if (*p > 0x7F)
            return false;
    return true;
}

int STR_snprintf(char *buffer, int size, const char *fmt, ...) {
    if (!fmt || size < 0 || (!buffer && size > 0))
        return -1;
    va_list args;
    va_start(args, fmt);
    int length = std::vsnprintf(buffer, static_cast<std::size_t>(size), fmt, args);
    va_end(args);
    // The return value is the full formatted length: "hello" with size 4 stores "hel" and returns
    // 5.
    return length;
}

// The message pointer comes back unchanged.
const char *nat110(const char *message) { return message; }

} // extern "C"
