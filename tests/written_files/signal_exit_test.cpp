// A host whose SIGTERM handler calls exit() is signalled while the library
// writes its journal or its test log. The exit may interrupt the library's
// own write: the file is then left as a kill would leave it (every statement
// and element whole, none twice), otherwise it is closed whole.
//
// The signal is put inside the library's write on purpose: a limit on the
// size of files makes the write that passes it raise SIGXFSZ, whose handler
// lifts the limit and raises SIGTERM. Each run sets the limit a different
// number of bytes past the file's head, so that the write is cut at another
// place of a statement or an element.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kelcore/emitter.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/test_print.hpp"
#include "support/occurrences.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr int kItems = 400;
constexpr int kRuns = 20;

// Items differ in length, some longer than a stream's buffer, so that a
// write is cut inside a statement or an element as often as between two.
std::string ItemText(int i) {
    return "item " + std::to_string(i) + " of the loop " + std::string((i * 389) % 900, '.');
}

std::string ItemName(int i) { return "item " + std::to_string(i) + " of the loop"; }

void Journal(const std::string &path) {
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
}

void JournalItem(int i) { KEL_comment("%s", ItemText(i).c_str()); }

void Log(const std::string &path) { KEL_test_set_output_file(path.c_str(), 2); }

void LogItem(int i) {
    if (i % 2 == 0) {
        KEL_test_print_param_string(ItemText(i).c_str(), ItemName(i).c_str(),
                                    KEL_TEST_PRINT_OUTPUT);
        return;
    }
    std::vector<int> numbers(static_cast<size_t>(50 + (i * 131) % 1500), i);
    KEL_test_print_param_int_array(numbers.data(), static_cast<int>(numbers.size()),
                                   ItemName(i).c_str(), KEL_TEST_PRINT_OUTPUT);
}

void Items(void (*write)(int)) {
    for (int i = 0; i < kItems; ++i)
        write(i);
}

// A C++ journal moves its body at its close, to put its includes first.
void CppJournal(const std::string &path) {
    KEL_set_journal_language(KEL_LANGUAGE_CPP);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    for (int i = 0; i < 20; ++i)
        JournalItem(i);
}

void ExpectJournalWhole(const std::string &text);
void ExpectLogWhole(const std::string &text);

// Neither closed twice nor given its includes twice.
void ExpectCppClosedOnce(const std::string &text) {
    EXPECT_LE(kel_test::Count(text, "#include <QXOpen/Session.hxx>"), 1) << text;
    EXPECT_LE(kel_test::Count(text, "\n}\n"), 2) << text;
}

struct SignalledWrite {
    const char *name;
    const char *file;
    void (*open)(const std::string &path);
    // What the host writes once the limit is set.
    void (*write)();
    // The limit is 1 + run * step bytes past the file's length then.
    off_t step;
    void (*expect)(const std::string &text);
};

const SignalledWrite kSignalledWrites[] = {
    {"Journal", "host.vb", Journal, [] { Items(JournalItem); }, 1531, ExpectJournalWhole},
    {"TestLog", "host.xml", Log, [] { Items(LogItem); }, 1531, ExpectLogWhole},
    {"CppJournalAtItsClose", "host.cpp", CppJournal,
     [] { KEL_set_journal_state(Orv::Kel::JournalState()); }, 4, ExpectCppClosedOnce},
};

void LiftLimitAndTerminate(int) {
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &none);
    raise(SIGTERM);
}

// Runs the host in a child whose writes are cut `offset` bytes past the
// length its file has once opened; answers its wait status, or -1 when it
// had to be killed.
int SignalledHost(const SignalledWrite &write, const std::string &path, off_t offset) {
    const pid_t child = fork();
    if (child == 0) {
        write.open(path);
        struct stat opened;
        if (stat(path.c_str(), &opened) != 0)
            _exit(2);
        signal(SIGTERM, [](int) { std::exit(0); });
        signal(SIGXFSZ, LiftLimitAndTerminate);
        const rlimit limit{static_cast<rlim_t>(opened.st_size + offset), RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        write.write();
        _exit(3); // the limit was never reached
    }
    int status = -1;
    for (int waited = 0; waited < 2000; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

bool ParsesAsXml(const std::string &text) {
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "log.xml",
                                       nullptr, XML_PARSE_NONET);
    if (document == nullptr)
        return false;
    xmlFreeDoc(document);
    return true;
}

bool EndsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every item the journal holds is there once and whole, and it ends either
// closed or right after a whole line.
void ExpectJournalWhole(const std::string &text) {
    int items = 0;
    while (items < kItems && text.find(ItemName(items) + ' ') != std::string::npos)
        ++items;
    for (int i = 0; i < items; ++i)
        EXPECT_EQ(kel_test::Count(text, ItemName(i) + ' '), 1) << "item " << i << "\n" << text;
    for (int i = 0; i < items; ++i)
        ASSERT_NE(text.find(ItemText(i) + "\r\n"), std::string::npos)
            << "item " << i << " cut\n" << text;
    const std::string last_line = items > 0 ? ItemText(items - 1) + "\r\n" : "\r\n";
    EXPECT_TRUE(EndsWith(text, "End Module") || EndsWith(text, last_line)) << text;
}

// The log is closed whole, or cut after an element: closed by its end, it
// reads as XML. No item is in it twice.
void ExpectLogWhole(const std::string &text) {
    const bool closed = EndsWith(text, "</document>\n");
    EXPECT_TRUE(ParsesAsXml(closed ? text : text + "</document>\n")) << text;
    for (int i = 0; i < kItems; ++i)
        EXPECT_LE(kel_test::Count(text, "\"" + ItemName(i) + "\""), 1) << "item " << i;
}

class ExitFromSignalMidWrite : public ::testing::TestWithParam<SignalledWrite> {};

TEST_P(ExitFromSignalMidWrite, LeavesEachItemWholeAndOnce) {
    const SignalledWrite &write = GetParam();
    for (int run = 0; run < kRuns; ++run) {
        TempDir folder;
        const std::string path = folder.file(write.file);
        const off_t offset = 1 + run * write.step;
        const int status = SignalledHost(write, path, offset);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "run " << run << ": the host ended with status " << status;
        SCOPED_TRACE("run " + std::to_string(run) + ", cut " + std::to_string(offset) +
                     " bytes past the file's length once opened");
        const std::string text = TempDir::read(path);
        write.expect(text);
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(HostSignalHandler, ExitFromSignalMidWrite,
                         ::testing::ValuesIn(kSignalledWrites),
                         [](const ::testing::TestParamInfo<SignalledWrite> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
