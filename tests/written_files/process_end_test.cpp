// What a host leaves behind when it ends with a journal or a test log open:
// returning from main closes both whole at their names; a kill leaves the
// log at its name with everything that had reached the file.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "basalt/testing.h"
#include "kelcore/autotest.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/test_print.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr int kCustomData = 200;

std::string CustomDataLine(int i) {
    return "<custom_data name=\"n" + std::to_string(i) + "\" value=\"value of item " +
           std::to_string(i) + "\" />\n";
}

void PrintCustomData() {
    for (int i = 0; i < kCustomData; ++i) {
        const std::string name = "n" + std::to_string(i);
        const std::string value = "value of item " + std::to_string(i);
        KEL_test_print_custom_data(name.c_str(), value.c_str());
    }
}

void Record(const std::string &path) {
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    KEL_comment("recorded in %s", path.c_str());
}

// Forks a host that runs body and then leaves main through exit(): the exit
// handlers and the destructors of static objects run as they would for a
// host returning from main. Answers the host's wait status.
template <typename Body> int ExitingHost(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        body();
        std::exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

bool ParsesAsXml(const std::string &path) {
    xmlDocPtr document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (document == nullptr)
        return false;
    xmlFreeDoc(document);
    return true;
}

bool EndsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A host records a journal, turns autotest on, records a second one (whose
// master log is opened beside it) and returns from main while recording.
TEST(ProcessEnd, ExitWhileRecordingWithAutotestClosesTheJournalAndItsLog) {
    TempDir folder;
    const std::string first = folder.file("first.vb");
    const std::string second = folder.file("second.vb");
    const int status = ExitingHost([&] {
        KEL_set_journal_language(KEL_LANGUAGE_VB);
        KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
        Record(first);
        KEL_set_journal_state(Orv::Kel::JournalState());
        Orv::Kel::Autotest::Enable(true);
        Record(second);
        PrintCustomData();
    });
    ASSERT_TRUE(WIFEXITED(status)) << "the host ended with status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string journal = TempDir::read(second);
    EXPECT_NE(journal.find("LogFile.WriteLine(\"recorded in "), std::string::npos) << journal;
    EXPECT_TRUE(EndsWith(journal, "theSession.CloseTestOutput()\r\n"
                                  "theSession.CompareTestOutput(\"second--master.xml\", "
                                  "\"second--new.xml\")\r\n"
                                  "End Sub\r\nEnd Module"))
        << journal;
    const std::string log = folder.file("second--master.xml");
    const std::string text = TempDir::read(log);
    EXPECT_NE(text.find(CustomDataLine(kCustomData - 1)), std::string::npos) << text;
    EXPECT_TRUE(EndsWith(text, "</document>\n")) << text;
    EXPECT_TRUE(ParsesAsXml(log)) << text;
}

// A test log open when the host returns from main, no journal recorded.
TEST(ProcessEnd, ExitWithATestLogOpenClosesItAtItsName) {
    TempDir folder;
    const std::string log = folder.file("open.xml");
    const int status = ExitingHost([&] {
        KEL_test_set_output_file(log.c_str(), 2);
        PrintCustomData();
    });
    ASSERT_TRUE(WIFEXITED(status)) << "the host ended with status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = TempDir::read(log);
    EXPECT_NE(text.find(CustomDataLine(0) + CustomDataLine(1)), std::string::npos) << text;
    EXPECT_TRUE(EndsWith(text, CustomDataLine(kCustomData - 1) + "</document>\n")) << text;
    EXPECT_TRUE(ParsesAsXml(log)) << text;
}

// A host killed while its log is open: the log is at its name, its head
// whole, followed by the data that had reached the file, in order, only
// the very last line possibly cut.
TEST(ProcessEnd, KilledHostLeavesItsTestLogAtItsName) {
    TempDir folder;
    const std::string log = folder.file("killed.xml");
    ASSERT_EQ(kel_test::RunThenKill([&] {
                  KEL_test_set_output_file(log.c_str(), 2);
                  PrintCustomData();
              }),
              "");

    const std::string text = TempDir::read(log);
    ASSERT_EQ(text.rfind("<?xml version=\"1.0\"", 0), 0u) << text;
    const std::string::size_type head_end = text.find("<document>\n");
    ASSERT_NE(head_end, std::string::npos) << text;
    std::string rest = text.substr(head_end + 11);
    int whole = 0;
    for (; whole < kCustomData; ++whole) {
        const std::string line = CustomDataLine(whole);
        if (rest.compare(0, line.size(), line) != 0)
            break;
        rest.erase(0, line.size());
    }
    // What was printed fills more than one buffer: some of it reached the file.
    EXPECT_GT(whole, 0) << text;
    if (whole < kCustomData)
        EXPECT_EQ(CustomDataLine(whole).compare(0, rest.size(), rest), 0) << "cut: " << rest;
    else
        EXPECT_EQ(rest, "");
}

} // namespace
