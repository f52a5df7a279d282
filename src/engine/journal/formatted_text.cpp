#include "engine/journal/formatted_text.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace Orv {
namespace Kel {
namespace internal {

bool FormattedText::FormatSimple(const char *format, const char *percent, va_list args) {
    char *out = m_stack;
    // One byte stays for the terminating zero.
    char *const limit = m_stack + sizeof m_stack - 1;
    const std::size_t literal = static_cast<std::size_t>(percent - format);
    if (literal > sizeof m_stack - 1)
        return false;
    std::memcpy(out, format, literal);
    out += literal;
    for (const char *p = percent;; p += 2) {
        while (*p != '%') {
            if (*p == '\0') {
                *out = '\0';
                return true;
            }
            if (out == limit)
                return false;
            *out++ = *p++;
        }
        switch (p[1]) {
        case 's': {
            const char *s = va_arg(args, const char *);
            if (s == nullptr)
                s = "(null)";
            const std::size_t length = std::strlen(s);
            if (length > static_cast<std::size_t>(limit - out))
                return false;
            std::memcpy(out, s, length);
            out += length;
            break;
        }
        case 'd': {
            const auto result = std::to_chars(out, limit, va_arg(args, int));
            if (result.ec != std::errc())
                return false;
            out = result.ptr;
            break;
        }
        case '%':
            if (out == limit)
                return false;
            *out++ = '%';
            break;
        default:
            return false;
        }
    }
}

bool FormattedText::Format(const char *format, va_list args) {
    // The most common formats need no formatting at all.
    const char *percent = std::strchr(format, '%');
    if (percent == nullptr) {
        text = format;
        return true;
    }
    if (format[0] == '%' && format[1] == 's' && format[2] == '\0') {
        text = va_arg(args, const char *);
        if (text == nullptr)
            text = "(null)";
        return true;
    }
    va_list simple;
    va_copy(simple, args);
    const bool done = FormatSimple(format, percent, simple);
    va_end(simple);
    if (done) {
        text = m_stack;
        return true;
    }
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(m_stack, sizeof m_stack, format, measure);
    va_end(measure);
    if (length < 0)
        return false;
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
