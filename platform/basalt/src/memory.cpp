// Storage manager: every block is registered with its size and type, so that
// a pointer can be checked (SM_validate, SM_ask_type, SM_length) and a bad
// free is reported instead of corrupting the heap. One mutex guards the
// registry; any thread may allocate and free.
//
// The registry is built on first use and never destroyed, so that other
// libraries may allocate from their static initialisers and free from their
// exit handlers.
#include "basalt/sm.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "basalt/error.h"
#include "basalt/testing_memory.h"

struct SM_area_s {
    int unused;
};

namespace basalt {
namespace memory {

namespace {

struct BlockInfo {
    int size;
    int type;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void *, BlockInfo> blocks;
    long live[2] = {0, 0}; // indexed by SM_TYPE_TRANSIENT / SM_TYPE_PERSISTENT
};

Registry &registry() {
    static Registry *instance = new Registry;
    return *instance;
}

std::atomic<long> cpp_live{0};

SM_area_s threadsafe_area{0};

bool lookup(const void *p, BlockInfo *info) {
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    auto it = r.blocks.find(p);
    if (it == r.blocks.end())
        return false;
    if (info)
        *info = it->second;
    return true;
}

void *Allocate(long size, int type, bool zeroed, const char *who) {
    if (size < 0 || size > INT_MAX) {
        ERROR_internal(__FILE__, __LINE__, "%s: bad block size %ld", who, size);
        return nullptr;
    }
    // A block of size 0 is still a distinct block that must be freed.
    std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 1;
    void *p = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!p) {
        ERROR_internal(__FILE__, __LINE__, "%s: out of memory for %ld bytes", who, size);
        return nullptr;
    }
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    r.blocks[p] = BlockInfo{static_cast<int>(size), type};
    ++r.live[type];
    return p;
}

// Takes a block out of the registry; false when p is not a live block.
bool Release(void *p) {
    Registry &r = registry();
    {
        std::lock_guard<std::mutex> hold(r.mutex);
        auto it = r.blocks.find(p);
        if (it == r.blocks.end())
            return false;
        --r.live[it->second.type];
        r.blocks.erase(it);
    }
    std::free(p);
    return true;
}

// A new block of the same type holding the first `keep` bytes of the old one;
// the old block is freed. Always moves, so that a caller still holding the old
// pointer is caught by the sanitizers rather than working by luck.
void *Move(void *block, long size, long keep, const char *who) {
    BlockInfo info{};
    if (!lookup(block, &info)) {
        ERROR_internal(__FILE__, __LINE__, "%s: %p is not a storage-manager block", who, block);
        return nullptr;
    }
    void *moved = Allocate(size, info.type, false, who);
    if (!moved)
        return nullptr;
    if (keep > info.size)
        keep = info.size;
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
    BlockInfo info{};
    if (!lookup(block, &info)) {
        ERROR_internal(__FILE__, __LINE__, "SM_string_append: %p is not a storage-manager block",
                       static_cast<void *>(block));
        return nullptr;
    }
    // The block's own size bounds the old text, in case it lost its terminator.
    std::size_t old_length = strnlen(block, static_cast<std::size_t>(info.size));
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
    BlockInfo info{};
    return block && lookup(block, &info) ? info.size : -1;
}

int SM_validate(const void *p) { return p && lookup(p, nullptr) ? 0 : 1; }

int SM_ask_type(const void *p) {
    BlockInfo info{};
    return p && lookup(p, &info) ? info.type : SM_TYPE_NONE;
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
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    switch (type) {
    case BlockType::Transient:
        return r.live[SM_TYPE_TRANSIENT];
    case BlockType::Persistent:
        return r.live[SM_TYPE_PERSISTENT];
    case BlockType::Any:
        break;
    }
    return r.live[SM_TYPE_TRANSIENT] + r.live[SM_TYPE_PERSISTENT];
}

long LiveCppBlocks() { return cpp_live.load(std::memory_order_relaxed); }

bool IsSmBlock(const void *p) { return p && lookup(p, nullptr); }

} // namespace basalt_test
