#include "engine/journal/languages/c_string_literal.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/journal/language_fns.hpp"
#include "engine/journal/languages/literal_text.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_file.h"

namespace {

// Java keeps a string constant to 65,535 bytes of its modified UTF-8, and
// folds "a" + "b" into one constant: a longer string is joined at run time
// with concat, from pieces of at most this many bytes.
constexpr int kJavaPieceBytes = 60000;
// Compilers limit the length of one C++ string-literal token (16,380 bytes
// for some): a long literal is written as adjacent literals, which the
// compiler joins into the one string.
constexpr int kCppPieceBytes = 16000;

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

// Bytes of one character in Java's modified UTF-8 (a character beyond the
// Basic Multilingual Plane is two surrogates of three bytes each).
int java_constant_bytes(std::uint32_t c) {
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    return c < 0x10000 ? 3 : 6;
}

// Characters a Unicode journal cannot carry raw inside a literal: a lone
// surrogate makes the file ill-formed (a compiler refuses it or reads
// U+FFFD), and C# ends a line at U+0085, U+2028 and U+2029.
bool needs_unicode_escape(std::uint32_t c, KEL_journal_language_t language) {
    if (kel_is_surrogate(c))
        return true;
    return language == KEL_LANGUAGE_CS && (c == 0x85 || c == 0x2028 || c == 0x2029);
}

class CLiteral {
public:
    CLiteral(std::string &out, KEL_journal_language_t language, bool raw)
        : m_out(out), m_language(language), m_raw(raw) {}

    void Open() {
        if (!m_raw)
            m_out += '"';
    }
    void Close() {
        if (m_raw)
            return;
        m_out += '"';
        if (m_splits > 0)
            m_out += ')';
    }

    // One character of the string's value, written as source.
    void Text(const char *source, int size, std::uint32_t code) {
        Split(code, size);
        m_out.append(source, static_cast<size_t>(size));
    }
    void Escape(const char *source, std::uint32_t code) {
        Split(code, static_cast<int>(std::strlen(source)));
        m_out += source;
    }
    void Unit(const char *format, std::uint32_t unit, std::uint32_t code) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(unit));
        Escape(buffer, code);
    }
    void Utf16Units(std::uint32_t code) {
        if (code <= 0xFFFF) {
            Unit("\\u%04x", code, code);
            return;
        }
        // Java has no "\U" escape: the UTF-16 surrogate pair.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "\\u%04x\\u%04x",
                      static_cast<unsigned>(0xD800 + ((code - 0x10000) >> 10)),
                      static_cast<unsigned>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        Escape(buffer, code);
    }

private:
    // Starts a new piece before a character that would make the current one
    // too long.
    void Split(std::uint32_t code, int source_bytes) {
        if (m_raw)
            return;
        if (m_language == KEL_LANGUAGE_JAVA) {
            const int bytes = java_constant_bytes(code);
            if (m_piece + bytes > kJavaPieceBytes) {
                m_out += m_splits == 0 ? "\".concat(\"" : "\").concat(\"";
                ++m_splits;
                m_piece = 0;
            }
            m_piece += bytes;
        } else if (m_language == KEL_LANGUAGE_CPP) {
            if (m_piece + source_bytes > kCppPieceBytes) {
                m_out += "\" \"";
                m_piece = 0;
            }
            m_piece += source_bytes;
        }
    }

    std::string &m_out;
    KEL_journal_language_t m_language;
    bool m_raw;
    int m_piece = 0;
    int m_splits = 0;
};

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
    // In an ASCII journal every character outside printable ASCII is escaped.
    const bool escape_all = KEL_get_current_file_format() == KEL_FILE_FORMAT_ASCII &&
                            kel_needs_ascii_escapes(text, length);
    const bool raw = !escape_all && kel_is_raw_pathname();
    const bool cpp = language == KEL_LANGUAGE_CPP;
    std::string &out = kel_literal_buffer();
    out.clear();
    if (escape_all && cpp)
        out += "QXString(";
    CLiteral literal(out, language, raw);
    literal.Open();
    bool invalid = false;
    for (int at = 0; at < length;) {
        const KelLiteralChar c = kel_literal_char(text, length, &at);
        if (c.code < 0x80) {
            const char *escape = escape_of(static_cast<char>(c.code), language, raw);
            if (escape != nullptr)
                literal.Escape(escape, c.code);
            else if (cpp && !raw && c.code == '?' && c.bytes > text && c.bytes[-1] == '?')
                literal.Escape("\\?", c.code); // "??" would start a trigraph
            else if (!escape_all || (c.code >= 0x20 && c.code < 0x7F))
                literal.Text(c.bytes, c.size, c.code);
            else if (cpp)
                literal.Unit("\\%03o", c.code, c.code);
            else
                literal.Unit("\\u%04x", c.code, c.code);
        } else if (c.invalid && !cpp) {
            invalid = true;
            literal.Unit("\\u%04x", c.code, c.code);
        } else if (escape_all && cpp) {
            // The bytes themselves: a C++ string carries them as they are.
            for (int i = 0; i < c.size; ++i)
                literal.Unit("\\%03o", static_cast<unsigned char>(c.bytes[i]), c.code);
        } else if (escape_all && language == KEL_LANGUAGE_CS && c.code > 0xFFFF) {
            literal.Unit("\\U%08x", c.code, c.code);
        } else if (escape_all || needs_unicode_escape(c.code, language)) {
            literal.Utf16Units(c.code);
        } else {
            literal.Text(c.bytes, c.size, c.code);
        }
    }
    literal.Close();
    if (escape_all && cpp)
        out += ", QXString::UTF8)";
    if (invalid)
        kel_note_invalid_literal_bytes(text, length);
    KEL_printf("%s", out.c_str());
}
