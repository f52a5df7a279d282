// Journals recorded with autotest on: the test output statements, the
// format forced to ASCII, comments as log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/testing.h"
#include "engine/journal/emitter.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/emitter.h"
#include "kelcore/test_print.hpp"
#include "journal_fixture.hpp"
#include "support/child_process.hpp"

namespace journal_test {
namespace {

class AutotestJournal : public JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        Orv::Kel::Autotest::Enable(true);
    }
    void TearDown() override {
        JournalTest::TearDown();
        Orv::Kel::Autotest::Enable(false);
    }
};

TEST_F(AutotestJournal, FileFormatIsAsciiWhileNotRecording) {
    basalt_test::ClearSyslog();
    KEL_set_file_format(KEL_FILE_FORMAT_UTF16LE);
    EXPECT_EQ(KEL_set_file_format(KEL_FILE_FORMAT_UTF8), KEL_FILE_FORMAT_ASCII);
    EXPECT_EQ(KEL_get_file_format(), KEL_FILE_FORMAT_ASCII);
    EXPECT_NE(basalt_test::SyslogText().find("KEL - File Format set to ASCII for AUTOTEST mode.\n"),
              std::string::npos);
}

TEST_F(AutotestJournal, VbJournalSetsAndComparesTheTestOutput) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "j.vb");
    KEL_comment("say \"hi\"\nbye");
    const std::string text = StopJournal();
    EXPECT_EQ(text,
              "' Test Version 1.0\r\n"
              "' Journal created by tester on Mon Jan  1 00:00:00 2024\r\n"
              "'\r\n"
              "Option Strict Off\r\nImports System\r\nImports QXOpen\r\n\r\n"
              "Module QXJournal\r\nSub Main\r\n\r\n"
              "Dim theSession As Session = Session.GetSession()\r\n"
              "Dim validateUndoMarkId As Session.UndoMarkId\r\n"
              "Dim autotestUpdateUndoMarkId As Session.UndoMarkId\r\n"
              "theSession.SetTestOutput(\"j--new.xml\", 2)\r\n"
              "theSession.LogFile.WriteLine(\"say \"\"hi\"\"\")\r\n"
              "theSession.LogFile.WriteLine(\"bye\")\r\n"
              "\r\n"
              "theSession.CloseTestOutput()\r\n"
              "theSession.CompareTestOutput(\"j--master.xml\", \"j--new.xml\")\r\n"
              "End Sub\r\nEnd Module");
    // The master log was opened as the library's own test output.
    EXPECT_FALSE(ReadBytes(PathOf("j--master.xml")).empty());
}

// Autotest switched on after the journal path was set: the log names are
// derived from the path when the journal needs them.
TEST_F(AutotestJournal, LogNamesDerivedWhenMissing) {
    Orv::Kel::Autotest::Enable(false);
    KEL_set_journal_language(KEL_LANGUAGE_CS);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    m_path = PathOf("late.cs");
    KEL_set_journal_file(m_path.c_str());
    Orv::Kel::Autotest::Enable(true);
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    const std::string text = StopJournal();
    EXPECT_NE(text.find("    theSession.SetTestOutput(\"late--new.xml\", 2);\r\n"), std::string::npos);
    EXPECT_NE(text.find("    theSession.CompareTestOutput(\"late--master.xml\", \"late--new.xml\");\r\n"),
              std::string::npos);
}

// A master log that fills the disk while the journal records is a failed
// write for whoever stops the journal, which closes the log: 3520033 is
// raised once the journal is closed.
TEST_F(AutotestJournal, StoppingTheJournalRaisesALogThatCouldNotBeWritten) {
    const std::string log = PathOf("j--master.xml");
    EXPECT_EQ(kel_test::RunInChild([&]() -> std::string {
                  StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "j.vb");
                  const size_t written =
                      std::max(ReadBytes(PathOf("j.vb")).size(), ReadBytes(log).size());
                  if (!kel_test::LimitFileSize(static_cast<long>(written) + 4096))
                      return "no file-size limit";
                  const std::string value(1000, 'v');
                  for (int i = 0; i < 100; ++i)
                      KEL_test_print_param_string(value.c_str(), "s", KEL_TEST_PRINT_RESULT);
                  try {
                      KEL_set_journal_state(Orv::Kel::JournalState());
                  } catch (const Orv::Error::Exception &error) {
                      if (KEL_is_recording() || KEL_test_is_printing())
                          return "the journal or the log is still open";
                      return std::to_string(error.askCode()) + ": " + error.askMessage();
                  }
                  return "nothing was raised";
              }),
              "3520033: Cannot write " + log);
}

} // namespace
} // namespace journal_test
