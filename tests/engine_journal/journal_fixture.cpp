/*
 * Helpers behind the journal tests: raw reads and writes of file bytes, a decoder that turns a
 * journal file back into UTF-8 for comparison, and the JournalTest fixture. SetUp makes a fresh
 * temporary directory and fixes the version, user and time texts so that every header is the same.
 * StartJournal sets language, format and path before switching recording on, and StopJournal and
 * TearDown switch it off, so the file is complete before its bytes are read or its directory is
 * removed. The capture helpers pair a push with a pop whose text is freed after being copied.
 */
#include "journal_fixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/journal/emitter.hpp"

namespace journal_test {

std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string DecodeJournal(const std::string &bytes, KEL_file_format_t format) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (format == KEL_FILE_FORMAT_ASCII)
        return bytes;
    if (format == KEL_FILE_FORMAT_UTF8) {
        EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
        return bytes.substr(3);
    }
    const bool little = format == KEL_FILE_FORMAT_UTF16LE;
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.size() % 2, 0u) << "odd number of bytes in a UTF-16 journal";
    std::string out;
    unsigned high = 0;
    // Steps two bytes at a time and stops before a lone final byte; the first unit must be the
    // mark and is skipped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned unit = little ? (byte(i) | (byte(i + 1) << 8)) : ((byte(i) << 8) | byte(i + 1));
        if (i == 0) {
            EXPECT_EQ(unit, 0xFEFFu) << "byte-order mark";
            continue;
        }
        // A high surrogate is held until the next unit; D83D then DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00) {
            high = unit;
            continue;
        }
        if (unit >= 0xDC00 && unit < 0xE000 && high != 0) {
            AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            high = 0;
            continue;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

void JournalTest::SetUp() {
    char pattern[] = "/tmp/kel_journal_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    basalt_test::SetVersionText(kVersion);
    basalt_test::SetUserName(kUser);
    basalt_test::SetTimestamp(kTime);
}

void JournalTest::TearDown() {
    // Recording is stopped first, so that the journal file is closed before its directory is
    // removed.
    KEL_set_journal_state(Orv::Kel::JournalState());
    std::string command = "rm -rf '" + m_dir + "'";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not remove " << m_dir;
}

std::string JournalTest::PathOf(const std::string &name) const { return m_dir + "/" + name; }

void JournalTest::StartJournal(KEL_journal_language_t language, KEL_file_format_t format,
                               const std::string &name) {
    // Language, format and path are all set before recording is switched on, since the format only
    // takes effect at the next open.
    KEL_set_journal_language(language);
    KEL_set_file_format(format);
    m_path = PathOf(name);
    KEL_set_journal_file(m_path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
}

std::string JournalTest::StopJournal() {
    KEL_set_journal_state(Orv::Kel::JournalState());
    return ReadBytes(m_path);
}

void BeginCapture() { kel_push_capture(); }

std::string CaptureText() {
    // The pop may give null, which becomes the empty string; the text is freed once copied.
    char *text = kel_pop_capture();
    std::string result = text != nullptr ? text : "";
    SM_free(text);
    return result;
}

} // namespace journal_test
