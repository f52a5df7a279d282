// printf-style formatting of journal text into a buffer on the stack, or on
// the heap when the text is long. Most journal formats are literal text and
// "%s" (a name, a token, an expression): those are copied straight into
// the buffer; any other directive goes to vsnprintf.
#ifndef KELCORE_ENGINE_JOURNAL_FORMATTED_TEXT_HPP
#define KELCORE_ENGINE_JOURNAL_FORMATTED_TEXT_HPP

#include <cstdarg>
#include <vector>

#include "kelcore/export.h"

namespace Orv {
namespace Kel {
namespace internal {

class KEL_INTERNAL FormattedText {
public:
    FormattedText() = default;
    FormattedText(const FormattedText &) = delete;
    FormattedText &operator=(const FormattedText &) = delete;

    // Formats as vsnprintf does (a null "%s" argument gives "(null)"); false
    // when the format cannot be used. The text lives until the next Format
    // or the end of this object.
    bool Format(const char *format, va_list args);

    // Formats at out, up to limit, when the format is made of literal text,
    // "%s", "%d" and "%%" only and the text fits: the end of the text (no
    // terminating zero is written). Otherwise null, args partly read.
    static char *FormatInto(char *out, char *limit, const char *format, va_list args);

    const char *text = nullptr;

private:

    char m_stack[512];
    std::vector<char> m_heap;
};

} // namespace internal
} // namespace Kel
} // namespace Orv

#endif
