// Storage manager: every block carries a header just before its first byte
// with its size, its type and a check word made from its own address, so
// that a pointer can be checked (SM_validate, SM_ask_type, SM_length) and a
// bad or second free is reported instead of corrupting the heap, at a
// constant cost and with no lock: any thread may allocate and free at once.
// The live counts are atomic.
//
// The header of a block never crosses into the page before the block's
// first byte, so checking a pointer reads only the page the pointer itself
// points into (a pointer into memory that cannot be read at all is not
// something a caller can hold a string or array in). Under AddressSanitizer
// the bytes before a foreign pointer may be a redzone or freed memory: they
// are asked about first and never read.
//
// Nothing here is built on first use or destroyed, so other libraries may
// allocate from their static initialisers and free from their exit handlers.
#include "basalt/sm.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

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
    std::uint64_t check; // the block's address mixed with kLive; 0 once freed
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

// The header of p when p is the start of a live block, else null.
Header *header_of(const void *p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    // Blocks are aligned as malloc aligns, and their headers never start on
    // the page before them.
    if (p == nullptr || address % alignof(std::uint64_t) != 0 || address % kPage < kHeader)
        return nullptr;
    auto *header = reinterpret_cast<Header *>(address - kHeader);
#ifdef BASALT_SM_ASAN
    if (__asan_region_is_poisoned(header, kHeader) != nullptr)
        return nullptr;
#endif
    if (header->check != check_of(p))
        return nullptr;
    return header;
}

void *Allocate(long size, int type, bool zeroed, const char *who) {
    if (size < 0 || size > INT_MAX - static_cast<long>(2 * kHeader)) {
        ERROR_internal(__FILE__, __LINE__, "%s: bad block size %ld", who, size);
        return nullptr;
    }
    // Room for the header twice over: when the block would start within a
    // header's length of a page start, it starts one header later.
    const std::size_t bytes = static_cast<std::size_t>(size) + 2 * kHeader;
    void *raw = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!raw) {
        ERROR_internal(__FILE__, __LINE__, "%s: out of memory for %ld bytes", who, size);
        return nullptr;
    }
    std::uintptr_t block = reinterpret_cast<std::uintptr_t>(raw) + kHeader;
    if (block % kPage < kHeader)
        block += kHeader;
    auto *header = reinterpret_cast<Header *>(block - kHeader);
    header->size = static_cast<std::int32_t>(size);
    header->type = static_cast<std::int16_t>(type);
    header->offset = static_cast<std::int16_t>(block - reinterpret_cast<std::uintptr_t>(raw));
    void *p = reinterpret_cast<void *>(block);
    header->check = check_of(p);
    live[type].fetch_add(1, std::memory_order_relaxed);
    return p;
}

// A freed block's room is not handed out again at once: a pointer used
// after its free, or freed twice, would otherwise meet a new block at the
// same address and pass every check. The last blocks freed (small ones;
// they are the ones malloc reuses first) wait in a ring and reach free()
// only when pushed out; their check word stays 0 meanwhile. Under
// AddressSanitizer blocks are freed at once: its own quarantine catches
// more than this one could.
#ifndef BASALT_SM_ASAN
constexpr std::size_t kRetiredSlots = 256;
constexpr std::size_t kRetiredMaxBytes = 4096;
std::atomic<void *> retired[kRetiredSlots];
std::atomic<std::size_t> next_retired{0};
#endif

void retire(void *raw, std::size_t bytes) {
#ifndef BASALT_SM_ASAN
    if (bytes <= kRetiredMaxBytes) {
        const std::size_t slot =
            next_retired.fetch_add(1, std::memory_order_relaxed) % kRetiredSlots;
        raw = retired[slot].exchange(raw, std::memory_order_acq_rel);
    }
#else
    (void)bytes;
#endif
    std::free(raw);
}

// Frees a block; false when p is not a live block.
bool Release(void *p) {
    Header *header = header_of(p);
    if (header == nullptr)
        return false;
    // A second free of the same pointer finds no check word.
    header->check = 0;
    live[header->type].fetch_sub(1, std::memory_order_relaxed);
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
    long total = static_cast<long>(old_length + add);
    char *moved = static_cast<char *>(
        Move(block, total + 1, static_cast<long>(old_length), "SM_string_append"));
    if (!moved)
        return nullptr;
    if (add)
        std::memcpy(moved + old_length, text, add);
    moved[total] = '\0';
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
    void *p = std::malloc(size > 0 ? size : 1);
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
