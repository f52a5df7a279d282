// Storage manager used from several threads at once: allocations, appends
// and frees on every thread, and one block freed by two threads at the same
// time. Run under ThreadSanitizer and in a release build as well.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "support/reports.hpp"

namespace {

TEST(StorageManagerThreads, ManyThreadsAllocateAppendAndFree) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    basalt_test::ScopedLeakCheck leaks;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            SM_area_t area = SM_ask_threadsafe_area();
            void *grown = nullptr;
            for (int i = 0; i < kRounds; ++i) {
                char *s = SM_sprintf("%d:%d", t, i);
                s = SM_string_append(s, "+");
                if (SM_ask_type(s) != SM_TYPE_TRANSIENT || std::strchr(s, '+') == nullptr)
                    ++failures[t];
                void *p = SM_alloc_persistent(i % 64);
                grown = SM_realloc_in_area(area, grown, (i % 32 + 1) * 8);
                SM_free(s);
                SM_free(p);
            }
            SM_free(grown);
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 0);
}

// Both threads free every block, in the same order and at the same time:
// each block is freed once and its second free reported, never both taken
// as the one that counts. A round frees fewer blocks than the storage
// manager holds back, so that no block's room is reused while the slower
// thread may still look at it.
TEST(StorageManagerThreads, OfTwoThreadsFreeingOneBlockOnlyOneSucceeds) {
#if defined(__SANITIZE_ADDRESS__)
    // There the storage manager frees a block at once, and the slower
    // thread's check reads a header AddressSanitizer has just taken back.
    GTEST_SKIP() << "run in the release and ThreadSanitizer builds";
#endif
    constexpr int kRounds = 40;
    constexpr int kBlocks = 200;
    basalt_test::ScopedLeakCheck leaks;
    basalt_test::ClearReports();
    for (int round = 0; round < kRounds; ++round) {
        std::vector<void *> blocks;
        for (int i = 0; i < kBlocks; ++i)
            blocks.push_back(SM_alloc(8 + (i % 3) * 1000));
        std::atomic<int> ready{0};
        auto free_all = [&] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            for (void *block : blocks)
                SM_free(block);
        };
        std::thread first(free_all);
        std::thread second(free_all);
        first.join();
        second.join();
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), kRounds * kBlocks);
}

// Handle blocks made and freed on every thread at once, pages of them
// emptied meanwhile: each freed one stays refused while the others go on,
// and no thread's block takes the address of one freed before it.
TEST(StorageManagerThreads, HandlesFreedOnAnyThreadStayRefused) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    basalt_test::ScopedLeakCheck leaks;
    basalt_test::ClearReports();
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            std::vector<void *> freed;
            for (int i = 0; i < kRounds; ++i) {
                void *handle = SM_alloc_handle(i % 40);
                if (SM_validate(handle) != 0 || SM_length(handle) != i % 40)
                    ++failures[t];
                SM_free(handle);
                freed.push_back(handle);
            }
            for (void *handle : freed)
                if (SM_validate(handle) == 0)
                    ++failures[t];
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 0);
}

} // namespace
