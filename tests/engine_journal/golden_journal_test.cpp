// Whole journals of one short session, per language and file format.
#include <gtest/gtest.h>

#include <string>

#include "basalt/sm.h"
#include "engine/journal/emitter.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "journal_fixture.hpp"

namespace journal_test {
namespace {

// One row of the table: the gtest name, the language and file format to record with, the
// byte-order mark the file must begin with (empty for ASCII), and how the session's one string
// literal must be spelled, which is the only line that differs between formats of one language.
struct GoldenCase {
    const char *name;
    KEL_journal_language_t language;
    KEL_file_format_t format;
    const char *bom;
    const char *literal; // how the session's string is written
};

// Lets gtest print a failing parameter as its name instead of as the raw bytes of the struct.
void PrintTo(const GoldenCase &c, std::ostream *os) { *os << c.name; }

// One short session: declarations, a statement with a string literal and a
// trailing comment, a comment block, an undo mark and a double.
void RecordSession() {
    Orv::Kel::LanguageFns &language = kel_language();
    const char *end = kel_token(Orv::Kel::kTokenStatementEnd);
    language.DeclareVariable("count", kel_token(Orv::Kel::kTokenInt), "3");
    language.DeclareArray("points", "Point3d", 3, 0);
    // The trailing comment is registered before the statement it belongs to; both goldens show it
    // after the statement end of the next line written, as in "theSession.Name = ... ' WARNING:
    // check".
    kel_add_trailing_comment("WARNING: %s", "check");
    KEL_printf("theSession.Name = ");
    // The string holds a non-ASCII character, embedded quotes and a tab, so each language's
    // quoting, doubling and escaping rules show up in the golden literal (see kVbPlain to
    // kCsAscii).
    language.WriteStringLiteral("Caf\xC3\xA9 \"A\"\tB", -1);
    KEL_printf("%s\n", end);
    // The empty middle line of the block comes out as a bare comment marker, "'" in VB and "//" in
    // C#, not as a blank line.
    KEL_comment("first\n\nsecond");
    language.DeclareUndoMark("markId1", "Start");
    KEL_printf("x = ");
    kel_write_double(0.5);
    KEL_printf("%s\n", end);
}

// Written with LF ends and no mark; the header lines come from the fixture's kVersion, kUser and
// kTime, and the array of 3 declared in RecordSession is written with upper bound 2, as points(2).
std::string VbGolden(const std::string &literal) {
    return "' Test Version 1.0\n"
           "' Journal created by tester on Mon Jan  1 00:00:00 2024\n"
           "'\n"
           "Option Strict Off\n"
           "Imports System\n"
           "Imports QXOpen\n"
           "\n"
           "Module QXJournal\n"
           "Sub Main\n"
           "\n"
           "Dim theSession As Session = Session.GetSession()\n"
           "Dim count As Integer = 3\n"
           "\n"
           "Dim points(2) As Point3d\n"
           "theSession.Name = " + literal + " ' WARNING: check\n"
           "' first\n"
           "'\n"
           "' second\n"
           "Dim markId1 As Session.UndoMarkId = theSession.SetUndoMark("
           "Session.MarkVisibility.Invisible, \"Start\")\n"
           "x = 0.5\n"
           "\n"
           "End Sub\n"
           "End Module";
}

// C# counterpart: statements sit four spaces deep inside Main, the same array keeps its length 3,
// and the class ends with GetUnloadOption and a final newline, which the VB text lacks after End
// Module.
std::string CsGolden(const std::string &literal) {
    return "// Test Version 1.0\n"
           "// Journal created by tester on Mon Jan  1 00:00:00 2024\n"
           "//\n"
           "using System;\n"
           "using QXOpen;\n"
           "\n"
           "public class QXJournal\n"
           "{\n"
           "  public static void Main(string[] args)\n"
           "  {\n"
           "    Session theSession = Session.GetSession();\n"
           "    int count = 3;\n"
           "    Point3d[] points = new Point3d[3];\n"
           "    theSession.Name = " + literal + "; // WARNING: check\n"
           "    // first\n"
           "    //\n"
           "    // second\n"
           "    Session.UndoMarkId markId1 = theSession.SetUndoMark("
           "Session.MarkVisibility.Invisible, \"Start\");\n"
           "    x = 0.5;\n"
           "    \n"
           "  }\n"
           "  public static int GetUnloadOption(string dummy) { return "
           "(int)Session.LibraryUnloadOption.Immediately; }\n"
           "}\n";
}

// The file's line ends are CR LF; the golden texts are written with LF.
std::string WithCrLf(const std::string &text) {
    // Each LF gets a CR put in front of it, so "a\nb" becomes "a\r\nb"; a CR already in the text
    // is copied as it is.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Joins the fixture's private directory and fixed header texts to the GoldenCase parameter.
class GoldenJournal : public JournalTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenJournal, SessionGivesTheWholeJournal) {
    const GoldenCase &c = GetParam();
    StartJournal(c.language, c.format, c.language == KEL_LANGUAGE_VB ? "j.vb" : "j.cs");
    RecordSession();
    const std::string bytes = StopJournal();

    // Checked with ASSERT so that a missing mark stops the case before DecodeJournal, which
    // expects the mark as well.
    ASSERT_EQ(bytes.substr(0, std::string(c.bom).size()), c.bom);
    const std::string expected =
        c.language == KEL_LANGUAGE_VB ? VbGolden(c.literal) : CsGolden(c.literal);
    // DecodeJournal drops the mark and turns UTF-16 into UTF-8; ASCII bytes pass through
    // unchanged, so the ASCII rows compare the raw file with the CR LF golden.
    EXPECT_EQ(DecodeJournal(bytes, c.format), WithCrLf(expected));
}

const char kVbPlain[] = "\"Caf\xC3\xA9 \"\"A\"\"\" & vbTab & \"B\"";
const char kVbAscii[] = "\"Caf\" & ChrW(233) & \" \"\"A\"\"\" & vbTab & \"B\"";
const char kCsPlain[] = "\"Caf\xC3\xA9 \\\"A\\\"\\tB\"";
const char kCsAscii[] = "\"Caf\\u00e9 \\\"A\\\"\\tB\"";

// Eight rows, each language in each of the four formats; the lambda makes each row's name the last
// part of its test name.
INSTANTIATE_TEST_SUITE_P(
    LanguagesAndFormats, GoldenJournal,
    ::testing::Values(
        GoldenCase{"VbAscii", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "", kVbAscii},
        GoldenCase{"VbUtf16Le", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "\xFF\xFE", kVbPlain},
        GoldenCase{"VbUtf16Be", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16BE, "\xFE\xFF", kVbPlain},
        GoldenCase{"VbUtf8", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8, "\xEF\xBB\xBF", kVbPlain},
        GoldenCase{"CsAscii", KEL_LANGUAGE_CS, KEL_FILE_FORMAT_ASCII, "", kCsAscii},
        GoldenCase{"CsUtf16Le", KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16LE, "\xFF\xFE", kCsPlain},
        GoldenCase{"CsUtf16Be", KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16BE, "\xFE\xFF", kCsPlain},
        GoldenCase{"CsUtf8", KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8, "\xEF\xBB\xBF", kCsPlain}),
    [](const ::testing::TestParamInfo<GoldenCase> &info) { return std::string(info.param.name); });

// The journal reads back as its lines, whatever the format.
TEST_P(GoldenJournal, JournalReadsBackAsItsLines) {
    const GoldenCase &c = GetParam();
    StartJournal(c.language, c.format, c.language == KEL_LANGUAGE_VB ? "j.vb" : "j.cs");
    RecordSession();
    StopJournal();

    char *text = nullptr;
    // The reader turns the file into LF text and ends it with a line end, so the VB golden, which
    // stops at "End Module", gains a "\n", while the C# one already ends with one.
    ASSERT_EQ(KEL_read_file_as_string(m_path.c_str(), &text), 0);
    const std::string expected =
        c.language == KEL_LANGUAGE_VB ? VbGolden(c.literal) + "\n" : CsGolden(c.literal);
    EXPECT_EQ(text, expected);
    SM_free(text);
}

} // namespace
} // namespace journal_test
