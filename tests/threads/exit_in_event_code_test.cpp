// A worker ends the process with exit() while the main thread is inside a
// tag-event handler or a managed event-loop function that records calls:
// the main thread is stopped for good in there at its next call, and an
// add-in whose clean-up (run during the same exit, after the library's own)
// unregisters its handler and its event-loop functions is not held up by a
// call that will never end. Each host runs in a child, many times, so that
// the exit meets the main thread at different points of its calls.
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
#include "support/exiting_child.hpp"
#include "support/occurrences.hpp"
#include "support/temp_dir.hpp"

namespace {


enum class Inside { TagEventHandler, EventLoopFunction };

struct EventCodeCase {
    const char *name;
    Inside inside;
};

const EventCodeCase kCases[] = {
    {"TagEventHandler", Inside::TagEventHandler},
    {"EventLoopFunction", Inside::EventLoopFunction},
};

constexpr int kRuns = 20;

// The calls recorded before the worker may end the process: one before
// the main thread enters the handler or function, one inside it.
constexpr int kFirstCalls = 2;

std::atomic<bool> g_recording_inside{false};
int g_handler_id = 0;
bool g_in_handler = false; // main thread only

void RecordCall() {
    WJ_KELTEST_s *made = nullptr;
    XWJ_KEL_SESSION_new_kel_test(&made);
}

void RecordForEver() {
    RecordCall();
    g_recording_inside = true;
    for (;;)
        RecordCall();
}

// Each call makes an object, whose tag event comes back here: only the
// first event records.
void RecordingHandler(TAG_event_t, unsigned) {
    if (g_in_handler)
        return;
    g_in_handler = true;
    RecordForEver();
}

// The add-in's clean-up at process exit: it lets go of everything it
// registered, and unregistering waits for calls under way on other threads.
void AddInCleanUp() {
    KEL_unregister_tag_event_handler(g_handler_id);
    KEL_unregister_managed_event_loop_fns();
}

[[noreturn]] void RunHost(const EventCodeCase &c, const std::string &path, int run) {
    // Registered before the journal is opened, as an add-in loaded with the
    // host would: it runs after the library's own exit handler.
    std::atexit(AddInCleanUp);
    fake_host::Start();
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    RecordCall();
    std::thread([run] {
        while (!g_recording_inside.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(run * 250));
        kel_test::SayAndExit();
    }).detach();
    if (c.inside == Inside::TagEventHandler) {
        KEL_register_tag_event_handler(RecordingHandler, &g_handler_id);
        fake_host::NewObject("Session");
    } else {
        KEL_register_managed_event_loop_fn(RecordForEver);
        basalt_test::FireUiEvent();
    }
    _exit(4); // not reached: the worker ends the process
}

class ExitWhileTheMainThreadIsInEventCode : public ::testing::TestWithParam<EventCodeCase> {};

TEST_P(ExitWhileTheMainThreadIsInEventCode, EndsAtOnceWithTheJournalClosed) {
    const EventCodeCase &c = GetParam();
    TempDir folder;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string path = folder.file("journal" + std::to_string(run) + ".vb");
        const kel_test::ChildEnd end = kel_test::RunExitingHost(
            [&] { RunHost(c, path, run); }, std::chrono::seconds(5));
        ASSERT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
            << "the host ended with status " << end.status << " (-1: it never ended)";
        EXPECT_LT(end.after_exit.count(), 1000) << "milliseconds from exit() to the end of its handlers";
        const std::string text = TempDir::read(path);
        kel_test::ExpectClosedWithCalls(text, kFirstCalls);
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, ExitWhileTheMainThreadIsInEventCode, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EventCodeCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
