// The Visual Basic reader stands in for a compiler, so it must refuse what
// the compiler refuses or reads otherwise, and spell strings as it does.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "call_log.hpp"
#include "vb_reader.hpp"

namespace {

struct Reading {
    const char *label;
    std::u32string text;
    std::vector<std::u16string> strings;
    bool faulty;
};

const Reading kReadings[] = {
    {"plain literal with a doubled quote", U"x = a.B(\"say \"\"hi\"\"\", 1)\r\n", {u"say \"hi\""},
     false},
    {"pieces joined by &", U"x = a.B(\"caf\" & ChrW(233) & vbCrLf & \"!\")\r\n",
     {u"caf\u00e9\r\n!"}, false},
    {"a continuation joins the next line", U"x = a.B(\"a\" & vbLf _\r\n & \"b\", 2)\r\n",
     {u"a\nb"}, false},
    {"comments hold anything", U"' \u201c \" : \u2028\r\nx = 1 ' \"\r\n", {}, false},
    {"two statements, two strings", U"a.B(\"x\")\r\na.B(\"y\")\r\n", {u"x", u"y"}, false},
    {"a curly quote ends a literal", U"a.B(\"x\u201d) : End : a.B(\u201cy\")\r\n", {}, true},
    {"a full-width quote ends a literal", U"a.B(\"x\uff02y\")\r\n", {}, true},
    {"U+2028 ends a line inside a literal", U"a.B(\"x\u2028y\")\r\n", {}, true},
    {"a lone CR ends a line inside a literal", U"a.B(\"x\ry\")\r\n", {}, true},
    {"a continuation before an empty line", U"a.B(\"x\" & vbLf _\r\n\r\n, 1)\r\n", {}, true},
    {"a statement separator", U"a.B(1) : a.C(2)\r\n", {}, true},
    {"a character outside a literal", U"a.B(\u00e9)\r\n", {}, true},
};

void PrintTo(const Reading &r, std::ostream *os) { *os << r.label; }

class VisualBasicReader : public ::testing::TestWithParam<Reading> {};

TEST_P(VisualBasicReader, ReadsAsTheCompilerDoes) {
    const Reading &r = GetParam();
    const VbReading reading = ReadVisualBasic(r.text);
    EXPECT_EQ(!reading.faults.empty(), r.faulty) << ::testing::PrintToString(reading.faults);
    if (!r.faulty) {
        std::vector<std::string> got, want;
        for (const auto &s : reading.strings)
            got.push_back(StubString(s));
        for (const auto &s : r.strings)
            want.push_back(StubString(s));
        EXPECT_EQ(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, VisualBasicReader, ::testing::ValuesIn(kReadings),
                         [](const ::testing::TestParamInfo<Reading> &info) {
                             std::string name;
                             for (const char *p = info.param.label; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
