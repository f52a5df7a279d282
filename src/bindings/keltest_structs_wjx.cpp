// The test fixture's methods of structs and variants. Strings and texts in
// structs are compared as strings (null equals nothing), and a copy of a
// struct keeps a null string or text null.
#include <cstdio>
#include <new>

#include "basalt/error.h"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "bindings/wj_kel_test_kel.hpp"
#include "kelcore/variant.hpp"
#include "keltest_fixture.hpp"

using Orv::Kel::KelTestChecks::Require;

namespace {

// The text expected with the -23 Struct1 in WJX_KELTEST_in_struct1. Adjacent literals join into
// one string, so the three pieces form a single value.
const char kGreek[] = "It's all greek to me: \xce\xa0\xcf\x81\xce\xb5\xcf\x83\xce\xb2\xce\xb5"
                      "\xce\xaf\xce\xb1 \xcf\x84\xce\xb7\xcf\x82 \xce\x95\xce\xbb\xce\xbb\xce\xac"
                      "\xce\xb4\xce\xbf\xcf\x82";
// The text expected on the "Moo" element in WJX_KELTEST_in_struct1_array.
const char kTis[] = "\xcf\x84\xce\xb7\xcf\x82";
// The text that WJX_KELTEST_out_struct1 creates.
const char kPresveia[] = "\xce\xa0\xcf\x81\xce\xb5\xcf\x83\xce\xb2\xce\xb5\xce\xaf\xce\xb1";

// A Struct1 as expected: the string and text compared as strings, a null
// text expected as null.
bool is_struct1(const WJ_KELTEST_struct1 &s, int i, double d, const char *string,
                const char *text) {
    if (s.I != i || s.D != d || !wjx_keltest_same(s.S, string))
        return false;
    return text == nullptr ? s.T == nullptr : wjx_keltest_same_text(s.T, text);
}

char *persistent_copy(const char *s) {
    return s != nullptr ? SM_string_copy_persistent(s) : nullptr;
}
TEXT_s *text_copy(const TEXT_s *t) {
    return t != nullptr ? TEXT_copy(t) : nullptr;
}

// A copy of a Struct1 with its own string (persistent) and text.
WJ_KELTEST_struct1 copy_struct1(const WJ_KELTEST_struct1 &s) {
    WJ_KELTEST_struct1 copy = s;
    copy.S = persistent_copy(s.S);
    copy.T = text_copy(s.T);
    return copy;
}

void log_struct1(const char *prefix, const WJ_KELTEST_struct1 &s) {
    // %.15g prints up to 15 significant digits, so -1.1e-8 prints as -1.1e-08.
    wjx_keltest_log("%s%d %.15g %s\n", prefix, s.I, s.D, wjx_keltest_text(s.S));
}

} // namespace

// ---- structs ---------------------------------------------------------------------------

int WJX_KELTEST_in_struct2(WJ_KELTEST_s *handle, WJ_KELTEST_struct2 *s) {
    wjx_keltest_check_handle(handle);
    Require(s, "s");
    wjx_keltest_log("InStruct2: %.15g %.15g\n", s->X, s->Y);
    return 0;
}

int WJX_KELTEST_out_struct2(WJ_KELTEST_s *handle, WJ_KELTEST_struct2 *s) {
    wjx_keltest_check_handle(handle);
    Require(s, "s");
    // The logged values are the constants written just below, so the caller always gets X 2 and Y
    // 3.
    wjx_keltest_log("OutStruct2: %.15g %.15g\n", 2.0, 3.0);
    s->X = 2.0;
    s->Y = 3.0;
    return 0;
}

// Wrong input is reported as an internal error, and the call still
// succeeds.
int WJX_KELTEST_in_struct1(WJ_KELTEST_s *handle, WJ_KELTEST_struct1 *s) {
    wjx_keltest_check_handle(handle);
    Require(s, "s");
    log_struct1("InStruct1: ", *s);
    // Exactly two inputs are accepted: (99, 12.34, "Quack", no text) or (-23, -1.1e-8, "Frack",
    // kGreek).
    if (!is_struct1(*s, 99, 12.34, "Quack", nullptr) &&
        !is_struct1(*s, -23, -1.1e-8, "Frack", kGreek))
        ERROR_internal(__FILE__, __LINE__, "Input to inStruct1 wrong");
    return 0;
}

int WJX_KELTEST_in_struct3(WJ_KELTEST_s *handle, WJ_KELTEST_struct3 *s) {
    wjx_keltest_check_handle(handle);
    Require(s, "s");
    wjx_keltest_log("InStruct3:\n");
    // Every field listed must match. S1.T is not checked, and Flag must be false.
    const bool expected = !s->Flag && s->I == 123 && s->S1.I == -8 && s->S1.D == -0.004 &&
                          wjx_keltest_same(s->S1.S, "The struct 1") && s->S.X == 1.5 &&
                          s->S.Y == 2.5 && s->E == WJ_KELTEST_ENUM3_Val2;
    if (!expected)
        ERROR_internal(__FILE__, __LINE__, "bad values in InStruct3");
    return 0;
}

int WJX_KELTEST_out_struct3(WJ_KELTEST_s *handle, WJ_KELTEST_struct3 *s) {
    wjx_keltest_check_handle(handle);
    Require(s, "s");
    wjx_keltest_log("OutStruct3:\n");
    s->Flag = true;
    s->I = 456;
    // S1's string is a persistent copy that passes to the caller; its text stays null.
    s->S1 = {28, 2.83, SM_string_copy_persistent("Number 2.83"), nullptr};
    s->S = {3.5, 4.5};
    s->E = WJ_KELTEST_ENUM3_Val1;
    return 0;
}

int WJX_KELTEST_test_struct4(WJ_KELTEST_s *handle, const char *statusin,
                             const WJ_KELTEST_struct1 *struct1, const WJ_KELTEST_struct3 *struct3,
                             WJ_KELTEST_struct4 *struct4, char **status, bool *boolStatus) {
    wjx_keltest_check_handle(handle);
    Require(struct1, "struct1");
    Require(struct3, "struct3");
    Require(struct4, "struct4");
    Require(status, "status");
    Require(boolStatus, "boolStatus");
    // A null statusin gives a null StatusString. ThirdStruct is copied whole, then its S1 is
    // replaced by copy_struct1, so struct4 shares no string or text with struct3 or struct1.
    struct4->StatusString = persistent_copy(statusin);
    struct4->ThirdStruct = *struct3;
    struct4->ThirdStruct.S1 = copy_struct1(struct3->S1);
    struct4->FirstStruct = copy_struct1(*struct1);
    *status = SM_string_copy_persistent("very good");
    *boolStatus = true;
    return 0;
}

int WJX_KELTEST_in_struct1_array(WJ_KELTEST_s *handle, int s_count, const WJ_KELTEST_struct1 *s) {
    wjx_keltest_check_handle(handle);
    // The loops use n from wjx_keltest_elements, while the log shows the raw s_count.
    const int n = wjx_keltest_elements(s_count, s, "s");
    wjx_keltest_log("InStruct1Array: count: %d\n", s_count);
    for (int i = 0; i < n; ++i)
        log_struct1("InStruct1Array: ", s[i]);
    // The last two elements are always these; a third one goes before them.
    const int first = n - 2;
    // The n test comes first, so s[first] is read only when n is 2 or 3. For n 3, first is 1: s[1]
    // must be Woof, s[2] Moo, then s[0] Quack.
    bool expected = (n == 2 || n == 3) && is_struct1(s[first], 100, 23.45, "Woof", nullptr) &&
                    is_struct1(s[first + 1], 101, 34.56, "Moo", kTis);
    if (expected && n == 3)
        expected = is_struct1(s[0], 99, 12.34, "Quack", nullptr);
    if (!expected)
        ERROR_internal(__FILE__, __LINE__, "Input to inStruct1Array is wrong");
    return 0;
}

int WJX_KELTEST_out_struct1_array(WJ_KELTEST_s *handle, int s_count, const WJ_KELTEST_struct1 *s,
                                  int *z_count, WJ_KELTEST_struct1 **z) {
    wjx_keltest_check_handle(handle);
    const int n = wjx_keltest_elements(s_count, s, "s");
    Require(z_count, "z");
    Require(z, "z");
    auto *out = wjx_keltest_new_array<WJ_KELTEST_struct1>(n);
    for (int i = 0; i < n; ++i) {
        // The sum is done in unsigned so it wraps instead of overflowing. For example, I 5 at
        // index 2 gives 8.
        out[i].I = static_cast<int>(static_cast<unsigned>(s[i].I) + static_cast<unsigned>(i) + 1u);
        // Index 0 adds 0.3 and index 1 adds 0.6, so D 1.0 at index 1 gives 1.6.
        out[i].D = (i + 1) * 0.3 + s[i].D;
        // The index is appended, so "Moo" at index 1 gives "Moo 1"; a null string stays null.
        out[i].S = s[i].S != nullptr ? SM_sprintf("%s %d", s[i].S, i) : nullptr;
        out[i].T = text_copy(s[i].T);
    }
    *z = out;
    *z_count = n;
    return 0;
}

int WJX_KELTEST_out_struct1(WJ_KELTEST_s *handle, WJ_KELTEST_struct1 *s) {
    wjx_keltest_check_handle(handle);
    Require(s, "s");
    *s = {3, 3.14, SM_string_copy_persistent("Pi"), TEXT_create_string(kPresveia)};
    return 0;
}

int WJX_KELTEST_out_struct2_array(WJ_KELTEST_s *handle, int *s_count, WJ_KELTEST_struct2 **s) {
    wjx_keltest_check_handle(handle);
    Require(s_count, "s");
    Require(s, "s");
    const int n = 4;
    wjx_keltest_log("OutStruct2Array: count: %d\n", n);
    auto *out = wjx_keltest_new_array<WJ_KELTEST_struct2>(n);
    for (int i = 0; i < n; ++i) {
        // x takes the values 0.1, 1.1, 2.1 and 3.1, each paired with its square, such as (1.1,
        // 1.21), within floating-point rounding.
        const double x = i + 0.1;
        out[i] = {x, x * x};
    }
    *s = out;
    *s_count = n;
    return 0;
}

// ---- variants --------------------------------------------------------------------------

namespace {

KEL_variant_s *new_variants(int n) {
    // A null block becomes std::bad_alloc, so callers never receive a null array.
    KEL_variant_s *block = KEL_new_variant_array(static_cast<unsigned>(n));
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

// The texts are printed on standard output only.
int WJX_KELTEST_in_variants(WJ_KELTEST_s *handle, KEL_variant_s var, int vars_count,
                            const KEL_variant_s *vars, int *result_count, char ***result) {
    wjx_keltest_check_handle(handle);
    const int n = wjx_keltest_elements(vars_count, vars, "vars");
    Require(result_count, "result");
    Require(result, "result");
    // There are n + 1 entries: texts[0] comes from var and texts[i] from vars[i - 1]. With two
    // vars, three strings come back.
    auto **texts = wjx_keltest_new_array<char *>(n + 1);
    for (int i = 0; i <= n; ++i) {
        texts[i] = KEL_ask_string_of_variant(i == 0 ? &var : &vars[i - 1]);
        std::printf("%s\n", wjx_keltest_text(texts[i]));
    }
    *result = texts;
    *result_count = n + 1;
    return 0;
}

// The inputs, reversed.
int WJX_KELTEST_variants_in_and_out(WJ_KELTEST_s *handle, int inputArgs_count,
                                    const KEL_variant_s *inputArgs, KEL_variant_s **outputArgs) {
    wjx_keltest_check_handle(handle);
    const int n = wjx_keltest_elements(inputArgs_count, inputArgs, "inputArgs");
    Require(outputArgs, "outputArgs");
    KEL_variant_s *out = new_variants(n);
    // out[i] takes inputArgs[n - 1 - i], so inputs a, b, c come out as c, b, a.
    for (int i = 0; i < n; ++i)
        KEL_copy_variant(&inputArgs[n - 1 - i], &out[i]);
    *outputArgs = out;
    return 0;
}

int WJX_KELTEST_out_variants(WJ_KELTEST_s *handle, KEL_variant_s *var, int *vars_count,
                             KEL_variant_s **vars) {
    wjx_keltest_check_handle(handle);
    Require(var, "var");
    Require(vars_count, "vars");
    Require(vars, "vars");
    KEL_variant_s *out = new_variants(3);
    out[0].type = KEL_variant_int;
    out[0].value.int_value = 424;
    out[1].type = KEL_variant_logical;
    out[1].value.logical_value = 1;
    out[2].type = KEL_variant_string;
    out[2].value.string_value = SM_string_copy("A string, a string, my kingdom for a string");
    // var is initialised before its type and value are set.
    KEL_init_variant(var);
    var->type = KEL_variant_double;
    var->value.double_value = 456.789;
    *vars = out;
    *vars_count = 3;
    return 0;
}

int WJX_KELTEST_return_variant(WJ_KELTEST_s *handle, double input1, double input2, double input3,
                               KEL_variant_s *var) {
    wjx_keltest_check_handle(handle);
    Require(var, "var");
    // The three doubles live in persistent memory that passes to the caller with var. The type ORs
    // the array flag with double, and count gives the length.
    auto *doubles = static_cast<double *>(SM_alloc_persistent(3 * sizeof(double)));
    if (doubles == nullptr)
        throw std::bad_alloc();
    doubles[0] = input1;
    doubles[1] = input2;
    doubles[2] = input3;
    var->type = KEL_variant_array | KEL_variant_double;
    var->count = 3;
    var->value.doubles = doubles;
    return 0;
}

// This unsigned overload returns its input as a tag variant.
int WJX_KELTEST_return_variant(WJ_KELTEST_s *handle, unsigned input, KEL_variant_s *var) {
    wjx_keltest_check_handle(handle);
    Require(var, "var");
    KEL_init_variant(var);
    var->type = KEL_variant_tag;
    var->value.tag_value = input;
    return 0;
}

int WJX_KELTEST_return_variants(WJ_KELTEST_s *handle, KEL_variant_s in1, KEL_variant_s in2,
                                KEL_variant_s in3, int *vars_count, KEL_variant_s **vars) {
    wjx_keltest_check_handle(handle);
    Require(vars_count, "vars");
    Require(vars, "vars");
    KEL_variant_s *out = new_variants(3);
    // The three by-value inputs are copied into out in their order.
    KEL_copy_variant(&in1, &out[0]);
    KEL_copy_variant(&in2, &out[1]);
    KEL_copy_variant(&in3, &out[2]);
    *vars = out;
    *vars_count = 3;
    return 0;
}
