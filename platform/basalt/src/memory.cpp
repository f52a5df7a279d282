// Storage manager: every block carries a header just before its first byte
// with its size, its type and a check word made from its own address, so
// that a pointer can be checked (SM_validate, SM_ask_type, SM_length) and a
// bad or second free is reported instead of corrupting the heap, at a
// constant cost and with no lock on the way of small blocks: any thread may
// allocate and free at once. The live counts are atomic, and a free clears
// the check word with one compare-and-exchange, so that of two threads
// freeing one block only one succeeds.
//
// The header of a block never crosses into the page before the block's
// first byte, and a count per page says how many headers the storage
// manager holds there: a header is read only where that count is above 0,
// so a pointer into memory that is not mapped (a wild one, or one whose
// block went back to the system) is refused without being read. Under
// AddressSanitizer the bytes before a foreign pointer may be a redzone or
// freed memory: they are asked about first and never read.
//
// Nothing here is built on first use with a constructor or destroyed, so
// other libraries may allocate from their static initialisers and free from
// their exit handlers.
#include "basalt/sm.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <sys/mman.h>

#include "basalt/error.h"
#include "basalt/testing_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define BASALT_SM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BASALT_SM_ASAN 1
#endif
#endif
#ifdef BASALT_SM_ASAN
#include <sanitizer/asan_interface.h>
#endif

struct SM_area_s {
    int unused;
};

namespace basalt {
namespace memory {

namespace {

// Lies just before a block's first byte.
struct Header {
    std::atomic<std::uint64_t> check; // the block's address mixed with kLive; 0 once freed
    std::int32_t size;   // bytes asked for
    std::int16_t type;   // SM_TYPE_TRANSIENT or SM_TYPE_PERSISTENT
    std::int16_t offset; // from what malloc gave to the block's first byte
};
static_assert(sizeof(Header) == 16, "the header keeps malloc's alignment");

constexpr std::uint64_t kLive = 0x5B1C0DE5A1100CA7ull;
constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kHeader = sizeof(Header);

std::uint64_t check_of(const void *block) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block)) ^ kLive;
}

std::atomic<long> live[2] = {{0}, {0}}; // indexed by SM_TYPE_TRANSIENT / SM_TYPE_PERSISTENT
std::atomic<long> cpp_live{0};

SM_area_s threadsafe_area{0};

// Headers held per page of the address space: a table of leaves, each a
// count for every page of 1 GiB, made when a block first lands in its
// range and never freed. A page whose count is above 0 holds a header of a
// block that has not gone back to malloc, so it is mapped. Addresses above
// 48 bits are not covered; no block is made there.
using PageCount = std::atomic<std::uint32_t>;
constexpr unsigned kPageShift = 12;
constexpr unsigned kLeafBits = 18;
constexpr unsigned kRootBits = 48 - kPageShift - kLeafBits;
constexpr std::size_t kLeafBytes = sizeof(PageCount) << kLeafBits;
static_assert(kPage == std::uintptr_t{1} << kPageShift, "one count per page");
std::atomic<PageCount *> page_leaves[std::size_t{1} << kRootBits];

// The count of the page holding address; null when its leaf is not made
// (and make is false, or it cannot be made) or the address is not covered.
PageCount *page_count(std::uintptr_t address, bool make) {
    const std::uintptr_t page = address >> kPageShift;
    const std::uintptr_t root = page >> kLeafBits;
    if (root >= (std::uintptr_t{1} << kRootBits))
        return nullptr;
    PageCount *leaf = page_leaves[root].load(std::memory_order_acquire);
    if (leaf == nullptr && make) {
        void *room = mmap(nullptr, kLeafBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (room == MAP_FAILED)
            return nullptr;
        // Zeroed memory is a leaf of counts of 0; of two threads making the
        // same leaf, the second gives its room back.
        auto *made = static_cast<PageCount *>(room);
        if (page_leaves[root].compare_exchange_strong(leaf, made, std::memory_order_acq_rel))
            leaf = made;
        else
            munmap(room, kLeafBytes);
    }
    return leaf != nullptr ? &leaf[page & ((std::uintptr_t{1} << kLeafBits) - 1)] : nullptr;
}

// Where malloc's room raw puts its block: one header in, or two when one
// would leave the header on the page before the block.
std::uintptr_t block_in(void *raw) {
    std::uintptr_t block = reinterpret_cast<std::uintptr_t>(raw) + kHeader;
    if (block % kPage < kHeader)
        block += kHeader;
    return block;
}

// The header of p when p is the start of a live block, else null.
Header *header_of(const void *p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    // Blocks are aligned as malloc aligns, and their headers never start on
    // the page before them.
    if (p == nullptr || address % alignof(std::uint64_t) != 0 || address % kPage < kHeader)
        return nullptr;
    const PageCount *count = page_count(address - kHeader, false);
    if (count == nullptr || count->load(std::memory_order_relaxed) == 0)
        return nullptr;
    auto *header = reinterpret_cast<Header *>(address - kHeader);
#ifdef BASALT_SM_ASAN
    if (__asan_region_is_poisoned(header, kHeader) != nullptr)
        return nullptr;
#endif
    if (header->check.load(std::memory_order_acquire) != check_of(p))
        return nullptr;
    return header;
}

// Gives malloc's room back; its page stops counting the header first, so
// that no check reads the header once the room may be unmapped.
void give_back(void *raw) {
    page_count(block_in(raw) - kHeader, false)->fetch_sub(1, std::memory_order_relaxed);
    std::free(raw);
}

// A freed block's room is not handed out again at once: a pointer used
// after its free, or freed twice, would otherwise meet a new block at the
// same address and pass every check, or meet memory that is no longer
// mapped. The last blocks freed wait before they reach free(), their check
// word 0 meanwhile: small ones (those malloc reuses first) in a ring of
// slots that needs no lock; larger ones, rarer, in a queue under a lock
// that holds up to a budget of bytes. A block larger than the whole budget
// goes back at once: held, it would keep its room from the next block of
// its size. Under AddressSanitizer blocks are freed at once: its own
// quarantine catches more than this one could.
#ifndef BASALT_SM_ASAN
constexpr std::size_t kRetiredSlots = 256;
constexpr std::size_t kRetiredMaxBytes = 4096;
std::atomic<void *> retired[kRetiredSlots];
std::atomic<std::size_t> next_retired{0};

constexpr std::size_t kLargeSlots = 64;
constexpr std::size_t kLargeBudget = std::size_t{64} << 20;
struct Retired {
    void *raw;
    std::size_t bytes;
};
std::mutex large_lock;
Retired large[kLargeSlots];
std::size_t large_first = 0;
std::size_t large_count = 0;
std::size_t large_bytes = 0;

// Under large_lock: the oldest large block waiting goes back to malloc.
void give_back_oldest_large() {
    give_back(large[large_first].raw);
    large_bytes -= large[large_first].bytes;
    large_first = (large_first + 1) % kLargeSlots;
    --large_count;
}

void retire_large(void *raw, std::size_t bytes) {
    if (bytes > kLargeBudget) {
        give_back(raw);
        return;
    }
    std::lock_guard<std::mutex> hold(large_lock);
    if (large_count == kLargeSlots)
        give_back_oldest_large();
    large[(large_first + large_count) % kLargeSlots] = Retired{raw, bytes};
    ++large_count;
    large_bytes += bytes;
    while (large_bytes > kLargeBudget)
        give_back_oldest_large();
}
#endif

void retire(void *raw, std::size_t bytes) {
#ifndef BASALT_SM_ASAN
    if (bytes > kRetiredMaxBytes) {
        retire_large(raw, bytes);
        return;
    }
    const std::size_t slot = next_retired.fetch_add(1, std::memory_order_relaxed) % kRetiredSlots;
    raw = retired[slot].exchange(raw, std::memory_order_acq_rel);
    if (raw == nullptr)
        return;
#else
    (void)bytes;
#endif
    give_back(raw);
}

// Every block held back goes back to malloc; false when none was held.
bool give_back_held() {
#ifndef BASALT_SM_ASAN
    bool any = false;
    for (std::atomic<void *> &slot : retired) {
        if (void *raw = slot.exchange(nullptr, std::memory_order_acq_rel)) {
            give_back(raw);
            any = true;
        }
    }
    std::lock_guard<std::mutex> hold(large_lock);
    any = any || large_count > 0;
    while (large_count > 0)
        give_back_oldest_large();
    return any;
#else
    return false;
#endif
}

// Room from malloc; when there is none, the blocks held back are given back
// and it is asked for once more.
void *room_for(std::size_t bytes, bool zeroed) {
    void *raw = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    if (raw == nullptr && give_back_held())
        raw = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    return raw;
}

void *Allocate(long size, int type, bool zeroed, const char *who) {
    if (size < 0 || size > INT_MAX - static_cast<long>(2 * kHeader)) {
        ERROR_internal(__FILE__, __LINE__, "%s: bad block size %ld", who, size);
        return nullptr;
    }
    // Room for the header twice over: when the block would start within a
    // header's length of a page start, it starts one header later.
    const std::size_t bytes = static_cast<std::size_t>(size) + 2 * kHeader;
    void *raw = room_for(bytes, zeroed);
    if (!raw) {
        ERROR_internal(__FILE__, __LINE__, "%s: out of memory for %ld bytes", who, size);
        return nullptr;
    }
    const std::uintptr_t block = block_in(raw);
    PageCount *count = page_count(block - kHeader, true);
    if (count == nullptr && give_back_held())
        count = page_count(block - kHeader, true);
    if (count == nullptr) {
        std::free(raw);
        ERROR_internal(__FILE__, __LINE__, "%s: no room to keep track of %ld bytes", who, size);
        return nullptr;
    }
    auto *header = new (reinterpret_cast<void *>(block - kHeader)) Header;
    header->size = static_cast<std::int32_t>(size);
    header->type = static_cast<std::int16_t>(type);
    header->offset = static_cast<std::int16_t>(block - reinterpret_cast<std::uintptr_t>(raw));
    void *p = reinterpret_cast<void *>(block);
    header->check.store(check_of(p), std::memory_order_release);
    count->fetch_add(1, std::memory_order_relaxed);
    live[type].fetch_add(1, std::memory_order_relaxed);
    return p;
}

// Handle blocks: small persistent blocks whose address no other block of
// the process ever takes, so that a pointer kept past its free stays
// refused for good. They are carved in turn from runs of pages mapped for
// them and never unmapped. A handle page counts, besides its headers, one
// more while blocks are carved from it; the last block freed on a page that
// is no longer carved from empties it (MADV_DONTNEED): it holds no memory
// then, yet stays mapped and reads as zeros, and its addresses are never
// carved again. A handle block is marked by offset 0.
constexpr std::size_t kHandleRun = std::size_t{1} << 20;
constexpr long kHandleMaxSize = 256;
std::mutex handle_lock;
std::uintptr_t handle_page = 0;     // the page blocks are carved from, 0 before the first
std::uintptr_t handle_used = kPage; // bytes of it carved
std::uintptr_t handle_run_next = 0; // the next page of the run not yet carved from
std::uintptr_t handle_run_end = 0;

// A handle page's count dropped by one; the last one out empties the page.
void drop_handle_page_count(std::uintptr_t page) {
    if (page_count(page, false)->fetch_sub(1, std::memory_order_acq_rel) == 1)
        madvise(reinterpret_cast<void *>(page), kPage, MADV_DONTNEED);
}

// Under handle_lock: carving goes on from a fresh page; false when there is
// none to be had.
bool next_handle_page() {
    if (handle_run_next == handle_run_end) {
        void *run = mmap(nullptr, kHandleRun, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (run == MAP_FAILED && give_back_held())
            run = mmap(nullptr, kHandleRun, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (run == MAP_FAILED)
            return false;
        handle_run_next = reinterpret_cast<std::uintptr_t>(run);
        handle_run_end = handle_run_next + kHandleRun;
    }
    PageCount *count = page_count(handle_run_next, true);
    if (count == nullptr && give_back_held())
        count = page_count(handle_run_next, true);
    if (count == nullptr)
        return false;
    count->fetch_add(1, std::memory_order_relaxed);
    if (handle_page != 0)
        drop_handle_page_count(handle_page);
    handle_page = handle_run_next;
    handle_run_next += kPage;
    handle_used = 0;
    return true;
}

void *AllocateHandle(long size, const char *who) {
    if (size < 0 || size > kHandleMaxSize) {
        ERROR_internal(__FILE__, __LINE__, "%s: bad handle size %ld", who, size);
        return nullptr;
    }
    // Header and block, the block at least 16 bytes, so that even a block of
    // 0 bytes starts on its header's page.
    const std::uintptr_t slot =
        kHeader + ((static_cast<std::uintptr_t>(size > 0 ? size : 1) + 15) & ~std::uintptr_t{15});
    std::lock_guard<std::mutex> hold(handle_lock);
    if (handle_used + slot > kPage && !next_handle_page()) {
        ERROR_internal(__FILE__, __LINE__, "%s: out of memory for a handle of %ld bytes", who,
                       size);
        return nullptr;
    }
    const std::uintptr_t block = handle_page + handle_used + kHeader;
    handle_used += slot;
    auto *header = new (reinterpret_cast<void *>(block - kHeader)) Header;
    header->size = static_cast<std::int32_t>(size);
    header->type = SM_TYPE_PERSISTENT;
    header->offset = 0;
    void *p = reinterpret_cast<void *>(block);
    header->check.store(check_of(p), std::memory_order_release);
    page_count(handle_page, false)->fetch_add(1, std::memory_order_relaxed);
    live[SM_TYPE_PERSISTENT].fetch_add(1, std::memory_order_relaxed);
    return p;
}

// Frees a block; false when p is not a live block, or another thread
// freed it first.
bool Release(void *p) {
    Header *header = header_of(p);
    if (header == nullptr)
        return false;
    std::uint64_t check = check_of(p);
    if (!header->check.compare_exchange_strong(check, 0, std::memory_order_acq_rel))
        return false;
    live[header->type].fetch_sub(1, std::memory_order_relaxed);
    if (header->offset == 0)
        drop_handle_page_count(reinterpret_cast<std::uintptr_t>(p) & ~(kPage - 1));
    else
        retire(static_cast<char *>(p) - header->offset,
               static_cast<std::size_t>(header->size) + 2 * kHeader);
    return true;
}

// A new block of the same type holding the first `keep` bytes of the old one;
// the old block is freed. Always moves, so that a caller still holding the old
// pointer is caught by the sanitizers rather than working by luck.
void *Move(void *block, long size, long keep, const char *who) {
    const Header *header = header_of(block);
    if (header == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "%s: %p is not a storage-manager block", who, block);
        return nullptr;
    }
    void *moved = Allocate(size, header->type, false, who);
    if (!moved)
        return nullptr;
    if (keep > header->size)
        keep = header->size;
    if (keep > size)
        keep = size;
    if (keep > 0)
        std::memcpy(moved, block, static_cast<std::size_t>(keep));
    Release(block);
    return moved;
}

char *Copy(const char *s, std::size_t length, int type, const char *who) {
    if (length >= static_cast<std::size_t>(INT_MAX)) {
        ERROR_internal(__FILE__, __LINE__, "%s: string too long", who);
        return nullptr;
    }
    char *copy = static_cast<char *>(Allocate(static_cast<long>(length) + 1, type, false, who));
    if (!copy)
        return nullptr;
    if (length)
        std::memcpy(copy, s, length);
    copy[length] = '\0';
    return copy;
}

char *Format(int type, const char *who, const char *fmt, va_list args) {
    if (!fmt) {
        ERROR_internal(__FILE__, __LINE__, "%s: no format", who);
        return nullptr;
    }
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (length < 0) {
        ERROR_internal(__FILE__, __LINE__, "%s: cannot format \"%s\"", who, fmt);
        return nullptr;
    }
    char *text = static_cast<char *>(Allocate(static_cast<long>(length) + 1, type, false, who));
    if (!text)
        return nullptr;
    std::vsnprintf(text, static_cast<std::size_t>(length) + 1, fmt, args);
    return text;
}

} // namespace
} // namespace memory
} // namespace basalt

using namespace basalt::memory;

extern "C" {

void *SM_alloc(int size) { return Allocate(size, SM_TYPE_TRANSIENT, false, "SM_alloc"); }

void *SM_alloc_persistent(int size) {
    return Allocate(size, SM_TYPE_PERSISTENT, false, "SM_alloc_persistent");
}

void *SM_alloc_handle(int size) {
    return AllocateHandle(size, "SM_alloc_handle");
}

void *SM_calloc_persistent(int count, int size) {
    if (count < 0 || size < 0 || (size > 0 && count > INT_MAX / size)) {
        ERROR_internal(__FILE__, __LINE__, "SM_calloc_persistent: bad size %d x %d", count, size);
        return nullptr;
    }
    return Allocate(static_cast<long>(count) * size, SM_TYPE_PERSISTENT, true,
                    "SM_calloc_persistent");
}

void SM_free(void *block) {
    if (!block)
        return;
    if (!Release(block))
        ERROR_internal(__FILE__, __LINE__, "SM_free: %p is not a storage-manager block", block);
}

char *SM_string_copy(const char *s) {
    return s ? Copy(s, std::strlen(s), SM_TYPE_TRANSIENT, "SM_string_copy") : nullptr;
}

char *SM_string_copy_persistent(const char *s) {
    return s ? Copy(s, std::strlen(s), SM_TYPE_PERSISTENT, "SM_string_copy_persistent")
             : nullptr;
}

char *SM_string_ncopy(const char *s, int n) {
    if (!s)
        return nullptr;
    if (n < 0) {
        ERROR_internal(__FILE__, __LINE__, "SM_string_ncopy: bad length %d", n);
        return nullptr;
    }
    return Copy(s, strnlen(s, static_cast<std::size_t>(n)), SM_TYPE_TRANSIENT, "SM_string_ncopy");
}

char *SM_string_append(char *block, const char *text) {
    if (!block)
        return SM_string_copy(text ? text : "");
    const Header *header = header_of(block);
    if (header == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "SM_string_append: %p is not a storage-manager block",
                       static_cast<void *>(block));
        return nullptr;
    }
    // The block's own size bounds the old text, in case it lost its terminator.
    std::size_t old_length = strnlen(block, static_cast<std::size_t>(header->size));
    std::size_t add = text ? std::strlen(text) : 0;
    if (old_length + add >= static_cast<std::size_t>(INT_MAX)) {
        ERROR_internal(__FILE__, __LINE__, "SM_string_append: string too long");
        return nullptr;
    }
    // The text may lie within the block itself: it is copied out before
    // the block is freed.
    const long total = static_cast<long>(old_length + add);
    char *moved = static_cast<char *>(Allocate(total + 1, header->type, false, "SM_string_append"));
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, old_length);
    if (add)
        std::memcpy(moved + old_length, text, add);
    moved[total] = '\0';
    Release(block);
    return moved;
}

char *SM_sprintf(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    char *text = Format(SM_TYPE_TRANSIENT, "SM_sprintf", fmt, args);
    va_end(args);
    return text;
}

char *SM_sprintf_persistent(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    char *text = Format(SM_TYPE_PERSISTENT, "SM_sprintf_persistent", fmt, args);
    va_end(args);
    return text;
}

char *SM_vsprintf(const char *fmt, va_list args) {
    return Format(SM_TYPE_TRANSIENT, "SM_vsprintf", fmt, args);
}

int SM_length(const void *block) {
    const Header *header = header_of(block);
    return header != nullptr ? header->size : -1;
}

int SM_validate(const void *p) { return header_of(p) != nullptr ? 0 : 1; }

int SM_ask_type(const void *p) {
    const Header *header = header_of(p);
    return header != nullptr ? static_cast<int>(header->type) : static_cast<int>(SM_TYPE_NONE);
}

SM_area_t SM_ask_threadsafe_area(void) { return &threadsafe_area; }

void *SM_realloc_in_area(SM_area_t area, void *block, int size) {
    if (area != &threadsafe_area) {
        ERROR_internal(__FILE__, __LINE__, "SM_realloc_in_area: unknown area %p",
                       static_cast<void *>(area));
        return nullptr;
    }
    if (!block)
        return Allocate(size, SM_TYPE_TRANSIENT, false, "SM_realloc_in_area");
    if (size < 0) {
        ERROR_internal(__FILE__, __LINE__, "SM_realloc_in_area: bad block size %d", size);
        return nullptr;
    }
    return Move(block, size, size, "SM_realloc_in_area");
}

} // extern "C"

namespace Orv {
namespace Memory {

void *CppMemory::allocate(std::size_t size) {
    void *p = room_for(size > 0 ? size : 1, false);
    if (!p)
        throw std::bad_alloc();
    cpp_live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void CppMemory::free(void *p) {
    if (!p)
        return;
    cpp_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

} // namespace Memory
} // namespace Orv

namespace basalt_test {

long LiveBlocks(BlockType type) {
    const long transient = live[SM_TYPE_TRANSIENT].load(std::memory_order_relaxed);
    const long persistent = live[SM_TYPE_PERSISTENT].load(std::memory_order_relaxed);
    switch (type) {
    case BlockType::Transient:
        return transient;
    case BlockType::Persistent:
        return persistent;
    case BlockType::Any:
        break;
    }
    return transient + persistent;
}

long LiveCppBlocks() { return cpp_live.load(std::memory_order_relaxed); }

bool IsSmBlock(const void *p) { return header_of(p) != nullptr; }

} // namespace basalt_test
