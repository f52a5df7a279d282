// The test fixture's methods of arrays: ints, doubles, logicals, strings,
// texts, enums and colours, in and out. Input arrays are read only up to
// their count (none for a negative count); a null array with elements is
// refused. Output arrays are new storage-manager blocks of exactly their
// count, handed out only on success.
#include <string>

#include "basalt/error.h"
#include "basalt/sm.h"
#include "bindings/wj_kel_test_kel.hpp"
#include "keltest_fixture.hpp"

using Orv::Kel::KelTestChecks::Require;

namespace {

// The status of a call whose input is not the one expected.
constexpr int kUnexpectedInput = 65;
// The status of an enum array call refused.
constexpr int kRefused = 1;

// One log line: the count after the prefix, then each element.
template <class T, class Write>
void log_elements(const char *prefix, int count, const T *values, int n, Write write) {
    // The count is printed exactly as the caller passed it, but only n elements are appended, so a
    // negative count is shown as given with no elements after it.
    std::string line;
    wjx_keltest_append(line, prefix, count);
    for (int i = 0; i < n; ++i)
        write(line, values[i]);
    line += "\n";
    // The built line is passed as an argument to "%s" rather than used as the format, so a '%'
    // inside a logged string is not read as a conversion.
    wjx_keltest_log("%s", line.c_str());
}

void write_int(std::string &line, int value) {
    wjx_keltest_append(line, " %d", value);
}
void write_double(std::string &line, double value) {
    // %.15g keeps at most 15 significant digits, so 3 * 10.1, held as 30.299999999999997, logs as
    // 30.3.
    wjx_keltest_append(line, " %.15g", value);
}
void write_logical(std::string &line, bool value) {
    wjx_keltest_append(line, " %s", wjx_keltest_logical(value));
}
void write_string(std::string &line, const char *value) {
    // A null element logs as a bare NULL and an empty one as "", so the two stay distinguishable
    // in the log.
    if (value != nullptr)
        wjx_keltest_append(line, " \"%s\"", value);
    else
        line += " NULL";
}

// Each array's line shows the count its caller passed, but only its own checked number of elements
// is written.
void log_three(int ni, const int *i1, int i_count, int nd, const double *d1, int d_count, int nl,
               const bool *l1, int l_count) {
    log_elements("%d ints:", i_count, i1, ni, write_int);
    log_elements("%d doubles:", d_count, d1, nd, write_double);
    log_elements("%d logicals:", l_count, l1, nl, write_logical);
}

// The elements equal the expected strings, nulls included.
bool same_strings(int n, const char **values, std::initializer_list<const char *> expected) {
    // The sizes must match first, so values is never read past n. A null expected entry matches
    // only a null element, and the other entries are compared by wjx_keltest_same.
    if (n != static_cast<int>(expected.size()))
        return false;
    int i = 0;
    for (const char *e : expected) {
        const char *v = values[i++];
        if (e == nullptr ? v != nullptr : !wjx_keltest_same(v, e))
            return false;
    }
    return true;
}

// A new array of n values made by value(i), with its count.
template <class T, class Value> T *make_array(int n, Value value) {
    // For n of zero the fill loop does not run, and the block is returned as wjx_keltest_new_array
    // made it.
    T *block = wjx_keltest_new_array<T>(n);
    for (int i = 0; i < n; ++i)
        block[i] = value(i);
    return block;
}

// The enum array e of "KelTest.Enum3" whose element i is i mod 3 (so every
// third element is 1, no member of the enum).
WJ_KELTEST_ENUM3 *enum_cycle(int n) {
    // For example, n = 5 gives 0, 1, 2, 0, 1.
    return make_array<WJ_KELTEST_ENUM3>(n,
                                        [](int i) { return static_cast<WJ_KELTEST_ENUM3>(i % 3); });
}

} // namespace

int WJX_KELTEST_in_arrays(WJ_KELTEST_s *handle, int i1_count, const int *i1, int d1_count,
                          const double *d1, int l1_count, const bool *l1) {
    wjx_keltest_check_handle(handle);
    // Each array is checked against its own count before anything is logged, so a refusal leaves
    // no partial log entry.
    const int ni = wjx_keltest_elements(i1_count, i1, "i1");
    const int nd = wjx_keltest_elements(d1_count, d1, "d1");
    const int nl = wjx_keltest_elements(l1_count, l1, "l1");
    wjx_keltest_log("InArrays\n");
    log_three(ni, i1, i1_count, nd, d1, d1_count, nl, l1, l1_count);
    return 0;
}

int WJX_KELTEST_in_arrays2(WJ_KELTEST_s *handle, int i1_count, const int *i1, const double *d1,
                           const bool *l1) {
    wjx_keltest_check_handle(handle);
    const int ni = wjx_keltest_elements(i1_count, i1, "i1");
    // All three arrays share i1_count, but each pointer is checked on its own, so a null d1 with
    // i1_count of 3 is refused even when i1 is given.
    const int nd = wjx_keltest_elements(i1_count, d1, "d1");
    const int nl = wjx_keltest_elements(i1_count, l1, "l1");
    wjx_keltest_log("InArrays2\n");
    log_three(ni, i1, i1_count, nd, d1, i1_count, nl, l1, i1_count);
    return 0;
}

int WJX_KELTEST_in_string_array(WJ_KELTEST_s *handle, int s1_count, const char **s1) {
    wjx_keltest_check_handle(handle);
    const int n = wjx_keltest_elements(s1_count, s1, "s1");
    wjx_keltest_log("InStringArray\n");
    log_elements("%d strings:", s1_count, s1, n, write_string);
    return 0;
}

// Not checked: the handle is not looked at, and every string is logged
// before the arrays are compared.
int WJX_KELTEST_in_string_arrays(WJ_KELTEST_s *, int s1_count, const char **s1, int s2_count,
                                 const char **s2) {
    // Both arrays are checked before the header line, so a refused array logs nothing.
    const int n1 = wjx_keltest_elements(s1_count, s1, "s1");
    const int n2 = wjx_keltest_elements(s2_count, s2, "s2");
    wjx_keltest_log("InStringArrays\n");
    log_elements("First Array, %d strings:", s1_count, s1, n1, write_string);
    log_elements("Second Array, %d strings:", s2_count, s2, n2, write_string);
    // s1 must hold exactly five strings with the fifth null, and s2 exactly two with the second
    // empty. Anything else returns 65, with the log already written.
    if (!same_strings(n1, s1, {"A", "BB", "CCC", "DDDD", nullptr}) ||
        !same_strings(n2, s2, {"Another string", ""}))
        return kUnexpectedInput;
    return 0;
}

int WJX_KELTEST_out_string_array(WJ_KELTEST_s *handle, int *s1_count, char ***s1) {
    wjx_keltest_check_handle(handle);
    // Both out pointers are checked before the block is made, so a refused call allocates nothing.
    Require(s1_count, "s1");
    Require(s1, "s1");
    *s1 = make_array<char *>(3, [](int i) { return SM_sprintf("String %d", i); });
    *s1_count = 3;
    return 0;
}

int WJX_KELTEST_in_enum_array(WJ_KELTEST_s *handle, int e_count, const WJ_KELTEST_ENUM1 *e) {
    wjx_keltest_check_handle(handle);
    const int n = wjx_keltest_elements(e_count, e, "e");
    // The test is order-sensitive: Val1 followed by Val2 is refused. Short-circuiting reads e only
    // once n is 2.
    if (n != 2 || e[0] != WJ_KELTEST_ENUM1_Val2 || e[1] != WJ_KELTEST_ENUM1_Val1)
        return kRefused;
    return 0;
}

int WJX_KELTEST_out_enum_array(WJ_KELTEST_s *handle, int c, WJ_KELTEST_ENUM3 **e) {
    wjx_keltest_check_handle(handle);
    Require(e, "e");
    // Zero is refused here as well, unlike out_array2. With c = 0 the call returns 1 and *e is
    // left untouched.
    if (c <= 0)
        return kRefused;
    *e = enum_cycle(c);
    return 0;
}

int WJX_KELTEST_out_enum_array_2(WJ_KELTEST_s *handle, int *e_count, WJ_KELTEST_ENUM3 **e) {
    wjx_keltest_check_handle(handle);
    Require(e_count, "e");
    Require(e, "e");
    *e = enum_cycle(4);
    *e_count = 4;
    return 0;
}

int WJX_KELTEST_out_enum_array_3(WJ_KELTEST_s *handle, int *e_count, WJ_KELTEST_ENUM3 **e,
                                 bool *b1) {
    wjx_keltest_check_handle(handle);
    Require(e_count, "e");
    Require(e, "e");
    // Every out pointer, b1 included, is checked before enum_cycle allocates, so a null b1 leaves
    // no block behind.
    Require(b1, "b1");
    *e = enum_cycle(2);
    *e_count = 2;
    *b1 = true;
    return 0;
}

int WJX_KELTEST_out_enum_array_4(WJ_KELTEST_s *handle, int *e_count, WJ_KELTEST_ENUM3 **e,
                                 bool *b1) {
    wjx_keltest_check_handle(handle);
    Require(e_count, "e");
    Require(e, "e");
    Require(b1, "b1");
    *e = enum_cycle(5);
    *e_count = 5;
    *b1 = false;
    return 0;
}

// Wrong input is reported as an internal error, and the call still
// succeeds.
int WJX_KELTEST_in_text_array(WJ_KELTEST_s *handle, int s1_count, const TEXT_s **s1) {
    wjx_keltest_check_handle(handle);
    const int n = wjx_keltest_elements(s1_count, s1, "s1");
    wjx_keltest_log("InTextArray\n");
    wjx_keltest_log("%d strings:\n", s1_count);
    // The count is tested first. The elements are read only when both the given count and the
    // checked count are 2, so a short array is never indexed.
    if (s1_count != 2)
        ERROR_internal(__FILE__, __LINE__, "Expected 2 text strings");
    else if (n == 2 && (s1[0] == nullptr || s1[1] == nullptr))
        ERROR_internal(__FILE__, __LINE__, "Expected 2 non-null text strings");
    return 0;
}

int WJX_KELTEST_out_array(WJ_KELTEST_s *handle, int *i1_count, int **i1) {
    // The five ints are 7*i, that is 0 7 14 21 28. ret_array below adds 3, giving 3 10 17 24 31.
    wjx_keltest_check_handle(handle);
    Require(i1_count, "i1");
    Require(i1, "i1");
    *i1 = make_array<int>(5, [](int i) { return 7 * i; });
    *i1_count = 5;
    return 0;
}

int WJX_KELTEST_ret_array(WJ_KELTEST_s *handle, int *i1_count, int **i1) {
    wjx_keltest_check_handle(handle);
    Require(i1_count, "i1");
    Require(i1, "i1");
    *i1 = make_array<int>(5, [](int i) { return 7 * i + 3; });
    *i1_count = 5;
    return 0;
}

// A negative count is refused like that of an enum array.
int WJX_KELTEST_out_array2(WJ_KELTEST_s *handle, int c1, int **i1) {
    wjx_keltest_check_handle(handle);
    Require(i1, "i1");
    // A zero c1 passes and yields an empty block. The elements are computed unsigned, so a very
    // large index wraps instead of overflowing a signed int; i = 2 gives 7.
    if (c1 < 0)
        return kRefused;
    *i1 = make_array<int>(
        c1, [](int i) { return static_cast<int>(3u * static_cast<unsigned>(i) + 1u); });
    return 0;
}

int WJX_KELTEST_out_arrays(WJ_KELTEST_s *handle, int *i1_count, int **i1, double **d1, bool **l1) {
    wjx_keltest_check_handle(handle);
    Require(i1_count, "i1");
    Require(i1, "i1");
    Require(d1, "d1");
    Require(l1, "l1");
    // Ints 0..30 in steps of 5, doubles 0, 10.1 … 60.6, and logicals false, true alternating. All
    // three blocks are made before any out pointer is written.
    const int n = 7;
    int *ints = make_array<int>(n, [](int i) { return 5 * i; });
    double *doubles = make_array<double>(n, [](int i) { return i * 10.1; });
    bool *logicals = make_array<bool>(n, [](int i) { return i % 2 == 1; });
    *i1 = ints;
    *d1 = doubles;
    *l1 = logicals;
    *i1_count = n;
    return 0;
}

// ---- colours ---------------------------------------------------------------------------

int WJX_KELTEST_in_color_array(WJ_KELTEST_s *handle, int, const double *, int l1_count,
                               const int *l1) {
    // The first array's count and doubles are ignored; only l1 is checked and logged. Unlike
    // log_elements, the line carries no count.
    wjx_keltest_check_handle(handle);
    const int n = wjx_keltest_elements(l1_count, l1, "l1");
    std::string line = "In colors:";
    for (int i = 0; i < n; ++i)
        wjx_keltest_append(line, " %d", l1[i]);
    line += "\n";
    wjx_keltest_log("%s", line.c_str());
    return 0;
}

int WJX_KELTEST_out_color_array(WJ_KELTEST_s *handle, int *s1_count, int **s1) {
    wjx_keltest_check_handle(handle);
    Require(s1_count, "s1");
    Require(s1, "s1");
    const int colors[] = {1, 0, 3};
    *s1 = make_array<int>(3, [&](int i) { return colors[i]; });
    *s1_count = 3;
    return 0;
}

int WJX_KELTEST_ret_color_array(WJ_KELTEST_s *handle, int *i1_count, int **i1) {
    wjx_keltest_check_handle(handle);
    Require(i1_count, "i1");
    Require(i1, "i1");
    // Taken as colour ids, 4 lies outside the four-entry palette, which names it "Color 4" and
    // gives it black's rgb.
    const int colors[] = {2, 0, 4};
    *i1 = make_array<int>(3, [&](int i) { return colors[i]; });
    *i1_count = 3;
    return 0;
}
