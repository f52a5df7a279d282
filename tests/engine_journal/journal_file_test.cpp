// Journal files: byte-order marks, formats, KEL_write_file and reading back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/journal/journal_encoding.hpp"
#include "engine/journal/journal_file.hpp"
#include "kelcore/emitter.h"
#include "journal_fixture.hpp"
#include "support/child_process.hpp"
#include "support/reports.hpp"

namespace journal_test {
namespace {

// Adds a helper that writes chosen bytes to a file in the test's directory and reads them back
// through KEL_read_file_as_string.
class JournalFileTest : public JournalTest {
protected:
    // Reads a file written with the given bytes.
    int ReadBack(const std::string &name, const std::string &bytes, std::string *text) {
        const std::string path = PathOf(name);
        WriteBytes(path, bytes);
        char *out = nullptr;
        int code = KEL_read_file_as_string(path.c_str(), &out);
        // When the reader gives no text, the result is cleared, so that nothing the caller held
        // before can pass as what was read.
        if (out != nullptr)
            *text = out;
        else
            text->clear();
        SM_free(out);
        return code;
    }
};

TEST_F(JournalFileTest, Utf16LittleEndianJournalStartsWithMarkAndHeader) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "j.vb");
    const std::string bytes = ReadBytes(m_path);
    // The mark FF FE, then each character of "' Test" with its zero high byte after it, as
    // UTF-16LE puts the low byte first: 2 + 6 × 2 = 14 bytes.
    const std::string expected_start("\xFF\xFE'\0 \0T\0e\0s\0t\0", 14);
    EXPECT_EQ(bytes.substr(0, expected_start.size()), expected_start);
    const std::string first_line_end("0\0\r\0\n\0", 6); // "...1.0" CR LF
    // "' Test Version 1." has 17 characters, so the "0" of "1.0" that opens the searched bytes
    // starts at 2 + 2 × 17 = 36, and its CR LF follows it directly.
    EXPECT_EQ(bytes.find(first_line_end), 2 + 2 * std::string("' Test Version 1.").size());
}

TEST_F(JournalFileTest, Utf8MarkDependsOnTheLanguage) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8, "j.vb");
    // The first four bytes are the three-byte UTF-8 mark and then the quote that opens the VB
    // header comment.
    EXPECT_EQ(StopJournal().substr(0, 4), "\xEF\xBB\xBF'");
    // A Java journal in UTF-8 gets no mark (only the request counts here).
    KEL_set_journal_language(KEL_LANGUAGE_JAVA);
    KEL_set_file_format(KEL_FILE_FORMAT_UTF8);
    m_path = PathOf("J.java");
    KEL_set_journal_file(m_path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    // Only the first three bytes are checked while this journal is still recording; TearDown stops
    // it.
    EXPECT_NE(ReadBytes(m_path).substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(JournalFileTest, SurrogatePairInUtf16) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16BE, "j.vb");
    KEL_printf("%s", "\xF0\x9F\x98\x80");
    const std::string bytes = StopJournal();
    // In big-endian order the two units of the pair appear high byte first, one after the other.
    EXPECT_NE(bytes.find(std::string("\xD8\x3D\xDE\x00", 4)), std::string::npos);
}

// Every length of UTF-8 sequence, a stray byte and a sequence cut short, in
// both byte orders, after the indentation and up to the CR LF.
TEST(JournalEncodingTest, Utf16UnitsOfEachKindOfSequence) {
    // In order: an ASCII letter, sequences of two, three and four bytes, a stray byte, "b", a
    // newline, and then a four-byte sequence missing its last byte.
    const char *text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xFF" "b\n"
                       "\xF0\x9F\x98";
    // An indent of 2 puts two spaces before each line, the newline becomes CR LF, the stray byte
    // gives one 0xFFFD, and the cut sequence gives three, one for each of its bytes; the 16 units
    // make 32 bytes.
    const unsigned units[] = {' ',    ' ',    'a',  0xE9, 0x4E2D, 0xD83D, 0xDE00, 0xFFFD,
                              'b',    '\r',   '\n', ' ',  ' ',    0xFFFD, 0xFFFD, 0xFFFD};
    for (const KEL_file_format_t format : {KEL_FILE_FORMAT_UTF16LE, KEL_FILE_FORMAT_UTF16BE}) {
        std::string expected;
        for (unsigned unit : units) {
            const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
            expected += format == KEL_FILE_FORMAT_UTF16LE ? low : high;
            expected += format == KEL_FILE_FORMAT_UTF16LE ? high : low;
        }
        JournalBytes out;
        // Bytes committed beforehand show that the encoder appends to the buffer and does not
        // overwrite it.
        std::memcpy(out.Room(4), "kept", 4);
        out.Commit(4);
        bool at_line_start = true;
        ASSERT_TRUE(kel_encode_text(out, format, 2, &at_line_start, text, nullptr));
        EXPECT_EQ(std::string(out.Data(), out.Size()), "kept" + expected) << "format " << format;
        // It started true, which is why the indentation comes first, and it ends false because the
        // text stops in the middle of a line.
        EXPECT_FALSE(at_line_start);
    }
}

TEST_F(JournalFileTest, FormatsAndTheirRules) {
    // After the fixture's SetUp the chosen format is UTF-16LE; the setter answers the format it
    // replaces.
    EXPECT_EQ(KEL_get_file_format(), KEL_FILE_FORMAT_UTF16LE);
    EXPECT_EQ(KEL_set_file_format(KEL_FILE_FORMAT_UTF8), KEL_FILE_FORMAT_UTF16LE);
    EXPECT_EQ(KEL_get_file_format(), KEL_FILE_FORMAT_UTF8);
    EXPECT_EQ(KEL_get_current_file_format(), KEL_FILE_FORMAT_UTF16LE); // until the next open
    // An out-of-range format is refused at once, not at the next open.
    basalt_test::ClearReports();
    // The refused call answers the unchanged format and leaves a report behind.
    EXPECT_EQ(KEL_set_file_format(9), KEL_FILE_FORMAT_UTF8);
    EXPECT_EQ(KEL_get_file_format(), KEL_FILE_FORMAT_UTF8);
    EXPECT_FALSE(basalt_test::Reports().empty());

    // The answer depends on the pair: VB takes UTF-8, and C++ takes ASCII but not UTF-16LE.
    EXPECT_TRUE(KEL_is_file_format_valid_for_lang(KEL_FILE_FORMAT_UTF8, KEL_LANGUAGE_VB));
    EXPECT_TRUE(KEL_is_file_format_valid_for_lang(KEL_FILE_FORMAT_ASCII, KEL_LANGUAGE_CPP));
    EXPECT_FALSE(KEL_is_file_format_valid_for_lang(KEL_FILE_FORMAT_UTF16LE, KEL_LANGUAGE_CPP));
}

TEST_F(JournalFileTest, JournalPathIsCopied) {
    EXPECT_EQ(KEL_get_journal_file(), nullptr);
    std::string path = PathOf("a.vb");
    KEL_set_journal_file(path.c_str());
    // Changing the caller's string after the call leaves the stored path as it was, so the setter
    // keeps its own copy; the getter hands out a copy that the caller frees with SM_free.
    path[0] = 'X';
    char *copy = KEL_get_journal_file();
    EXPECT_EQ(std::string(copy), PathOf("a.vb"));
    SM_free(copy);
    KEL_set_journal_file(nullptr);
    EXPECT_EQ(KEL_get_journal_file(), nullptr);
}

TEST_F(JournalFileTest, UnwritablePathRecordsWithoutFile) {
    // The folder does not exist, so the open fails, yet recording still turns on with no file, and
    // asking for the contents answers 0 with a null text.
    KEL_set_journal_file(PathOf("missing/dir/j.vb").c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    EXPECT_TRUE(KEL_is_recording());
    EXPECT_EQ(kel_journal_file(), nullptr);
    char *text = nullptr;
    EXPECT_EQ(KEL_get_current_journal_contents_as_string(&text), 0);
    EXPECT_EQ(text, nullptr);
}

TEST_F(JournalFileTest, CurrentContentsWhileRecording) {
    // The file is UTF-16BE, but the contents come back as UTF-8 with LF line ends.
    StartJournal(KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16BE, "j.cs");
    KEL_printf("int x = 1;\n");
    char *text = nullptr;
    ASSERT_EQ(KEL_get_current_journal_contents_as_string(&text), 0);
    ASSERT_NE(text, nullptr);
    const std::string contents = text;
    SM_free(text);
    EXPECT_EQ(contents.substr(0, 20), "// Test Version 1.0\n");
    // The last 15 bytes are the statement with C#'s four-space indent inside Main.
    EXPECT_EQ(contents.substr(contents.size() - 15), "    int x = 1;\n");
    // Writing goes on at the end.
    KEL_printf("int y = 2;\n");
    const std::string decoded = DecodeJournal(StopJournal(), KEL_FILE_FORMAT_UTF16BE);
    // The line printed after the contents were read follows the first one directly, so reading the
    // contents neither ends the file nor moves where it writes.
    EXPECT_NE(decoded.find("int x = 1;\r\n    int y = 2;\r\n"), std::string::npos);
}

TEST_F(JournalFileTest, WriteFileInEachFormat) {
    struct Case {
        KEL_file_format_t format;
        std::string bytes;
    };
    // "a\nb" in each format: the LF becomes CR LF, UTF-16 gives each ASCII character a zero byte
    // on the side its byte order demands, and no final line end is added on writing.
    const Case cases[] = {
        {KEL_FILE_FORMAT_ASCII, "a\r\nb"},
        {KEL_FILE_FORMAT_UTF16LE, std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10)},
        {KEL_FILE_FORMAT_UTF16BE, std::string("\xFE\xFF\0a\0\r\0\n\0b", 10)},
        {KEL_FILE_FORMAT_UTF8, "\xEF\xBB\xBF" "a\r\nb"},
    };
    for (const Case &c : cases) {
        const std::string path = PathOf("w" + std::to_string(c.format));
        ASSERT_EQ(KEL_write_file(path.c_str(), "a\nb", c.format), 0);
        EXPECT_EQ(ReadBytes(path), c.bytes) << "format " << c.format;
        char *text = nullptr;
        ASSERT_EQ(KEL_read_file_as_string(path.c_str(), &text), 0);
        // Reading back removes the CR and ends the text with an LF.
        EXPECT_STREQ(text, "a\nb\n");
        SM_free(text);
    }
}

TEST_F(JournalFileTest, WriteFileErrors) {
    // Non-ASCII text in the ASCII format answers 3615001; a missing folder and a null path both
    // answer 3615003.
    EXPECT_EQ(KEL_write_file(PathOf("x").c_str(), "caf\xC3\xA9", KEL_FILE_FORMAT_ASCII), 3615001);
    EXPECT_EQ(KEL_write_file(PathOf("no/dir/x").c_str(), "a", KEL_FILE_FORMAT_UTF8), 3615003);
    EXPECT_EQ(KEL_write_file(nullptr, "a", KEL_FILE_FORMAT_UTF8), 3615003);
    // A bad format leaves no file behind.
    EXPECT_NE(KEL_write_file(PathOf("bad").c_str(), "a", 7), 0);
    EXPECT_EQ(ReadBytes(PathOf("bad")), "");
    EXPECT_EQ(std::fopen(PathOf("bad").c_str(), "rb"), nullptr);
}

// The file opened: a write that fails after that is an I/O error.
TEST_F(JournalFileTest, WriteFailureIsAnIoError) {
    const std::string path = PathOf("w.txt");
    EXPECT_EQ(kel_test::RunInChild(
                  [&]() -> std::string {
                      const int code = KEL_write_file(path.c_str(), "text\n", KEL_FILE_FORMAT_UTF8);
                      // An empty answer is a pass; any other code is named in the text, so a
                      // failure shows which code came back.
                      return code == 3615002 ? "" : "answered " + std::to_string(code);
                  },
                  0),
              "");
}

// A text many times longer than what the writer encodes at a time, with
// characters of every length, stray bytes and sequences cut short all
// through it (so that its pieces end beside every kind of byte), and a long
// line of four-byte characters: the file is the byte-order mark and the
// whole text encoded in one go, in each format, and the journal's line
// count moves on by the text's lines once.
std::string LongText(bool ascii) {
    // The ASCII format gets only ASCII runs; the others mix characters of two, three and four
    // bytes, a stray continuation byte, a cut three-byte sequence, a 0xFF byte and the surrogate
    // form that kel_is_valid_utf8 lets pass.
    const std::vector<std::string> runs =
        ascii ? std::vector<std::string>{"abc", "\n", "x = 1\n", "\"q\"", " "}
              : std::vector<std::string>{"abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                         "\n", "\x80", "\xE2\x82", "\xFF", "x\ny",
                                         "\xED\xA0\x80"};
    // A fixed seed gives the same text on every run: at least 700000 bytes of runs, then 50000
    // four-byte characters (200000 bytes) on one line.
    std::mt19937 random(55);
    std::string text;
    while (text.size() < 700000)
        text += runs[random() % runs.size()];
    for (int i = 0; i < 50000; ++i)
        text += ascii ? "abcd" : "\xF0\x9F\x98\x80";
    return text;
}

TEST_F(JournalFileTest, WriteFileOfALongTextIsItsWholeEncoding) {
    struct Case {
        KEL_file_format_t format;
        std::string mark;
    };
    const Case cases[] = {
        {KEL_FILE_FORMAT_ASCII, ""},
        {KEL_FILE_FORMAT_UTF16LE, "\xFF\xFE"},
        {KEL_FILE_FORMAT_UTF16BE, "\xFE\xFF"},
        {KEL_FILE_FORMAT_UTF8, "\xEF\xBB\xBF"},
    };
    for (const Case &c : cases) {
        const std::string text = LongText(c.format == KEL_FILE_FORMAT_ASCII);
        JournalBytes whole;
        bool at_line_start = true;
        const int lines_before = kel_journal_line_number();
        // Encoding the whole text in one call gives the bytes the file must hold after its mark,
        // and the number of lines this moves the line count on.
        ASSERT_TRUE(kel_encode_text(whole, c.format, 0, &at_line_start, text.c_str(), nullptr));
        const int lines = kel_journal_line_number() - lines_before;
        const std::string path = PathOf("long" + std::to_string(c.format));
        ASSERT_EQ(KEL_write_file(path.c_str(), text.c_str(), c.format), 0);
        // The encode and the write each move the count on once, so a text of N lines moves it by
        // 2N in all.
        EXPECT_EQ(kel_journal_line_number() - lines_before, 2 * lines) << "format " << c.format;
        const std::string bytes = ReadBytes(path);
        // Compared with == inside EXPECT_TRUE so that a failure prints only the size, not a
        // megabyte of bytes.
        EXPECT_TRUE(bytes == c.mark + std::string(whole.Data(), whole.Size()))
            << "format " << c.format << ": " << bytes.size() << " bytes";
    }
}

// A disk that fills up while a long text is written leaves the earlier file
// whole and nothing beside it.
TEST_F(JournalFileTest, FullDiskKeepsTheEarlierFileWholeUnderALongText) {
    // A folder of its own, so that the listing below sees nothing but this file.
    const std::string folder = PathOf("full");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/long.vb";
    const std::string earlier = "' an earlier text\r\n";
    const std::string text = LongText(false);
    for (const KEL_file_format_t format : {KEL_FILE_FORMAT_UTF16LE, KEL_FILE_FORMAT_UTF8}) {
        // The earlier contents are written again before each format, since each pass must start
        // from them.
        WriteBytes(path, earlier);
        EXPECT_EQ(kel_test::RunInChild(
                      [&]() -> std::string {
                          const int code = KEL_write_file(path.c_str(), text.c_str(), format);
                          return code == 3615002 ? "" : "answered " + std::to_string(code);
                      },
                      static_cast<long>(text.size() / 2)),
                  "")
            << "format " << format;
        // The failed write leaves the earlier bytes exactly as they were.
        EXPECT_EQ(ReadBytes(path), earlier) << "format " << format;
        std::vector<std::string> names;
        // The listing must hold only long.vb, so the failed write leaves no second file in the
        // folder.
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"long.vb"}) << "format " << format;
    }
}

TEST_F(JournalFileTest, ReadBackTable) {
    struct Case {
        const char *name;
        std::string bytes;
        int code;
        const char *text;
    };
    // Each row gives the file name (its extension matters for the last rows), the bytes on disk,
    // the code expected and the text expected, which is left unchecked when null.
    const Case cases[] = {
        {"empty", "", 0, ""},
        {"le_no_final_end", std::string("\xFF\xFEx\0\r\0\n\0y\0", 10), 0, "x\ny\n"},
        {"be_final_crlf", std::string("\xFE\xFF\0x\0\r\0\n", 8), 0, "x\n"},
        {"le_lone_last_byte", std::string("\xFF\xFEx\0\n\0z", 7), 0, "x\n\n"},
        {"le_pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), 0, "\xF0\x9F\x98\x80\n"},
        {"utf8_bytes", "caf\xC3\xA9\r\n", 0, "caf\xC3\xA9\n"},
        {"utf8_mark", "\xEF\xBB\xBFok\n", 0, "ok\n"},
        {"utf8_mark_bad.vb", "\xEF\xBB\xBF\xE9\n", 3615034, nullptr},
        {"latin.java", "\xE9\n", 3615034, nullptr},
        {"latin.vb", "caf\xE9\n", 0, "caf\xC3\xA9\n"},
        {"undefined.vb", "\x81\n", 3615035, nullptr},
        // A CR that ends the file is text, not half of a line end.
        {"final_cr", "a\r\nb\r", 0, "a\nb\r\n"},
        {"le_final_cr", std::string("\xFF\xFEx\0\r\0", 6), 0, "x\r\n"},
    };
    // The table expects the locale charset to be CP1252: latin.vb reads as the UTF-8 shown, the
    // byte in undefined.vb answers 3615035, and the .java file and the bad UTF-8 after a mark
    // answer 3615034.
    ASSERT_TRUE(basalt_test::SetLocaleCharset("CP1252"));
    for (const Case &c : cases) {
        std::string text;
        EXPECT_EQ(ReadBack(c.name, c.bytes, &text), c.code) << c.name;
        if (c.text != nullptr) {
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
    // A non-null start value shows that a file that cannot be read sets the text to null; the code
    // is 3615032.
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(KEL_read_file_as_string(PathOf("nothing").c_str(), &text), 3615032);
    EXPECT_EQ(text, nullptr);
}

TEST_F(JournalFileTest, JournalFormatFromTheMark) {
    struct Case {
        std::string bytes;
        KEL_file_format_t format;
    };
    // Only a complete two- or three-byte mark gives 1, 2 or 3; an empty file, a mark cut short or
    // plain text gives 0.
    const Case cases[] = {
        {"", 0}, {"\xFF", 0}, {"\xFF\xFE", 1}, {"\xFE\xFF", 2}, {"\xEF\xBB\xBF", 3},
        {"\xEF\xBB", 0}, {"abc", 0},
    };
    for (const Case &c : cases) {
        WriteBytes(PathOf("f"), c.bytes);
        KEL_file_format_t format = -1;
        EXPECT_EQ(KEL_get_journal_format(PathOf("f").c_str(), &format), 0);
        EXPECT_EQ(format, c.format);
    }
    KEL_file_format_t untouched = 42;
    // A missing file answers 1 and leaves the output as it was.
    EXPECT_EQ(KEL_get_journal_format(PathOf("absent").c_str(), &untouched), 1);
    EXPECT_EQ(untouched, 42);
}

// The texts of the reports of kind Note, in order.
std::vector<std::string> Notes() { return kel_test::ReportTexts(basalt_test::ReportKind::Note); }

// A journal whose text cannot be written (here the disk fills up after the
// open) goes on recording; the failure is noted once.
TEST_F(JournalFileTest, FailedWritesAreNotedOnce) {
    const std::string path = PathOf("j.vb");
    EXPECT_EQ(kel_test::RunInChild([&]() -> std::string {
                  StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8, "j.vb");
                  if (kel_journal_file() == nullptr)
                      return "no journal was opened";
                  basalt_test::ClearReports();
                  // The file is limited to the bytes already on disk, the header, so every print
                  // after this fails to reach the file.
                  if (!kel_test::LimitFileSize(static_cast<long>(ReadBytes(path).size())))
                      return "no file-size limit";
                  KEL_printf("x = 1\n");
                  // Two failing prints must give a single note.
                  KEL_printf("y = 2\n");
                  if (!KEL_is_recording())
                      return "recording stopped";
                  // Recording stops before the notes are compared, so a note given while closing
                  // would be counted as well.
                  KEL_set_journal_state(Orv::Kel::JournalState());
                  const std::vector<std::string> expected{
                      "KEL - journal text could not be written to " + path};
                  return Notes() == expected ? "" : "notes differ";
              }),
              "");
}

// A journal that cannot be opened leaves recording on without a file (a host
// may start recording before its journal folder exists); the system log says
// which file and why, at every open.
TEST_F(JournalFileTest, JournalThatCannotBeOpenedIsNotedAtEachOpen) {
    const std::string path = PathOf("no_folder/j.vb");
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    KEL_set_journal_file(path.c_str());
    basalt_test::ClearReports();
    // Two opens, each of which must leave the same note, not only the first.
    for (int open = 0; open < 2; ++open) {
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
        EXPECT_TRUE(KEL_is_recording());
        EXPECT_EQ(kel_journal_file(), nullptr);
        KEL_printf("x = 1\n");
        KEL_set_journal_state(Orv::Kel::JournalState());
    }
    const std::string note =
        "KEL - journal file " + path + " could not be opened: No such file or directory";
    EXPECT_EQ(Notes(), (std::vector<std::string>{note, note}));
    // A failed open never creates the missing folder.
    EXPECT_FALSE(std::filesystem::exists(PathOf("no_folder")));
}

// Only the structure of lead and continuation bytes is checked: overlong and surrogate forms pass,
// while a lone lead, a cut sequence, a lone continuation byte or a five-byte lead fails.
TEST(Utf8Check, Structure) {
    EXPECT_TRUE(kel_is_valid_utf8("plain"));
    EXPECT_TRUE(kel_is_valid_utf8("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    EXPECT_TRUE(kel_is_valid_utf8("\xC0\x80"));     // overlong passes
    EXPECT_TRUE(kel_is_valid_utf8("\xED\xA0\x80")); // surrogate passes
    EXPECT_FALSE(kel_is_valid_utf8("\xE9"));
    EXPECT_FALSE(kel_is_valid_utf8("\xC3"));
    EXPECT_FALSE(kel_is_valid_utf8("\xE4\xB8"));
    EXPECT_FALSE(kel_is_valid_utf8("\x80"));
    EXPECT_FALSE(kel_is_valid_utf8("\xF8\x80\x80\x80\x80"));
}

} // namespace
} // namespace journal_test
