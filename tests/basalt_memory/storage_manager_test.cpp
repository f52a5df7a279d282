// Storage manager: block types and sizes, checks of foreign pointers,
// stale and second frees, appends that move, the room of freed blocks held
// back, and leak counts. Also run in a release build, where the storage
// manager holds freed blocks back itself.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/text.h"
#include "support/child_process.hpp"
#include "support/reports.hpp"

namespace {

using basalt_test::BlockType;
using basalt_test::LiveBlocks;

struct MadeBlock {
    const char *how;
    void *(*make)();
    int type;
    int length;
};

void *PersistentCopy() { return SM_string_copy_persistent("abc"); }
void *Formatted() { return SM_sprintf("%s-%d", "x", 42); }
void *FormattedPersistent() { return SM_sprintf_persistent("%05d", 7); }

const MadeBlock kMadeBlocks[] = {
    {"SM_alloc", [] { return SM_alloc(12); }, SM_TYPE_TRANSIENT, 12},
    {"SM_alloc of 0", [] { return SM_alloc(0); }, SM_TYPE_TRANSIENT, 0},
    {"SM_alloc_persistent", [] { return SM_alloc_persistent(5); }, SM_TYPE_PERSISTENT, 5},
    {"SM_calloc_persistent", [] { return SM_calloc_persistent(3, 4); }, SM_TYPE_PERSISTENT, 12},
    {"SM_string_copy", [] { return static_cast<void *>(SM_string_copy("hello")); },
     SM_TYPE_TRANSIENT, 6},
    {"SM_string_copy_persistent", PersistentCopy, SM_TYPE_PERSISTENT, 4},
    {"SM_string_ncopy", [] { return static_cast<void *>(SM_string_ncopy("hello", 2)); },
     SM_TYPE_TRANSIENT, 3},
    {"SM_sprintf", Formatted, SM_TYPE_TRANSIENT, 5},
    {"SM_sprintf_persistent", FormattedPersistent, SM_TYPE_PERSISTENT, 6},
};

TEST(StorageManagerBlocks, TypeAndLengthFollowTheMaker) {
    basalt_test::ScopedLeakCheck leaks;
    for (const auto &c : kMadeBlocks) {
        SCOPED_TRACE(c.how);
        long transient = LiveBlocks(BlockType::Transient);
        long persistent = LiveBlocks(BlockType::Persistent);
        void *block = c.make();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(SM_validate(block), 0);
        EXPECT_EQ(SM_ask_type(block), c.type);
        EXPECT_EQ(SM_length(block), c.length);
        EXPECT_TRUE(basalt_test::IsSmBlock(block));
        EXPECT_EQ(LiveBlocks(BlockType::Transient), transient + (c.type == SM_TYPE_TRANSIENT));
        EXPECT_EQ(LiveBlocks(BlockType::Persistent), persistent + (c.type == SM_TYPE_PERSISTENT));
        SM_free(block);
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 0);
}

TEST(StorageManagerBlocks, ContentsOfCopiesAndFormats) {
    char *ncopy = SM_string_ncopy("hello", 3);
    char *whole = SM_string_ncopy("hi", 10);
    char *formatted = SM_sprintf("%s-%d", "x", 42);
    auto *zeroed = static_cast<unsigned char *>(SM_calloc_persistent(4, 8));
    EXPECT_STREQ(ncopy, "hel");
    EXPECT_STREQ(whole, "hi");
    EXPECT_EQ(SM_length(whole), 3);
    EXPECT_STREQ(formatted, "x-42");
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(zeroed[i], 0) << i;
    for (void *p : {static_cast<void *>(ncopy), static_cast<void *>(whole),
                    static_cast<void *>(formatted), static_cast<void *>(zeroed)})
        SM_free(p);
    EXPECT_EQ(SM_string_copy(nullptr), nullptr);
    EXPECT_EQ(SM_string_copy_persistent(nullptr), nullptr);
}

TEST(StorageManagerChecks, PointersThatAreNotBlocksAreRefusedWithoutHarm) {
    int on_stack = 7;
    char *block = SM_string_copy("block");
    char *freed = SM_string_copy("freed");
    SM_free(freed);
    const void *cases[] = {&on_stack, block + 1, freed, "a literal"};
    for (const void *p : cases) {
        EXPECT_NE(SM_validate(p), 0);
        EXPECT_EQ(SM_ask_type(p), SM_TYPE_NONE);
        EXPECT_EQ(SM_length(p), -1);
        EXPECT_FALSE(basalt_test::IsSmBlock(p));
    }
    EXPECT_NE(SM_validate(nullptr), 0);
    EXPECT_EQ(SM_ask_type(nullptr), SM_TYPE_NONE);
    SM_free(block);
}

// A block's header lies before it; for a pointer at the start of a page the
// page before may not even be mapped, and a wild pointer may point into no
// mapped page at all: checking either must not fault.
TEST(StorageManagerChecks, PointersIntoOrJustAfterUnmappedMemoryAreRefused) {
    const long page = sysconf(_SC_PAGESIZE);
    auto *pages = static_cast<char *>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(munmap(pages, page), 0);
    basalt_test::ClearReports();
    for (char *p : {pages + page, pages + page + 8, pages + 64, pages + page - 16}) {
        EXPECT_NE(SM_validate(p), 0);
        EXPECT_EQ(SM_length(p), -1);
        EXPECT_EQ(SM_ask_type(p), SM_TYPE_NONE);
        SM_free(p);
    }
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 4);
    munmap(pages + page, page);
}

TEST(StorageManagerChecks, BadFreeIsReportedAndLeavesTheBlockAlone) {
    int on_stack = 7;
    char *block = SM_string_copy("kept");
    basalt_test::ClearReports();
    SM_free(&on_stack);
    SM_free(block + 1);
    SM_free(nullptr);  // no string: ignored without a report
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 2);
    EXPECT_STREQ(block, "kept");
    SM_free(block);
    SM_free(block);  // second free of the same block
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 3);
}

// Blocks of the freed one's size made afterwards must not take its address
// at once: a pointer kept past its free would then pass every check.
TEST(StorageManagerChecks, AFreedBlockStaysRefusedWhileBlocksOfItsSizeAreMade) {
    char *freed = SM_string_copy("sixteen bytes..");
    SM_free(freed);
    std::vector<char *> later;
    for (int i = 0; i < 64; ++i)
        later.push_back(SM_string_copy("sixteen bytes.."));
    EXPECT_NE(SM_validate(freed), 0);
    basalt_test::ClearReports();
    SM_free(freed);
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 1)
        << "a second free is still reported";
    for (char *block : later)
        SM_free(block);
}

// A block freed and then freed again after another owner made a block of
// its size: the second free is refused and the new block left alone, at
// every size, whether malloc reuses the room or gives it back to the system.
TEST(StorageManagerChecks, AStaleSecondFreeOfAnySizeIsRefused) {
    for (int size : {16, 4000, 8 * 1024, 50000, 200000, 4 << 20}) {
        SCOPED_TRACE(size);
        void *freed = SM_alloc(size);
        ASSERT_NE(freed, nullptr);
        std::memset(freed, 'x', static_cast<std::size_t>(size));
        SM_free(freed);
        void *other = SM_alloc(size);
        ASSERT_NE(other, nullptr);
        std::memset(other, 'y', static_cast<std::size_t>(size));
        basalt_test::ClearReports();
        EXPECT_NE(SM_validate(freed), 0);
        SM_free(freed);
        EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 1);
        EXPECT_EQ(SM_validate(other), 0);
        EXPECT_EQ(SM_length(other), size);
        EXPECT_EQ(static_cast<char *>(other)[size - 1], 'y');
        SM_free(other);
        EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 1);
    }
}

TEST(StorageManagerChecks, BadSizesGiveNullAndAReport) {
    basalt_test::ClearReports();
    EXPECT_EQ(SM_alloc(-1), nullptr);
    EXPECT_EQ(SM_calloc_persistent(1 << 20, 1 << 20), nullptr);
    EXPECT_EQ(SM_string_ncopy("abc", -1), nullptr);
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 3);
    EXPECT_EQ(LiveBlocks(), 0);
}

TEST(StorageManagerAppend, MovesTheBlockAndKeepsContentAndType) {
    struct Case {
        char *(*make)(const char *);
        int type;
    } cases[] = {{SM_string_copy, SM_TYPE_TRANSIENT},
                 {SM_string_copy_persistent, SM_TYPE_PERSISTENT}};
    for (const auto &c : cases) {
        char *old_block = c.make("first");
        char *block = SM_string_append(old_block, ", second");
        ASSERT_NE(block, nullptr);
        EXPECT_NE(block, old_block);
        EXPECT_NE(SM_validate(old_block), 0) << "the old block must be gone";
        EXPECT_STREQ(block, "first, second");
        EXPECT_EQ(SM_length(block), 14);
        EXPECT_EQ(SM_ask_type(block), c.type);
        block = SM_string_append(block, nullptr);
        EXPECT_STREQ(block, "first, second");
        SM_free(block);
    }
    EXPECT_EQ(LiveBlocks(), 0);
}

TEST(StorageManagerAppend, NullBlockStartsANewStringAndForeignBlockFails) {
    char *block = SM_string_append(nullptr, "new");
    EXPECT_STREQ(block, "new");
    EXPECT_EQ(SM_ask_type(block), SM_TYPE_TRANSIENT);
    SM_free(block);

    char on_stack[8] = "stack";
    basalt_test::ClearReports();
    EXPECT_EQ(SM_string_append(on_stack, "more"), nullptr);
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 1);
    EXPECT_STREQ(on_stack, "stack");
}

// The text appended may lie within the block it is appended to, or be all
// of it: it is read before the block is freed. Text objects append the same.
TEST(StorageManagerAppend, ATextFromWithinTheBlockItselfIsCopiedBeforeTheBlockGoes) {
    struct Case {
        const char *what;
        std::string (*append)(int from);
        int from;
        const char *expected;
    };
    const auto transient = [](int from) {
        char *block = SM_string_copy("abcdef");
        char *joined = SM_string_append(block, block + from);
        std::string result = joined != nullptr ? joined : "(null)";
        SM_free(joined);
        return result;
    };
    const auto persistent = [](int from) {
        char *block = SM_string_copy_persistent("abcdef");
        char *joined = SM_string_append(block, block + from);
        std::string result = joined != nullptr ? joined : "(null)";
        if (joined != nullptr && SM_ask_type(joined) != SM_TYPE_PERSISTENT)
            result += " (not persistent)";
        SM_free(joined);
        return result;
    };
    const auto text = [](int from) {
        TEXT_s *block = TEXT_create_string("abcdef");
        TEXT_s *joined = TEXT_append(block, TEXT_ask_utf8(block) + from);
        std::string result = joined != nullptr ? TEXT_ask_utf8(joined) : "(null)";
        TEXT_free(joined);
        return result;
    };
    const Case cases[] = {
        {"SM_string_append, the whole block", transient, 0, "abcdefabcdef"},
        {"SM_string_append, its tail", transient, 1, "abcdefbcdef"},
        {"SM_string_append, its terminator", transient, 6, "abcdef"},
        {"SM_string_append of a persistent block, its tail", persistent, 3, "abcdefdef"},
        {"TEXT_append, the whole text", text, 0, "abcdefabcdef"},
        {"TEXT_append, its tail", text, 2, "abcdefcdef"},
    };
    basalt_test::ScopedLeakCheck leaks;
    for (const Case &c : cases)
        EXPECT_EQ(c.append(c.from), c.expected) << c.what;
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

constexpr long kMiB = 1L << 20;

// Sets the address-space limit of this process; for a child only.
bool LimitAddressSpace(long bytes) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// The address space this process holds now, in bytes; -1 when unknown.
long AddressSpaceInUse() {
    long pages = -1;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = -1;
        std::fclose(statm);
    }
    return pages < 0 ? -1 : pages * sysconf(_SC_PAGESIZE);
}

// A sanitizer reserves more address space than any limit here would leave,
// and frees at once: the storage manager's hold-back is seen in the release
// build.
bool AddressSpaceIsReservedBySanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// A freed block larger than what the storage manager holds back goes back
// at once: under a limit of 1.5 GiB, a second block of 1 GiB (and then
// plain malloc's) finds room after the first was freed.
TEST(StorageManagerHoldBack, AFreedBlockLargerThanTheBudgetGivesItsRoomBackAtOnce) {
    if (AddressSpaceIsReservedBySanitizer())
        GTEST_SKIP() << "run in the release build";
    const std::string verdict = kel_test::RunInChild([]() -> std::string {
        if (!LimitAddressSpace(1536 * kMiB))
            return "the address-space limit could not be set";
        void *first = SM_alloc(1 << 30);
        if (first == nullptr)
            return "no first block";
        SM_free(first);
        void *second = SM_alloc(1 << 30);
        if (second == nullptr)
            return "no second block after the first was freed";
        SM_free(second);
        void *plain = std::malloc(std::size_t{1} << 30);
        if (plain == nullptr)
            return "no room for malloc after both were freed";
        std::free(plain);
        return "";
    });
    EXPECT_EQ(verdict, "");
}

// An allocation that finds no room while freed blocks are held back gets
// them given back and is tried once more.
TEST(StorageManagerHoldBack, AnAllocationWithoutRoomGetsTheBlocksHeldBackGivenBack) {
    if (AddressSpaceIsReservedBySanitizer())
        GTEST_SKIP() << "run in the release build";
    const std::string verdict = kel_test::RunInChild([]() -> std::string {
        const long in_use = AddressSpaceInUse();
        if (in_use < 0 || !LimitAddressSpace(in_use + 100 * kMiB))
            return "the address-space limit could not be set";
        void *held = SM_alloc(static_cast<int>(48 * kMiB));
        if (held == nullptr)
            return "no first block";
        SM_free(held);
        // 48 MiB held back and 64 MiB more do not fit in 100 MiB.
        void *block = SM_alloc(static_cast<int>(64 * kMiB));
        if (block == nullptr)
            return "no block while a freed one was held back";
        SM_free(block);
        return "";
    });
    EXPECT_EQ(verdict, "");
}

// A handle block, once freed, is refused for good: no block made later, of
// either kind, takes its address, so its second free is reported and leaves
// the live blocks alone however many come and go; handles on pages emptied
// of all their blocks stay refused as well.
TEST(StorageManagerHandles, AFreedHandleStaysRefusedWhileHandlesAndBlocksComeAndGo) {
    void *stale = SM_alloc_handle(12);
    ASSERT_NE(stale, nullptr);
    EXPECT_EQ(SM_ask_type(stale), SM_TYPE_PERSISTENT);
    EXPECT_EQ(SM_length(stale), 12);
    SM_free(stale);
    basalt_test::ClearReports();
    constexpr int kRounds = 400;
    for (int i = 0; i < kRounds; ++i) {
        void *handle = SM_alloc_handle(12);
        void *block = SM_alloc(12);
        ASSERT_NE(handle, nullptr);
        ASSERT_NE(block, nullptr);
        EXPECT_NE(SM_validate(stale), 0) << "round " << i;
        SM_free(stale);
        EXPECT_EQ(SM_validate(handle), 0) << "round " << i;
        EXPECT_EQ(SM_validate(block), 0) << "round " << i;
        SM_free(handle);
        SM_free(block);
    }
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), kRounds);

    // Several pages' worth of every size, empty ones too, all freed: their
    // pages are emptied.
    std::vector<void *> handles;
    for (int i = 0; i < 1000; ++i)
        handles.push_back(SM_alloc_handle(i < 300 ? 0 : i % 40));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_EQ(SM_validate(handles[i]), 0) << "handle " << i;
        EXPECT_EQ(SM_length(handles[i]), i < 300 ? 0 : static_cast<int>(i % 40));
    }
    for (void *handle : handles)
        SM_free(handle);
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), kRounds);
    for (void *handle : handles)
        EXPECT_NE(SM_validate(handle), 0);
    void *later = SM_alloc_handle(8);
    for (void *handle : handles)
        EXPECT_NE(handle, later);
    SM_free(later);
    EXPECT_EQ(LiveBlocks(), 0);
}

TEST(StorageManagerHandles, BadHandleSizesGiveNullAndAReport) {
    basalt_test::ClearReports();
    EXPECT_EQ(SM_alloc_handle(-1), nullptr);
    EXPECT_EQ(SM_alloc_handle(257), nullptr);
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 2);
    void *largest = SM_alloc_handle(256);
    EXPECT_EQ(SM_length(largest), 256);
    SM_free(largest);
    EXPECT_EQ(LiveBlocks(), 0);
}

TEST(StorageManagerArea, ReallocGrowsKeepingContent) {
    SM_area_t area = SM_ask_threadsafe_area();
    ASSERT_NE(area, nullptr);
    auto *values = static_cast<int *>(SM_realloc_in_area(area, nullptr, 16 * sizeof(int)));
    ASSERT_NE(values, nullptr);
    for (int i = 0; i < 16; ++i)
        values[i] = i * i;
    values = static_cast<int *>(SM_realloc_in_area(area, values, 32 * sizeof(int)));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(SM_length(values), static_cast<int>(32 * sizeof(int)));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(values[i], i * i);
    SM_free(values);
    EXPECT_EQ(LiveBlocks(), 0);

    basalt_test::ClearReports();
    int other_area = 0;
    EXPECT_EQ(SM_realloc_in_area(reinterpret_cast<SM_area_t>(&other_area), nullptr, 8), nullptr);
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 1);
}

TEST(StorageManagerLeaks, CountsReturnToTheirStartAndShowALeak) {
    basalt_test::ScopedLeakCheck leaks;
    void *cpp = Orv::Memory::CppMemory::allocate(24);
    char *transient = SM_string_copy("t");
    void *persistent = SM_alloc_persistent(3);
    EXPECT_FALSE(leaks.Clean());
    EXPECT_EQ(basalt_test::LiveCppBlocks(), 1);
    std::string report = leaks.Report();
    EXPECT_NE(report.find("transient blocks: 0 before, 1 now"), std::string::npos) << report;
    EXPECT_NE(report.find("persistent blocks: 0 before, 1 now"), std::string::npos) << report;
    EXPECT_NE(report.find("C++ blocks: 0 before, 1 now"), std::string::npos) << report;
    Orv::Memory::CppMemory::free(cpp);
    SM_free(transient);
    SM_free(persistent);
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
    EXPECT_EQ(leaks.Report(), "");
}

}  // namespace
