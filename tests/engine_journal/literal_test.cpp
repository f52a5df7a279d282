// String literals of Visual Basic and C#: the exact forms the languages
// expect, and round trips of tricky strings through a small reader of each
// language's literal syntax.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/journal/language_fns.hpp"
#include "engine/journal/language_select.hpp"
#include "journal_fixture.hpp"

namespace journal_test {
namespace {

// Collects UTF-16 units, pairing surrogates, into UTF-8.
struct Utf16Sink {
    // out collects the decoded text as UTF-8. high holds a high surrogate that is waiting for its
    // low half, with 0 meaning none is waiting.
    std::string out;
    unsigned long high = 0;
    void Unit(unsigned long unit) {
        // A high surrogate is stored and produces no output until its partner arrives.
        if (unit >= 0xD800 && unit < 0xDC00) {
            high = unit;
            return;
        }
        // A low surrogate after a high one yields one code point. For example, 55357 and 56832
        // give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xDC00 && unit < 0xE000 && high != 0) {
            AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            high = 0;
            return;
        }
        // Every other unit, including a low surrogate with no high before it, is appended as its
        // own code point.
        AppendUtf8(out, unit);
    }
};

// Reads a VB string expression: quoted runs ("" is a quote), the vb
// constants, ChrW(n), joined by " & ", with " _" line continuations
// before the joins.
std::string ReadVbLiteral(const std::string &code) {
    Utf16Sink sink;
    size_t i = 0;
    // starts tests whether the code at the current position i begins with word.
    auto starts = [&](const char *word) { return code.compare(i, std::string(word).size(), word) == 0; };
    while (i < code.size()) {
        // Joins and line continuations carry no text, so both are skipped.
        if (starts(" & ")) {
            i += 3;
        } else if (starts(" _\n")) {
            i += 3;
        } else if (code[i] == '"') {
            // A quoted run ends at a single quote mark. A doubled quote mark inside the run stands
            // for one quote.
            for (++i; i < code.size(); ++i) {
                if (code[i] == '"') {
                    if (i + 1 < code.size() && code[i + 1] == '"') {
                        sink.out += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                sink.out += code[i];
            }
        } else if (starts("vbTab")) {
            sink.out += '\t';
            i += 5;
        } else if (starts("vbLf")) {
            sink.out += '\n';
            i += 4;
        } else if (starts("vbCr")) {
            sink.out += '\r';
            i += 4;
        } else if (starts("vbNewline")) {
            sink.out += "\r\n";
            i += 9;
        } else if (starts("vbVerticalTab")) {
            sink.out += '\v';
            i += 13;
        } else if (starts("ChrW(")) {
            char *end = nullptr;
            unsigned long unit = std::strtoul(code.c_str() + i + 5, &end, 10);
            EXPECT_LE(unit, 65535ul) << "ChrW takes one UTF-16 unit";
            EXPECT_EQ(*end, ')');
            sink.Unit(unit);
            i = static_cast<size_t>(end - code.c_str()) + 1;
        } else {
            ADD_FAILURE() << "unexpected VB text at " << i << ": " << code.substr(i);
            break;
        }
    }
    return sink.out;
}

// Reads a C# string literal with its escapes.
std::string ReadCsLiteral(const std::string &code) {
    Utf16Sink sink;
    // The literal must be quoted at both ends. The loop below reads only what lies between the
    // quotes.
    EXPECT_GE(code.size(), 2u);
    EXPECT_EQ(code.front(), '"');
    EXPECT_EQ(code.back(), '"');
    for (size_t i = 1; i + 1 < code.size(); ++i) {
        if (code[i] != '\\') {
            // A bare quote or a raw line end would break the C# literal, so both must arrive
            // escaped.
            EXPECT_NE(code[i], '"') << "unescaped quote in " << code;
            EXPECT_NE(code[i], '\n') << "line end inside " << code;
            sink.out += code[i];
            continue;
        }
        char e = code[++i];
        switch (e) {
        case 'n': sink.out += '\n'; break;
        case 'r': sink.out += '\r'; break;
        case 't': sink.out += '\t'; break;
        case 'v': sink.out += '\v'; break;
        case '"': sink.out += '"'; break;
        case '\\': sink.out += '\\'; break;
        case 'u':
            sink.Unit(std::strtoul(code.substr(i + 1, 4).c_str(), nullptr, 16));
            i += 4;
            break;
        case 'U':
            // \U is followed by eight hex digits, which make a whole code point and bypass the
            // surrogate pairing.
            AppendUtf8(sink.out, std::strtoul(code.substr(i + 1, 8).c_str(), nullptr, 16));
            i += 8;
            break;
        default:
            ADD_FAILURE() << "unknown escape \\" << e << " in " << code;
        }
    }
    return sink.out;
}

class LiteralTest : public JournalTest {
protected:
    std::string Literal(KEL_journal_language_t language, KEL_file_format_t format,
                        const std::string &text) {
        // A new journal is started only when the language or the format changes. Consecutive cases
        // with the same pair write into one journal.
        if (!m_started || KEL_get_journal_language() != language ||
            KEL_get_current_file_format() != format) {
            KEL_set_journal_state(Orv::Kel::JournalState());
            StartJournal(language, format, "literal.txt");
            m_started = true;
        }
        // A length of -1 writes the whole string.
        return Captured([&] { kel_language().WriteStringLiteral(text.c_str(), -1); });
    }
    bool m_started = false;
};

// These strings cover the empty string, quotes, backslashes, each control and line-end character
// alone and in runs, and multi-byte UTF-8. That includes four-byte sequences, which need a
// surrogate pair in UTF-16.
const char *const kTrickyStrings[] = {
    "",
    "plain",
    "say \"hi\"",
    "\"\"",
    "back\\slash\\",
    "tab\there",
    "line\nbreak",
    "\n",
    "cr\rlf\r\nend",
    "\r",
    "vertical\vtab",
    "bell\x07 and escape\x1b and del\x7f",
    "caf\xC3\xA9",
    "\xE4\xB8\xAD\xE6\x96\x87",
    "emoji \xF0\x9F\x98\x80 end",
    "\xF0\x9F\x98\x80",
    "mixed \"q\"\t\xC3\xA9\r\n\\ \xF0\x90\x8D\x88",
};

struct RoundTrip {
    KEL_journal_language_t language;
    KEL_file_format_t format;
};

// GoogleTest uses PrintTo to show the parameter in failure messages.
void PrintTo(const RoundTrip &r, std::ostream *os) { *os << r.language << "/" << r.format; }

class LiteralRoundTrip : public LiteralTest, public ::testing::WithParamInterface<RoundTrip> {};

// Each literal is read back with the reader of its language and must reproduce the input exactly.
// In ASCII format the code itself may contain only printable ASCII and newline.
TEST_P(LiteralRoundTrip, TrickyStringsReadBackUnchanged) {
    const RoundTrip &param = GetParam();
    for (const char *text : kTrickyStrings) {
        std::string code = Literal(param.language, param.format, text);
        std::string back = param.language == KEL_LANGUAGE_VB ? ReadVbLiteral(code) : ReadCsLiteral(code);
        EXPECT_EQ(back, text) << "literal: " << code;
        if (param.format == KEL_FILE_FORMAT_ASCII) {
            for (unsigned char c : code)
                EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "not ASCII in " << code;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    LanguagesAndFormats, LiteralRoundTrip,
    ::testing::Values(RoundTrip{KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII},
                      RoundTrip{KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE},
                      RoundTrip{KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8},
                      RoundTrip{KEL_LANGUAGE_CS, KEL_FILE_FORMAT_ASCII},
                      RoundTrip{KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16BE},
                      RoundTrip{KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8}),
    [](const ::testing::TestParamInfo<RoundTrip> &info) {
        // Names the instances VbFormat or CsFormat followed by the numeric format value.
        return std::string(info.param.language == KEL_LANGUAGE_VB ? "Vb" : "Cs") + "Format" +
               std::to_string(info.param.format);
    });

struct ExactCase {
    KEL_journal_language_t language;
    KEL_file_format_t format;
    const char *text;
    const char *expected;
};

TEST_F(LiteralTest, ExactForms) {
    const ExactCase cases[] = {
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "a\"b\"c", "\"a\"\"b\"\"c\""},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "", "\"\""},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "a\tb", "\"a\" & vbTab & \"b\""},
        // A line end of the string ends the journal line only when more
        // pieces follow it.
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "\r\n", "vbNewline"},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "\r", "vbCr"},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "\n", "vbLf"},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "\r\nx", "vbNewline _\n & \"x\""},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "\xC3\xA9\x01", "\"\xC3\xA9\x01\""},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "\xC3\xA9", "ChrW(233)"},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "x\xC3\xA9", "\"x\" & ChrW(233)"},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "\xC3\xA9x", "ChrW(233) & \"x\""},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "\f", "ChrW(12)"},
        // Outside the Basic Multilingual Plane: the two surrogates.
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "\xF0\x9F\x98\x80", "ChrW(55357) & ChrW(56832)"},
        {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16LE, "a\\b", "\"a\\\\b\""},
        {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16LE, "v\v", "\"v\\v\""},
        {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_ASCII, "\xC3\xA9", "\"\\u00e9\""},
        {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8, "\xC3\xA9", "\"\xC3\xA9\""},
        {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_ASCII, "\xF0\x9F\x98\x80", "\"\\U0001f600\""},
        {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_ASCII, "q\"\x01", "\"q\\\"\\u0001\""},
    };
    for (const ExactCase &c : cases)
        EXPECT_EQ(Literal(c.language, c.format, c.text), c.expected)
            << "language " << c.language << " format " << c.format;
}

TEST_F(LiteralTest, LengthLimitsTheText) {
    StartJournal(KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16LE, "j.cs");
    // The length counts input bytes. 3 covers a, b and the quote, so the output ends after the
    // escaped quote.
    EXPECT_EQ(Captured([] { kel_language().WriteStringLiteral("ab\"cd", 3); }), "\"ab\\\"\"");
    KEL_set_journal_state(Orv::Kel::JournalState());
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "j.vb");
    // Here 3 covers a, b and the tab, so the VB output ends with the vbTab constant.
    EXPECT_EQ(Captured([] { kel_language().WriteStringLiteral("ab\tcd", 3); }), "\"ab\" & vbTab");
}

TEST_F(LiteralTest, RawPathnameIsWrittenAsCode) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "j.vb");
    // With the raw flag on, runs of plain text are written unquoted, as code. Control characters
    // still become VB constants.
    kel_set_raw_pathname(true);
    EXPECT_EQ(Captured([] { kel_language().WriteStringLiteral("a\tb", -1); }), "a & vbTab & b");
    // A log line is a string whatever the flag says.
    EXPECT_EQ(Captured([] { kel_language().WriteLogLine("say \"x\""); }),
              "theSession.LogFile.WriteLine(\"say \"\"x\"\"\")\n");
    // The flag is turned off after each use so that later writes get normal literals.
    kel_set_raw_pathname(false);
    KEL_set_journal_state(Orv::Kel::JournalState());
    StartJournal(KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16LE, "j.cs");
    kel_set_raw_pathname(true);
    // In C#, raw text is copied unchanged, with no quotes and no escapes.
    EXPECT_EQ(Captured([] { kel_language().WriteStringLiteral("f(\"p\")", -1); }), "f(\"p\")");
    kel_set_raw_pathname(false);
}

} // namespace
} // namespace journal_test
