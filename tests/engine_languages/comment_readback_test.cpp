// No text can end a journal comment early: comments written through
// KEL_comment and trailing comments (replay warnings) are read back by each
// language's rules of line ends, and every line they take is a comment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/journal/emitter.hpp"
#include "engine/journal/language_select.hpp"
#include "journal_fixture.hpp"
#include "kelcore/emitter.h"
#include "language_readers.hpp"

namespace languages_test {
namespace {

using journal_test::JournalTest;

const char *const kComments[] = {
    "plain",
    "two\nlines",
    "ends with a line feed\n",
    "blank\n\nline",
    "lone cr\rSystem.exit(1);",
    "cr lf\r\nnext",
    "line separator\xE2\x80\xA8System.Environment.Exit(1);",
    "paragraph separator\xE2\x80\xA9x = 1",
    "next line\xC2\x85x = 1",
    "java escape \\u000a System.exit(1);",
    "java escape with more u \\uuuu000d x = 1;",
    "escaped backslash before u \\\\u000a stays",
    "three backslashes \\\\\\u000a",
    "ends in a backslash \\",
    "backslash then spaces \\  ",
    "trigraph backslash ?\?/",
    "*/ closes nothing",
    "lone surrogate \xED\xA0\x80 and bad byte \xFF",
    "\xE2\x80\x9Cquoted\xE2\x80\x9D caf\xC3\xA9 \xF0\x9F\x98\x80",
};

const KEL_journal_language_t kLanguages[] = {KEL_LANGUAGE_VB, KEL_LANGUAGE_CS, KEL_LANGUAGE_JAVA,
                                             KEL_LANGUAGE_CPP};

std::string LanguageName(KEL_journal_language_t language) {
    static const char *const names[] = {"VB", "C++", "Java", "C#"};
    return names[language];
}

bool IsCommentLine(const std::string &line, const char *marker) {
    const size_t start = line.find_first_not_of(' ');
    return start != std::string::npos && line.compare(start, std::string(marker).size(), marker) == 0;
}

class CommentReadBack : public JournalTest {
protected:
    void Start(KEL_journal_language_t language) {
        KEL_set_journal_state(Orv::Kel::JournalState());
        const char *names[] = {"c.vb", "c.cxx", "C.java", "c.cs"};
        // C++ journals are always ASCII.
        StartJournal(language, language == KEL_LANGUAGE_CPP ? KEL_FILE_FORMAT_ASCII : KEL_FILE_FORMAT_UTF8,
                     names[language]);
    }
};

TEST_F(CommentReadBack, CommentLinesStayComments) {
    for (KEL_journal_language_t language : kLanguages) {
        Start(language);
        for (const char *text : kComments) {
            SCOPED_TRACE(LanguageName(language) + ": " + text);
            const std::string written = Captured([&] { KEL_comment("%s", text); });
            std::vector<std::string> lines;
            std::string why;
            ASSERT_TRUE(SourceLines(language, written, lines, why)) << why;
            ASSERT_FALSE(lines.empty());
            for (const std::string &line : lines)
                EXPECT_TRUE(IsCommentLine(line, CommentMarker(language))) << "code: " << line;
        }
    }
}

// The text of a comment is kept: each piece between line ends is one line.
TEST_F(CommentReadBack, PiecesAreKept) {
    Start(KEL_LANGUAGE_CS);
    EXPECT_EQ(Captured([] { KEL_comment("a\rb\xE2\x80\xA8" "c\r\nd\n"); }), "// a\n// b\n// c\n// d\n");
    Start(KEL_LANGUAGE_JAVA);
    EXPECT_EQ(Captured([] { KEL_comment("x\\u000a \\\\u0041"); }), "// x\\\\u000a \\\\u0041\n");
    // U+2028 ends no line in Java.
    EXPECT_EQ(Captured([] { KEL_comment("a\xE2\x80\xA8" "b"); }), "// a\xE2\x80\xA8" "b\n");
    Start(KEL_LANGUAGE_CPP);
    EXPECT_EQ(Captured([] { KEL_comment("C:\\dir\\\nnext"); }), "// C:\\dir\\.\n// next\n");
    Start(KEL_LANGUAGE_VB);
    EXPECT_EQ(Captured([] { KEL_comment("a\xC2\x85" "b\n\nc"); }), "' a\n' b\n'\n' c\n");
}

// A replay warning ends the statement's line; whatever its text holds, the
// next statement stands on a line of its own.
TEST_F(CommentReadBack, TrailingCommentsStayComments) {
    for (KEL_journal_language_t language : kLanguages) {
        Start(language);
        for (const char *text : kComments) {
            KEL_printf("  first = 1");
            kel_add_trailing_comment("%s", text);
            KEL_printf("\n  second = 2\n");
        }
        // UTF-8 with its mark; Java journals have none and C++ ones are ASCII.
        std::string journal = StopJournal();
        if (language == KEL_LANGUAGE_VB || language == KEL_LANGUAGE_CS)
            journal = journal_test::DecodeJournal(journal, KEL_FILE_FORMAT_UTF8);
        std::vector<std::string> lines;
        std::string why;
        ASSERT_TRUE(SourceLines(language, journal, lines, why)) << LanguageName(language) << why;
        size_t statements = 0;
        bool after_first = false;
        for (const std::string &line : lines) {
            SCOPED_TRACE(LanguageName(language) + ": " + line);
            if (line.find("first = 1") != std::string::npos) {
                const std::string tail = line.substr(line.find("first = 1") + 9);
                EXPECT_EQ(tail.rfind(std::string(" ") + CommentMarker(language), 0), 0u) << tail;
                after_first = true;
                ++statements;
            } else if (line.find("second = 2") != std::string::npos &&
                       !IsCommentLine(line, CommentMarker(language))) {
                EXPECT_TRUE(after_first);
                after_first = false;
            } else if (after_first) {
                EXPECT_TRUE(IsCommentLine(line, CommentMarker(language))) << "code after a warning";
            }
        }
        EXPECT_EQ(statements, sizeof kComments / sizeof kComments[0]) << LanguageName(language);
    }
}

} // namespace
} // namespace languages_test
