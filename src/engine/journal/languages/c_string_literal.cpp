#include "engine/journal/languages/c_string_literal.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "engine/journal/journal_encoding.hpp"
#include "engine/journal/language_fns.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_file.h"

namespace {

bool is_plain_control(unsigned char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\r'; }

// The escape of one of the characters the plain form cannot carry as is.
const char *escape_of(char c, KEL_journal_language_t language, bool raw) {
    switch (c) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    case '\v':
        return language == KEL_LANGUAGE_JAVA ? "\\u000b" : "\\v";
    case '"':
        return raw ? "\"" : "\\\"";
    case '\\':
        return "\\\\";
    default:
        return nullptr;
    }
}

void append_format(std::string &out, const char *format, unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

// The body of a literal whose every character outside printable ASCII is
// escaped (an ASCII journal).
std::string escaped_body(const char *text, int length, KEL_journal_language_t language) {
    std::string body;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *end = p + length;
    while (p < end) {
        const unsigned char *start = p;
        std::uint32_t c = kel_utf8_next(p, end);
        if (c >= 0x20 && c <= 0x7E) {
            if (c == '"' || c == '\\')
                body += '\\';
            body += static_cast<char>(c);
        } else if (c < 0x80 && is_plain_control(static_cast<unsigned char>(c))) {
            body += escape_of(static_cast<char>(c), language, false);
        } else if (language == KEL_LANGUAGE_CPP) {
            for (const unsigned char *b = start; b < p; ++b)
                append_format(body, "\\%03o", *b);
        } else if (c > 0xFFFF && language == KEL_LANGUAGE_JAVA) {
            // Java has no "\U" escape: the UTF-16 surrogate pair.
            append_format(body, "\\u%04x", 0xD800 + ((c - 0x10000) >> 10));
            append_format(body, "\\u%04x", 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else if (c > 0xFFFF) {
            append_format(body, "\\U%08x", c);
        } else {
            append_format(body, "\\u%04x", c);
        }
    }
    return body;
}

} // namespace

bool kel_needs_ascii_escapes(const char *text, int length) {
    for (int i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c > 0x7E || (c < 0x20 && !is_plain_control(c)))
            return true;
    }
    return false;
}

void kel_write_c_string_literal(const char *text, int length, KEL_journal_language_t language) {
    if (text == nullptr)
        text = "";
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    if (KEL_get_current_file_format() == KEL_FILE_FORMAT_ASCII &&
        kel_needs_ascii_escapes(text, length)) {
        std::string body = escaped_body(text, length, language);
        if (language == KEL_LANGUAGE_CPP)
            KEL_printf("QXString(\"%s\", QXString::UTF8)", body.c_str());
        else
            KEL_printf("\"%s\"", body.c_str());
        return;
    }
    const bool raw = kel_is_raw_pathname();
    if (!raw)
        KEL_printf("\"");
    int run = 0;
    for (int i = 0; i < length; ++i) {
        const char *escape = escape_of(text[i], language, raw);
        if (escape == nullptr)
            continue;
        if (i > run)
            KEL_printf("%.*s", i - run, text + run);
        KEL_printf("%s", escape);
        run = i + 1;
    }
    if (length > run)
        KEL_printf("%.*s", length - run, text + run);
    if (!raw)
        KEL_printf("\"");
}
