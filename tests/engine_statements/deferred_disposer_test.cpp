// Disposals queued by other threads: kept in order, run on the main thread
// when the outermost managed call ends, each with the automation language it
// was queued with; a failing disposer loses none of the others.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/error.h"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "engine/call/deferred_disposers.hpp"
#include "engine/journal/journal_state.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/module.h"

namespace {

struct Ran {
    int id;
    KEL_journal_language_t language;
    bool paused;
};

std::vector<Ran> g_ran;

int Dispose(void *data) {
    g_ran.push_back({static_cast<int>(reinterpret_cast<intptr_t>(data)),
                     kel_automation_language_word(), kel_journal_state().IsPaused()});
    return 7;
}

int DisposeAndFail(void *data) {
    Dispose(data);
    ERROR_raise(__FILE__, __LINE__, 42, "dispose failed");
}

int DisposeAndFault(void *data) {
    Dispose(data);
    fake_host::RealFault();
    return 0;
}

void *Id(int id) { return reinterpret_cast<void *>(static_cast<intptr_t>(id)); }

// Queues from a thread of its own, with the caller's automation language.
void QueueFromWorker(std::vector<int> ids, KEL_journal_language_t language,
                     KEL_disposer_fn_t fn = Dispose) {
    std::thread worker([&] {
        for (int id : ids) {
            KEL_start_automation_call(language);
            EXPECT_EQ(KEL_run_disposer(fn, Id(id)), 0);
            // The managed call that was to dispose ends with the queueing.
            EXPECT_EQ(kel_automation_language_word(), KEL_LANGUAGE_NONE);
        }
    });
    worker.join();
}

std::vector<int> RanIds() {
    std::vector<int> ids;
    for (const Ran &ran : g_ran)
        ids.push_back(ran.id);
    return ids;
}

class DeferredDisposers : public ::testing::Test {
protected:
    void SetUp() override { g_ran.clear(); }
};

TEST_F(DeferredDisposers, MainThreadDisposesAtOnce) {
    EXPECT_EQ(KEL_run_disposer(Dispose, Id(1)), 7);
    EXPECT_EQ(RanIds(), std::vector<int>{1});
    EXPECT_EQ(kel_deferred_disposer_count(), 0);
}

TEST_F(DeferredDisposers, SeventeenGrowTheQueueToThirtyTwoAndRunInOrder) {
    std::vector<int> ids;
    for (int i = 1; i <= 17; ++i)
        ids.push_back(i);
    QueueFromWorker(ids, KEL_LANGUAGE_NONE);
    EXPECT_EQ(kel_deferred_disposer_count(), 17);
    EXPECT_EQ(kel_deferred_disposer_capacity(), 32);
    EXPECT_TRUE(g_ran.empty());
    basalt_test::ClearSyslog();
    kel_run_deferred_disposers();
    EXPECT_EQ(RanIds(), ids);
    EXPECT_EQ(kel_deferred_disposer_count(), 0);
    EXPECT_NE(basalt_test::SyslogText().find("Running 17 defered disposers\n"), std::string::npos);
}

// Drained when the outermost C# call ends, not when a nested one ends;
// each runs paused and with the language it was queued with; the word and
// the paused flag are back afterwards.
TEST_F(DeferredDisposers, DrainedAfterTheOutermostManagedCall) {
    QueueFromWorker({1}, KEL_LANGUAGE_CS);
    QueueFromWorker({2}, KEL_LANGUAGE_NONE);
    KEL_start_automation_call(KEL_LANGUAGE_CS);
    KEL_start_call(nullptr, "Outer", nullptr);
    KEL_end_of_arguments();
    KEL_start_call(nullptr, "Inner", nullptr);
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_TRUE(g_ran.empty()) << "drained after a nested call";
    KEL_end_call(0);
    ASSERT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(g_ran[0].id, 1);
    EXPECT_EQ(g_ran[0].language, KEL_LANGUAGE_CS);
    EXPECT_TRUE(g_ran[0].paused);
    EXPECT_EQ(g_ran[1].language, KEL_LANGUAGE_CS) << "a native entry keeps the word as it is";
    EXPECT_EQ(kel_automation_language_word(), KEL_LANGUAGE_NONE);
    EXPECT_FALSE(kel_journal_state().IsPaused());
}

TEST_F(DeferredDisposers, NotDrainedAfterANativeCall) {
    QueueFromWorker({1}, KEL_LANGUAGE_CS);
    KEL_start_call(nullptr, "Native", nullptr);
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(kel_deferred_disposer_count(), 1);
}

// The error reaches the caller (a fault as an error with its code); the
// disposers after the failing one stay queued ahead of newer ones and run at
// the next drain; the word and the paused flag are back.
TEST_F(DeferredDisposers, FailingDisposerLosesNoOther) {
    const struct {
        const char *what;
        KEL_disposer_fn_t fn;
        int code;
    } cases[] = {{"error", DisposeAndFail, 42},
                 {"fault", DisposeAndFault, static_cast<int>(0xC0000005u)}};
    for (const auto &c : cases) {
        g_ran.clear();
        QueueFromWorker({1}, KEL_LANGUAGE_VB);
        QueueFromWorker({2}, KEL_LANGUAGE_VB, c.fn);
        QueueFromWorker({3, 4}, KEL_LANGUAGE_VB);
        try {
            kel_run_deferred_disposers();
            ADD_FAILURE() << c.what << ": the failure did not reach the caller";
        } catch (const Orv::Error::Exception &error) {
            EXPECT_EQ(error.askCode(), c.code) << c.what;
        }
        EXPECT_EQ(RanIds(), (std::vector<int>{1, 2})) << c.what;
        EXPECT_EQ(kel_automation_language_word(), KEL_LANGUAGE_NONE) << c.what;
        EXPECT_FALSE(kel_journal_state().IsPaused()) << c.what;
        QueueFromWorker({5}, KEL_LANGUAGE_VB);
        kel_run_deferred_disposers();
        EXPECT_EQ(RanIds(), (std::vector<int>{1, 2, 3, 4, 5})) << c.what;
    }
}

// Queued between a drain and the journal-state change's own reset: kept.
TEST_F(DeferredDisposers, JournalStateChangeDrainsAndKeepsNothingBack) {
    QueueFromWorker({1, 2}, KEL_LANGUAGE_NONE);
    KEL_set_journal_state(Orv::Kel::JournalState(false, false, true));
    EXPECT_EQ(RanIds(), (std::vector<int>{1, 2}));
    QueueFromWorker({3}, KEL_LANGUAGE_NONE);
    KEL_set_journal_state(Orv::Kel::JournalState());
    EXPECT_EQ(RanIds(), (std::vector<int>{1, 2, 3}));
}

TEST_F(DeferredDisposers, NullDisposerIsRefused) {
    basalt_test::ClearReports();
    EXPECT_NE(KEL_run_disposer(nullptr, nullptr), 0);
    EXPECT_FALSE(basalt_test::Reports().empty());
}

// Many threads at once: every disposer queued exactly once.
TEST_F(DeferredDisposers, ConcurrentQueueingKeepsEveryEntry) {
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                KEL_run_disposer(Dispose, Id(t * 100 + i));
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    kel_run_deferred_disposers();
    EXPECT_EQ(g_ran.size(), 200u);
}

} // namespace
