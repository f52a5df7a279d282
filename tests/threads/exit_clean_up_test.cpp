// An add-in whose clean-up runs at process exit (an exit handler registered
// when it was loaded, before any journal) lets go of what it registered
// with the library, or stops recording, on the thread that ends the
// process: the main thread (a return from main, or exit()) or a worker.
// exit() has destroyed that thread's thread_local objects by then; the
// library must not use any. Each host runs in a child; under the
// sanitizers a use of freed memory fails it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "basalt/testing.h"
#include "bindings/wj_kel_session_kel.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/module.h"
#include "kelcore/test_compare.hpp"
#include "kelcore/test_print.hpp"
#include "support/exiting_child.hpp"
#include "support/occurrences.hpp"
#include "support/temp_dir.hpp"

namespace {


enum class Ender { MainThread, Worker };

enum class CleanUp {
    UnregisterHandler,  // unregisters its tag-event handler
    UnregisterLoopFns,  // unregisters its event-loop functions
    StopRecording,      // stops recording
    CompareTestLogs,    // compares its test log with a master
};

struct CleanUpCase {
    const char *name;
    Ender ender;
    CleanUp clean_up;
};

const CleanUpCase kCases[] = {
    {"MainThreadUnregistersHandler", Ender::MainThread, CleanUp::UnregisterHandler},
    {"MainThreadUnregistersLoopFns", Ender::MainThread, CleanUp::UnregisterLoopFns},
    {"MainThreadStopsRecording", Ender::MainThread, CleanUp::StopRecording},
    {"MainThreadComparesLogs", Ender::MainThread, CleanUp::CompareTestLogs},
    {"WorkerUnregistersHandler", Ender::Worker, CleanUp::UnregisterHandler},
    {"WorkerUnregistersLoopFns", Ender::Worker, CleanUp::UnregisterLoopFns},
    {"WorkerStopsRecording", Ender::Worker, CleanUp::StopRecording},
    {"WorkerComparesLogs", Ender::Worker, CleanUp::CompareTestLogs},
};

// The worker's exit meets the main thread at a different point of its
// calls each run; what the clean-up meets does not depend on that.
constexpr int kRuns = 3;

int g_handler_id = 0;
CleanUp g_clean_up = CleanUp::UnregisterHandler;
std::string g_log;

void Handler(TAG_event_t, unsigned) {}
void LoopFn() {}

void AddInCleanUp() {
    switch (g_clean_up) {
    case CleanUp::UnregisterHandler:
        KEL_unregister_tag_event_handler(g_handler_id);
        break;
    case CleanUp::UnregisterLoopFns:
        KEL_unregister_managed_event_loop_fns();
        break;
    case CleanUp::StopRecording:
        KEL_set_journal_state(Orv::Kel::JournalState());
        break;
    case CleanUp::CompareTestLogs:
        try {
            KEL_test_compare_output(g_log.c_str(), g_log.c_str());
        } catch (...) {
        }
        break;
    }
}

void RecordCall() {
    WJ_KELTEST_s *made = nullptr;
    XWJ_KEL_SESSION_new_kel_test(&made);
}

// The add-in's part on the thread that will end the process: what it
// registers there, the mutex and the log comparison used on that thread.
void AddInWork() {
    KEL_register_tag_event_handler(Handler, &g_handler_id);
    KEL_register_managed_event_loop_fn(LoopFn);
    KEL_test_compare_output(g_log.c_str(), g_log.c_str());
}

[[noreturn]] void RunHost(const CleanUpCase &c, const std::string &path) {
    g_clean_up = c.clean_up;
    std::atexit(AddInCleanUp);
    fake_host::Start();
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    RecordCall();
    if (c.ender == Ender::MainThread) {
        AddInWork();
        kel_test::SayAndExit();
    }
    std::thread([] {
        AddInWork();
        kel_test::SayAndExit();
    }).detach();
    for (;;)
        RecordCall();
}

class AddInCleanUpAtExit : public ::testing::TestWithParam<CleanUpCase> {};

TEST_P(AddInCleanUpAtExit, EndsTheProcessCleanlyWithTheJournalClosed) {
    const CleanUpCase &c = GetParam();
    TempDir folder;
    g_log = folder.write("log.xml", "<?xml version=\"1.0\"?>\n<document>\n"
                                    "<object type=\"int\" value=\"1\" />\n</document>\n");
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string path = folder.file("journal" + std::to_string(run) + ".vb");
        const kel_test::ChildEnd end =
            kel_test::RunExitingHost([&] { RunHost(c, path); }, std::chrono::seconds(10));
        ASSERT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
            << "the host ended with status " << end.status << " (-1: it never ended)";
        const std::string text = TempDir::read(path);
        kel_test::ExpectClosedWithCalls(text, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, AddInCleanUpAtExit, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CleanUpCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
