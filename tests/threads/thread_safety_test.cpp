// What other threads may do while the main thread records: queue disposers
// (a managed finaliser disposing of an object, directly or through a
// generated Dispose entry), register and unregister tag-event handlers,
// take the module mutex. Each test runs the threads
// against a main thread that keeps working, so that ThreadSanitizer (`make
// tsan`) sees every access that could race; the asserts check that nothing
// was lost on the way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "basalt/testing.h"
#include "basalt/threading.hpp"
#include "bindings/wj_kel_session_kel.hpp"
#include "bindings/wj_kel_test_kel.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/call/deferred_disposers.hpp"
#include "engine/call/module_mutex.hpp"
#include "engine/call/tag_events.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/test_print.hpp"
#include "basalt/exception.hpp"
#include "kelcore/module.h"
#include "support/reports.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr int kWorkers = 4;
constexpr int kPerWorker = 200;

// Counted on the main thread only: disposers run there.
int g_disposed = 0;
int Dispose(void *) {
    ++g_disposed;
    return 0;
}

// One managed call on the main thread; its end drains the queue.
void ManagedCall() {
    KEL_start_automation_call(KEL_LANGUAGE_CS);
    KEL_start_call(nullptr, "Work", nullptr);
    KEL_end_of_arguments();
    KEL_end_call(0);
}

class ThreadSafety : public ::testing::Test {
protected:
    void SetUp() override {
        fake_host::Start();
        g_disposed = 0;
    }
};

// Runs work(w) on each of the workers while the main thread keeps making
// managed calls, each draining the queue; one more call once all are done.
template <class Work> void WhileManagedCallsRun(Work work) {
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            work(w);
            ++done;
        });
    }
    while (done.load() < kWorkers)
        ManagedCall();
    for (std::thread &worker : workers)
        worker.join();
    ManagedCall();
}

TEST_F(ThreadSafety, DisposersQueuedByWorkersAllRunOnTheMainThread) {
    WhileManagedCallsRun([](int) {
        for (int i = 0; i < kPerWorker; ++i) {
            // A managed finaliser: its call disposes of one object.
            KEL_start_automation_call(KEL_LANGUAGE_CS);
            EXPECT_EQ(KEL_run_disposer(Dispose, nullptr), 0);
        }
    });
    EXPECT_EQ(g_disposed, kWorkers * kPerWorker);
    EXPECT_EQ(kel_deferred_disposer_count(), 0);
}

// A managed caller on another thread (a finaliser disposing of an object)
// sets the automation language for its own call; the main thread, about to
// make a managed call of its own, must keep the language it set.
TEST_F(ThreadSafety, AWorkersManagedCallLeavesTheMainThreadsLanguageAlone) {
    KEL_start_wrapped_call();
    std::thread worker([] {
        KEL_start_automation_call(KEL_LANGUAGE_CS);
        EXPECT_EQ(KEL_run_disposer(Dispose, nullptr), 0);
    });
    worker.join();
    EXPECT_EQ(kel_automation_language_word(), KEL_LANGUAGE_VB);
    KEL_start_call(nullptr, "Work", nullptr);
    EXPECT_EQ(KEL_ask_automation_language(), KEL_LANGUAGE_VB);
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(g_disposed, 1) << "the disposer ran when the managed call ended";
}

// A generated Dispose entry called by a managed finaliser on its own
// thread queues the disposal; the entry's guard keeps no frame depth there,
// the frames being the main thread's.
TEST_F(ThreadSafety, DisposeEntriesCalledByWorkersQueueTheirDisposal) {
    std::vector<WJ_KELTEST_s *> handles(kWorkers * kPerWorker);
    for (WJ_KELTEST_s *&handle : handles)
        ASSERT_EQ(XWJ_KEL_SESSION_new_kel_test(&handle), 0);
    WJ_KEL_SESSION_allocation_statistics before{};
    ASSERT_EQ(XWJ_KEL_SESSION_get_allocation_statistics(&before), 0);
    WhileManagedCallsRun([&](int w) {
        for (int i = 0; i < kPerWorker; ++i) {
            KEL_start_automation_call(KEL_LANGUAGE_CS);
            EXPECT_EQ(XWJ_KELTEST_dispose(handles[w * kPerWorker + i]), 0);
        }
    });
    WJ_KEL_SESSION_allocation_statistics after{};
    ASSERT_EQ(XWJ_KEL_SESSION_get_allocation_statistics(&after), 0);
    EXPECT_EQ(after.NumKelTestsDeallocated - before.NumKelTestsDeallocated, kWorkers * kPerWorker);
    EXPECT_EQ(kel_deferred_disposer_count(), 0);
}

std::atomic<int> g_handled{0};
void Handler(TAG_event_t, unsigned) { ++g_handled; }

// Events fire on the main thread all the while the workers register and
// unregister handlers: each worker starts once the first event has fired
// and ends only after one more has fired since its last unregistration,
// however the threads are scheduled.
TEST_F(ThreadSafety, HandlersRegisteredByWorkersWhileEventsFire) {
    int kept = 0;
    ASSERT_EQ(KEL_register_tag_event_handler(Handler, &kept), 0);
    std::atomic<int> fired{0};
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            while (fired.load() == 0)
                std::this_thread::yield();
            for (int i = 0; i < kPerWorker; ++i) {
                int id = 0;
                EXPECT_EQ(KEL_register_managed_tag_event_handler(Handler, &id), 0);
                EXPECT_EQ(KEL_unregister_tag_event_handler(id), 0);
            }
            const int seen = fired.load();
            while (fired.load() == seen)
                std::this_thread::yield();
            ++done;
        });
    }
    while (done.load() < kWorkers) {
        kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
        ++fired;
    }
    for (std::thread &worker : workers)
        worker.join();
    g_handled = 0;
    kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
    EXPECT_EQ(g_handled.load(), 1) << "only the handler that stayed is called";
    EXPECT_EQ(kel_tag_event_handler_nodes(), 1) << "the unregistered ones were dropped";
    KEL_unregister_tag_event_handler(kept);
}

// A handler being called when another thread unregisters it: the
// unregistration returns only once the call has ended, and the handler is
// not called again.
std::atomic<bool> g_slow_started{false};
std::atomic<bool> g_slow_ended{false};
std::atomic<int> g_slow_calls{0};
void SlowHandler(TAG_event_t, unsigned) {
    ++g_slow_calls;
    g_slow_started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_slow_ended = true;
}

TEST_F(ThreadSafety, UnregisteringOnAnotherThreadWaitsForTheCallUnderWay) {
    int id = 0;
    ASSERT_EQ(KEL_register_managed_tag_event_handler(SlowHandler, &id), 0);
    bool ended_when_returned = false;
    std::thread worker([&] {
        while (!g_slow_started.load())
            std::this_thread::yield();
        EXPECT_EQ(KEL_unregister_tag_event_handler(id), 0);
        ended_when_returned = g_slow_ended.load();
    });
    kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
    worker.join();
    EXPECT_TRUE(ended_when_returned);
    kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
    EXPECT_EQ(g_slow_calls.load(), 1);
}

// A handler running on a worker that makes an object (so causes a tag
// event of its own) while the main thread unregisters it from code the
// library calls: a managed event-loop function run on a UI event, or a
// disposer a worker queued, run when the main thread's managed call ends.
// The unregistration waits for the handler's call, and that call must get
// through its own tag event meanwhile.
std::atomic<bool> g_maker_running{false};
std::atomic<bool> g_unregistering{false};
std::atomic<bool> g_maker_ended{false};
std::atomic<int> g_maker_calls{0};
std::atomic<int> g_maker_id{0};
bool g_ended_when_unregistered = false; // main thread only

void ObjectMakingHandler(TAG_event_t, unsigned) {
    if (++g_maker_calls > 1)
        return; // the event of its own object, had it still been called
    g_maker_running = true;
    while (!g_unregistering.load())
        std::this_thread::yield();
    // Give the unregistration time to be waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fake_host::NewObject("Session");
    g_maker_ended = true;
}

void UnregisterTheMaker() {
    g_unregistering = true;
    EXPECT_EQ(KEL_unregister_tag_event_handler(g_maker_id.load()), 0);
    g_ended_when_unregistered = g_maker_ended.load();
}

int UnregisterTheMakerAsDisposer(void *) {
    UnregisterTheMaker();
    return 0;
}

// Ends the process when the work it watches is not done in time: a
// deadlock would otherwise hold the test until ctest's own timeout.
class Watchdog {
public:
    explicit Watchdog(const char *what)
        : m_thread([this, what] {
              std::unique_lock<std::mutex> lock(m_lock);
              if (!m_ended.wait_for(lock, std::chrono::seconds(20), [this] { return m_done; })) {
                  std::fprintf(stderr, "deadlock: %s did not end within 20 seconds\n", what);
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

struct UnregisterFrom {
    const char *name;
    // Runs UnregisterTheMaker on the main thread, from code the library calls.
    void (*run)();
};

const UnregisterFrom kUnregisterFrom[] = {
    {"EventLoopFunction",
     [] {
         KEL_register_managed_event_loop_fn(UnregisterTheMaker);
         basalt_test::FireUiEvent();
         KEL_unregister_managed_event_loop_fns();
     }},
    {"DeferredDisposer",
     [] {
         std::thread([] {
             EXPECT_EQ(KEL_run_disposer(UnregisterTheMakerAsDisposer, nullptr), 0);
         }).join();
         ManagedCall();
     }},
};

class UnregisteringWhileTheHandlerRuns : public ThreadSafety,
                                         public ::testing::WithParamInterface<UnregisterFrom> {
protected:
    void SetUp() override {
        ThreadSafety::SetUp();
        g_maker_running = false;
        g_unregistering = false;
        g_maker_ended = false;
        g_maker_calls = 0;
        g_ended_when_unregistered = false;
    }
};

TEST_P(UnregisteringWhileTheHandlerRuns, EndsOnceTheHandlersCallHasEnded) {
    int id = 0;
    ASSERT_EQ(KEL_register_managed_tag_event_handler(ObjectMakingHandler, &id), 0);
    g_maker_id = id;
    {
        Watchdog watchdog(GetParam().name);
        std::thread worker([] { kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr); });
        while (!g_maker_running.load())
            std::this_thread::yield();
        GetParam().run();
        worker.join();
    }
    EXPECT_TRUE(g_ended_when_unregistered) << "the unregistration returned while the call ran";
    kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
    EXPECT_EQ(g_maker_calls.load(), 1) << "the handler was called again";
}

INSTANTIATE_TEST_SUITE_P(Threads, UnregisteringWhileTheHandlerRuns,
                         ::testing::ValuesIn(kUnregisterFrom),
                         [](const ::testing::TestParamInfo<UnregisterFrom> &info) {
                             return std::string(info.param.name);
                         });

// An event-loop function running on the main thread when another thread
// unregisters the functions (an add-in unloading, a finaliser): the
// unregistration returns only once the call has ended, and the function is
// not called again.
std::atomic<bool> g_loop_started{false};
std::atomic<bool> g_loop_ended{false};
std::atomic<int> g_loop_calls{0};
void SlowEventLoopFunction() {
    ++g_loop_calls;
    g_loop_started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_loop_ended = true;
}

TEST_F(ThreadSafety, UnregisteringEventLoopFunctionsWaitsForTheCallUnderWay) {
    KEL_register_managed_event_loop_fn(SlowEventLoopFunction);
    bool ended_when_returned = false;
    std::thread worker([&] {
        while (!g_loop_started.load())
            std::this_thread::yield();
        KEL_unregister_managed_event_loop_fns();
        ended_when_returned = g_loop_ended.load();
    });
    {
        Watchdog watchdog("UnregisteringEventLoopFunctions");
        basalt_test::FireUiEvent();
        worker.join();
    }
    EXPECT_TRUE(ended_when_returned) << "the unregistration returned while the function ran";
    basalt_test::FireUiEvent();
    EXPECT_EQ(g_loop_calls.load(), 1) << "the function was called again";
}

// A function that unregisters all (itself among them) while it runs: its
// own call is not waited for, and the functions after it are not called.
std::atomic<int> g_after_calls{0};
TEST_F(ThreadSafety, AnEventLoopFunctionUnregisteringItselfIsNotWaitedFor) {
    KEL_register_managed_event_loop_fn([] { KEL_unregister_managed_event_loop_fns(); });
    KEL_register_managed_event_loop_fn([] { ++g_after_calls; });
    {
        Watchdog watchdog("AnEventLoopFunctionUnregisteringItself");
        basalt_test::FireUiEvent();
    }
    EXPECT_EQ(g_after_calls.load(), 0);
}

// A bound call made on a worker is said in the system log once for each
// thread it is made on, naming the call; calls on the main thread are not.
TEST_F(ThreadSafety, BoundCallsOnWorkersAreNotedOncePerThread) {
    auto notes = [] {
        std::vector<std::string> found;
        for (const std::string &note : kel_test::ReportTexts(basalt_test::ReportKind::Note))
            if (note.find("not the main thread") != std::string::npos)
                found.push_back(note);
        return found;
    };
    WJ_KELTEST_s *made = nullptr;
    ASSERT_EQ(XWJ_KEL_SESSION_new_kel_test(&made), 0);
    basalt_test::ClearReports();
    for (int w = 0; w < 2; ++w) {
        std::thread([] {
            for (int i = 0; i < 3; ++i) {
                WJ_KELTEST_s *handle = nullptr;
                EXPECT_EQ(XWJ_KEL_SESSION_new_kel_test(&handle), 0);
            }
        }).join();
    }
    ASSERT_EQ(XWJ_KEL_SESSION_new_kel_test(&made), 0);
    const std::vector<std::string> found = notes();
    ASSERT_EQ(found.size(), 2u) << "one note for each worker";
    for (const std::string &note : found)
        EXPECT_NE(note.find("KelSession.NewKelTest"), std::string::npos) << note;
}

TEST_F(ThreadSafety, ModuleMutexIsRecursiveAndExclusive) {
    int counter = 0; // guarded by the module mutex
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < kPerWorker; ++i) {
                Orv::System::Threading::MutexHolder outer(kel_module_mutex());
                Orv::System::Threading::MutexHolder inner(kel_module_mutex());
                ++counter;
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(counter, kWorkers * kPerWorker);
}

// Threads that call exit() at once each destroy static objects, binding
// files' initialisers among them: their table of files and the term
// functions they run are shared.
int g_terms = 0; // changed by the term functions only

void CountTerm() { ++g_terms; }

TEST_F(ThreadSafety, FileInitializersDestroyedOnSeveralThreadsAtOnce) {
    constexpr int kFiles = 64;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i)
        names.push_back("KELTEST_ExitFile" + std::to_string(i));
    std::vector<Orv::Kel::FileInitializer *> files;
    for (const std::string &name : names)
        files.push_back(new Orv::Kel::FileInitializer(name.c_str(), nullptr, CountTerm));
    g_terms = 0;
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            ++ready;
            while (ready.load() < kWorkers)
                std::this_thread::yield();
            for (int i = w; i < kFiles; i += kWorkers) {
                delete files[static_cast<std::size_t>(i)];
                Orv::Kel::FileInitializer::InitializeQuiet("ExitFile0");
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(g_terms, kFiles);
    EXPECT_FALSE(Orv::Kel::FileInitializer::InitializeQuiet(names.back().c_str() + 8));
}

// A worker that stops recording or closes the test log while the main
// thread writes them: refused, with a note naming the file, and both go on
// on the main thread, which ends them.
TEST_F(ThreadSafety, StopAndCloseOnAWorkerAreRefusedWhileTheMainThreadWrites) {
    TempDir folder;
    const std::string journal = folder.file("journal.vb");
    const std::string log = folder.file("log.xml");
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    KEL_set_journal_file(journal.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    KEL_test_set_output_file(log.c_str(), 2);
    basalt_test::ClearReports();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        KEL_set_journal_state(Orv::Kel::JournalState());
        KEL_test_close_output_file();
        EXPECT_THROW(KEL_test_set_output_file(folder.file("other.xml").c_str(), 2),
                     Orv::Error::Exception);
        done = true;
    });
    int calls = 0;
    while (!done.load()) {
        WJ_KELTEST_s *made = nullptr;
        ASSERT_EQ(XWJ_KEL_SESSION_new_kel_test(&made), 0);
        KEL_test_print_custom_data("call", "made");
        ++calls;
    }
    worker.join();
    EXPECT_TRUE(KEL_is_recording());
    EXPECT_TRUE(KEL_test_is_printing());
    const std::vector<std::string> notes = kel_test::ReportTexts(basalt_test::ReportKind::Note);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NE(notes[0].find("journal " + journal + " not stopped"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("Test log " + log + " not closed"), std::string::npos) << notes[1];
    EXPECT_NE(notes[2].find("not opened"), std::string::npos) << notes[2];
    KEL_set_journal_state(Orv::Kel::JournalState());
    KEL_test_close_output_file();
    const std::string text = TempDir::read(journal);
    EXPECT_EQ(text.substr(text.size() - 10), "End Module") << text;
    EXPECT_EQ(TempDir::read(log).substr(TempDir::read(log).size() - 12), "</document>\n");
}

} // namespace
