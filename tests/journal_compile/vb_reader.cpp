#include "vb_reader.hpp"

#include <cstdlib>

namespace {

// The characters Visual Basic reads as a double quote.
bool IsQuote(char32_t c) { return c == U'"' || c == 0x201C || c == 0x201D || c == 0xFF02; }
// ... as the start of a comment.
bool IsApostrophe(char32_t c) { return c == U'\'' || c == 0x2018 || c == 0x2019 || c == 0xFF07; }
// ... as the end of a line. A CR LF pair is one.
bool IsLineEnd(char32_t c) { return c == U'\r' || c == U'\n' || c == 0x2028 || c == 0x2029; }
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }
bool IsIdentStart(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_'; }
bool IsIdent(char32_t c) { return IsIdentStart(c) || (c >= U'0' && c <= U'9'); }

// Names are read without regard to case.
std::u32string Lower(std::u32string word) {
    for (char32_t &c : word) {
        if (c >= U'A' && c <= U'Z')
            c += U'a' - U'A';
    }
    return word;
}

struct Token {
    enum Kind { kWord, kNumber, kString, kPunct } kind;
    std::u32string text; // the word, number or punctuation; the literal's value
};

class Reader {
public:
    explicit Reader(const std::u32string &text) : m_text(text) {}

    VbReading Read() {
        while (m_at < m_text.size())
            ReadLogicalLine();
        return std::move(m_reading);
    }

private:
    void Fault(const std::string &what) {
        m_reading.faults.push_back("line " + std::to_string(m_line) + ": " + what);
    }

    static std::string Hex(char32_t c) {
        char text[16];
        std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
        return text;
    }

    // Steps over one line end (CR LF counts once).
    void SkipLineEnd() {
        if (m_text[m_at] == U'\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == U'\n')
            ++m_at;
        ++m_at;
        ++m_line;
    }

    void SkipComment() {
        while (m_at < m_text.size() && !IsLineEnd(m_text[m_at]))
            ++m_at;
    }

    bool LineIsBlank(size_t at) const {
        while (at < m_text.size() && IsSpace(m_text[at]))
            ++at;
        return at >= m_text.size() || IsLineEnd(m_text[at]);
    }

    void ReadString(std::vector<Token> &tokens) {
        const char32_t open = m_text[m_at++];
        if (open != U'"')
            Fault("a string literal opens with " + Hex(open));
        std::u32string value;
        for (;;) {
            if (m_at >= m_text.size() || IsLineEnd(m_text[m_at])) {
                Fault("a line end inside a string literal");
                break;
            }
            const char32_t c = m_text[m_at++];
            if (!IsQuote(c)) {
                value += c;
                continue;
            }
            if (m_at < m_text.size() && IsQuote(m_text[m_at])) {
                // A doubled quote stands for one; only the plain pair says
                // unambiguously which.
                if (c != U'"' || m_text[m_at] != U'"')
                    Fault("the quote pair " + Hex(c) + " " + Hex(m_text[m_at]) + " in a literal");
                value += U'"';
                ++m_at;
                continue;
            }
            if (c != U'"')
                Fault("a string literal ends at " + Hex(c));
            break;
        }
        if (m_at < m_text.size() && IsIdent(m_text[m_at]))
            Fault("a type character after a string literal");
        tokens.push_back({Token::kString, value});
    }

    void ReadLogicalLine() {
        std::vector<Token> tokens;
        while (m_at < m_text.size()) {
            const char32_t c = m_text[m_at];
            if (IsLineEnd(c)) {
                SkipLineEnd();
                break;
            }
            if (IsSpace(c)) {
                ++m_at;
                continue;
            }
            if (IsApostrophe(c)) {
                SkipComment();
                continue;
            }
            if (IsQuote(c)) {
                ReadString(tokens);
                continue;
            }
            if (c == U'_' && m_at > 0 && IsSpace(m_text[m_at - 1]) && LineIsBlank(m_at + 1)) {
                // A continuation joins the next line, which must hold code.
                ++m_at;
                while (IsSpace(m_text[m_at]))
                    ++m_at;
                if (m_at >= m_text.size()) {
                    Fault("a continuation at the end of the file");
                    continue;
                }
                SkipLineEnd();
                if (LineIsBlank(m_at))
                    Fault("a continuation followed by an empty line");
                continue;
            }
            if (IsIdentStart(c)) {
                size_t end = m_at;
                while (end < m_text.size() && IsIdent(m_text[end]))
                    ++end;
                std::u32string word = m_text.substr(m_at, end - m_at);
                m_at = end;
                if (Lower(word) == U"rem") {
                    SkipComment();
                    continue;
                }
                tokens.push_back({Token::kWord, word});
                continue;
            }
            if (c >= U'0' && c <= U'9') {
                size_t end = m_at;
                while (end < m_text.size() &&
                       (IsIdent(m_text[end]) || m_text[end] == U'.' ||
                        ((m_text[end] == U'+' || m_text[end] == U'-') &&
                         (m_text[end - 1] | 0x20) == U'e')))
                    ++end;
                tokens.push_back({Token::kNumber, m_text.substr(m_at, end - m_at)});
                m_at = end;
                continue;
            }
            if (c == U':') {
                Fault("a statement separator outside a literal");
                ++m_at;
                continue;
            }
            if (c < 0x80 && std::u32string(U"()=,.&+-*/<>").find(c) != std::u32string::npos) {
                tokens.push_back({Token::kPunct, std::u32string(1, c)});
                ++m_at;
                continue;
            }
            Fault("the character " + Hex(c) + " outside a literal");
            ++m_at;
        }
        Evaluate(tokens);
    }

    // A string piece at token i: a literal or ChrW(n); advances past it.
    bool Piece(const std::vector<Token> &t, size_t &i, std::u16string &out) {
        if (i < t.size() && t[i].kind == Token::kString) {
            for (char32_t c : t[i].text) {
                if (c >= 0x10000) {
                    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
                } else {
                    out += static_cast<char16_t>(c);
                }
            }
            ++i;
            return true;
        }
        if (i < t.size() && t[i].kind == Token::kWord) {
            // The constants of the language's runtime; vbNewLine is the
            // line end of the platform journals are written for, CR LF.
            static const struct {
                const char32_t *name;
                std::u16string value;
            } kConstants[] = {{U"vbtab", u"\t"},          {U"vbcr", u"\r"},
                              {U"vblf", u"\n"},           {U"vbcrlf", u"\r\n"},
                              {U"vbnewline", u"\r\n"},    {U"vbnullchar", std::u16string(1, 0)},
                              {U"vbback", u"\b"},         {U"vbformfeed", u"\f"},
                              {U"vbverticaltab", u"\v"}};
            for (const auto &constant : kConstants) {
                if (Lower(t[i].text) == constant.name) {
                    out += constant.value;
                    ++i;
                    return true;
                }
            }
        }
        if (i + 3 < t.size() && t[i].kind == Token::kWord && Lower(t[i].text) == U"chrw" &&
            t[i + 1].text == U"(" && t[i + 2].kind == Token::kNumber && t[i + 3].text == U")") {
            const std::string digits(t[i + 2].text.begin(), t[i + 2].text.end());
            const long n = std::strtol(digits.c_str(), nullptr, 10);
            if (n < -32768 || n > 65535)
                Fault("ChrW(" + digits + ") is out of range");
            out += static_cast<char16_t>(n & 0xFFFF);
            i += 4;
            return true;
        }
        return false;
    }

    void Evaluate(const std::vector<Token> &t) {
        int depth = 0;
        for (const Token &token : t) {
            if (token.kind == Token::kPunct && token.text == U"(")
                ++depth;
            if (token.kind == Token::kPunct && token.text == U")")
                --depth;
        }
        if (depth != 0)
            Fault("unbalanced parentheses");
        for (size_t i = 0; i < t.size();) {
            std::u16string value;
            if (!Piece(t, i, value)) {
                ++i;
                continue;
            }
            while (i + 1 < t.size() && t[i].text == U"&" && Piece(t, ++i, value)) {
            }
            m_reading.strings.push_back(value);
        }
    }

    const std::u32string &m_text;
    size_t m_at = 0;
    int m_line = 1;
    VbReading m_reading;
};

} // namespace

VbReading ReadVisualBasic(const std::u32string &text) { return Reader(text).Read(); }
