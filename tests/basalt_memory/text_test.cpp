// Text objects: handle layout, UTF-16 <-> UTF-8, the locale character set,
// append and copy, and bad handles.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/text.h"
#include "support/reports.hpp"

namespace {

std::string Utf8Of(const std::vector<unsigned short> &units) {
    // The count of units is passed explicitly, so the vector needs no terminating zero. The SM
    // block is freed after it is copied out, which keeps the leak checks clean. A null result
    // shows as "<null>" so it can never equal an expected string.
    char *bytes = TEXT_cs_unicode_to_utf8(units.data(), static_cast<int>(units.size()));
    std::string result = bytes ? bytes : "<null>";
    SM_free(bytes);
    return result;
}

std::vector<unsigned short> Utf16Of(const char *utf8, bool *ok) {
    // n starts at -1 so that the failure branch can check the function wrote 0 there. *ok tells
    // the caller whether any units came back.
    int n = -1;
    unsigned short *units = TEXT_utf8_to_utf16(utf8, &n);
    *ok = units != nullptr;
    std::vector<unsigned short> result;
    if (units) {
        // units[n] is read past the n returned units, so the test also checks that the block ends
        // with a zero unit.
        EXPECT_EQ(units[n], 0) << "zero unit after the text";
        result.assign(units, units + n);
        SM_free(units);
    } else {
        EXPECT_EQ(n, 0);
    }
    return result;
}

struct UnicodeCase {
    const char *what;
    std::vector<unsigned short> units;
    const char *utf8;
};

// Each row is checked in both directions. Lone or misordered surrogates are not refused: each
// becomes its own three-byte sequence, and those bytes convert back to the same units.
const UnicodeCase kUnicodeCases[] = {
    {"empty", {}, ""},
    {"ASCII", {'A', 'b', '\n', '~'}, "Ab\n~"},
    {"U+00E9", {0x00E9}, "\xC3\xA9"},
    {"U+20AC", {0x20AC}, "\xE2\x82\xAC"},
    {"U+1F600 as a pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
    {"U+10FFFF", {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
    {"lone high surrogate", {0xD83D}, "\xED\xA0\xBD"},
    {"lone low surrogate", {'x', 0xDE00}, "x\xED\xB8\x80"},
    {"high surrogate before a letter", {0xD83D, 'A'}, "\xED\xA0\xBD" "A"},
    {"pair in the wrong order", {0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"},
};

TEST(TextUnicode, Utf16ToUtf8AndBack) {
    basalt_test::ScopedLeakCheck leaks;
    for (const auto &c : kUnicodeCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8Of(c.units), c.utf8);
        bool ok = false;
        EXPECT_EQ(Utf16Of(c.utf8, &ok), c.units);
        EXPECT_TRUE(ok);
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

TEST(TextUnicode, Utf8ThatIsNotUtf8IsRefused) {
    // Each case goes through both Utf16Of and TEXT_create_string, yet the expected report count
    // equals the number of cases. The two calls per case must therefore leave one report between
    // them, nine in all.
    const char *cases[] = {
        "\xE9",                // a Latin-1 byte
        "a\xC3",               // cut short
        "\xE2\x82",            // cut short
        "\x80",                // continuation byte alone
        "\xC0\xAF",            // overlong
        "\xE0\x80\xAF",        // overlong
        "\xF4\x90\x80\x80",    // above U+10FFFF
        "\xC3\x28",            // bad continuation
        "\xFF",
    };
    basalt_test::ClearReports();
    for (const char *bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        bool ok = true;
        Utf16Of(bytes, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(TEXT_create_string(bytes), nullptr);
    }
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal),
              static_cast<int>(std::size(cases)));
    EXPECT_EQ(basalt_test::LiveTexts(), 0);
    EXPECT_EQ(basalt_test::LiveBlocks(), 0);
}

TEST(TextUnicode, BadUnitArgumentsAreReported) {
    basalt_test::ClearReports();
    EXPECT_EQ(TEXT_cs_unicode_to_utf8(nullptr, 3), nullptr);
    unsigned short unit = 'a';
    EXPECT_EQ(TEXT_cs_unicode_to_utf8(&unit, -1), nullptr);
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 2);
    // A null pointer with a count of 0 is not an error. It gives an empty string in an SM block,
    // which still has to be freed.
    char *empty = TEXT_cs_unicode_to_utf8(nullptr, 0);
    EXPECT_STREQ(empty, "");
    SM_free(empty);
}

TEST(TextObject, HandlePointsAtItsUtf8Bytes) {
    const char greek[] = "It's all greek to me: \xCE\xA0\xCF\x81\xCE\xB5\xCF\x83\xCE\xB2";
    TEXT_s *text = TEXT_create_string(greek);
    ASSERT_NE(text, nullptr);
    // The handle is the address of its UTF-8 bytes, so memcmp over sizeof greek compares the
    // terminator too. It is still not an SM block: SM_free would not fit it, and only TEXT_free
    // releases it.
    EXPECT_EQ(std::memcmp(text, greek, sizeof greek), 0) << "compared with the terminator";
    EXPECT_EQ(TEXT_ask_utf8(text), reinterpret_cast<const char *>(text));
    EXPECT_FALSE(basalt_test::IsSmBlock(text)) << "texts are freed with TEXT_free";
    EXPECT_EQ(basalt_test::LiveTexts(), 1);
    TEXT_free(text);
    EXPECT_EQ(basalt_test::LiveTexts(), 0);
    EXPECT_EQ(TEXT_create_string(nullptr), nullptr);
}

TEST(TextObject, CopyIsIndependentAndTransient) {
    TEXT_s *text = TEXT_create_string("original");
    TEXT_mm_mark_persistent(text);
    EXPECT_TRUE(basalt_test::IsPersistentText(text));
    // The copy does not take over the persistent mark. It outlives the original being freed, which
    // shows it holds its own bytes.
    TEXT_s *copy = TEXT_copy(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(TEXT_ask_utf8(copy), "original");
    EXPECT_FALSE(basalt_test::IsPersistentText(copy));
    TEXT_free(text);
    EXPECT_STREQ(TEXT_ask_utf8(copy), "original");
    TEXT_free(copy);
    EXPECT_EQ(TEXT_copy(nullptr), nullptr);
    EXPECT_EQ(basalt_test::LiveTexts(), 0);
}

TEST(TextObject, AppendMovesKeepsContentAndPersistence) {
    TEXT_s *text = TEXT_create_string("s1");
    TEXT_mm_mark_persistent(text);
    // Append returns a new handle and frees the old one, so only one text stays live. The
    // persistent mark moves to the new handle.
    TEXT_s *longer = TEXT_append(text, " and more \xCE\xB1");
    ASSERT_NE(longer, nullptr);
    EXPECT_NE(longer, text);
    EXPECT_STREQ(TEXT_ask_utf8(longer), "s1 and more \xCE\xB1");
    EXPECT_TRUE(basalt_test::IsPersistentText(longer));
    EXPECT_EQ(basalt_test::LiveTexts(), 1) << "the old text is freed";

    basalt_test::ClearReports();
    // Text that is not valid UTF-8 gives null and one report. The handle passed in stays valid and
    // must still be freed by the caller.
    EXPECT_EQ(TEXT_append(longer, "\xE9"), nullptr);
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 1);
    EXPECT_STREQ(TEXT_ask_utf8(longer), "s1 and more \xCE\xB1") << "kept on failure";
    TEXT_free(longer);

    TEXT_s *fresh = TEXT_append(nullptr, "new");
    EXPECT_STREQ(TEXT_ask_utf8(fresh), "new");
    TEXT_free(fresh);
    EXPECT_EQ(basalt_test::LiveTexts(), 0);
}

TEST(TextObject, ForeignHandlesAreReportedNotRead) {
    char on_stack[] = "not a text";
    char *block = SM_string_copy("an SM string");
    TEXT_s *freed = TEXT_create_string("freed");
    TEXT_free(freed);
    TEXT_s *cases[] = {reinterpret_cast<TEXT_s *>(on_stack), reinterpret_cast<TEXT_s *>(block),
                       freed};
    basalt_test::ClearReports();
    for (TEXT_s *p : cases) {
        // Each of the five calls reports once per pointer: three pointers give 15 reports.
        // TEXT_free of an SM string leaves that block valid for SM_free.
        EXPECT_EQ(TEXT_copy(p), nullptr);
        EXPECT_EQ(TEXT_to_locale(p), nullptr);
        EXPECT_EQ(TEXT_append(p, "x"), nullptr);
        TEXT_mm_mark_persistent(p);
        TEXT_free(p);
    }
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal),
              5 * static_cast<int>(std::size(cases)));
    EXPECT_EQ(SM_validate(block), 0) << "TEXT_free left the SM block alone";
    SM_free(block);
    // Null passed to TEXT_free or TEXT_mm_mark_persistent is ignored without a report, so the
    // count stays at 15.
    TEXT_free(nullptr);
    TEXT_mm_mark_persistent(nullptr);
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal),
              5 * static_cast<int>(std::size(cases)));
}

TEST(TextObject, FormatStringBuildsAText) {
    TEXT_s *text = TEXT_format_string("%s\nJournal created by %s on %s\n\n", "V1", "ann", "today");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(TEXT_ask_utf8(text), "V1\nJournal created by ann on today\n\n");
    TEXT_free(text);
    // The formatting itself leaves no SM block live once the text is freed.
    EXPECT_EQ(basalt_test::LiveBlocks(), 0);
}

// The locale character set decides what a plain char * string means.
class TextLocale : public testing::Test {
protected:
    // Puts back UTF-8 after each test, so a test that changes the locale charset cannot change
    // what later tests read.
    void TearDown() override { basalt_test::SetLocaleCharset("UTF-8"); }

    std::string FromLocale(const char *s, bool quiet) {
        // quiet picks the form that fails without a report. "<failed>" stands for a null text.
        TEXT_s *text = quiet ? TEXT_init_string_quiet(s) : TEXT_init_string(s);
        std::string result = text ? TEXT_ask_utf8(text) : "<failed>";
        TEXT_free(text);
        return result;
    }

    std::string ToLocale(const char *utf8) {
        TEXT_s *text = TEXT_create_string(utf8);
        char *s = TEXT_to_locale(text);
        std::string result = s ? s : "<failed>";
        // The locale string is released with TEXT_free_locale, not SM_free.
        TEXT_free_locale(s);
        TEXT_free(text);
        return result;
    }
};

TEST_F(TextLocale, LatinByteFailsUnderUtf8AndConvertsUnderLatin1) {
    basalt_test::ClearReports();
    // Under UTF-8 the lone high byte fails in both forms, but only the form that is not quiet
    // reports. Under ISO-8859-1 the same byte converts, and under ANSI_X3.4-1968 only plain ASCII
    // passes.
    EXPECT_EQ(FromLocale("caf\xE9", true), "<failed>");
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 0)
        << "the quiet form reports nothing";
    EXPECT_EQ(FromLocale("caf\xE9", false), "<failed>");
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 1);
    EXPECT_EQ(FromLocale("caf\xC3\xA9", true), "caf\xC3\xA9");

    ASSERT_TRUE(basalt_test::SetLocaleCharset("ISO-8859-1"));
    EXPECT_EQ(FromLocale("caf\xE9", true), "caf\xC3\xA9");
    EXPECT_EQ(FromLocale("caf\xE9", false), "caf\xC3\xA9");

    ASSERT_TRUE(basalt_test::SetLocaleCharset("ANSI_X3.4-1968"));
    EXPECT_EQ(FromLocale("caf\xE9", true), "<failed>");
    EXPECT_EQ(FromLocale("plain", true), "plain");
    EXPECT_EQ(basalt_test::LiveTexts(), 0);
}

TEST_F(TextLocale, ToLocaleFailsForCharactersTheLocaleLacks) {
    const char *greek = "\xCE\xB1\xCE\xB2";
    // Under UTF-8 the locale form is the UTF-8 itself. Under ISO-8859-1 characters outside that
    // set, including a lone surrogate, give null.
    EXPECT_EQ(ToLocale("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(ToLocale(greek), greek);
    ASSERT_TRUE(basalt_test::SetLocaleCharset("ISO-8859-1"));
    EXPECT_EQ(ToLocale("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(ToLocale(greek), "<failed>");
    EXPECT_EQ(ToLocale("\xED\xA0\xBD"), "<failed>") << "a lone surrogate has no locale form";
    ASSERT_TRUE(basalt_test::SetLocaleCharset("ANSI_X3.4-1968"));
    EXPECT_EQ(ToLocale("caf\xC3\xA9"), "<failed>");
    EXPECT_EQ(ToLocale("plain"), "plain");
    EXPECT_EQ(TEXT_to_locale(nullptr), nullptr);
    EXPECT_EQ(basalt_test::LiveTexts(), 0);
    EXPECT_EQ(basalt_test::LiveBlocks(), 0);
}

TEST_F(TextLocale, FormatStringReadsItsResultInTheLocale) {
    ASSERT_TRUE(basalt_test::SetLocaleCharset("ISO-8859-1"));
    // The formatted result is read as locale text, so an argument in the locale's bytes comes out
    // as UTF-8 in the text.
    TEXT_s *text = TEXT_format_string("by %s", "Jos\xE9");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(TEXT_ask_utf8(text), "by Jos\xC3\xA9");
    TEXT_free(text);
}

TEST_F(TextLocale, UnknownCharsetIsRefusedAndChangesNothing) {
    // Each refused name returns false and leaves UTF-8 in effect, as the failing convert below
    // shows.
    EXPECT_FALSE(basalt_test::SetLocaleCharset("NO-SUCH-CHARSET"));
    EXPECT_FALSE(basalt_test::SetLocaleCharset(nullptr));
    EXPECT_EQ(FromLocale("caf\xE9", true), "<failed>") << "still UTF-8";
}

}  // namespace

namespace {

// When failure reports throw, nothing made on the way may be left behind.
TEST(TextReports, ThrowingReportsLeaveNoBlocksOrTexts) {
    // In this mode each report throws, and every call here must throw without leaving a block or
    // text behind. The quiet form makes no report, so it returns null instead of throwing. The
    // mode is set back to Return before the leak check reads its counts.
    basalt_test::SetInternalErrorMode(basalt_test::ErrorMode::Throw);
    basalt_test::ScopedLeakCheck leaks;
    EXPECT_ANY_THROW(TEXT_format_string("caf%s", "\xE9"));
    EXPECT_ANY_THROW(TEXT_init_string("\xE9"));
    EXPECT_ANY_THROW(TEXT_create_string("\xE9"));
    char on_stack[] = "x";
    EXPECT_ANY_THROW(SM_string_append(on_stack, "y"));
    EXPECT_EQ(TEXT_init_string_quiet("\xE9"), nullptr);
    basalt_test::SetInternalErrorMode(basalt_test::ErrorMode::Return);
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

}  // namespace
