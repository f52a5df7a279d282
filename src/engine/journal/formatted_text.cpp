/*
 * Formats journal text for the emitter while copying as little as it can. A format with no
 * directive is used as the text itself, and a format of exactly "%s" uses its argument. Other
 * formats made only of literal text, "%s", "%d" and "%%" are written by FormatInto into the stack
 * buffer. Anything else, or text too long for that buffer, goes to vsnprintf, which measures first
 * and moves to the heap when needed.
 */
#include "engine/journal/formatted_text.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace Orv {
namespace Kel {
namespace internal {

char *FormattedText::FormatInto(char *out, char *limit, const char *format, va_list args) {
    // Each pass copies literal text up to a '%', handles the two-character directive at p and then
    // steps past it; for example "n=%d" with 7 writes "n=", then "7", and returns at the
    // terminating zero.
    for (const char *p = format;; p += 2) {
        while (*p != '%') {
            if (*p == '\0')
                return out;
            if (out == limit)
                return nullptr;
            *out++ = *p++;
        }
        switch (p[1]) {
        case 's': {
            const char *s = va_arg(args, const char *);
            if (s == nullptr)
                s = "(null)";
            const std::size_t length = std::strlen(s);
            // A string longer than the room left fails the whole format rather than being copied
            // in part.
            if (length > static_cast<std::size_t>(limit - out))
                return nullptr;
            std::memcpy(out, s, length);
            out += length;
            break;
        }
        case 'd': {
            // to_chars fails when the digits do not fit before limit, and that failure sends
            // Format to vsnprintf.
            const auto result = std::to_chars(out, limit, va_arg(args, int));
            if (result.ec != std::errc())
                return nullptr;
            out = result.ptr;
            break;
        }
        case '%':
            if (out == limit)
                return nullptr;
            *out++ = '%';
            break;
        default:
            return nullptr;
        }
    }
}

bool FormattedText::Format(const char *format, va_list args) {
    // The most common formats need no formatting at all.
    if (std::strchr(format, '%') == nullptr) {
        text = format;
        return true;
    }
    if (format[0] == '%' && format[1] == 's' && format[2] == '\0') {
        text = va_arg(args, const char *);
        if (text == nullptr)
            text = "(null)";
        return true;
    }
    // FormatInto reads from a copy, so args stay unread for vsnprintf if the fast path fails.
    va_list simple;
    va_copy(simple, args);
    // One byte stays for the terminating zero.
    char *const end = FormatInto(m_stack, m_stack + sizeof m_stack - 1, format, simple);
    va_end(simple);
    if (end != nullptr) {
        *end = '\0';
        text = m_stack;
        return true;
    }
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(m_stack, sizeof m_stack, format, measure);
    va_end(measure);
    if (length < 0)
        return false;
    // A length of 511 still fits with its terminating zero; 512 or more was cut short, so it is
    // formatted again from the unread original args into a heap buffer of length + 1 bytes.
    if (static_cast<std::size_t>(length) < sizeof m_stack) {
        text = m_stack;
        return true;
    }
    m_heap.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(m_heap.data(), m_heap.size(), format, args);
    text = m_heap.data();
    return true;
}

} // namespace internal
} // namespace Kel
} // namespace Orv
