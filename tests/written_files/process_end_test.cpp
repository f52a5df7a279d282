// What a host leaves behind when it ends with a journal or a test log open:
// returning from main closes both whole at their names; a kill leaves the
// log at its name with every element printed whole before it; a helper the
// host forks leaves both alone. A comparison of logs killed half-way leaves
// nothing.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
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
#include "kelcore/test_compare.hpp"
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

int Occurrences(const std::string &text, const std::string &part) {
    int count = 0;
    for (std::string::size_type at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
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

// A host with a journal and a test log open forks a helper that ends with
// exit() (after an exec that failed, say), while an object is half printed:
// the helper writes nothing into either file, and what the host writes
// afterwards follows what it wrote before.
TEST(ProcessEnd, ForkedHelperThatExitsLeavesTheParentsFilesAlone) {
    TempDir folder;
    const std::string journal = folder.file("host.vb");
    const std::string log = folder.file("host.xml");
    const int status = ExitingHost([&] {
        KEL_set_journal_language(KEL_LANGUAGE_VB);
        KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
        Record(journal);
        KEL_test_set_output_file(log.c_str(), 2);
        KEL_test_print_object_start("Host", "host", 1);
        KEL_test_print_custom_data("before", "the fork");
        const pid_t helper = fork();
        if (helper == 0)
            std::exit(1);
        waitpid(helper, nullptr, 0);
        KEL_test_print_custom_data("after", "the fork");
        KEL_test_print_tag_end();
        KEL_comment("after the helper");
        KEL_set_journal_state(Orv::Kel::JournalState());
        KEL_test_close_output_file();
    });
    ASSERT_TRUE(WIFEXITED(status)) << "the host ended with status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string text = TempDir::read(journal);
    EXPECT_EQ(Occurrences(text, "End Module"), 1) << text;
    EXPECT_LT(text.find("' after the helper"), text.find("End Sub")) << text;
    EXPECT_TRUE(EndsWith(text, "End Module")) << text;
    const std::string printed = TempDir::read(log);
    EXPECT_EQ(Occurrences(printed, "<object type=\"Host\""), 1) << printed;
    EXPECT_EQ(Occurrences(printed, "</document>"), 1) << printed;
    EXPECT_NE(printed.find("<custom_data name=\"before\" value=\"the fork\" />\n"
                           "<custom_data name=\"after\" value=\"the fork\" />\n"
                           "</object>\n\n</document>\n"),
              std::string::npos)
        << printed;
    EXPECT_TRUE(ParsesAsXml(log)) << printed;
}

// A host killed after printing objects, each beside a statement of its
// journal: the log holds every object whole, as the journal holds every
// statement.
TEST(ProcessEnd, KilledHostLeavesEveryPrintedObjectInItsLog) {
    TempDir folder;
    const std::string journal = folder.file("killed.vb");
    const std::string log = folder.file("killed.xml");
    constexpr int kObjects = 20;
    ASSERT_EQ(kel_test::RunThenKill([&] {
                  KEL_set_journal_language(KEL_LANGUAGE_VB);
                  KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
                  Record(journal);
                  KEL_test_set_output_file(log.c_str(), 2);
                  for (int i = 0; i < kObjects; ++i) {
                      KEL_comment("statement %d", i);
                      KEL_test_print_object_start("Widget", "widget", i + 1);
                      KEL_test_print_method_start("Number");
                      KEL_test_print_param_int(i, "number", KEL_TEST_PRINT_RESULT);
                      KEL_test_print_method_end("Number");
                      KEL_test_print_tag_end();
                  }
              }),
              "");
    EXPECT_EQ(Occurrences(TempDir::read(journal), "' statement "), kObjects);
    const std::string text = TempDir::read(log);
    EXPECT_EQ(Occurrences(text, "<object type=\"Widget\""), kObjects) << text;
    EXPECT_TRUE(EndsWith(text, "</method>\n</object>\n\n")) << text;
}

// A host that exits while an object is being printed (a getter or a print
// function calls exit()): the elements left open are closed before the
// log's end, which the system log notes, and the log compares with itself.
TEST(ProcessEnd, ExitInsideAPrintLeavesAWellFormedLog) {
    TempDir folder;
    const std::string log = folder.file("cut.xml");
    const std::string syslog = folder.file("system.log");
    const int status = ExitingHost([&] {
        setenv("BASALT_SYSLOG_FILE", syslog.c_str(), 1);
        basalt_test::ReopenSyslog();
        KEL_test_set_output_file(log.c_str(), 2);
        KEL_test_print_object_start("Widget", "widget", 1);
        KEL_test_print_method_start("Number");
        KEL_test_print_param_int(1, "number", KEL_TEST_PRINT_RESULT);
        KEL_test_print_method_end("Number");
        KEL_test_print_method_start("Name");
        KEL_test_print_struct_start("Name", KEL_TEST_PRINT_OUTPUT);
        std::exit(0);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "the host ended with status " << status;
    const std::string text = TempDir::read(log);
    EXPECT_TRUE(EndsWith(text, "   </struct>\n  </output>\n</method>\n</object>\n\n</document>\n"))
        << text;
    EXPECT_TRUE(ParsesAsXml(log)) << text;
    EXPECT_NE(TempDir::read(syslog).find("Test log " + log +
                                         " is closed with 4 elements open; they are closed first"),
              std::string::npos)
        << TempDir::read(syslog);
    EXPECT_NO_THROW(KEL_test_compare_output(log.c_str(), log.c_str()));
}

// An exit handler that runs after the library's own (an add-in's, registered
// before the first journal) starts a journal and a test log: both are
// refused with a note, and the files of those names stay as they were,
// rather than being replaced by files that nothing closes.
std::string g_later_journal, g_later_log;

void StartFilesLate() {
    KEL_set_journal_state(Orv::Kel::JournalState());
    KEL_set_journal_file(g_later_journal.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    KEL_comment("too late");
    try {
        KEL_test_set_output_file(g_later_log.c_str(), 2);
    } catch (...) {
    }
}

TEST(ProcessEnd, FilesStartedAfterTheExitHandlerClosedThemAreRefused) {
    TempDir folder;
    const std::string journal = folder.file("host.vb");
    const std::string syslog = folder.file("system.log");
    g_later_journal = folder.write("later.vb", "earlier journal");
    g_later_log = folder.write("later.xml", "earlier log");
    const int status = ExitingHost([&] {
        setenv("BASALT_SYSLOG_FILE", syslog.c_str(), 1);
        basalt_test::ReopenSyslog();
        std::atexit(StartFilesLate);
        KEL_set_journal_language(KEL_LANGUAGE_VB);
        KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
        Record(journal);
        KEL_test_set_output_file(folder.file("host.xml").c_str(), 2);
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(EndsWith(TempDir::read(journal), "End Module"));
    EXPECT_EQ(TempDir::read(g_later_journal), "earlier journal");
    EXPECT_EQ(TempDir::read(g_later_log), "earlier log");
    const std::string notes = TempDir::read(syslog);
    EXPECT_NE(notes.find("journal file " + g_later_journal + " not opened: the process is ending"),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("Test log " + g_later_log + " not opened: the process is ending"),
              std::string::npos)
        << notes;
}

// The names in a folder, one a line.
std::string NamesIn(const std::string &path) {
    std::string names;
    DIR *folder = opendir(path.c_str());
    if (folder == nullptr)
        return "<no folder>";
    while (const dirent *entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names += name + "\n";
    }
    closedir(folder);
    return names;
}

// A comparison ended half-way by a signal (a harness's time limit sends
// SIGTERM, then SIGKILL; nothing runs at its end) leaves nothing in the
// temporary folder.
TEST(ProcessEnd, KilledComparisonLeavesNothingBehind) {
    TempDir folder;
    const std::string tmp = folder.file("tmp");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    // Logs that differ in every object: comparing them outlasts the wait
    // before the signal.
    std::string master, fresh;
    for (int i = 0; i < 100000; ++i) {
        const std::string context = "\" >\n  <context variable_name=\"v" + std::to_string(i) +
                                    "\" line_number=\"" + std::to_string(i) + "\" />\n</object>\n";
        master += "<object type=\"int\" value=\"" + std::to_string(i) + context;
        fresh += "<object type=\"int\" value=\"" + std::to_string(i + 1) + context;
    }
    const std::string head = "<?xml version=\"1.0\"?>\n<document>\n";
    const std::string master_log = folder.write("master.xml", head + master + "</document>\n");
    const std::string new_log = folder.write("new.xml", head + fresh + "</document>\n");
    const std::string syslog = folder.file("system.log");
    for (const int signal : {SIGTERM, SIGKILL}) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(started[0]);
            setenv("TMPDIR", tmp.c_str(), 1);
            setenv("BASALT_SYSLOG_FILE", syslog.c_str(), 1);
            basalt_test::ReopenSyslog();
            if (write(started[1], "x", 1) != 1)
                _exit(2);
            try {
                KEL_test_compare_output(master_log.c_str(), new_log.c_str());
            } catch (...) {
            }
            _exit(0);
        }
        close(started[1]);
        char started_byte = 0;
        ASSERT_EQ(read(started[0], &started_byte, 1), 1);
        close(started[0]);
        usleep(300 * 1000);
        ASSERT_EQ(kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "the comparison was not ended by signal " << signal << ": status " << status;
        EXPECT_EQ(NamesIn(tmp), "") << "after signal " << signal;
    }
}

} // namespace
