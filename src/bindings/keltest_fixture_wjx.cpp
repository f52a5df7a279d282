// The test fixture's handles (records, counts, check, disposal), its log
// line, and its methods of plain values, enums, strings, texts, colours and
// errors. Each method checks the handle first (but Dispose and WriteToLog),
// then logs, then compares its inputs with the values it expects, and only
// then writes its outputs.
#include "keltest_fixture.hpp"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "basalt/error.h"
#include "basalt/seh.hpp"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "bindings/wj_kel_test_kel.hpp"

using Orv::Kel::KelTestChecks::Require;

namespace {

constexpr int kFirstCode = 69;
constexpr int kSecondCode = 0xBEEFEE;

// "Invalid pointer in internal object"; "First parameter is invalid".
constexpr int kNullHandleCode = 3520022;
constexpr int kBadHandleCode = 3520001;
// The status of a call whose input is not the one expected.
constexpr int kUnexpectedInput = 65;

int s_handles_made = 0;
int s_handles_disposed = 0;
// One colour for the whole process, shared by every handle.
int s_prime_color = 0;

const char kGreek[] = "It's all greek to me: \xce\xa0\xcf\x81\xce\xb5\xcf\x83\xce\xb2\xce\xb5"
                      "\xce\xaf\xce\xb1 \xcf\x84\xce\xb7\xcf\x82 \xce\x95\xce\xbb\xce\xbb\xce\xac"
                      "\xce\xb4\xce\xbf\xcf\x82";
static_assert(sizeof(kGreek) == 61, "the text and its terminating zero");

bool is_handle_block(const WJ_KELTEST_s *handle) {
    return SM_validate(handle) == 0 && SM_length(handle) == static_cast<int>(sizeof(WJ_KELTEST_s));
}

// Adds as the platform's 32-bit int does, without overflowing.
int wrapping_add(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

} // namespace

// ---- handles, log and blocks ----------------------------------------------------

// A handle is a storage-manager handle block: no later block takes its
// address, so a handle disposed of is refused for good, whatever is made
// after it.
WJ_KELTEST_s *wjx_keltest_new_handle() {
    auto *handle =
        static_cast<WJ_KELTEST_s *>(SM_alloc_handle(static_cast<int>(sizeof(WJ_KELTEST_s))));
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

// A handle is read only once it is known to be a live block of a handle's
// size: a disposed handle, or a pointer to anything else, is refused as a
// handle whose codes are wrong.
void wjx_keltest_check_handle(const WJ_KELTEST_s *handle) {
    if (handle == nullptr)
        ERROR_raise(__FILE__, __LINE__, kNullHandleCode, "%s", "");
    if (!is_handle_block(handle) || handle->first_code != kFirstCode ||
        handle->second_code != kSecondCode)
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

// ---- plain values and enums ----------------------------------------------------------

// The codes are not checked: a handle whose codes were overwritten is still
// disposed of. Null, a handle disposed of already or any other pointer is
// neither freed nor counted (another block is reported, not freed). The
// codes are cleared first; the block's address is never reused, so a
// handle used after its Dispose fails the check for good.
int WJX_KELTEST_dispose(WJ_KELTEST_s *handle) {
    if (handle == nullptr)
        return 0;
    if (!is_handle_block(handle)) {
        ERROR_internal(__FILE__, __LINE__, "Dispose: %p is not a KelTest handle",
                       static_cast<void *>(handle));
        return 0;
    }
    handle->first_code = 0;
    handle->second_code = 0;
    SM_free(handle);
    ++s_handles_disposed;
    return 0;
}

int WJX_KELTEST_write_to_log(WJ_KELTEST_s *, const char *s) {
    wjx_keltest_log("%s", wjx_keltest_text(s));
    return 0;
}

int WJX_KELTEST_no_args(WJ_KELTEST_s *handle) {
    wjx_keltest_check_handle(handle);
    wjx_keltest_log("NoArgs\n");
    return 0;
}

int WJX_KELTEST_in_simple(WJ_KELTEST_s *handle, int i1, double d1, const char *s1, bool l1) {
    wjx_keltest_check_handle(handle);
    wjx_keltest_log("InSimple %d %.15g %s %s\n", i1, d1, wjx_keltest_text(s1),
                    wjx_keltest_logical(l1));
    if (i1 != 1 || d1 != 2.0 || !wjx_keltest_same(s1, "Two") || l1) {
        std::printf("WJX_KELTEST_in_simple: input values not as expected\n");
        return kUnexpectedInput;
    }
    return 0;
}

int WJX_KELTEST_out_simple(WJ_KELTEST_s *handle, int *i1, double *d1, bool *l1) {
    wjx_keltest_check_handle(handle);
    Require(i1, "i1");
    Require(d1, "d1");
    Require(l1, "l1");
    wjx_keltest_log("OutSimple %d %.15g %s\n", 42, 42.42, wjx_keltest_logical(true));
    *i1 = 42;
    *d1 = 42.42;
    *l1 = true;
    return 0;
}

int WJX_KELTEST_ret_int(WJ_KELTEST_s *handle, int i1, int *i2) {
    wjx_keltest_check_handle(handle);
    Require(i2, "i2");
    const int result = wrapping_add(i1, 3);
    wjx_keltest_log("RetInt %d => %d\n", i1, result);
    *i2 = result;
    return 0;
}

int WJX_KELTEST_ret_double(WJ_KELTEST_s *handle, double d1, double *d2) {
    wjx_keltest_check_handle(handle);
    Require(d2, "d2");
    wjx_keltest_log("RetDouble %.15g => %.15g\n", d1, -d1);
    *d2 = -d1;
    return 0;
}

int WJX_KELTEST_ret_logical(WJ_KELTEST_s *handle, bool l1, bool *l2) {
    wjx_keltest_check_handle(handle);
    Require(l2, "l2");
    wjx_keltest_log("RetLogical %s => %s\n", wjx_keltest_logical(l1), wjx_keltest_logical(l1));
    *l2 = l1;
    return 0;
}

int WJX_KELTEST_ret_enum(WJ_KELTEST_s *handle, WJ_KELTEST_ENUM1 e1, WJ_KELTEST_ENUM2 *e2) {
    wjx_keltest_check_handle(handle);
    Require(e2, "e2");
    *e2 = e1 == WJ_KELTEST_ENUM1_Val1 ? WJ_KELTEST_ENUM2_Val2 : WJ_KELTEST_ENUM2_Val1;
    return 0;
}

namespace {

// "Val1" gives "Val2" and "Val2" gives "Val1", both known; any other value
// gives the next number, unknown.
int out_enum(WJ_KELTEST_s *handle, WJ_KELTEST_ENUM1 e1, bool *b1, WJ_KELTEST_ENUM2 *e2) {
    wjx_keltest_check_handle(handle);
    Require(b1, "b1");
    Require(e2, "e2");
    if (e1 == WJ_KELTEST_ENUM1_Val1 || e1 == WJ_KELTEST_ENUM1_Val2) {
        *e2 = e1 == WJ_KELTEST_ENUM1_Val1 ? WJ_KELTEST_ENUM2_Val2 : WJ_KELTEST_ENUM2_Val1;
        *b1 = true;
    } else {
        *e2 = static_cast<WJ_KELTEST_ENUM2>(wrapping_add(static_cast<int>(e1), 1));
        *b1 = false;
    }
    return 0;
}

} // namespace

int WJX_KELTEST_out_enum(WJ_KELTEST_s *handle, WJ_KELTEST_ENUM1 e1, bool *b1,
                         WJ_KELTEST_ENUM2 *e2) {
    return out_enum(handle, e1, b1, e2);
}

int WJX_KELTEST_out_enum_2(WJ_KELTEST_s *handle, WJ_KELTEST_ENUM1 e1, bool *b1,
                           WJ_KELTEST_ENUM2 *e2) {
    return out_enum(handle, e1, b1, e2);
}

// ---- strings and texts -------------------------------------------------------------

// Logged to the system log only.
int WJX_KELTEST_ret_string(WJ_KELTEST_s *handle, const char *s1, char **s2) {
    wjx_keltest_check_handle(handle);
    Require(s2, "s2");
    const char result[] = "A constant result";
    ERROR_lprintf("RetString %s => %s\n", wjx_keltest_text(s1), result);
    *s2 = SM_string_copy(result);
    return 0;
}

int WJX_KELTEST_ret_string_free(WJ_KELTEST_s *handle, const char *s1, char **s2) {
    wjx_keltest_check_handle(handle);
    Require(s2, "s2");
    const char result[] = "An allocated result";
    wjx_keltest_log("RetStringFree %s => %s\n", wjx_keltest_text(s1), result);
    *s2 = SM_string_copy(result);
    return 0;
}

// The text is compared as a string: a shorter text is never read past its
// end, and a null text matches nothing.
int WJX_KELTEST_ret_text(WJ_KELTEST_s *handle, const TEXT_s *s1, TEXT_s **s2) {
    wjx_keltest_check_handle(handle);
    Require(s2, "s2");
    if (!wjx_keltest_same_text(s1, kGreek)) {
        std::printf("WJX_KELTEST_ret_text: input string not as expected\n");
        return kUnexpectedInput;
    }
    TEXT_s *result = TEXT_append(TEXT_copy(s1), " and more");
    if (result == nullptr)
        throw std::bad_alloc();
    *s2 = result;
    return 0;
}

// ---- colours -------------------------------------------------------------------------

int WJX_KELTEST_get_prime_color(WJ_KELTEST_s *handle, int *s1) {
    wjx_keltest_check_handle(handle);
    Require(s1, "s1");
    *s1 = s_prime_color;
    return 0;
}

int WJX_KELTEST_set_prime_color(WJ_KELTEST_s *handle, int s1) {
    wjx_keltest_check_handle(handle);
    s_prime_color = s1;
    return 0;
}

int WJX_KELTEST_in_color(WJ_KELTEST_s *handle, double, int s1) {
    wjx_keltest_check_handle(handle);
    wjx_keltest_log("In color %d\n", s1);
    return 0;
}

int WJX_KELTEST_out_color(WJ_KELTEST_s *handle, double *d1, int *l1) {
    wjx_keltest_check_handle(handle);
    Require(d1, "d1");
    Require(l1, "l1");
    *d1 = 0.7;
    *l1 = 4;
    return 0;
}

int WJX_KELTEST_ret_color(WJ_KELTEST_s *handle, int i1, int *i2) {
    wjx_keltest_check_handle(handle);
    Require(i2, "i2");
    *i2 = i1;
    return 0;
}

// ---- errors --------------------------------------------------------------------------

int WJX_KELTEST_raise_error(WJ_KELTEST_s *handle, int errorCode) {
    wjx_keltest_check_handle(handle);
    ERROR_raise(__FILE__, __LINE__, errorCode, "raise");
}

int WJX_KELTEST_return_error(WJ_KELTEST_s *handle, int errorCode) {
    wjx_keltest_check_handle(handle);
    return errorCode;
}

// An access violation, as a structured exception: the guarded entry
// answers 65. Should a filter resume it, the call fails all the same.
int WJX_KELTEST_seg_violation(WJ_KELTEST_s *handle, int *) {
    wjx_keltest_check_handle(handle);
    basalt::seh::RaiseException(basalt::seh::kAccessViolation);
    return kUnexpectedInput;
}
