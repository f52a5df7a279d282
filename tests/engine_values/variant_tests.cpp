// Variants: copies own their data, freeing releases everything, and the
// text form of every type code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "kelcore/variant.hpp"

namespace {

// Converts through KEL_ask_string_of_variant and frees the returned string here, so every test
// compares plain text; a null return becomes "<null>", which is how the refused types show up.
std::string TextOf(const KEL_variant_s *variant) {
    char *text = KEL_ask_string_of_variant(variant);
    std::string result = text != nullptr ? text : "<null>";
    SM_free(text);
    return result;
}

// Only the type code is overridden after KEL_init_variant, so the value fields keep whatever init
// gave them; NullStringIsShownExplicitly depends on that for its unset string.
KEL_variant_s Scalar(int type) {
    KEL_variant_s v;
    KEL_init_variant(&v);
    v.type = type;
    return v;
}

// The string is copied with SM_string_copy, so the variant owns its own block and
// KEL_free_variant_data on it has something of its own to release.
KEL_variant_s StringVariant(const char *s) {
    KEL_variant_s v = Scalar(KEL_variant_string);
    v.value.string_value = SM_string_copy(s);
    return v;
}

// The type code is the array flag OR'd with the element code, and T must match the layout the
// library reads for that code, as the tests pair them: int, double, unsigned char for logical,
// unsigned for tag. For example, {1, -2} as int gives count 2 and a block of 2 * sizeof(int)
// bytes.
template <typename T> KEL_variant_s ArrayVariant(int element_type, std::initializer_list<T> items) {
    KEL_variant_s v = Scalar(KEL_variant_array | element_type);
    v.count = static_cast<int>(items.size());
    auto *block = static_cast<T *>(SM_alloc(static_cast<int>(sizeof(T) * items.size())));
    int i = 0;
    for (const T &item : items)
        block[i++] = item;
    v.value.array = block;
    return v;
}

// The pointer block and each string are separate SM allocations, so a variant of n strings owns n
// + 1 blocks.
KEL_variant_s StringArray(std::initializer_list<const char *> items) {
    KEL_variant_s v = Scalar(KEL_variant_array | KEL_variant_string);
    v.count = static_cast<int>(items.size());
    v.value.strings = static_cast<char **>(SM_alloc(static_cast<int>(sizeof(char *) * items.size())));
    int i = 0;
    for (const char *item : items)
        v.value.strings[i++] = SM_string_copy(item);
    return v;
}

} // namespace

TEST(VariantText, ScalarsOfEveryTypeCode) {
    KEL_variant_s i = Scalar(KEL_variant_int);
    i.value.int_value = 42;
    KEL_variant_s d = Scalar(KEL_variant_double);
    d.value.double_value = 2.5;
    KEL_variant_s b = Scalar(KEL_variant_logical);
    b.value.logical_value = 7; // any non-zero byte is true
    KEL_variant_s s = StringVariant("abc");
    KEL_variant_s t = Scalar(KEL_variant_tag);
    t.value.tag_value = 0;
    KEL_variant_s n = Scalar(KEL_variant_null);

    EXPECT_EQ(TextOf(&i), "int: 42");
    EXPECT_EQ(TextOf(&d), "double: 2.5");
    EXPECT_EQ(TextOf(&b), "logical: True");
    EXPECT_EQ(TextOf(&s), "string: abc");
    EXPECT_EQ(TextOf(&t), "tag: [, ]");
    EXPECT_EQ(TextOf(&n), "null");
    // A missing variant prints "NULL", which differs from "null", the text of a variant whose type
    // is the null code.
    EXPECT_EQ(TextOf(nullptr), "NULL");
    // Of these six variants, only s was given heap data, so it is the only one freed.
    KEL_free_variant_data(&s);
}

// A variant's double reads back to the same double, alone or in an array,
// so that a test log compares it with its tolerance.
TEST(VariantText, DoublesReadBackToTheSameDouble) {
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {2.5, "2.5"},
        {1234567, "1234567"},
        {1234.5678, "1234.5678"},
        {0.1, "0.10000000000000001"},
        {100000.2, "100000.2"},
        {1.0 / 3, "0.33333333333333331"},
        {-1e300, "-1.0000000000000001e+300"},
    };
    for (const auto &c : cases) {
        KEL_variant_s d = Scalar(KEL_variant_double);
        d.value.double_value = c.value;
        EXPECT_EQ(TextOf(&d), std::string("double: ") + c.text);
        EXPECT_EQ(std::strtod(c.text, nullptr), c.value) << c.text;
        KEL_variant_s array = ArrayVariant<double>(KEL_variant_double, {c.value, c.value});
        EXPECT_EQ(TextOf(&array), std::string("double array:  ") + c.text + " " + c.text);
        KEL_free_variant_data(&array);
    }
}

TEST(VariantText, NullStringIsShownExplicitly) {
    KEL_variant_s s = Scalar(KEL_variant_string);
    // No string was ever set and no free follows, because this test allocates no string.
    EXPECT_EQ(TextOf(&s), "string: (null)");
}

TEST(VariantText, ArraysOfEveryTypeCode) {
    KEL_variant_s ints = ArrayVariant<int>(KEL_variant_int, {1, -2});
    KEL_variant_s doubles = ArrayVariant<double>(KEL_variant_double, {0.5, 3});
    KEL_variant_s logicals = ArrayVariant<unsigned char>(KEL_variant_logical, {1, 0});
    KEL_variant_s strings = StringArray({"a", "b"});
    // A one-element tag array prints its single zero tag with the same "[, ]" text as the scalar.
    KEL_variant_s tags = ArrayVariant<unsigned>(KEL_variant_tag, {0});
    KEL_variant_s variants = Scalar(KEL_variant_array | KEL_variant_variant);
    variants.count = 2;
    variants.value.variants = KEL_new_variant_array(2);
    variants.value.variants[0].type = KEL_variant_int;
    variants.value.variants[0].value.int_value = 5;

    EXPECT_EQ(TextOf(&ints), "int array:  1 -2");
    EXPECT_EQ(TextOf(&doubles), "double array:  0.5 3");
    EXPECT_EQ(TextOf(&logicals), "logical array:  True False");
    EXPECT_EQ(TextOf(&strings), "string array:  a b");
    EXPECT_EQ(TextOf(&tags), "tag array:  [, ]");
    EXPECT_EQ(TextOf(&variants), "variant array:  int: 5 null");

    for (KEL_variant_s *v : {&ints, &doubles, &logicals, &strings, &tags, &variants})
        KEL_free_variant_data(v);
}

TEST(VariantText, EmptyAndNegativeCountArraysAreThePrefixAlone) {
    KEL_variant_s empty = Scalar(KEL_variant_array | KEL_variant_string);
    EXPECT_EQ(TextOf(&empty), "string array: ");
    KEL_variant_s negative = Scalar(KEL_variant_array | KEL_variant_int);
    // With a count of -3, no element is printed and no block was allocated, so nothing here is
    // freed.
    negative.count = -3;
    EXPECT_EQ(TextOf(&negative), "int array: ");
}

TEST(VariantText, TypesWithoutATextAreReportedAndGiveNull) {
    // Reports are cleared first, so the assertion counts only the two reports made by this test,
    // in order.
    basalt_test::ClearReports();
    KEL_variant_s scalar_of_variants = Scalar(KEL_variant_variant);
    EXPECT_EQ(TextOf(&scalar_of_variants), "<null>");
    KEL_variant_s bad = Scalar(77);
    EXPECT_EQ(TextOf(&bad), "<null>");
    auto reports = basalt_test::Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, "KEL_variant_variant can only be used with arrays");
    EXPECT_EQ(reports[1].text, "bad variant type 77");
}

TEST(VariantLifecycle, InitNewAndFreeLeaveNothingBehind) {
    // The leak check starts before any allocation. Clean() reports whether every block allocated
    // since then has been released.
    basalt_test::ScopedLeakCheck leaks;
    KEL_variant_s *v = KEL_new_variant();
    EXPECT_EQ(v->type, KEL_variant_null);
    EXPECT_EQ(v->count, 0);
    EXPECT_EQ(v->value.array, nullptr);
    KEL_variant_s *array = KEL_new_variant_array(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(array[i].type, KEL_variant_null);
    // A plain SM_free is enough here because these variants carry no data of their own.
    SM_free(v);
    SM_free(array);
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

TEST(VariantLifecycle, FreeingADoubleOnlyResetsItsType) {
    KEL_variant_s d = Scalar(KEL_variant_double);
    d.value.double_value = 1.25;
    KEL_free_variant_data(&d);
    EXPECT_EQ(d.type, KEL_variant_null);
    // Freeing resets only the type code; the test pins that the union's bits are left as they
    // were.
    EXPECT_EQ(d.value.double_value, 1.25);
}

TEST(VariantLifecycle, HugeArrayIsRefused) {
    basalt_test::ClearReports();
    // This count is refused with a null result and exactly one report.
    EXPECT_EQ(KEL_new_variant_array(0x7FFFFFFFu), nullptr);
    EXPECT_EQ(basalt_test::Reports().size(), 1u);
}

// Copies of every type code are independent of their source: freeing the
// source leaves the copy whole, and freeing both leaks nothing.
TEST(VariantCopy, EveryTypeCodeCopiesIndependently) {
    // The sources array holds struct copies of i and nested, so each nested element is owned
    // through that copy.
    basalt_test::ScopedLeakCheck leaks;
    KEL_variant_s nested = Scalar(KEL_variant_array | KEL_variant_variant);
    nested.count = 2;
    nested.value.variants = KEL_new_variant_array(2);
    nested.value.variants[0] = StringVariant("inner");
    nested.value.variants[1] = ArrayVariant<int>(KEL_variant_int, {9, 8});
    KEL_variant_s i = Scalar(KEL_variant_int);
    i.value.int_value = -4;
    KEL_variant_s sources[] = {
        i,
        StringVariant("text"),
        ArrayVariant<int>(KEL_variant_int, {1, 2, 3}),
        ArrayVariant<double>(KEL_variant_double, {1.5}),
        ArrayVariant<unsigned char>(KEL_variant_logical, {1, 0, 1}),
        ArrayVariant<unsigned>(KEL_variant_tag, {0, 0}),
        StringArray({"x", "y"}),
        nested,
    };
    for (KEL_variant_s &source : sources) {
        const std::string before = TextOf(&source);
        KEL_variant_s copy;
        KEL_init_variant(&copy);
        KEL_copy_variant(&source, &copy);
        // The source is freed before the copy is read. Any block shared between source and copy
        // would then be read after being freed, so the text check proves the copy is independent.
        KEL_free_variant_data(&source);
        EXPECT_EQ(TextOf(&copy), before);
        KEL_free_variant_data(&copy);
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

TEST(VariantCopy, StringArraysArePersistentOtherArraysTransient) {
    KEL_variant_s strings = StringArray({"p"});
    KEL_variant_s ints = ArrayVariant<int>(KEL_variant_int, {1});
    // The targets are initialized before copying because a copy frees whatever the target already
    // holds (see CopyReplacesAndFreesTheTargetsData).
    KEL_variant_s a, b;
    KEL_init_variant(&a);
    KEL_init_variant(&b);
    KEL_copy_variant(&strings, &a);
    KEL_copy_variant(&ints, &b);
    EXPECT_EQ(SM_ask_type(a.value.strings), SM_TYPE_PERSISTENT);
    EXPECT_EQ(SM_ask_type(a.value.strings[0]), SM_TYPE_PERSISTENT);
    EXPECT_EQ(SM_ask_type(b.value.ints), SM_TYPE_TRANSIENT);
    for (KEL_variant_s *v : {&strings, &ints, &a, &b})
        KEL_free_variant_data(v);
}

TEST(VariantCopy, CopyReplacesAndFreesTheTargetsData) {
    basalt_test::ScopedLeakCheck leaks;
    KEL_variant_s target = StringVariant("old");
    KEL_variant_s source = Scalar(KEL_variant_int);
    source.value.int_value = 3;
    // The copy must release the target's "old" string, which the leak check confirms. The int
    // result owns nothing, so target needs no free before the check.
    KEL_copy_variant(&source, &target);
    EXPECT_EQ(TextOf(&target), "int: 3");
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

TEST(VariantCopy, SelfCopyKeepsTheData) {
    KEL_variant_s v = StringVariant("same");
    // Source and target are the same variant, so the copy must not lose the string it reads from.
    KEL_copy_variant(&v, &v);
    EXPECT_EQ(TextOf(&v), "string: same");
    KEL_free_variant_data(&v);
}

TEST(VariantCopy, NegativeCountCopiesAsAnEmptyArray) {
    KEL_variant_s source = Scalar(KEL_variant_array | KEL_variant_double);
    source.count = -100;
    source.value.doubles = nullptr;
    KEL_variant_s copy;
    KEL_init_variant(&copy);
    KEL_copy_variant(&source, &copy);
    // A negative source count is copied as count 0 with no block, and the null doubles pointer is
    // never read.
    EXPECT_EQ(copy.count, 0);
    EXPECT_EQ(copy.value.array, nullptr);
    KEL_free_variant_data(&copy);
}

TEST(VariantCopy, UnknownArrayTypeIsReported) {
    basalt_test::ClearReports();
    KEL_variant_s source = Scalar(KEL_variant_array | 9);
    KEL_variant_s copy;
    KEL_init_variant(&copy);
    KEL_copy_variant(&source, &copy);
    auto reports = basalt_test::Reports();
    ASSERT_EQ(reports.size(), 1u);
    // The report names the whole type code, array flag included, and not just the element code 9.
    EXPECT_EQ(reports[0].text, "Cannot copy variant of type 4105");
    KEL_free_variant_data(&copy);
}

TEST(VariantCopy, NewVariantFromSourceIsACopy) {
    KEL_variant_s source = StringVariant("src");
    // The copy's string pointer differs from the source's. The copy therefore needs
    // KEL_free_variant_data for its data and SM_free for the struct, and the source is freed on
    // its own.
    KEL_variant_s *copy = KEL_new_variant(&source);
    EXPECT_NE(copy->value.string_value, source.value.string_value);
    EXPECT_EQ(TextOf(copy), "string: src");
    KEL_free_variant_data(copy);
    SM_free(copy);
    KEL_free_variant_data(&source);
}
