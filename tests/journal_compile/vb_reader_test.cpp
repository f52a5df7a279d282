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

// One case for the reader. text is the statements placed inside the Sub, strings holds the values
// expected in order, and faulty says whether at least one fault is expected. strings is compared
// only when faulty is false.
struct Reading {
    const char *label;
    std::u32string text;
    std::vector<std::u16string> strings;
    bool faulty;
};

// Cases that must compile give their strings. The faulty ones hold one of these: a character the
// compiler reads as a quote or a line end inside a literal, an empty line after a continuation, or
// a non-ASCII character outside a literal. The 300 parentheses check that deep nesting is read
// without a fault.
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
    {"statements separated by a colon", U"a.B(\"x\") : a.C(\"y\")\r\n", {u"x", u"y"}, false},
    {"300 nested parentheses",
     U"Dim n As Integer = " + std::u32string(300, U'(') + U"1" + std::u32string(300, U')') +
         U"\r\n",
     {}, false},
    {"a character outside a literal", U"a.B(\u00e9)\r\n", {}, true},
};

// gtest prints a case by its label rather than by its raw bytes.
void PrintTo(const Reading &r, std::ostream *os) { *os << r.label; }

class VisualBasicReader : public ::testing::TestWithParam<Reading> {};

TEST_P(VisualBasicReader, ReadsAsTheCompilerDoes) {
    const Reading &r = GetParam();
    const VbReading reading = ReadVisualBasic(r.text);
    // On a mismatch the checker's faults are printed, so the failure names each refused line.
    EXPECT_EQ(!reading.faults.empty(), r.faulty) << ::testing::PrintToString(reading.faults);
    if (!r.faulty) {
        std::vector<std::string> got, want;
        // Both sides go through StubString, so they are compared in one printed form.
        for (const auto &s : reading.strings)
            got.push_back(StubString(s));
        for (const auto &s : r.strings)
            want.push_back(StubString(s));
        EXPECT_EQ(got, want);
    }
}

// Every byte that is not a letter or digit becomes '_', since gtest names allow only those. For
// example, "pieces joined by &" becomes "pieces_joined_by__". Labels must stay distinct after this
// mapping, or two cases share a name.
std::string CaseName(const char *label) {
    std::string name;
    for (const char *p = label; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Texts, VisualBasicReader, ::testing::ValuesIn(kReadings),
                         [](const ::testing::TestParamInfo<Reading> &info) {
                             return CaseName(info.param.label);
                         });

// Without the stubs only the blocks and declarations are checked: the
// checker says so, in one line, and passes a journal whose blocks hold.
TEST(VisualBasicReaderWithoutStubs, SaysThatCallsWereNotChecked) {
    // The member name is one no stub supplies. Status 0 and an empty fault list show that calls
    // are not checked here at all.
    const VbReading reading = ReadVisualBasic(U"a.NoSuchMember(1, 2, 3)\r\n");
    EXPECT_EQ(reading.status, 0);
    EXPECT_EQ(reading.faults, std::vector<std::string>());
    EXPECT_TRUE(reading.calls_unchecked);
}

// A construct the checker does not read leaves the journal unchecked, with
// its own status and one line naming the line and the construct; a broken
// journal has status 1.
struct Unread {
    const char *label;
    std::u32string text; // from the journal's third line on
    const char *says;    // the checker's line
};

const Unread kUnread[] = {
    {"GoTo", U"GoTo done\r\n", "vbcheck cannot check line 3: it does not read the GoTo statement"},
    {"a line label", U"Dim n As Integer\r\ndone: n = 1\r\n",
     "vbcheck cannot check line 4: it does not read line labels"},
    {"a runtime function", U"Dim n As Integer = Len(\"abc\")\r\n",
     "vbcheck cannot check line 3: it does not read the runtime function Len"},
    {"On Error", U"On Error Resume Next\r\n",
     "vbcheck cannot check line 3: it does not read the On statement"},
    {"named arguments", U"a.B(x:=1)\r\n",
     "vbcheck cannot check line 3: it does not read named arguments"},
};

void PrintTo(const Unread &u, std::ostream *os) { *os << u.label; }

class VisualBasicConstructNotRead : public ::testing::TestWithParam<Unread> {};

TEST_P(VisualBasicConstructNotRead, LeavesTheJournalUnchecked) {
    const VbReading reading = ReadVisualBasic(GetParam().text);
    // Status 3 marks a construct not read, apart from the 1 of a broken journal. The construct is
    // reported in not_read and never as a fault.
    EXPECT_EQ(reading.status, 3);
    EXPECT_EQ(reading.not_read, GetParam().says);
    EXPECT_EQ(reading.faults, std::vector<std::string>());
    // calls_unchecked stays false, because an unread journal gets only the not-read line.
    EXPECT_FALSE(reading.calls_unchecked);
}

INSTANTIATE_TEST_SUITE_P(Constructs, VisualBasicConstructNotRead, ::testing::ValuesIn(kUnread),
                         [](const ::testing::TestParamInfo<Unread> &info) {
                             return CaseName(info.param.label);
                         });

TEST(VisualBasicConstructNotRead, ABrokenJournalHasItsOwnStatus) {
    // A lone End If closes a block that was never opened, so the checker reads the journal and
    // refuses it instead of leaving it unchecked.
    const VbReading reading = ReadVisualBasic(U"End If\r\n");
    EXPECT_EQ(reading.status, 1);
    EXPECT_EQ(reading.not_read, "");
    EXPECT_FALSE(reading.faults.empty());
}

} // namespace
