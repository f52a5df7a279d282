#include "engine/journal/comment_lines.hpp"

#include <cstdint>
#include <cstring>

#include "engine/journal/journal_encoding.hpp"

namespace {

// Bytes of a line end at p (0 when none): LF, CR LF and CR everywhere;
// NEL (C2 85), LS (E2 80 A8) and PS (E2 80 A9) in Visual Basic and C#.
size_t line_end_at(const char *p, bool unicode_line_ends) {
    if (*p == '\n')
        return 1;
    if (*p == '\r')
        return p[1] == '\n' ? 2 : 1;
    if (!unicode_line_ends)
        return 0;
    if (p[0] == '\xC2' && p[1] == '\x85')
        return 2;
    if (p[0] == '\xE2' && p[1] == '\x80' && (p[2] == '\xA8' || p[2] == '\xA9'))
        return 3;
    return 0;
}

// Java translates \uXXXX (any number of u) wherever it stands when the
// backslash is preceded by an even number of backslashes: an odd run before
// a 'u' gets one more backslash.
std::string java_safe(const std::string &line) {
    std::string out;
    out.reserve(line.size());
    size_t run = 0;
    for (char c : line) {
        if (c == 'u' && run % 2 == 1)
            out += '\\';
        run = c == '\\' ? run + 1 : 0;
        out += c;
    }
    return out;
}

// A C++ line ending in a backslash (also when only white space follows it,
// or written as the trigraph ??/) is joined with the next line.
void cpp_safe(std::string &line) {
    size_t end = line.find_last_not_of(" \t\v\f");
    if (end == std::string::npos)
        return;
    const bool backslash = line[end] == '\\';
    const bool trigraph = end >= 2 && line.compare(end - 2, 3, "?\?/") == 0;
    if (backslash || trigraph)
        line += '.';
}

// A comment is any text, but the file must stay well-formed: a byte that is
// not UTF-8 and a lone surrogate are written as U+FFFD.
void replace_ill_formed(std::string &line) {
    for (size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x80)
            continue;
        const auto *p = reinterpret_cast<const unsigned char *>(line.data()) + i;
        const auto *start = p;
        const std::uint32_t c =
            kel_utf8_next(p, reinterpret_cast<const unsigned char *>(line.data()) + line.size());
        const size_t size = static_cast<size_t>(p - start);
        if (size == 1 || (c >= 0xD800 && c <= 0xDFFF)) {
            line.replace(i, size, "\xEF\xBF\xBD");
            i += 2;
        } else {
            i += size - 1;
        }
    }
}

} // namespace

void kel_comment_lines(const char *text, KEL_journal_language_t language,
                       std::vector<std::string> &lines) {
    lines.clear();
    if (text == nullptr)
        return;
    const bool unicode_line_ends = language == KEL_LANGUAGE_VB || language == KEL_LANGUAGE_CS;
    const char *start = text;
    const char *p = text;
    while (*p != '\0') {
        const size_t end = line_end_at(p, unicode_line_ends);
        if (end == 0) {
            ++p;
            continue;
        }
        lines.emplace_back(start, static_cast<size_t>(p - start));
        p += end;
        start = p;
    }
    if (p > start)
        lines.emplace_back(start, static_cast<size_t>(p - start));
    for (std::string &line : lines) {
        replace_ill_formed(line);
        if (language == KEL_LANGUAGE_JAVA && line.find('\\') != std::string::npos)
            line = java_safe(line);
        else if (language == KEL_LANGUAGE_CPP)
            cpp_safe(line);
    }
}
