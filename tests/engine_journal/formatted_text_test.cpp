// The journal text formatter gives what vsnprintf gives, whether it copies
// the text itself or hands the format on.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/journal/formatted_text.hpp"

namespace journal_test {
namespace {

// No format attribute on these two: the cases pass null strings and empty
// formats on purpose.
std::string Formatted(const char *format, ...) {
    va_list args;
    va_start(args, format);
    Orv::Kel::internal::FormattedText formatted;
    const bool ok = formatted.Format(format, args);
    va_end(args);
    EXPECT_TRUE(ok) << format;
    return ok ? formatted.text : "";
}

std::string Printed(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[4096];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    EXPECT_GE(length, 0);
    EXPECT_LT(length, static_cast<int>(sizeof buffer));
    return buffer;
}

#define EXPECT_AS_PRINTF(...) EXPECT_EQ(Formatted(__VA_ARGS__), Printed(__VA_ARGS__))

TEST(FormattedTextTest, CopiedFormatsGiveWhatPrintfGives) {
    const char *none = nullptr;
    EXPECT_AS_PRINTF("Option Strict Off\n");
    EXPECT_AS_PRINTF("%s", "res1");
    EXPECT_AS_PRINTF("Dim %s As %s", "res1", "Boolean");
    EXPECT_AS_PRINTF("%s%s", "objects1(0)", ".");
    EXPECT_AS_PRINTF("%s(%d) = %s\n", "tags1", 12, "part1");
    EXPECT_AS_PRINTF("%d %d %d", 0, INT_MIN, INT_MAX);
    EXPECT_AS_PRINTF("100%% of %s%%", "it");
    EXPECT_AS_PRINTF("%%s is not a directive: %s", "x");
    EXPECT_AS_PRINTF("");
    EXPECT_AS_PRINTF("%s", "");
    // A null string reads "(null)", alone and within a text.
    EXPECT_AS_PRINTF("%s", none);
    EXPECT_AS_PRINTF("a %s b %s", none, "c");
}

TEST(FormattedTextTest, OtherDirectivesAreLeftToPrintf) {
    EXPECT_AS_PRINTF("%s = %.15g", "x", 0.1);
    EXPECT_AS_PRINTF("%ld and %s", 1234567890123L, "y");
    EXPECT_AS_PRINTF("[%5s|%-4d|%x|%c]", "ab", 7, 255u, 'q');
    EXPECT_AS_PRINTF("%s %s %.*s", "a", "b", 3, "cdefg");
    EXPECT_AS_PRINTF("ptr %p was reused", static_cast<void *>(nullptr));
}

TEST(FormattedTextTest, TextsLongerThanTheStackBuffer) {
    const std::string fits(505, 'f'), over(600, 'o');
    for (const std::string *text : {&fits, &over}) {
        EXPECT_AS_PRINTF("x = %s;", text->c_str());
        EXPECT_AS_PRINTF("%s%d", text->c_str(), 1234);
        EXPECT_AS_PRINTF("%s %%", text->c_str());
    }
    // Around the last byte of the stack buffer (511 characters fit).
    for (std::size_t length = 505; length <= 515; ++length) {
        const std::string text(length, 'n');
        EXPECT_AS_PRINTF("%s%d", text.c_str(), 42);
        EXPECT_AS_PRINTF("%s%%", text.c_str());
        EXPECT_AS_PRINTF("ab%s", text.c_str());
    }
    // Long literal text before the first directive.
    const std::string literal = over + "%s";
    EXPECT_EQ(Formatted(literal.c_str(), "end"), over + "end");
}

} // namespace
} // namespace journal_test
