/*
 * Reads journal text back the way each target language would, so tests can check what a written
 * literal evaluates to and how written text splits into lines. Sequence decodes one UTF-8
 * sequence; DecodeSource runs it over a whole text and refuses bad bytes and surrogates, while
 * ExpectedUtf16 puts U+FFFD in place of each bad byte instead. Each literal reader decodes first
 * (Java then applies TranslateJavaEscapes; C++ works on ASCII bytes after trigraphs), walks the
 * result with a single index and stops at the first problem through Fail, which stores the reason
 * and its position in why. ReadLiteral and SourceLines choose the rules by language.
 */
#include "language_readers.hpp"

#include <cstdio>

#include "support/utf8.hpp"

namespace languages_test {
namespace {

using CodePoints = std::vector<std::uint32_t>;

// Appends a code point as UTF-16: above U+FFFF as a surrogate pair, anything else (lone surrogates
// included) as one unit. Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits, 0x3D, give
// 0xD83D, and its low ten bits, 0x200, give 0xDE00.
void AppendUnits(Units &units, std::uint32_t c) {
    if (c > 0xFFFF) {
        units.push_back(0xD800 + ((c - 0x10000) >> 10));
        units.push_back(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        units.push_back(c);
    }
}

// One UTF-8 sequence at i: its code point and length, or length 0 when the
// bytes there are not UTF-8. Surrogates are decoded (the caller decides).
size_t Sequence(const std::string &s, size_t i, std::uint32_t &c) {
    // b reads byte k as unsigned so that comparisons with lead bytes above 0x7F work; the caller
    // must pass i < s.size().
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    size_t n;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above would go past
    // U+10FFFF, so all of these fall to the failure branch.
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is refused rather than read past the end.
    if (i + n > s.size())
        return 0;
    // Each continuation byte must have the form 10xxxxxx, and its low six bits are shifted in.
    // Example: C3 A9 starts with 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b(i + k) & 0x3F);
    }
    // minimum[n] is the smallest code point that needs n bytes, so overlong forms such as E0 80 80
    // (value 0) are refused, as are four-byte values above U+10FFFF.
    static const std::uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < minimum[n] || c > 0x10FFFF)
        return 0;
    return n;
}

bool IsHex(std::uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Precondition: IsHex(c). OR-ing with 0x20 folds 'A'–'F' onto 'a'–'f', so 'F' (0x46) becomes 'f'
// (0x66) and gives 15.
std::uint32_t HexValue(std::uint32_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Always returns false, so a reader can write return Fail(...). at is an index into whatever the
// caller is scanning: bytes for DecodeSource, code points for the readers.
bool Fail(std::string &why, const std::string &reason, size_t at) {
    why = reason + " at " + std::to_string(at);
    return false;
}

// Besides the ASCII quote, the curly quotes U+201C and U+201D and the fullwidth U+FF02 count as VB
// quote characters; ReadVbLiteral refuses them wherever they would open or end a string.
bool IsVbQuote(std::uint32_t c) { return c == '"' || c == 0x201C || c == 0x201D || c == 0xFF02; }

// CR, LF, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR. VB and C# use this set, while the Java and
// C++ paths check only CR and LF.
bool IsUnicodeLineEnd(std::uint32_t c) {
    return c == '\r' || c == '\n' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// ASCII letters, digits and underscore only; this keeps a VB constant name from matching the start
// of a longer identifier.
bool IsIdentifierChar(std::uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// True when word, an ASCII string, appears at s[i] code point by code point; running off the end
// of s gives false instead of reading past it.
bool StartsWith(const CodePoints &s, size_t i, const char *word) {
    for (size_t k = 0; word[k] != '\0'; ++k) {
        if (i + k >= s.size() || s[i + k] != static_cast<unsigned char>(word[k]))
            return false;
    }
    return true;
}

// Java's first step: \uXXXX (one or more u) becomes the unit it names when
// its backslash is preceded by an even number of backslashes.
CodePoints TranslateJavaEscapes(const CodePoints &in, bool &ok, std::string &why) {
    CodePoints out;
    size_t backslashes = 0;
    ok = true;
    for (size_t i = 0; i < in.size(); ++i) {
        // The even-count rule keeps text with two backslashes before u0041 as plain text: the
        // second backslash follows one backslash, so it cannot start an escape.
        if (in[i] == '\\' && backslashes % 2 == 0 && i + 1 < in.size() && in[i + 1] == 'u') {
            size_t k = i + 1;
            while (k < in.size() && in[k] == 'u')
                ++k;
            // Exactly four hex digits must follow the run of u letters; on failure ok is false and
            // out holds only what was translated so far.
            if (k + 4 > in.size() || !IsHex(in[k]) || !IsHex(in[k + 1]) || !IsHex(in[k + 2]) ||
                !IsHex(in[k + 3])) {
                ok = Fail(why, "illegal unicode escape", i);
                return out;
            }
            // The four digits form one UTF-16 unit; a surrogate stays as its own unit and is not
            // combined with a neighbour here.
            out.push_back((HexValue(in[k]) << 12) | (HexValue(in[k + 1]) << 8) |
                          (HexValue(in[k + 2]) << 4) | HexValue(in[k + 3]));
            i = k + 3;
            backslashes = 0;
            continue;
        }
        // Tracks the length of the current run of literal backslashes.
        backslashes = in[i] == '\\' ? backslashes + 1 : 0;
        out.push_back(in[i]);
    }
    return out;
}

} // namespace

// Bad bytes are not refused: each one becomes a single U+FFFD and the scan moves on by one byte,
// so C3 41 gives FFFD 0041. Surrogates written as three bytes decode through Sequence and pass
// through as single units.
Units ExpectedUtf16(const std::string &text) {
    Units units;
    for (size_t i = 0; i < text.size();) {
        std::uint32_t c = 0;
        size_t n = Sequence(text, i, c);
        if (n == 0) {
            c = 0xFFFD;
            n = 1;
        }
        AppendUnits(units, c);
        i += n;
    }
    return units;
}

// out is cleared first. On failure it keeps the code points read before the bad position, which is
// a byte offset into utf8.
bool DecodeSource(const std::string &utf8, CodePoints &out, std::string &why) {
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        std::uint32_t c = 0;
        size_t n = Sequence(utf8, i, c);
        if (n == 0)
            return Fail(why, "bytes that are not UTF-8", i);
        // Sequence accepts encoded surrogates (ED A0 80 is U+D800), so they are refused here.
        if (c >= 0xD800 && c <= 0xDFFF)
            return Fail(why, "a surrogate in the file", i);
        out.push_back(c);
        i += n;
    }
    return true;
}

// Accepts a VB concatenation of pieces joined by &. A piece is a "..." string with "" standing for
// a quote, one of the vbNewline, vbTab, vbLf, vbCr or vbVerticalTab constants, or ChrW(decimal); "
// _" continuations may split the expression across lines.
bool ReadVbLiteral(const std::string &code, Units &value, std::string &why) {
    value.clear();
    CodePoints s;
    if (!DecodeSource(code, s, why))
        return false;
    // Each physical line, counted in code points, may have at most 65535 columns; column restarts
    // after any Unicode line end, and the failure is reported at position 0.
    size_t column = 0;
    for (std::uint32_t c : s) {
        column = IsUnicodeLineEnd(c) ? 0 : column + 1;
        if (column > 65535)
            return Fail(why, "line too long", 0);
    }
    size_t i = 0;
    auto skip_spaces = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
    };
    // " _" and a line end go on with the next line, which must not be blank.
    auto continuation = [&]() -> bool {
        skip_spaces();
        // Only an underscore directly followed by LF counts as a continuation; anything else is
        // left unconsumed for the code after this to read.
        if (i + 1 < s.size() && s[i] == '_' && s[i + 1] == '\n') {
            i += 2;
            skip_spaces();
            if (i >= s.size() || IsUnicodeLineEnd(s[i]))
                return Fail(why, "blank line after a line continuation", i);
        }
        return true;
    };
    // Each pass reads one piece. After the first piece comes a continuation, then either the end
    // of input, which ends the loop, or an & followed by another continuation.
    for (bool first = true;; first = false) {
        if (!first) {
            if (!continuation())
                return false;
            if (i >= s.size())
                break;
            if (s[i] != '&')
                return Fail(why, "expected &", i);
            ++i;
            if (!continuation())
                return false;
        }
        skip_spaces();
        if (i >= s.size())
            return Fail(why, "missing piece", i);
        if (IsVbQuote(s[i])) {
            // Only the ASCII quote may open the string; a curly quote there fails.
            if (s[i] != '"')
                return Fail(why, "a string opened by a curly quote", i);
            for (++i;; ++i) {
                if (i >= s.size())
                    return Fail(why, "unterminated string", i);
                if (IsUnicodeLineEnd(s[i]))
                    return Fail(why, "line end inside a string", i);
                // A doubled quote is one quote character in the value; the ++i here and the loop's
                // ++i step over both of them.
                if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                    value.push_back('"');
                    ++i;
                } else if (s[i] == '"') {
                    ++i;
                    break;
                } else if (IsVbQuote(s[i])) {
                    return Fail(why, "a curly quote ends the string", i);
                } else {
                    AppendUnits(value, s[i]);
                }
            }
            continue;
        }
        // Names match case-sensitively and only when no identifier character follows, so vbTabs is
        // not read as vbTab followed by s. Each constant adds its ASCII units; vbNewline adds two
        // (CR LF).
        static const struct {
            const char *name;
            const char *units;
        } constants[] = {{"vbNewline", "\r\n"}, {"vbTab", "\t"}, {"vbLf", "\n"},
                         {"vbCr", "\r"}, {"vbVerticalTab", "\v"}};
        bool matched = false;
        for (const auto &constant : constants) {
            const size_t n = std::string(constant.name).size();
            if (StartsWith(s, i, constant.name) && (i + n >= s.size() || !IsIdentifierChar(s[i + n]))) {
                for (const char *u = constant.units; *u != '\0'; ++u)
                    value.push_back(static_cast<unsigned char>(*u));
                i += n;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        // ChrW takes decimal digits only, with no spaces, up to 65535. The value is pushed as one
        // unit, so ChrW(65) gives 0041.
        if (StartsWith(s, i, "ChrW(")) {
            i += 5;
            std::uint32_t n = 0;
            size_t digits = 0;
            for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits)
                n = n * 10 + (s[i] - '0');
            if (digits == 0 || i >= s.size() || s[i] != ')' || n > 0xFFFF)
                return Fail(why, "bad ChrW", i);
            ++i;
            value.push_back(n);
            continue;
        }
        return Fail(why, "unexpected text", i);
    }
    return true;
}

bool ReadCsLiteral(const std::string &code, Units &value, std::string &why) {
    value.clear();
    CodePoints s;
    if (!DecodeSource(code, s, why))
        return false;
    // Fewer than two code points cannot hold both an opening and a closing quote.
    if (s.size() < 2 || s[0] != '"')
        return Fail(why, "no opening quote", 0);
    size_t i = 1;
    for (;; ++i) {
        if (i >= s.size())
            return Fail(why, "unterminated string", i);
        const std::uint32_t c = s[i];
        // A raw line end of any of the five kinds fails inside the quotes.
        if (IsUnicodeLineEnd(c))
            return Fail(why, "newline in constant", i);
        if (c == '"')
            break;
        if (c != '\\') {
            AppendUnits(value, c);
            continue;
        }
        if (++i >= s.size())
            return Fail(why, "unterminated escape", i);
        const std::uint32_t e = s[i];
        const char *simple = nullptr;
        switch (e) {
        case '\'': simple = "'"; break;
        case '"': simple = "\""; break;
        case '\\': simple = "\\"; break;
        case 'a': simple = "\a"; break;
        case 'b': simple = "\b"; break;
        case 'f': simple = "\f"; break;
        case 'n': simple = "\n"; break;
        case 'r': simple = "\r"; break;
        case 't': simple = "\t"; break;
        case 'v': simple = "\v"; break;
        default: break;
        }
        if (simple != nullptr) {
            value.push_back(static_cast<unsigned char>(*simple));
            continue;
        }
        if (e == 'u' || e == 'U') {
            const size_t n = e == 'u' ? 4 : 8;
            std::uint32_t v = 0;
            for (size_t k = 1; k <= n; ++k) {
                if (i + k >= s.size() || !IsHex(s[i + k]))
                    return Fail(why, "bad unicode escape", i);
                v = (v << 4) | HexValue(s[i + k]);
            }
            if (v > 0x10FFFF)
                return Fail(why, "escape out of range", i);
            AppendUnits(value, v);
            // Moving i onto the last hex digit lets the loop's ++i go on after the escape.
            i += n;
            continue;
        }
        // Any other character after a backslash ends the read.
        return Fail(why, "unknown escape", i);
    }
    // i is at the closing quote, so that quote must be the last code point.
    if (i + 1 != s.size())
        return Fail(why, "text after the string", i + 1);
    return true;
}

bool ReadJavaLiteral(const std::string &code, Units &value, std::string &why) {
    value.clear();
    CodePoints raw;
    if (!DecodeSource(code, raw, why))
        return false;
    bool ok = true;
    const CodePoints s = TranslateJavaEscapes(raw, ok, why);
    if (!ok)
        return false;
    size_t i = 0;
    // After the first literal the input may end, or ".concat(" must follow with no space before
    // it; each literal inside a concat must then be closed by ).
    for (bool first = true;; first = false) {
        if (!first) {
            if (i >= s.size())
                break;
            if (!StartsWith(s, i, ".concat("))
                return Fail(why, "expected .concat(", i);
            i += 8;
        }
        if (i >= s.size() || s[i] != '"')
            return Fail(why, "no opening quote", i);
        size_t constant_bytes = 0;
        for (++i;; ++i) {
            if (i >= s.size())
                return Fail(why, "unclosed string literal", i);
            std::uint32_t c = s[i];
            // Only CR and LF end a line here; NEL and the Unicode separators stay in the value.
            if (c == '\r' || c == '\n')
                return Fail(why, "line end in string literal", i);
            if (c == '"') {
                ++i;
                break;
            }
            if (c == '\\') {
                if (++i >= s.size())
                    return Fail(why, "unterminated escape", i);
                const std::uint32_t e = s[i];
                // An octal escape takes at most three digits when the first is 0–3 and two
                // otherwise, so its value never exceeds 255: \101 gives 65, while \477 gives \47
                // (39) followed by a plain 7.
                if (e >= '0' && e <= '7') {
                    c = e - '0';
                    const size_t most = e <= '3' ? 3 : 2;
                    for (size_t k = 1; k < most && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k)
                        c = c * 8 + (s[++i] - '0');
                } else {
                    // simple and meaning are parallel strings, and \s stands for a space. A
                    // character not found in simple is refused.
                    static const char simple[] = "btnfrs\"'\\";
                    static const char meaning[] = "\b\t\n\f\r \"'\\";
                    size_t k = 0;
                    while (simple[k] != '\0' && static_cast<unsigned char>(simple[k]) != e)
                        ++k;
                    if (simple[k] == '\0')
                        return Fail(why, "illegal escape character", i);
                    c = static_cast<unsigned char>(meaning[k]);
                }
            }
            // constant_bytes adds up, for this literal only, the modified UTF-8 length of its
            // units: U+0000 takes two bytes, units below 0x80 one, below 0x800 two, and the rest
            // (each surrogate unit on its own) three.
            const size_t before = value.size();
            AppendUnits(value, c);
            for (size_t k = before; k < value.size(); ++k)
                constant_bytes += value[k] == 0 ? 2 : value[k] < 0x80 ? 1 : value[k] < 0x800 ? 2 : 3;
        }
        // The limit applies to each literal on its own, since constant_bytes restarts at zero for
        // every literal.
        if (constant_bytes > 65535)
            return Fail(why, "constant string too long", i);
        if (!first) {
            if (i >= s.size() || s[i] != ')')
                return Fail(why, "expected )", i);
            ++i;
        }
    }
    return true;
}

// The C++ value is bytes. The input must be printable ASCII plus LF, so any byte outside ASCII can
// only come from an escape.
bool ReadCppLiteral(const std::string &code, Units &value, std::string &why) {
    value.clear();
    for (size_t k = 0; k < code.size(); ++k) {
        const unsigned char b = static_cast<unsigned char>(code[k]);
        if (b >= 0x80 || (b < 0x20 && b != '\n'))
            return Fail(why, "not printable ASCII in a C++ journal", k);
    }
    // Trigraphs, as a compiler that reads them does first.
    std::string s;
    for (size_t k = 0; k < code.size(); ++k) {
        static const char from[] = "=/'()!<>-";
        static const char to[] = "#\\^[]|{}~";
        if (code[k] == '?' && k + 2 < code.size() && code[k + 1] == '?') {
            const char *hit = std::char_traits<char>::find(from, 9, code[k + 2]);
            if (hit != nullptr) {
                s += to[hit - from];
                k += 2;
                continue;
            }
        }
        s += code[k];
    }
    if (s.find("\\\n") != std::string::npos)
        return Fail(why, "line splice", s.find("\\\n"));
    size_t i = 0;
    const std::string open = "QXString(";
    const std::string close = ", QXString::UTF8)";
    // The literals may sit inside QXString( ... , QXString::UTF8); when they do, the closing text
    // must follow them directly.
    const bool wrapped = s.compare(0, open.size(), open) == 0;
    if (wrapped)
        i = open.size();
    int literals = 0;
    // One or more adjacent string literals, separated by spaces only, are concatenated into value.
    while (i < s.size() && s[i] == '"') {
        const size_t start = i;
        for (++i;; ++i) {
            if (i >= s.size() || s[i] == '\n')
                return Fail(why, "missing terminating quote", i);
            char c = s[i];
            if (c == '"')
                break;
            if (c != '\\') {
                value.push_back(static_cast<unsigned char>(c));
                continue;
            }
            c = s[++i];
            // Reads up to three octal digits starting at i; the --i leaves i on the last digit for
            // the loop's ++i. \101 gives 65, while \777 is 511 and fails the byte range check.
            if (c >= '0' && c <= '7') {
                unsigned v = 0;
                for (int k = 0; k < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k, ++i)
                    v = v * 8 + static_cast<unsigned>(s[i] - '0');
                --i;
                if (v > 0xFF)
                    return Fail(why, "octal escape out of range", i);
                value.push_back(v);
                continue;
            }
            static const char simple[] = "'\"?\\abfnrtv";
            static const char meaning[] = "'\"?\\\a\b\f\n\r\t\v";
            const char *hit = std::char_traits<char>::find(simple, 11, c);
            if (hit == nullptr)
                return Fail(why, "unknown escape", i);
            value.push_back(static_cast<unsigned char>(meaning[hit - simple]));
        }
        ++i;
        ++literals;
        // i - start counts the token from its opening quote through its closing quote; more than
        // 16380 characters fails.
        if (i - start > 16380)
            return Fail(why, "one literal token too long for some compilers", start);
        while (i < s.size() && s[i] == ' ')
            ++i;
    }
    if (literals == 0)
        return Fail(why, "no string literal", i);
    // Spaces after the last literal were already skipped, so the closing text must start right at
    // i.
    if (wrapped) {
        if (s.compare(i, close.size(), close) != 0)
            return Fail(why, "QXString not closed", i);
        i += close.size();
    }
    if (i != s.size())
        return Fail(why, "text after the literal", i);
    return true;
}

// VB, C# and Java have their own readers; any other language value, not only C++, is read by the
// C++ rules.
bool ReadLiteral(KEL_journal_language_t language, const std::string &code, Units &value,
                 std::string &why) {
    switch (language) {
    case KEL_LANGUAGE_VB:
        return ReadVbLiteral(code, value, why);
    case KEL_LANGUAGE_CS:
        return ReadCsLiteral(code, value, why);
    case KEL_LANGUAGE_JAVA:
        return ReadJavaLiteral(code, value, why);
    default:
        return ReadCppLiteral(code, value, why);
    }
}

bool SourceLines(KEL_journal_language_t language, const std::string &text,
                 std::vector<std::string> &lines, std::string &why) {
    lines.clear();
    CodePoints s;
    if (language == KEL_LANGUAGE_CPP) {
        // Bytes; trigraphs read; a line ending in a backslash (white space
        // may follow it) is joined with the next.
        std::string joined;
        for (size_t k = 0; k < text.size(); ++k) {
            if (text.compare(k, 3, "?\?/") == 0) {
                joined += '\\';
                k += 2;
            } else {
                joined += text[k];
            }
        }
        // C++ text is not decoded: each byte becomes one element and goes back into line as one
        // char.
        for (unsigned char b : joined)
            s.push_back(b);
    } else {
        if (!DecodeSource(text, s, why))
            return false;
        if (language == KEL_LANGUAGE_JAVA) {
            bool ok = true;
            s = TranslateJavaEscapes(s, ok, why);
            if (!ok)
                return false;
        }
    }
    const bool unicode_ends = language == KEL_LANGUAGE_VB || language == KEL_LANGUAGE_CS;
    std::string line;
    for (size_t i = 0; i < s.size(); ++i) {
        const std::uint32_t c = s[i];
        const bool end = c == '\n' || c == '\r' || (unicode_ends && IsUnicodeLineEnd(c));
        if (!end) {
            if (language == KEL_LANGUAGE_CPP)
                line += static_cast<char>(c);
            else
                AppendUtf8(line, c);
            continue;
        }
        // CR LF is a single line end, so "a\r\nb" gives the lines a and b.
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            ++i;
        if (language == KEL_LANGUAGE_CPP) {
            // A backslash at the end of a line, followed only by spaces, tabs, vertical tabs or
            // form feeds, is erased along with that white space. The line is not pushed, so the
            // next line continues it.
            const size_t last = line.find_last_not_of(" \t\v\f");
            if (last != std::string::npos && line[last] == '\\') {
                line.erase(last);
                continue;
            }
        }
        lines.push_back(line);
        line.clear();
    }
    // A last line with no line end is kept only if it is non-empty, so text ending in a line end
    // adds no empty last line, while "a\n\n" gives a and one empty line.
    if (!line.empty())
        lines.push_back(line);
    return true;
}

// VB gets an apostrophe; every other language gets //.
const char *CommentMarker(KEL_journal_language_t language) {
    return language == KEL_LANGUAGE_VB ? "'" : "//";
}

// Writes each unit as at least four lowercase hex digits plus a space, so {0x41, 0xD83D} gives
// "0041 d83d ". Sixteen bytes hold the widest 32-bit value with its space and NUL.
std::string UnitsText(const Units &units) {
    std::string out;
    char buffer[16];
    for (std::uint32_t u : units) {
        std::snprintf(buffer, sizeof buffer, "%04x ", static_cast<unsigned>(u));
        out += buffer;
    }
    return out;
}

} // namespace languages_test
