// A host that ends the process from another thread than the main one (a
// watchdog, a worker) while the main thread records: the exit handler
// closes the journal on the exiting thread. Its closing lines come once,
// last, after whole statements only; a main thread blocked inside a
// statement does not hold the exit up. Each host runs in a child process;
// under ThreadSanitizer (`make tsan`) a race between the two threads ends
// the child with a failed status.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "bindings/wj_kel_session_kel.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.hpp"
#include "kelcore/host_hooks.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "support/occurrences.hpp"
#include "support/temp_dir.hpp"

namespace {

using kel_test::Count;

// What the main thread does when the worker ends the process.
enum class MainThread {
    Recording,          // records one call after another
    WaitingOutside,     // waits in host code between calls
    BlockedInStatement, // waits in host code that a statement's writing called
};

struct ExitCase {
    const char *name;
    KEL_journal_language_t language;
    KEL_file_format_t format;
    MainThread main;
    // The host stops recording in an exit handler of its own, which runs
    // on the exiting worker before the library's.
    bool host_stops = false;
};

const ExitCase kCases[] = {
    {"VisualBasicUtf16Recording", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, MainThread::Recording},
    {"CSharpUtf8Recording", KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8, MainThread::Recording},
    {"CppAsciiRecording", KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, MainThread::Recording},
    {"JavaUtf16BeRecording", KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF16BE, MainThread::Recording},
    {"VisualBasicWaitingOutside", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII,
     MainThread::WaitingOutside},
    {"JavaWaitingOutside", KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_ASCII, MainThread::WaitingOutside},
    {"VisualBasicBlockedInStatement", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII,
     MainThread::BlockedInStatement},
    {"CSharpBlockedInStatement", KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8,
     MainThread::BlockedInStatement},
    {"VisualBasicStoppedByTheHostsExitHandler", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII,
     MainThread::Recording, true},
    {"JavaStoppedByTheHostsExitHandler", KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF8,
     MainThread::Recording, true},
};

// The calls each host records before the worker may end the process.
constexpr int kFirstCalls = 3;
// Each host is run this often: the exit meets the main thread at a
// different point of its statement each time.
constexpr int kRuns = 12;

// The journal as text: a byte-order mark dropped, UTF-16 narrowed (the
// journals here are ASCII), "\r\n" read as "\n".
std::string JournalText(const std::string &bytes) {
    std::string wide;
    size_t start = 0;
    int low = -1; // the byte of a UTF-16 unit that holds an ASCII character
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        start = 2;
        low = 0;
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
        start = 2;
        low = 1;
    } else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3;
    }
    for (size_t i = start; i < bytes.size(); ++i) {
        if (low < 0 || static_cast<int>((i - start) % 2) == low)
            wide += bytes[i];
    }
    std::string text;
    for (size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == '\r' && i + 1 < wide.size() && wide[i + 1] == '\n')
            continue;
        text += wide[i];
    }
    return text;
}

// The text after the line that holds the last recorded call: the closing
// lines, when the journal was closed.
std::string AfterLastCall(const std::string &text) {
    const size_t call = text.rfind("ewKelTest");
    if (call == std::string::npos)
        return "";
    const size_t line_end = text.find('\n', call);
    return line_end == std::string::npos ? text.substr(call) : text.substr(line_end + 1);
}

void StartJournal(const ExitCase &c, const std::string &path) {
    fake_host::Start();
    KEL_set_journal_language(c.language);
    KEL_set_file_format(c.format);
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
}

void RecordCall() {
    WJ_KELTEST_s *made = nullptr;
    XWJ_KEL_SESSION_new_kel_test(&made);
}

// The closing lines of a journal of the case closed as the host closes it.
std::string ClosingLines(const ExitCase &c, const TempDir &folder) {
    const std::string path = folder.file("closed");
    const pid_t child = fork();
    if (child == 0) {
        StartJournal(c, path);
        RecordCall();
        KEL_set_journal_state(Orv::Kel::JournalState());
        _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return AfterLastCall(JournalText(TempDir::read(path)));
}

std::atomic<bool> g_main_waits{false};

// Host code asked while a statement is written, which never returns.
bool BlockingIsPart(const void *) {
    g_main_waits = true;
    for (;;)
        pause();
}

void StopRecording() { KEL_set_journal_state(Orv::Kel::JournalState()); }

// A call whose statement asks host code that blocks for ever.
[[noreturn]] void RecordBlockedCall() {
    // A call of the part whose result the history-mode check asks about.
    KEL_type_class_s *part = KEL_create_class("Part", "TaggedObject");
    KEL_type_class_s *block = KEL_create_class("Features.Block", "TaggedObject");
    unsigned part_tag = fake_host::NewObject("Part");
    unsigned block_tag = fake_host::NewObject("Features.Block");
    Orv::Kel::Modeling::InitIsPartFunction(BlockingIsPart);
    KEL_start_call(part, "CreateBlock", nullptr);
    KEL_this(part_tag);
    KEL_result_tag(block, &block_tag, "block");
    KEL_end_of_arguments();
    KEL_end_call(0);
    _exit(4); // not reached
}

// The host: the main thread records, a worker ends the process with exit()
// after a delay (counted from when the main thread waits, for the cases
// where it waits).

[[noreturn]] void RunHost(const ExitCase &c, const std::string &path, int run) {
    StartJournal(c, path);
    if (c.host_stops)
        std::atexit(StopRecording);
    for (int i = 0; i < kFirstCalls; ++i)
        RecordCall();
    std::thread([&c, run] {
        if (c.main != MainThread::Recording) {
            while (!g_main_waits.load())
                std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(run * 500));
        std::exit(0);
    }).detach();
    switch (c.main) {
    case MainThread::Recording:
        for (;;)
            RecordCall();
    case MainThread::WaitingOutside:
        g_main_waits = true;
        for (;;)
            pause();
    case MainThread::BlockedInStatement:
        RecordBlockedCall();
    }
    _exit(4); // not reached: the worker ends the process
}

// Runs the host in a child; answers its wait status, or -1 when it did not
// end within 20 seconds (an exit handler waiting for ever).
int RunHostInChild(const ExitCase &c, const std::string &path, int run) {
    const pid_t child = fork();
    if (child == 0)
        RunHost(c, path, run);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = -1;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

class ExitOnAnotherThread : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitOnAnotherThread, ClosesTheJournalOnceAfterWholeStatements) {
    const ExitCase &c = GetParam();
    TempDir folder;
    const std::string closing = ClosingLines(c, folder);
    ASSERT_FALSE(closing.empty());
    const int runs = c.main == MainThread::BlockedInStatement ? 2 : kRuns;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string path = folder.file("journal" + std::to_string(run));
        const auto started = std::chrono::steady_clock::now();
        const int status = RunHostInChild(c, path, run);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the host ended with status " << status;
        const std::string text = JournalText(TempDir::read(path));
        EXPECT_GE(Count(text, "ewKelTest"), kFirstCalls) << text;
        if (c.main == MainThread::BlockedInStatement) {
            // Left as it was when the main thread blocked: whole statements,
            // the blocked one not begun, no closing lines, and the exit
            // held up only for a bounded time.
            EXPECT_EQ(Count(text, "CreateBlock"), 0) << text;
            EXPECT_EQ(Count(text, closing), 0) << text;
            EXPECT_EQ(text.back(), '\n') << text;
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
            continue;
        }
        EXPECT_EQ(AfterLastCall(text), closing) << text;
        EXPECT_EQ(Count(text, closing), 1) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, ExitOnAnotherThread, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ExitCase> &info) {
                             return std::string(info.param.name);
                         });

// A helper forked by a worker while the main thread is inside a statement
// has no thread inside it: when a thread of the helper ends it with exit(),
// nothing holds that exit up, and the parent's journal is left to the
// parent. The worker reports through the host's status: 0, the helper
// ended cleanly within a second; 1, it did not.
TEST(ForkedFromAWorker, TheHelpersExitWaitsForNoStatementOfTheParent) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer cannot start threads in a child forked from several";
#endif
    TempDir folder;
    const ExitCase &c = kCases[6]; // Visual Basic, ASCII
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string path = folder.file("journal" + std::to_string(run));
        const pid_t host = fork();
        if (host == 0) {
            // Runs after the library's exit handler: the helper's end is
            // timed up to there (not a sanitizer's leak check after it).
            static pid_t s_host = getpid();
            std::atexit([] {
                if (getpid() != s_host)
                    _exit(0);
            });
            StartJournal(c, path);
            RecordCall();
            std::thread([] {
                while (!g_main_waits.load())
                    std::this_thread::yield();
                const auto started = std::chrono::steady_clock::now();
                const pid_t helper = fork();
                if (helper == 0) {
                    std::thread([] { std::exit(0); }).detach();
                    for (;;)
                        pause();
                }
                int status = -1;
                waitpid(helper, &status, 0);
                const bool quick =
                    std::chrono::steady_clock::now() - started < std::chrono::seconds(1);
                _exit(quick && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
            }).detach();
            RecordBlockedCall();
        }
        int status = -1;
        waitpid(host, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        const std::string text = JournalText(TempDir::read(path));
        EXPECT_EQ(Count(text, "ewKelTest"), 1) << text;
        EXPECT_EQ(Count(text, "End Module"), 0) << text;
    }
}

} // namespace
