// A worker ends the process with exit() while the main thread records calls
// whose input arrays are written before their statements (a declaration and
// a line per element). The array lines belong to their call's statement:
// the journal holds whole calls only, arrays and statement together, then
// its closing lines once, and the process ends within a second of the
// exit. Each host runs in a child process, twenty times per language, the
// exit meeting the main thread at another point each time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bindings/wj_kel_session_kel.hpp"
#include "bindings/wj_kel_test_kel.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "support/temp_dir.hpp"

// Set in the children: the leak check a sanitizer build makes at the end
// of a process (seconds on a loaded machine) is no part of the exit measured
// here, and the children end without freeing what they recorded.
bool g_exiting_host = false;

extern "C" __attribute__((visibility("default"), used)) int __lsan_is_turned_off() {
    return g_exiting_host ? 1 : 0;
}

namespace {

struct Language {
    const char *name;
    KEL_journal_language_t language;
};

const Language kLanguages[] = {{"VisualBasic", KEL_LANGUAGE_VB},
                               {"CSharp", KEL_LANGUAGE_CS},
                               {"Cpp", KEL_LANGUAGE_CPP},
                               {"Java", KEL_LANGUAGE_JAVA}};

constexpr int kRuns = 20;
// How soon after the exit the process has ended: a second, or ten under
// ThreadSanitizer, which runs the code about ten times slower.
#if defined(__SANITIZE_THREAD__)
constexpr auto kEndsWithin = std::chrono::seconds(10);
#else
constexpr auto kEndsWithin = std::chrono::seconds(1);
#endif
// Elements of each of the call's three arrays: long enough that the exit
// meets the arrays' lines most of the time. Under ThreadSanitizer fewer:
// the fixture prints each element it receives, and a main thread still in
// that printing when the exit's short wait for it ends runs on beside the
// process's teardown.
#if defined(__SANITIZE_THREAD__)
constexpr int kElements = 12;
#else
constexpr int kElements = 120;
#endif

// The journal's text, "\r\n" read as "\n" (the journals here are ASCII).
std::string Text(const std::string &bytes) {
    std::string text;
    for (char c : bytes) {
        if (c != '\r')
            text += c;
    }
    return text;
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void StartJournal(const Language &language, const std::string &path) {
    fake_host::Start();
    KEL_set_journal_language(language.language);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
}

// The call with three input arrays, again and again.
[[noreturn]] void RecordArrays(WJ_KELTEST_s *fixture) {
    std::vector<int> ints(kElements, 7);
    std::vector<double> doubles(kElements, 2.5);
    bool logicals[kElements] = {};
    for (;;) {
        KEL_start_wrapped_call();
        XWJ_KELTEST_in_arrays(fixture, kElements, ints.data(), kElements, doubles.data(),
                              kElements, logicals);
    }
}

// The journal's closing lines: what follows the fixture's making in a
// journal closed as the host closes it.
std::string ClosingLines(const Language &language, const TempDir &folder) {
    const std::string path = folder.file("closed");
    const pid_t child = fork();
    if (child == 0) {
        StartJournal(language, path);
        WJ_KELTEST_s *fixture = nullptr;
        KEL_start_wrapped_call();
        XWJ_KEL_SESSION_new_kel_test(&fixture);
        KEL_set_journal_state(Orv::Kel::JournalState());
        _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    const std::string text = Text(TempDir::read(path));
    const size_t call = text.rfind("ewKelTest");
    if (call == std::string::npos)
        return "";
    // From the first line after the call that is not blank.
    size_t start = text.find('\n', call);
    while (start != std::string::npos && text.find_first_not_of(" \n", start) != std::string::npos &&
           text[text.find_first_not_of(" ", start + 1)] == '\n')
        start = text.find('\n', start + 1);
    return start == std::string::npos ? "" : text.substr(start + 1);
}

std::chrono::steady_clock::duration Now() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

// The host: the worker exits after a delay that grows with the run,
// telling the parent when through the pipe.
[[noreturn]] void RunHost(const Language &language, const std::string &path, int run,
                          int told) {
    g_exiting_host = true;
    // The fixture prints what it receives.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        _exit(5);
    StartJournal(language, path);
    WJ_KELTEST_s *fixture = nullptr;
    KEL_start_wrapped_call();
    XWJ_KEL_SESSION_new_kel_test(&fixture);
    std::thread([run, told] {
        std::this_thread::sleep_for(std::chrono::microseconds(200 + run * 150));
        const auto at = Now();
        if (write(told, &at, sizeof at) != sizeof at)
            _exit(6);
        std::exit(0);
    }).detach();
    RecordArrays(fixture);
}

class ExitMidArguments : public ::testing::TestWithParam<Language> {};

TEST_P(ExitMidArguments, LeavesWholeCallsAndTheClosingLines) {
    const Language &language = GetParam();
    TempDir folder;
    const std::string closing = ClosingLines(language, folder);
    ASSERT_FALSE(closing.empty());
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string path = folder.file("journal" + std::to_string(run));
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0)
            RunHost(language, path, run, channel[1]);
        close(channel[1]);
        std::chrono::steady_clock::duration exited{};
        const bool told = read(channel[0], &exited, sizeof exited) == sizeof exited;
        close(channel[0]);
        int status = -1;
        bool ended = false;
        while (!ended) {
            ended = waitpid(child, &status, WNOHANG) == child;
            if (!ended && Now() - exited > kEndsWithin) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(told) << "the worker did not exit";
        ASSERT_TRUE(ended) << "the process did not end in time after the exit";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string text = Text(TempDir::read(path));
        // The closing lines last, after whole lines.
        ASSERT_GE(text.size(), closing.size()) << text;
        EXPECT_EQ(text.substr(text.size() - closing.size()), closing) << "the journal's end";
        const std::string body = text.substr(0, text.size() - closing.size());
        EXPECT_EQ(body.back(), '\n') << "a line cut short";
        // Every element line belongs to a call written after it: as many
        // element lines as the written calls' arrays hold.
        int elements = 0;
        int calls = 0;
        for (const std::string &line : Lines(body)) {
            if (line.find("nArrays(") != std::string::npos)
                ++calls;
            else if (line.find("] = ") != std::string::npos ||
                     (line.find(") = ") != std::string::npos &&
                      line.find("New") == std::string::npos))
                ++elements;
        }
        EXPECT_EQ(elements, calls * 3 * kElements) << "array lines without their call";
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, ExitMidArguments, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
