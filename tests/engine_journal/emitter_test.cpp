// The emitter: the gate, captures, comments, trailing comments, doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_encoding.hpp"
#include "journal_fixture.hpp"

namespace journal_test {
namespace {

class EmitterTest : public JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "emitter.vb");
    }
    // The journal text from the statement area on (after the prologue).
    std::string Body() {
        std::string text = ReadBytes(m_path);
        const std::string prologue_end = "Session.GetSession()\r\n";
        return text.substr(text.find(prologue_end) + prologue_end.size());
    }
};

TEST_F(EmitterTest, PausedJournalWritesAndRemembersNothing) {
    const std::string before = ReadBytes(m_path);
    const Orv::Kel::JournalState saved = KEL_pause_recording();
    KEL_printf("x\n");
    KEL_comment("c");
    kel_add_trailing_comment("lost");
    KEL_unpause_recording(saved);
    EXPECT_EQ(ReadBytes(m_path), before);
    KEL_printf("y\n");
    EXPECT_EQ(Body(), "y\r\n");
}

TEST_F(EmitterTest, CaptureKeepsTextFromTheFile) {
    const int line = kel_journal_line_number();
    Orv::Kel::JournalRedirect redirect;
    redirect.Begin();
    KEL_printf("a = %d\n", 1);
    kel_increase_indent();
    KEL_printf("b\n");
    kel_decrease_indent();
    char *text = redirect.End();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "a = 1\nb\n");
    SM_free(text);
    EXPECT_EQ(Body(), "");
    EXPECT_EQ(kel_journal_line_number(), line);
}

TEST_F(EmitterTest, RedirectWithoutBeginAndDestructorPop) {
    {
        Orv::Kel::JournalRedirect redirect;
        EXPECT_EQ(redirect.End(), nullptr);
        redirect.Begin();
        KEL_printf("dropped\n");
    }
    EXPECT_EQ(kel_capture_depth(), 0);
    KEL_printf("kept\n");
    EXPECT_EQ(Body(), "kept\r\n");
}

// Nested captures each keep only their own text, and a capture that follows
// a long one (whose storage is kept for reuse) starts empty.
TEST_F(EmitterTest, NestedCapturesAndReuse) {
    kel_push_capture();
    for (int i = 0; i < 5000; ++i)
        KEL_printf("line %d\n", i);
    kel_push_capture();
    KEL_printf("inner");
    char *inner = kel_pop_capture();
    KEL_printf("end");
    char *outer = kel_pop_capture();
    EXPECT_STREQ(inner, "inner");
    const std::string outer_text = outer;
    EXPECT_EQ(outer_text.substr(0, 14), "line 0\nline 1\n");
    EXPECT_EQ(outer_text.substr(outer_text.size() - 13), "line 4999\nend");
    SM_free(inner);
    SM_free(outer);
    kel_push_capture();
    kel_push_capture();
    KEL_printf("b");
    char *second = kel_pop_capture();
    char *first = kel_pop_capture();
    EXPECT_STREQ(second, "b");
    EXPECT_STREQ(first, "");
    SM_free(second);
    SM_free(first);
    EXPECT_EQ(kel_capture_depth(), 0);
    KEL_printf("kept\n");
    EXPECT_EQ(Body(), "kept\r\n");
}

// A capture begun with no file open pushes nothing, and its end does not
// take an outer capture.
TEST_F(EmitterTest, RedirectWithoutFileLeavesOuterCapture) {
    kel_push_capture();
    KEL_printf("outer ");
    KEL_set_journal_state(Orv::Kel::JournalState());
    EXPECT_EQ(kel_capture_depth(), 0); // the close freed the captures
    Orv::Kel::JournalRedirect redirect;
    redirect.Begin();
    char *text = redirect.End();
    EXPECT_STREQ(text, "");
    SM_free(text);
}

TEST_F(EmitterTest, TrailingCommentsJoinBeforeTheLineEnd) {
    KEL_printf("x = y");
    kel_add_trailing_comment("WARNING: use of %s may be unreliable on replay", "pts(0)");
    kel_add_trailing_comment("b");
    KEL_printf("\nz\n");
    EXPECT_EQ(Body(), "x = y ' WARNING: use of pts(0) may be unreliable on replay, b\r\nz\r\n");
}

TEST_F(EmitterTest, TrailingCommentDoesNotSurviveTheJournal) {
    kel_add_trailing_comment("stale");
    StopJournal();
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "next.vb");
    EXPECT_EQ(ReadBytes(m_path).find("stale"), std::string::npos);
}

TEST_F(EmitterTest, CommentLines) {
    KEL_comment("first\n\nsecond");
    KEL_comment("ends with line end\n");
    KEL_comment("%s", "");
    KEL_not_yet_implemented("%d%%", 50);
    EXPECT_EQ(Body(), "' first\r\n'\r\n' second\r\n' ends with line end\r\n"
                      "' Journaling of this operation is not yet implemented\r\n' 50%\r\n");
}

TEST_F(EmitterTest, IndentationStartsEveryLine) {
    kel_decrease_indent();
    EXPECT_EQ(kel_indentation(), 0);
    kel_increase_indent();
    KEL_printf("a\n\nb\n");
    kel_decrease_indent();
    KEL_printf("c\n");
    EXPECT_EQ(Body(), "  a\r\n  \r\n  b\r\nc\r\n");
}

// A statement's text reaches the file when the statement ends, written as
// it would have been piece by piece: each piece with the indentation and
// the trailing comment in force when it was written, and counted in the
// line number as soon as it is written.
TEST_F(EmitterTest, StatementTextIsWrittenAtItsEndAsItWasWritten) {
    const int line = kel_journal_line();
    {
        Orv::Kel::JournalStatement statement;
        KEL_printf("a = %s", "b");
        kel_add_trailing_comment("note");
        kel_increase_indent();
        KEL_printf("\nc\n");
        EXPECT_EQ(kel_journal_line(), line + 2);
        kel_decrease_indent();
        KEL_printf("d\n");
        EXPECT_EQ(Body(), "");
    }
    EXPECT_EQ(Body(), "a = b ' note\r\n  c\r\nd\r\n");
    EXPECT_EQ(kel_journal_line(), line + 3);
}

// Statement text is formatted straight into the statement's buffer when it
// can be; long text and other directives take the longer way.
TEST_F(EmitterTest, StatementTextOfEveryKindOfFormat) {
    const std::string long_text(700, 'x');
    {
        Orv::Kel::JournalStatement statement;
        KEL_printf("plain ");
        KEL_printf("%s", "s ");
        KEL_printf("%s=%d%% ", "n", -7);
        KEL_printf("[%s]", long_text.c_str());
        KEL_printf(" %.2f %s\n", 0.5, "end");
    }
    EXPECT_EQ(Body(), "plain s n=-7% [" + long_text + "] 0.50 end\r\n");
}

// A statement of megabytes (a call on a selection of many objects) reaches
// the file whole and in order, in one encoding of single bytes and one of
// two: it is handed over in pieces.
TEST_F(JournalTest, StatementOfMegabytesIsWrittenWholeInOrder) {
    for (KEL_file_format_t format : {KEL_FILE_FORMAT_ASCII, KEL_FILE_FORMAT_UTF16LE}) {
        StartJournal(KEL_LANGUAGE_VB, format, "long" + std::to_string(format) + ".vb");
        std::string expected;
        {
            Orv::Kel::JournalStatement statement;
            for (int i = 0; i < 60000; ++i) {
                KEL_printf("parts1(%d) = part%d\n", i, i);
                expected += "parts1(" + std::to_string(i) + ") = part" + std::to_string(i) + "\r\n";
            }
        }
        ASSERT_GT(expected.size(), std::size_t{1} << 20);
        const std::string text = DecodeJournal(StopJournal(), format);
        EXPECT_NE(text.find(expected), std::string::npos) << "format " << format;
    }
}

TEST_F(EmitterTest, DoublesAndLogicals) {
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {2.0, "2.0"},
        {0.1, "0.1"},
        {0.5, "0.5"},
        {1e20, "1e+20"},
        {1e-10, "1e-10"},
        {-3.0, "-3.0"},
        // "%.15g" only where it reads back as the same double.
        {1.5707963267948966, "1.5707963267948966"},
        {1.0 / 3.0, "0.3333333333333333"},
        {std::numeric_limits<double>::quiet_NaN(), "Double.NaN"},
        {std::numeric_limits<double>::infinity(), "Double.PositiveInfinity"},
        {-std::numeric_limits<double>::infinity(), "Double.NegativeInfinity"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Captured([&] { kel_write_double(c.value); }), c.text) << c.value;
    EXPECT_EQ(Captured([] { kel_write_logical(true); kel_write_logical(false); }), "TrueFalse");
}

TEST_F(EmitterTest, LiteralPrintersWriteNullAsTheNullKeyword) {
    EXPECT_EQ(Captured([] { kel_write_string_literal(nullptr); }), "Nothing");
    EXPECT_EQ(Captured([] { kel_write_text_literal(nullptr); }), "Nothing");
    EXPECT_EQ(Captured([] { kel_write_string_literal("a\"b"); }), "\"a\"\"b\"");
}

TEST_F(EmitterTest, FormatDataIsNeverReformatted) {
    KEL_comment("%s", "100% %s %d");
    EXPECT_EQ(Body(), "' 100% %s %d\r\n");
}

} // namespace
} // namespace journal_test

namespace journal_test {
namespace {

// A statement's lines each start with the indentation in force, however deep
// and whatever the file's encoding, empty lines included; text outside ASCII
// keeps its characters.
TEST_F(JournalTest, StatementIndentationInEveryFormat) {
    const KEL_file_format_t formats[] = {KEL_FILE_FORMAT_ASCII, KEL_FILE_FORMAT_UTF8,
                                         KEL_FILE_FORMAT_UTF16LE, KEL_FILE_FORMAT_UTF16BE};
    const int depths[] = {0, 1, 8, 9, 17};
    for (KEL_file_format_t format : formats) {
        for (int depth : depths) {
            const std::string name = "indent" + std::to_string(format) + "_" +
                                     std::to_string(depth) + ".vb";
            StartJournal(KEL_LANGUAGE_VB, format, name);
            for (int level = 0; level < depth; ++level)
                kel_increase_indent();
            {
                Orv::Kel::JournalStatement statement;
                kel_write_journal_texts("a = \xC3\xA9", "\n\n", "b", "\n");
            }
            while (kel_indentation() > 0)
                kel_decrease_indent();
            const std::string text = DecodeJournal(StopJournal(), format);
            const std::string indent(2 * static_cast<std::size_t>(depth), ' ');
            const std::string expected =
                indent + "a = \xC3\xA9\r\n" + indent + "\r\n" + indent + "b\r\n";
            EXPECT_NE(text.find(expected), std::string::npos)
                << "format " << format << ", depth " << depth << ":\n"
                << text;
        }
    }
}

} // namespace
} // namespace journal_test
