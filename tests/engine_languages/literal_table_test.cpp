// Tricky string literals of the C++ and Java journals. C++ journals are
// always ASCII: every character outside printable ASCII is escaped. Java
// has no "\U" escape, so characters beyond the Basic Multilingual Plane are
// written as surrogate pairs.
#include <gtest/gtest.h>

#include <string>

#include "engine/journal/language_select.hpp"
#include "journal_fixture.hpp"

namespace languages_test {
namespace {

using journal_test::JournalTest;

struct LiteralCase {
    const char *name;
    const char *text;
    int length;
    const char *literal;
};

const char kEmoji[] = "\xF0\x9F\x98\x80"; // U+1F600

const LiteralCase kCppCases[] = {
    {"plain", "plain", -1, "\"plain\""},
    {"empty", "", -1, "\"\""},
    {"quote and backslash", "a\"b\\c", -1, "\"a\\\"b\\\\c\""},
    {"line controls", "t\tn\nr\rv\v", -1, "\"t\\tn\\nr\\rv\\v\""},
    {"length limits the text", "abcdef", 3, "\"abc\""},
    {"latin small e acute", "caf\xC3\xA9", -1, "QXString(\"caf\\303\\251\", QXString::UTF8)"},
    {"outside the BMP", kEmoji, -1, "QXString(\"\\360\\237\\230\\200\", QXString::UTF8)"},
    // Three octal digits always: a following digit is not read into it.
    {"control before a digit", "\x01" "7", -1, "QXString(\"\\0017\", QXString::UTF8)"},
    {"escapes mixed", "\xC3\xA9\"\n", -1, "QXString(\"\\303\\251\\\"\\n\", QXString::UTF8)"},
};

const LiteralCase kJavaAsciiCases[] = {
    {"plain", "plain", -1, "\"plain\""},
    {"empty", "", -1, "\"\""},
    {"quote and backslash", "a\"b\\c", -1, "\"a\\\"b\\\\c\""},
    {"vertical tab", "v\v", -1, "\"v\\u000b\""},
    {"latin small e acute", "caf\xC3\xA9", -1, "\"caf\\u00e9\""},
    {"outside the BMP", kEmoji, -1, "\"\\ud83d\\ude00\""},
    {"control character", "\x01", -1, "\"\\u0001\""},
    // A backslash before "u" is doubled: Java reads no Unicode escape.
    {"text that looks like an escape", "\\u0041", -1, "\"\\\\u0041\""},
};

const LiteralCase kJavaUtf8Cases[] = {
    {"latin small e acute", "caf\xC3\xA9", -1, "\"caf\xC3\xA9\""},
    {"outside the BMP", kEmoji, -1, "\"\xF0\x9F\x98\x80\""},
    {"line controls", "t\tn\nv\v", -1, "\"t\\tn\\nv\\u000b\""},
};

class LiteralTable : public JournalTest {
protected:
    template <size_t N>
    void Check(KEL_journal_language_t language, KEL_file_format_t format,
               const LiteralCase (&cases)[N], const char *file) {
        StartJournal(language, format, file);
        for (const LiteralCase &c : cases) {
            EXPECT_EQ(Captured([&] { kel_language().WriteStringLiteral(c.text, c.length); }),
                      c.literal)
                << c.name;
        }
    }
};

TEST_F(LiteralTable, Cpp) { Check(KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, kCppCases, "j.cxx"); }

// C++ journals are ASCII whatever format was asked for before.
TEST_F(LiteralTable, CppIgnoresAnEarlierUnicodeFormat) {
    KEL_set_file_format(KEL_FILE_FORMAT_UTF8);
    KEL_set_journal_language(KEL_LANGUAGE_CPP);
    m_path = PathOf("j.cxx");
    KEL_set_journal_file(m_path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    EXPECT_EQ(KEL_get_current_file_format(), KEL_FILE_FORMAT_ASCII);
    EXPECT_EQ(Captured([] { kel_language().WriteStringLiteral("caf\xC3\xA9", -1); }),
              "QXString(\"caf\\303\\251\", QXString::UTF8)");
}

TEST_F(LiteralTable, JavaAscii) {
    Check(KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_ASCII, kJavaAsciiCases, "J.java");
}

TEST_F(LiteralTable, JavaUtf8) {
    Check(KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF8, kJavaUtf8Cases, "J.java");
}

} // namespace
} // namespace languages_test
