// The test fixture's handles (records, counts and check), its log line and
// its blocks.
#include "keltest_fixture.hpp"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "basalt/error.h"
#include "basalt/sm.h"

namespace {

constexpr int kFirstCode = 69;
constexpr int kSecondCode = 0xBEEFEE;

// "Invalid pointer in internal object"; "First parameter is invalid".
constexpr int kNullHandleCode = 3520022;
constexpr int kBadHandleCode = 3520001;

int s_handles_made = 0;
int s_handles_disposed = 0;

} // namespace

// ---- handles, log and blocks ----------------------------------------------------

WJ_KELTEST_s *wjx_keltest_new_handle() {
    auto *handle =
        static_cast<WJ_KELTEST_s *>(SM_alloc_persistent(static_cast<int>(sizeof(WJ_KELTEST_s))));
    if (handle == nullptr)
        throw std::bad_alloc();
    handle->first_code = kFirstCode;
    handle->second_code = kSecondCode;
    handle->unused = 0;
    ++s_handles_made;
    return handle;
}

void wjx_keltest_handle_counts(int *made, int *disposed) {
    *made = s_handles_made;
    *disposed = s_handles_disposed;
}

void wjx_keltest_check_handle(const WJ_KELTEST_s *handle) {
    if (handle == nullptr)
        ERROR_raise(__FILE__, __LINE__, kNullHandleCode, "%s", "");
    if (handle->first_code != kFirstCode || handle->second_code != kSecondCode)
        ERROR_raise(__FILE__, __LINE__, kBadHandleCode, "Validation codes are wrong");
}

void wjx_keltest_log(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *text = SM_vsprintf(format, args);
    va_end(args);
    if (text == nullptr)
        return;
    ERROR_lprintf("%s", text);
    std::fputs(text, stdout);
    SM_free(text);
}

void wjx_keltest_append(std::string &line, const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *text = SM_vsprintf(format, args);
    va_end(args);
    if (text == nullptr)
        throw std::bad_alloc();
    line += text;
    SM_free(text);
}

void *wjx_keltest_block(int n, std::size_t size) {
    if (n < 0 || static_cast<unsigned long long>(n) * size > INT_MAX)
        throw std::bad_alloc();
    void *block = SM_alloc(static_cast<int>(static_cast<std::size_t>(n) * size));
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
