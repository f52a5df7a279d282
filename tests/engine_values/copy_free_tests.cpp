// Kept copies of argument values (redo keeps copies of calls): every kind,
// input and output, scalar and array, is copied deeply into persistent
// storage, survives the caller freeing its own data, prints the same, and
// is freed without leaks.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/text.h"
#include "engine/call/call_frames.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/call.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/redo_journal.hpp"
#include "kelcore/types.hpp"
#include "support/reports.hpp"

namespace {

// Allocates one SM block of sizeof(T) times the item count and copies the items into it in order;
// the caller frees it with SM_free. With a 4-byte int, SmArray<int>({8, 9}) makes an 8-byte block
// holding 8 then 9. The size is cast to int, so it suits only small lists.
template <typename T> T *SmArray(std::initializer_list<T> items) {
    auto *block = static_cast<T *>(SM_alloc(static_cast<int>(sizeof(T) * items.size())));
    int i = 0;
    for (const T &item : items)
        block[i++] = item;
    return block;
}

// Reports one argument in a frame, keeps a copy of it, ends the call and
// lets the caller free its data; answers the debug print of the copy.
std::string KeepCopy(Argument &copy, const std::function<void()> &report,
                     const std::function<void()> &free_caller_data) {
    // The call is opened with no class. The report adds one argument to the open call, and
    // args.back() is that argument only while the call is still open, so CopyFrom must come before
    // KEL_end_call.
    KEL_start_call(nullptr, "Method", nullptr);
    report();
    copy.CopyFrom(kel_current_call()->args.back());
    KEL_end_call(0);
    // The caller's data is freed before the print, so a copy that still pointed into it would
    // print wrong or show up in the leak check.
    free_caller_data();
    // Clearing the syslog first leaves SyslogText holding only the copy's own debug print.
    basalt_test::ClearSyslog();
    copy.type->DebugPrint(copy, nullptr);
    return basalt_test::SyslogText();
}

// One parameterized case: name becomes the test name, and printed is the exact debug print
// expected of the kept copy.
struct CopyCase {
    const char *name;
    // Makes caller data, reports it, frees it; all through the one lambda
    // pair so that each case owns its data.
    std::function<std::string(Argument &)> run;
    const char *printed;
};

// gtest prints parameters with this, so a failing case shows its name rather than the struct's raw
// bytes.
void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.name; }

// Output arrays take the address of their count, so the count lives here rather than in a lambda's
// locals. The free lambdas mostly set it back to 0, so a kept count cannot be read from the
// caller's variable.
int g_count;

// Registered types live for the process: made before any leak check.
KEL_type_enum_s *KindsEnum() {
    // Made once, on the first call, as a short-sized enum whose only member is Two = 2.
    static KEL_type_enum_s *e = [] {
        KEL_type_enum_s *made = KEL_create_enum("Kinds", sizeof(short));
        KEL_add_enum_member(made, "Two", 2);
        return made;
    }();
    return e;
}

KEL_type_enum_s *MarksEnum() {
    // A one-byte enum with no members. IdOut stores 200 in it and still expects "200" in the
    // print.
    static KEL_type_enum_s *e = KEL_create_enum("Marks", 1);
    return e;
}

// Each run lambda allocates its own data, so the leak check in the test body covers exactly one
// case.
const CopyCase kCases[] = {
    {"IntIn",
     [](Argument &copy) {
         int *v = SmArray<int>({5});
         return KeepCopy(copy, [&] { KEL_in_int(v, "n"); }, [&] { SM_free(v); });
     },
     "5"},
    {"IntArrayIn",
     [](Argument &copy) {
         int *v = SmArray<int>({1, 2});
         return KeepCopy(copy, [&] { KEL_in_int_array(2, v, "ns"); }, [&] { SM_free(v); });
     },
     "{1, 2}"},
    {"DoubleOut",
     [](Argument &copy) {
         double *v = SmArray<double>({2.5});
         return KeepCopy(copy, [&] { KEL_out_double(v, "d"); }, [&] { SM_free(v); });
     },
     "2.5"},
    {"LogicalArrayOut",
     [](Argument &copy) {
         bool *v = SmArray<bool>({true, false});
         // Output logical arrays pass the count and the array pointer by address, as the caller's
         // own variables.
         g_count = 2;
         return KeepCopy(copy, [&] { KEL_out_logical_array(&g_count, &v, "fs"); },
                         [&] { SM_free(v), g_count = 0; });
     },
     "{true, false}"},
    {"StringIn",
     [](Argument &copy) {
         char *s = SM_string_copy("abc");
         return KeepCopy(copy, [&] { KEL_in_string(s, "s"); }, [&] { SM_free(s); });
     },
     "\"abc\""},
    {"NullStringIn",
     [](Argument &copy) { return KeepCopy(copy, [] { KEL_in_string(nullptr, "s"); }, [] {}); },
     "null"},
    {"StringArrayIn",
     [](Argument &copy) {
         // The second element is null on purpose and must print as null in the copy.
         char **v = SmArray<char *>({SM_string_copy("a"), nullptr});
         return KeepCopy(copy, [&] { KEL_in_string_array(2, const_cast<const char **>(v), "ss"); },
                         [&] { SM_free(v[0]), SM_free(v); });
     },
     "{\"a\", null}"},
    {"StringOut",
     [](Argument &copy) {
         // An output string is reported by the address of the caller's pointer. The free lambda
         // also nulls s after freeing it.
         const char *s = SM_string_copy("out");
         return KeepCopy(copy, [&] { KEL_out_string(&s, "s"); },
                         [&] { SM_free(const_cast<char *>(s)), s = nullptr; });
     },
     "\"out\""},
    {"StringArrayOut",
     [](Argument &copy) {
         char **v = SmArray<char *>({SM_string_copy("x"), SM_string_copy("y")});
         g_count = 2;
         return KeepCopy(copy, [&] { KEL_out_string_array(&g_count, &v, "ss"); },
                         [&] { SM_free(v[0]), SM_free(v[1]), SM_free(v), g_count = 0; });
     },
     "{\"x\", \"y\"}"},
    {"TextIn",
     [](Argument &copy) {
         TEXT_s *t = TEXT_create_string("t\xC3\xA9");
         return KeepCopy(copy, [&] { KEL_in_utf8_string(t, "t"); }, [&] { TEXT_free(t); });
     },
     "\"t\xC3\xA9\""},
    {"TextArrayOut",
     [](Argument &copy) {
         const TEXT_s **v = SmArray<const TEXT_s *>({TEXT_create_string("p")});
         g_count = 1;
         return KeepCopy(copy, [&] { KEL_out_utf8_string_array(&g_count, &v, "ts"); },
                         [&] { TEXT_free(const_cast<TEXT_s *>(v[0])), SM_free(v); });
     },
     "{\"p\"}"},
    {"TagArrayOut",
     [](Argument &copy) {
         unsigned *v = SmArray<unsigned>({4, 5});
         g_count = 2;
         return KeepCopy(copy, [&] { KEL_out_tag_array(nullptr, &g_count, &v, "objs", 0); },
                         [&] { SM_free(v), g_count = 0; });
     },
     "{4, 5}"},
    {"EnumArrayIn",
     [](Argument &copy) {
         // 7 is not a member of Kinds (only Two = 2 is), and it is still copied and printed as 7.
         short *v = SmArray<short>({2, 7});
         KEL_type_enum_s *e = KindsEnum();
         return KeepCopy(copy, [&] { KEL_in_enum_array(e, 2, v, "ks"); }, [&] { SM_free(v); });
     },
     "{2, 7}"},
    {"IdOut",
     [](Argument &copy) {
         unsigned char *v = SmArray<unsigned char>({200});
         KEL_type_enum_s *e = MarksEnum();
         return KeepCopy(copy, [&] { KEL_out_enum(e, v, "mark"); }, [&] { SM_free(v); });
     },
     "200"},
};

class KeptCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(KeptCopy, IsDeepPersistentAndFreedCompletely) {
    // Registering both enums before ScopedLeakCheck starts keeps their process-lifetime
    // allocations out of the leak count.
    KindsEnum();
    MarksEnum();
    Argument copy;
    basalt_test::ScopedLeakCheck leaks;
    {
        EXPECT_EQ(GetParam().run(copy), GetParam().printed);
        // The kept value is null (as in NullStringIn), a persistent SM block, or a persistent
        // text. Each non-null case passes only if it is stored in persistent form.
        EXPECT_TRUE(copy.value == nullptr || SM_ask_type(copy.value) == SM_TYPE_PERSISTENT ||
                    basalt_test::IsPersistentText(static_cast<TEXT_s *>(copy.value)));
        // FreeCopy must leave value null and owns_copy 0, which the next two checks confirm.
        copy.FreeCopy();
        EXPECT_EQ(copy.value, nullptr);
        EXPECT_EQ(copy.owns_copy, 0);
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

// The generator uses each case's name as its test name, so the names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(EveryKind, KeptCopy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CopyCase> &info) {
                             return info.param.name;
                         });

// An output array is kept as a holder pointing at a copied block, with the count kept inside the
// Argument itself.
TEST(KeptCopyShape, OutputArrayOwnsAHolderAndItsCount) {
    int count = 2;
    int *ints = SmArray<int>({8, 9});
    Argument copy;
    KEL_start_call(nullptr, "Method", nullptr);
    KEL_out_int_array(&count, &ints, "ns");
    copy.CopyFrom(kel_current_call()->args.back());
    KEL_end_call(0);
    SM_free(ints);
    // The caller's count is zeroed here, so the copy passes only if count_ptr points at its own
    // count field.
    count = 0;
    EXPECT_EQ(copy.count_ptr, &copy.count);
    EXPECT_EQ(copy.count, 2);
    // value is a holder, so it takes two dereferences to reach the ints.
    int *held = *static_cast<int **>(copy.value);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held[0], 8);
    EXPECT_EQ(held[1], 9);
}

TEST(KeptCopyShape, FreeOutputThenFreeCopyFreesStringsOnce) {
    basalt_test::ScopedLeakCheck leaks;
    {
        const char *s = SM_string_copy("v");
        Argument copy;
        KEL_start_call(nullptr, "Method", nullptr);
        KEL_out_string(&s, "s");
        copy.CopyFrom(kel_current_call()->args.back());
        KEL_end_call(0);
        SM_free(const_cast<char *>(s));
        // FreeOutput releases the kept output string and leaves the holder's slot null, and the
        // leak check at the end then finds nothing left over.
        copy.type->FreeOutput(copy);
        EXPECT_EQ(*static_cast<char **>(copy.value), nullptr);
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

// A struct with string and text fields: each is copied once and freed once,
// nested structs included, and freeing the output part first frees nothing
// twice.
TEST(KeptCopyShape, StructStringsAndTextsAreCopiedOnceAndFreedOnce) {
    // The nested struct and its text field check that copying reaches into struct fields inside
    // struct fields.
    struct Inner {
        TEXT_s *text;
    };
    struct Outer {
        char *name;
        Inner inner;
        int n;
    };
    KEL_type_struct_s *inner = KEL_create_struct("Inner", sizeof(Inner));
    // Fields are registered by offsetof, so the library finds each member at its offset within the
    // struct.
    KEL_add_field(inner, "text", KEL_basic_text, offsetof(Inner, text), 0);
    KEL_type_struct_s *outer = KEL_create_struct("Outer", sizeof(Outer));
    KEL_add_field(outer, "name", KEL_basic_string, offsetof(Outer, name), 0);
    KEL_add_struct_field(outer, "inner", inner, offsetof(Outer, inner), 0);
    KEL_add_field(outer, "n", KEL_basic_int, offsetof(Outer, n), 0);

    basalt_test::ScopedLeakCheck leaks;
    // The same value is kept once as an input and once as an output, and each pass must copy and
    // free it the same way.
    for (int mode : {ARG_IN, ARG_OUT}) {
        Outer value{SM_string_copy("nm"), {TEXT_create_string("tx")}, 3};
        const long texts_before = basalt_test::LiveTexts();
        Argument copy;
        KEL_start_call(nullptr, "Method", nullptr);
        kel_current_call()->record = 0;
        if (mode == ARG_IN)
            KEL_in_struct(outer, &value, "o");
        else
            KEL_out_struct(outer, &value, "o");
        copy.CopyFrom(kel_current_call()->args.back());
        KEL_end_call(0);
        // Exactly one more live text means the inner text was copied once, not once per level of
        // nesting.
        EXPECT_EQ(basalt_test::LiveTexts(), texts_before + 1);
        // Both originals are freed before the print, so the expected print can only come from the
        // deep copy.
        SM_free(value.name);
        TEXT_free(value.inner.text);
        basalt_test::ClearSyslog();
        copy.type->DebugPrint(copy, nullptr);
        EXPECT_EQ(basalt_test::SyslogText(), "{\"nm\", {\"tx\"}, 3}");
        // The output part is freed first and FreeCopy after it, and the leak check must still come
        // out clean.
        if (mode == ARG_OUT)
            copy.type->FreeOutput(copy);
        copy.FreeCopy();
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

// An array whose count times its element size does not fit in a block is
// kept as an empty one, with the count reported, rather than as a block
// too small for the count it keeps; the same for a variant's own array.
TEST(KeptCopyShape, AnArrayTooLargeToKeepIsKeptEmpty) {
    struct Pair {
        double x, y;
    };
    // These are static so the captureless lambdas below can reach them, and so the struct is
    // registered only once.
    static KEL_type_struct_s *pair = [] {
        KEL_type_struct_s *made = KEL_create_struct("Pair", sizeof(Pair));
        KEL_add_field(made, "x", KEL_basic_double, offsetof(Pair, x), 0);
        KEL_add_field(made, "y", KEL_basic_double, offsetof(Pair, y), 0);
        return made;
    }();
    static const int ints[2] = {1, 2};
    static const char *strings[2] = {"a", "b"};
    static const Pair pairs[2] = {{1, 2}, {3, 4}};
    static KEL_variant_s variants[2];
    static int *out_ints = const_cast<int *>(ints);
    static int out_count;
    struct Case {
        const char *what;
        std::function<void()> report;
    };
    // With a 4-byte int, INT_MAX / 2 = 1073741823 elements take 4294967292 bytes, which is more
    // than INT_MAX (2147483647). The other counts are divided by the element size in the same way.
    const Case cases[] = {
        {"int array", [] { KEL_in_int_array(INT_MAX / 2, ints, "a"); }},
        {"string array", [] { KEL_in_string_array(INT_MAX / 4, strings, "a"); }},
        {"struct array", [] { KEL_in_struct_array(pair, INT_MAX / 8, pairs, "a"); }},
        {"variant array", [] { KEL_in_variant_array(INT_MAX / 8, variants, "a"); }},
        {"output int array",
         [] {
             out_count = INT_MAX / 2;
             KEL_out_int_array(&out_count, &out_ints, "a");
         }},
    };
    basalt_test::ScopedLeakCheck leaks;
    for (const Case &c : cases) {
        Argument copy;
        KEL_start_call(nullptr, "Method", nullptr);
        kel_current_call()->record = 0;
        c.report();
        // Reports are cleared after the argument is reported and before CopyFrom, so the single
        // internal report counted below comes from the copy.
        basalt_test::ClearReports();
        copy.CopyFrom(kel_current_call()->args.back());
        KEL_end_call(0);
        // The kept array is empty rather than a short block that still claims the huge count.
        EXPECT_EQ(kel_value_count(copy), 0) << c.what;
        EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 1) << c.what;
        copy.FreeCopy();
    }

    KEL_variant_s strings_variant{};
    strings_variant.type = KEL_variant_array | KEL_variant_string;
    // (1 << 29) + 1 = 536870913 string pointers; at 8 bytes each that is 4294967304 bytes, more
    // than INT_MAX.
    strings_variant.count = (1 << 29) + 1;
    strings_variant.value.strings = const_cast<char **>(strings);
    KEL_variant_s kept{};
    basalt_test::ClearReports();
    KEL_copy_variant(&strings_variant, &kept);
    EXPECT_EQ(kept.count, 0);
    EXPECT_EQ(kel_test::ReportCount(basalt_test::ReportKind::Internal), 1);
    KEL_free_variant_data(&kept);
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

// Kept variants are deep copies: the caller frees its variant after the
// call and the kept one is still whole.
TEST(KeptCopyShape, VariantsAreDeepCopies) {
    basalt_test::ScopedLeakCheck leaks;
    {
        // Two variants are used: a plain string, and an int array whose ints live in a separate SM
        // block.
        KEL_variant_s *values = KEL_new_variant_array(2);
        values[0].type = KEL_variant_string;
        values[0].value.string_value = SM_string_copy("kept");
        values[1].type = KEL_variant_array | KEL_variant_int;
        values[1].count = 2;
        values[1].value.ints = SmArray<int>({1, 2});
        int count = 2;
        Argument copy;
        KEL_start_call(nullptr, "Method", nullptr);
        KEL_out_variant_array(&count, &values, "vs");
        copy.CopyFrom(kel_current_call()->args.back());
        KEL_end_call(0);
        // The caller frees each variant's data and then the array itself, the way a caller would
        // after the call.
        for (int i = 0; i < 2; ++i)
            KEL_free_variant_data(&values[i]);
        SM_free(values);

        // The output variant array is held through the same holder shape as an output int array.
        KEL_variant_s *kept = *static_cast<KEL_variant_s **>(copy.value);
        char *first = KEL_ask_string_of_variant(&kept[0]);
        char *second = KEL_ask_string_of_variant(&kept[1]);
        EXPECT_STREQ(first, "string: kept");
        EXPECT_STREQ(second, "int array:  1 2");
        // The nested int block must be a persistent copy of its own, not the caller's freed block.
        EXPECT_EQ(SM_ask_type(kept[1].value.ints), SM_TYPE_PERSISTENT);
        // The strings returned by KEL_ask_string_of_variant belong to the test and are freed
        // before the leak check.
        SM_free(first);
        SM_free(second);
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

// A kept id of one byte is remapped in place within its own byte.
TEST(KeptCopyShape, NarrowIdIsRemappedWithinItsSize) {
    KEL_type_enum_s *marks = KEL_create_enum("Marks8", 1);
    unsigned char id = 7;
    Argument copy;
    KEL_start_call(nullptr, "Method", nullptr);
    KEL_in_enum(marks, &id, "mark");
    copy.CopyFrom(kel_current_call()->args.back());
    KEL_end_call(0);
    // The kept block is exactly one byte, the size the enum was created with, not the size of an
    // int.
    EXPECT_EQ(SM_length(copy.value), 1);
    // Any write past the one-byte block would be caught here.
    Orv::Kel::ReplayContext unmapped;
    // A default ReplayContext is used, and the kept id is still 7 afterwards.
    copy.type->RemapInput(copy, unmapped);
    EXPECT_EQ(*static_cast<unsigned char *>(copy.value), 7);
}

} // namespace
