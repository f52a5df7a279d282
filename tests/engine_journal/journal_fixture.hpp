// A fixture for journal tests: fixed header texts, a private directory for
// the journal files, and helpers that record a journal and read its bytes.
#ifndef KELCORE_TESTS_ENGINE_JOURNAL_JOURNAL_FIXTURE_HPP
#define KELCORE_TESTS_ENGINE_JOURNAL_JOURNAL_FIXTURE_HPP

#include <gtest/gtest.h>

#include <string>

#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "support/utf8.hpp"

namespace journal_test {

// The file's bytes.
std::string ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::string &bytes);
// The text of a journal file as UTF-8: the byte-order mark of the format is
// checked and dropped, UTF-16 units are turned into UTF-8.
std::string DecodeJournal(const std::string &bytes, KEL_file_format_t format);

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path in this test's own directory.
    std::string PathOf(const std::string &name) const;
    // Chooses language and format, sets the path and starts recording.
    void StartJournal(KEL_journal_language_t language, KEL_file_format_t format,
                      const std::string &name);
    // Stops recording (state all false) and returns the file's bytes.
    std::string StopJournal();
    // Text written by body while a capture is open (the gate must be open).
    template <typename Body>
    std::string Captured(Body body);

    std::string m_dir;
    std::string m_path;
};

std::string CaptureText();
void BeginCapture();

template <typename Body>
std::string JournalTest::Captured(Body body) {
    BeginCapture();
    body();
    return CaptureText();
}

// The fixed header comment lines of every journal in these tests.
constexpr const char *kVersion = "Test Version 1.0";
constexpr const char *kUser = "tester";
constexpr const char *kTime = "Mon Jan  1 00:00:00 2024";

} // namespace journal_test

#endif
