// Orv::UString values and the plain string helpers.
#include <string>

#include <gtest/gtest.h>

#include "basalt/str.h"
#include "basalt/testing.h"
#include "basalt/text.h"
#include "basalt/ustring.hpp"

namespace {

TEST(UString, TheSameCharactersFromEverySourceAreEqual) {
    basalt_test::ScopedLeakCheck leaks;
    {
        // The leak check starts before the inner block and is read after it, so every UString and
        // TEXT_s made inside has been destroyed before Clean() is asked.
        const char *utf8 = "caf\xC3\xA9 \xF0\x9F\x98\x80";
        TEXT_s *text = TEXT_create_string(utf8);
        Orv::UString from_text(text);
        Orv::UString from_locale(utf8);
        Orv::UString from_utf8 = Orv::UString::FromUtf8(utf8);
        // The text is freed before any comparison, so from_text must not depend on the TEXT_s
        // after its construction.
        TEXT_free(text);

        EXPECT_EQ(from_text, from_locale);
        EXPECT_EQ(from_text, from_utf8);
        // The four-byte UTF-8 sequence comes out as two UTF-16 units, a surrogate pair, so six
        // characters give seven units.
        EXPECT_EQ(from_text.units(), (std::u16string{u'c', u'a', u'f', 0x00E9, u' ', 0xD83D, 0xDE00}));
        EXPECT_EQ(from_text.utf8(), utf8);
        EXPECT_NE(from_text, Orv::UString::FromUtf8("cafe"));
        // Both values share "caf" and the fourth character decides: 'e' (0x65) is below 0x00E9.
        EXPECT_TRUE(Orv::UString::FromUtf8("cafe") < from_text);
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

TEST(UString, LocaleStringsFollowTheLocaleCharset) {
    // The locale constructor decodes with the charset current at the call, so the lone byte 0xE9
    // is valid here and malformed under UTF-8 below.
    ASSERT_TRUE(basalt_test::SetLocaleCharset("ISO-8859-1"));
    Orv::UString latin("caf\xE9");
    EXPECT_TRUE(latin.valid());
    EXPECT_EQ(latin, Orv::UString::FromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(latin.to_locale(), std::optional<std::string>("caf\xE9"));
    // A character that ISO-8859-1 cannot hold makes to_locale answer nullopt rather than a lossy
    // string.
    EXPECT_EQ(Orv::UString::FromUtf8("\xCE\xB1").to_locale(), std::nullopt);

    ASSERT_TRUE(basalt_test::SetLocaleCharset("UTF-8"));
    Orv::UString bad("caf\xE9");
    EXPECT_FALSE(bad.valid());
    EXPECT_TRUE(bad.empty());
    // An invalid value is empty yet still unequal to a valid empty string.
    EXPECT_NE(bad, Orv::UString(""));
    EXPECT_EQ(bad.to_locale(), std::nullopt);
    EXPECT_EQ(bad.utf8(), "");
    // to_locale uses the charset current at the call, not the one the value was built under, so
    // latin now comes back as UTF-8 bytes.
    EXPECT_EQ(latin.to_locale(), std::optional<std::string>("caf\xC3\xA9"));
}

TEST(UString, NoStringAndBadHandles) {
    // A null pointer of either source type gives the default-constructed value.
    EXPECT_EQ(Orv::UString(static_cast<const char *>(nullptr)), Orv::UString());
    EXPECT_EQ(Orv::UString(static_cast<const TEXT_s *>(nullptr)), Orv::UString());
    EXPECT_FALSE(Orv::UString::FromUtf8("\xFF").valid());
    char on_stack[] = "not a text";
    // Earlier reports are cleared so that the count below is exactly the one report for the stray
    // pointer.
    basalt_test::ClearReports();
    Orv::UString stray(reinterpret_cast<const TEXT_s *>(on_stack));
    EXPECT_FALSE(stray.valid());
    EXPECT_EQ(basalt_test::Reports().size(), 1u);
}

struct CompareCase {
    const char *a;
    const char *b;
    int sign;
};

TEST(StringHelpers, CompareIgnoringCase) {
    // Null sorts before the empty string, and only ASCII letters are folded, so the two-byte forms
    // are compared by their raw second bytes.
    const CompareCase cases[] = {
        {"c#", "C#", 0},           {".VB", ".vb", 0},         {"Superclass", "superclass", 0},
        {"", "", 0},               {"abc", "abd", -1},        {"ab", "abc", -1},
        {"B", "a", 1},             {nullptr, nullptr, 0},     {nullptr, "", -1},
        {"", nullptr, 1},          {"\xC3\xA9", "\xC3\x89", 1},
    };
    for (const auto &c : cases) {
        int result = STR_compare_i(c.a, c.b);
        // Only the sign of the result is checked: a result of -1 or -27 both become -1.
        int sign = (result > 0) - (result < 0);
        EXPECT_EQ(sign, c.sign) << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
    }
}

TEST(StringHelpers, AsciiSnprintfAndTranslation) {
    EXPECT_TRUE(STR_is_ascii("plain text\n~"));
    EXPECT_TRUE(STR_is_ascii(""));
    EXPECT_TRUE(STR_is_ascii(nullptr));
    EXPECT_FALSE(STR_is_ascii("caf\xC3\xA9"));
    EXPECT_FALSE(STR_is_ascii("\x80"));

    char buffer[6];
    // The return value is the full length needed (7 for "abc-123"), while the 6-byte buffer takes
    // five characters and the terminator.
    EXPECT_EQ(STR_snprintf(buffer, sizeof buffer, "%s-%d", "abc", 123), 7);
    EXPECT_STREQ(buffer, "abc-1");
    // A null buffer with size 0 only measures; a null buffer with a nonzero size, or a negative
    // size, gives -1.
    EXPECT_EQ(STR_snprintf(nullptr, 0, "%d", 42), 2);
    EXPECT_EQ(STR_snprintf(nullptr, 4, "%d", 42), -1);
    EXPECT_EQ(STR_snprintf(buffer, -1, "%d", 42), -1);

    const char *message = "Journal execution results...\n";
    // nat110 hands back the very pointer it was given, null included.
    EXPECT_EQ(nat110(message), message);
    EXPECT_EQ(nat110(nullptr), nullptr);
}

}  // namespace
