// A session that calls every member of the test fixture "KelTest" through
// its guarded C entry with the values it expects (status 0), recorded as a
// whole journal in each of the four languages and compared byte for byte.
// The session makes the fixture, passes colours (written through their
// creator), and disposes of the fixture at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "journal_support.hpp"
#include "kelcore/variant.hpp"
#include "keltest_session.hpp"

namespace {

using Orv::Kel::KelTest::TransientClass;

const char kGreek[] = "It's all greek to me: \xce\xa0\xcf\x81\xce\xb5\xcf\x83\xce\xb2\xce\xb5"
                      "\xce\xaf\xce\xb1 \xcf\x84\xce\xb7\xcf\x82 \xce\x95\xce\xbb\xce\xbb\xce\xac"
                      "\xce\xb4\xce\xbf\xcf\x82";
// A shorter escaped byte sequence, passed in InTextArray and as the text of the third
// InStruct1Array element. Each journal writes it with the same escape form it uses for kGreek.
const char kTis[] = "\xcf\x84\xce\xb7\xcf\x82";

// Passed to InCallback. The journals record the call only as InCallback(), with no callback
// argument and no callback results.
int Plus100000(int x) {
    return x + 100000;
}
// Set back to 0 at the start of Callbacks, so Member can tell its first call from later ones even
// when another parameter instance ran before.
int g_member_calls = 0;
// The first call adds 50000 and every later call adds 100000. Member(1) answers 50001 and then
// 100001. Passed to InMemberCallback.
int Member(int x) {
    return ++g_member_calls == 1 ? x + 50000 : x + 100000;
}
// Takes and returns nothing. Used for InCallback2 and for InCallbackError.
void Nothing() {}
// The length of s plus extra, as a double: ("abc", 2) gives 5.0.
double Length(const char *s, unsigned extra) {
    return static_cast<double>(std::strlen(s) + extra);
}
// Ignores the double and the enum and answers the opposite of b.
bool Negate(bool b, double, WJ_KELTEST_ENUM1) {
    return !b;
}
// Always answers WJ_KELTEST_ENUM1_Val2, whatever the call count.
WJ_KELTEST_ENUM1 Second() {
    return WJ_KELTEST_ENUM1_Val2;
}
// Answers an SM_string_copy of s rather than s itself, so the result is a separate SM allocation.
char *Copy(const char *s) {
    return SM_string_copy(s);
}
// Set by Take. Callbacks checks it after InCallbackTransient and then disposes the object it
// points to.
TransientClass *g_handed = nullptr;
// Keeps the object it is handed in g_handed and answers ten times its id: id 4 gives 40.
int Take(TransientClass *object) {
    g_handed = object;
    return object->id * 10;
}

// Starts from KEL_init_variant, then sets only the type and the int member.
KEL_variant_s IntVariant(int value) {
    KEL_variant_s v;
    KEL_init_variant(&v);
    v.type = KEL_variant_int;
    v.value.int_value = value;
    return v;
}

// The same pattern as IntVariant, with the double member.
KEL_variant_s DoubleVariant(double value) {
    KEL_variant_s v;
    KEL_init_variant(&v);
    v.type = KEL_variant_double;
    v.value.double_value = value;
    return v;
}

// Stores the caller's pointer, cast from const, in the string member, and copies nothing. The text
// must outlive every use of the variant, which the string literals passed below do.
KEL_variant_s StringVariant(const char *value) {
    KEL_variant_s v;
    KEL_init_variant(&v);
    v.type = KEL_variant_string;
    v.value.string_value = const_cast<char *>(value);
    return v;
}

// Each instance runs the same Session under one JournalCase: a label, a language, a file name and
// the expected text.
class FixtureJournal : public KelTestSession, public ::testing::WithParamInterface<JournalCase> {
protected:
    // Calls the entry; it must succeed.
    template <class Entry> void Call(const char *member, Entry entry) {
        // Managed runs the entry. The member name goes into the failure message, so a non-zero
        // status shows which of the many calls failed. Every call made through here is expected to
        // answer 0.
        EXPECT_EQ(Managed(entry), 0) << member;
    }

    // The order of the sections, and of the calls within them, is the order of the recorded
    // journal, which is compared byte for byte. Moving or adding a call means moving or adding its
    // lines in all four expected texts. The fixture comes first, matching the journals' opening
    // NewKelTest, and is disposed last, just before the allocation statistics.
    void Session() {
        WJ_KELTEST_s *h = Fixture();
        Values(h);
        Arrays(h);
        Colours(h);
        Structs(h);
        Variants(h);
        Objects(h);
        Tagged2(h);
        Transients(h);
        Callbacks(h);
        // Disposes the fixture itself. The journals show this as Dispose, as delete in C++, and as
        // dispose followed by a null assignment in Java.
        Call("Dispose", [&] { return XWJ_KELTEST_dispose(h); });
        // The fixture member no longer refers to a live object after Dispose, so it is cleared
        // here.
        m_fixture = nullptr;
        WJ_KEL_SESSION_allocation_statistics stats{};
        Call("GetAllocationStatistics",
             [&] { return XWJ_KEL_SESSION_get_allocation_statistics(&stats); });
        // Exactly one KelTest is made and exactly one released over the whole session. A helper
        // that made a second fixture, or left this one alive, would change these counts.
        EXPECT_EQ(stats.NumKelTestsAllocated, 1);
        EXPECT_EQ(stats.NumKelTestsDeallocated, 1);
    }

    void Values(WJ_KELTEST_s *h) {
        // The embedded quotes and newline test each journal's string escaping. Visual Basic
        // doubles the quotes and appends vbLf, while C#, C++ and Java write \" and \n.
        Call("WriteToLog", [&] { return XWJ_KELTEST_write_to_log(h, "A line \"quoted\"\n"); });
        Call("NoArgs", [&] { return XWJ_KELTEST_no_args(h); });
        // One input of each simple type: int, double, string and bool. The journals keep 2.0 with
        // its decimal point.
        Call("InSimple", [&] { return XWJ_KELTEST_in_simple(h, 1, 2.0, "Two", false); });
        int i = 0;
        double d = 0;
        bool b = false;
        // All three outputs are checked: 42, 42.42 and true. Java records them as one returned
        // OutSimpleData object instead of three variables.
        Call("OutSimple", [&] { return XWJ_KELTEST_out_simple(h, &i, &d, &b); });
        EXPECT_EQ(i, 42);
        EXPECT_EQ(d, 42.42);
        EXPECT_TRUE(b);
        // An input of 39 gives 42. The same i is reused for the output, so the earlier 42 from
        // OutSimple has to be written again.
        Call("RetInt", [&] { return XWJ_KELTEST_ret_int(h, 39, &i); });
        EXPECT_EQ(i, 42);
        // 1.25 comes back negated, as -1.25.
        Call("RetDouble", [&] { return XWJ_KELTEST_ret_double(h, 1.25, &d); });
        EXPECT_EQ(d, -1.25);
        Call("RetLogical", [&] { return XWJ_KELTEST_ret_logical(h, true, &b); });
        EXPECT_TRUE(b);
        WJ_KELTEST_ENUM2 e2{};
        // ENUM1 Val1 gives ENUM2 Val2.
        Call("RetEnum", [&] { return XWJ_KELTEST_ret_enum(h, WJ_KELTEST_ENUM1_Val1, &e2); });
        EXPECT_EQ(e2, WJ_KELTEST_ENUM2_Val2);
        // The journals record this enum output as the call's return value (e2_2 =
        // kelTest1.OutEnum(...)), with the bool as an output argument. OutEnum2 below keeps both
        // as outputs. Here Val2 gives ENUM2 Val1.
        Call("OutEnum", [&] { return XWJ_KELTEST_out_enum(h, WJ_KELTEST_ENUM1_Val2, &b, &e2); });
        EXPECT_EQ(e2, WJ_KELTEST_ENUM2_Val1);
        // 5 is not a named ENUM1 value. The journals write it as a cast or a lookup of the number:
        // (Enum1)5, Enum1(5) or valueOf(5). The fixture answers the unnamed enum value 6 and
        // false.
        Call("OutEnum2",
             [&] { return XWJ_KELTEST_out_enum_2(h, static_cast<WJ_KELTEST_ENUM1>(5), &b, &e2); });
        EXPECT_EQ(static_cast<int>(e2), 6);
        EXPECT_FALSE(b);
        char *s = nullptr;
        // The constant result and the allocated one from RetStringFree are both freed here with
        // SM_free after reading. Both appear in the journals simply as string results.
        Call("RetString", [&] { return XWJ_KELTEST_ret_string(h, "in", &s); });
        EXPECT_STREQ(s, "A constant result");
        SM_free(s);
        Call("RetStringFree", [&] { return XWJ_KELTEST_ret_string_free(h, "in", &s); });
        EXPECT_STREQ(s, "An allocated result");
        SM_free(s);
        // Freed only after RetText has run. The result more is a separate text and is freed on its
        // own.
        TEXT_s *greek = TEXT_create_string(kGreek);
        TEXT_s *more = nullptr;
        // The answer is the input text with " and more" appended.
        Call("RetText", [&] { return XWJ_KELTEST_ret_text(h, greek, &more); });
        EXPECT_EQ(std::string(TEXT_ask_utf8(more)), std::string(kGreek) + " and more");
        TEXT_free(more);
        TEXT_free(greek);
    }

    void Arrays(WJ_KELTEST_s *h) {
        const int ints[] = {1, -2, 3};
        const double doubles[] = {0.5, 1e20};
        const bool logicals[] = {true, false, true, false};
        // Each array carries its own count (3, 2 and 4), and each journal declares its array at
        // that size.
        Call("InArrays",
             [&] { return XWJ_KELTEST_in_arrays(h, 3, ints, 2, doubles, 4, logicals); });
        // One count, 2, covers all three arrays, so only two elements of each are recorded. i1_3
        // holds 1 and -2, and l1_3 holds true and false, though logicals has four.
        Call("InArrays2", [&] { return XWJ_KELTEST_in_arrays2(h, 2, ints, doubles, logicals); });
        // The null element is written as Nothing, null or NULL, and the embedded quote is escaped
        // the way each language requires.
        const char *strings[] = {"one", nullptr, "thr\"ee"};
        Call("InStringArray", [&] { return XWJ_KELTEST_in_string_array(h, 3, strings); });
        // The count of 5 includes the trailing null, and the second array includes an empty
        // string. Both are recorded as elements in their own right.
        const char *first[] = {"A", "BB", "CCC", "DDDD", nullptr};
        const char *second[] = {"Another string", ""};
        Call("InStringArrays",
             [&] { return XWJ_KELTEST_in_string_arrays(h, 5, first, 2, second); });
        int n = 0;
        char **out_strings = nullptr;
        // The output array goes to ReceivedStrings with its count before it is read.
        Call("OutStringArray", [&] { return XWJ_KELTEST_out_string_array(h, &n, &out_strings); });
        ReceivedStrings(out_strings, n);
        // n is asserted before indexing, so a short array stops Arrays here instead of reading
        // past its end. The third string is "String 2".
        ASSERT_EQ(n, 3);
        EXPECT_STREQ(out_strings[2], "String 2");
        const WJ_KELTEST_ENUM1 enums[] = {WJ_KELTEST_ENUM1_Val2, WJ_KELTEST_ENUM1_Val1};
        Call("InEnumArray", [&] { return XWJ_KELTEST_in_enum_array(h, 2, enums); });
        WJ_KELTEST_ENUM3 *e = nullptr;
        // 4 is an input that sets the size of the answer, and e[3] is 0.
        Call("OutEnumArray", [&] { return XWJ_KELTEST_out_enum_array(h, 4, &e); });
        Received(e);
        EXPECT_EQ(static_cast<int>(e[3]), 0);
        // Each output enum array goes to Received before it is read. This one has 4 elements.
        Call("OutEnumArray2", [&] { return XWJ_KELTEST_out_enum_array_2(h, &n, &e); });
        Received(e);
        EXPECT_EQ(n, 4);
        bool b = false;
        // Java folds the array and the bool into one returned OutEnumArray3Data object. The other
        // languages keep two output variables.
        Call("OutEnumArray3", [&] { return XWJ_KELTEST_out_enum_array_3(h, &n, &e, &b); });
        Received(e);
        EXPECT_TRUE(b);
        // Unlike OutEnumArray3, the journals record this array as the return value (e5 = ...),
        // with the bool as the only output. n is 5.
        Call("OutEnumArray4", [&] { return XWJ_KELTEST_out_enum_array_4(h, &n, &e, &b); });
        Received(e);
        EXPECT_EQ(n, 5);
        TEXT_s *t1 = TEXT_create_string(kTis);
        TEXT_s *t2 = TEXT_create_string("plain");
        const TEXT_s *texts[] = {t1, t2};
        Call("InTextArray", [&] { return XWJ_KELTEST_in_text_array(h, 2, texts); });
        // Both texts are freed right after InTextArray, the only call that reads them.
        TEXT_free(t1);
        TEXT_free(t2);
        int *out = nullptr;
        // OutArray answers 28 at index 4. RetArray answers 31 at index 4 and is the only one of
        // the three recorded as a return value.
        Call("OutArray", [&] { return XWJ_KELTEST_out_array(h, &n, &out); });
        Received(out);
        EXPECT_EQ(out[4], 28);
        Call("RetArray", [&] { return XWJ_KELTEST_ret_array(h, &n, &out); });
        Received(out);
        EXPECT_EQ(out[4], 31);
        // With 3 as input the answer holds 7 at index 2. The count is an input here, not an
        // output.
        Call("OutArray2", [&] { return XWJ_KELTEST_out_array2(h, 3, &out); });
        Received(out);
        EXPECT_EQ(out[2], 7);
        double *d = nullptr;
        bool *l = nullptr;
        // Three output arrays share one count, 7. The double at index 3 equals 3 * 10.1 and the
        // logical there is true. Java records all three as one returned OutArraysData.
        Call("OutArrays", [&] { return XWJ_KELTEST_out_arrays(h, &n, &out, &d, &l); });
        Received(out);
        Received(d);
        Received(l);
        EXPECT_EQ(n, 7);
        EXPECT_EQ(d[3], 3 * 10.1);
        EXPECT_TRUE(l[3]);
    }

    void Colours(WJ_KELTEST_s *h) {
        // Colours travel as ints but are journaled through the session's colour lookup. This 2 is
        // written as Colors.Find("GREEN") in every language.
        Call("PrimeColor (set)", [&] { return XWJ_KELTEST_set_prime_color(h, 2); });
        int color = -1;
        Call("PrimeColor (get)", [&] { return XWJ_KELTEST_get_prime_color(h, &color); });
        EXPECT_EQ(color, 2);
        // 3 is written as Find("BLUE").
        Call("InColor", [&] { return XWJ_KELTEST_in_color(h, 0.5, 3); });
        double d = 0;
        // OutColor answers colour 4 together with a double. Java records the pair as OutColorData.
        Call("OutColor", [&] { return XWJ_KELTEST_out_color(h, &d, &color); });
        EXPECT_EQ(color, 4);
        // RetColor with 1. The journals declare a colour variable for its result.
        Call("RetColor", [&] { return XWJ_KELTEST_ret_color(h, 1, &color); });
        const double doubles[] = {1.0};
        // 0 and 1 are written by name, BLACK and RED, while 9 is written by number as Find(9).
        const int colors[] = {0, 1, 9};
        Call("InColorArray", [&] { return XWJ_KELTEST_in_color_array(h, 1, doubles, 3, colors); });
        int n = 0;
        int *out = nullptr;
        Call("OutColorArray", [&] { return XWJ_KELTEST_out_color_array(h, &n, &out); });
        Received(out);
        // RetColorArray's third entry is 4. Its out pointer replaces the one from OutColorArray,
        // which was already handed to Received.
        Call("RetColorArray", [&] { return XWJ_KELTEST_ret_color_array(h, &n, &out); });
        Received(out);
        EXPECT_EQ(out[2], 4);
    }

    void Structs(WJ_KELTEST_s *h) {
        // Struct2 is journaled through its two-argument constructor, New Struct2(1.5, -2.25).
        // Struct1 and Struct3 are written field by field instead.
        WJ_KELTEST_struct2 s2{1.5, -2.25};
        Call("InStruct2", [&] { return XWJ_KELTEST_in_struct2(h, &s2); });
        Call("OutStruct2", [&] { return XWJ_KELTEST_out_struct2(h, &s2); });
        TEXT_s *greek = TEXT_create_string(kGreek);
        // The text field holds the same kGreek text, so each journal repeats the whole escaped
        // string for s3.T.
        WJ_KELTEST_struct1 frack{-23, -1.1e-8, const_cast<char *>("Frack"), greek};
        Call("InStruct1", [&] { return XWJ_KELTEST_in_struct1(h, &frack); });
        // The nested fields S1 and S appear as dotted assignments (s4.S1.I, s4.S.X). The null T is
        // recorded as a null in each language.
        WJ_KELTEST_struct3 s3{false,
                              123,
                              {-8, -0.004, const_cast<char *>("The struct 1"), nullptr},
                              {1.5, 2.5},
                              WJ_KELTEST_ENUM3_Val2};
        Call("InStruct3", [&] { return XWJ_KELTEST_in_struct3(h, &s3); });
        WJ_KELTEST_struct3 out3{};
        // out3 is then passed as the input Struct3 of TestStruct4. The journal therefore writes
        // out its returned contents as struct3_1: Flag true, I 456, S1 28 / 2.83 / "Number 2.83",
        // S 3.5 / 4.5, E Val1.
        Call("OutStruct3", [&] { return XWJ_KELTEST_out_struct3(h, &out3); });
        Received(out3.S1);
        // The nested S1 goes to Received before its string is read.
        EXPECT_STREQ(out3.S1.S, "Number 2.83");
        WJ_KELTEST_struct4 s4{};
        char *status = nullptr;
        bool ok = false;
        // frack goes in again as the first struct, and the journals repeat its fields as
        // struct1_1. The call also returns a status string and a bool, which Java packs into
        // TestStruct4Data.
        Call("TestStruct4",
             [&] { return XWJ_KELTEST_test_struct4(h, "fine", &frack, &out3, &s4, &status, &ok); });
        // Each SM-allocated part of the outputs is handed to Received before the checks below.
        Received(s4.StatusString);
        Received(s4.ThirdStruct.S1);
        Received(s4.FirstStruct);
        Received(status);
        // The input status string comes back in s4.StatusString and the greek text in
        // FirstStruct.T. The null text inside ThirdStruct stays null rather than becoming an empty
        // text.
        EXPECT_STREQ(s4.StatusString, "fine");
        EXPECT_EQ(s4.ThirdStruct.S1.T, nullptr) << "a null text stays null";
        EXPECT_STREQ(TEXT_ask_utf8(s4.FirstStruct.T), kGreek);
        EXPECT_STREQ(status, "very good");
        EXPECT_TRUE(ok);
        TEXT_s *tis = TEXT_create_string(kTis);
        // Only the third element carries a text, tis. The other two have null texts, recorded as
        // nulls.
        const WJ_KELTEST_struct1 array[] = {{99, 12.34, const_cast<char *>("Quack"), nullptr},
                                            {100, 23.45, const_cast<char *>("Woof"), nullptr},
                                            {101, 34.56, const_cast<char *>("Moo"), tis}};
        Call("InStruct1Array", [&] { return XWJ_KELTEST_in_struct1_array(h, 3, array); });
        int n = 0;
        WJ_KELTEST_struct1 *z = nullptr;
        const WJ_KELTEST_struct1 one[] = {{5, 1.0, const_cast<char *>("x"), nullptr}};
        // One input element {5, 1.0, "x", null} gives one output {6, 1.3, "x 0", null}. The
        // journals record it as a return value (z1 = ...).
        Call("OutStruct1Array", [&] { return XWJ_KELTEST_out_struct1_array(h, 1, one, &n, &z); });
        ReceivedStructs(z, n);
        // The count is asserted before z[0] is read.
        ASSERT_EQ(n, 1);
        EXPECT_EQ(z[0].I, 6);
        EXPECT_EQ(z[0].D, 1.3);
        EXPECT_STREQ(z[0].S, "x 0");
        EXPECT_EQ(z[0].T, nullptr);
        WJ_KELTEST_struct1 out1{};
        Call("OutStruct1", [&] { return XWJ_KELTEST_out_struct1(h, &out1); });
        // out1 is handed to Received whole.
        Received(out1);
        WJ_KELTEST_struct2 *s2s = nullptr;
        Call("OutStruct2Array", [&] { return XWJ_KELTEST_out_struct2_array(h, &n, &s2s); });
        Received(s2s);
        EXPECT_EQ(n, 4);
        // Freed last, because frack and array refer to greek and tis until the final calls that
        // read them.
        TEXT_free(tis);
        TEXT_free(greek);
    }

    void Variants(WJ_KELTEST_s *h) {
        // An int, a string and a double. The journals write them as an object array of 1, "two"
        // and 2.5.
        const KEL_variant_s vars[] = {IntVariant(1), StringVariant("two"), DoubleVariant(2.5)};
        int n = 0;
        char **texts = nullptr;
        // The separate int variant 7 plus the three in vars give 4 strings back.
        Call("InVariants",
             [&] { return XWJ_KELTEST_in_variants(h, IntVariant(7), 3, vars, &n, &texts); });
        ReceivedStrings(texts, n);
        EXPECT_EQ(n, 4);
        KEL_variant_s *reversed = nullptr;
        // The output is the input in reverse order: first the double 2.5, last the int 1.
        Call("VariantsInAndOut",
             [&] { return XWJ_KELTEST_variants_in_and_out(h, 3, vars, &reversed); });
        ReceivedVariants(reversed, 3);
        EXPECT_EQ(reversed[0].value.double_value, 2.5);
        EXPECT_EQ(reversed[2].value.int_value, 1);
        KEL_variant_s var{};
        KEL_variant_s *out = nullptr;
        // var gets the double 456.789, and out gets three variants. Java records both as
        // OutVariantsData.
        Call("OutVariants", [&] { return XWJ_KELTEST_out_variants(h, &var, &n, &out); });
        ReceivedVariants(out, n);
        Received(var);
        EXPECT_EQ(var.value.double_value, 456.789);
        EXPECT_EQ(n, 3);
        // X56 and X57 are two entries journaled under one name, ReturnVariant, told apart by their
        // arguments. This one's variant type is compared with the raw number 0x1001.
        Call("ReturnVariant", [&] { return X56WJ_KELTEST_return_variant(h, 1.5, 2.5, 3.5, &var); });
        Received(var);
        EXPECT_EQ(var.type, 0x1001);
        unsigned schema = 0;
        // The schema tag fetched here is journaled as oMSchema1 and passed into the next call by
        // that name.
        Call("GetOMSchema", [&] { return XWJ_KEL_SESSION_get_o_m_schema("KELTEST", &schema); });
        // The returned variant holds the same tag that went in.
        Call("ReturnVariant (tag)", [&] { return X57WJ_KELTEST_return_variant(h, schema, &var); });
        Received(var);
        EXPECT_EQ(var.value.tag_value, schema);
        // Three single variants of different types give 3 variants back.
        Call("ReturnVariants", [&] {
            return XWJ_KELTEST_return_variants(h, IntVariant(3), StringVariant("s"),
                                               DoubleVariant(-1), &n, &out);
        });
        ReceivedVariants(out, n);
        EXPECT_EQ(n, 3);
        // Both are called with 0 and expected to answer status 0, so with this argument neither
        // raises nor returns an error.
        Call("RaiseError", [&] { return XWJ_KELTEST_raise_error(h, 0); });
        Call("ReturnError", [&] { return XWJ_KELTEST_return_error(h, 0); });
    }

    void Objects(WJ_KELTEST_s *h) {
        WJ_KELTEST_pointer_object_s *p = nullptr;
        // The returned object has id 99.
        Call("OutPointerObject", [&] { return XWJ_KELTEST_out_pointer_object(h, &p); });
        EXPECT_EQ(p->id, 99);
        // These session helpers are recorded too. The journals show CreateOmppTaggedObject and
        // OutPointerSubclassObject(True, ...) as ordinary calls.
        Orv::KELTEST_tagged_ompp_object *ompp = CreateOmppTaggedObject();
        WJ_KELTEST_pointer_object_s *sub = OutPointerSubclassObject(true);
        char *name = nullptr;
        // Called directly and outside Call. This is an unrecorded entry, so no journal has a line
        // for it.
        EXPECT_EQ(XWJX_KELTEST_POINTER_get_subclass_name(sub, &name), 0);
        EXPECT_STREQ(name, "KelTestPointerSubclass");
        SM_free(name);
        Call("InPointerObject", [&] { return XWJ_KELTEST_in_pointer_object(h, sub); });
        int n = 0;
        WJ_KELTEST_pointer_object_s **five = nullptr;
        // Five objects, the last with id 105.
        Call("OutPointerObjectArray",
             [&] { return XWJ_KELTEST_out_pointer_object_array(h, &n, &five); });
        Received(five);
        // The count is asserted before five[4] is read.
        ASSERT_EQ(n, 5);
        EXPECT_EQ(five[4]->id, 105);
        // With a count of 2 only five[0] and five[1] are passed. The journals build object1 from
        // objects1(0) and objects1(1).
        Call("InPointerObjectArray",
             [&] { return XWJ_KELTEST_in_pointer_object_array(h, 2, five); });
        // The tagged object is created, printed and deleted through the fixture, in that order.
        const unsigned tagged = CreateTaggedObject();
        Call("PrintObject", [&] { return XWJ_KELTEST_print_object(h, tagged); });
        Call("DeleteTaggedObject", [&] { return XWJ_KELTEST_delete_tagged_object(h, tagged); });
        Call("DeleteOmppTaggedObject",
             [&] { return XWJ_KELTEST_delete_ompp_tagged_object(h, ompp); });
        // Disposal goes five, then p, then sub. The journals list the same order, as Dispose, as
        // delete in C++, or as dispose followed by null in Java.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(XWJ_KELTEST_POINTER_dispose(five[i]), 0);
        EXPECT_EQ(XWJ_KELTEST_POINTER_dispose(p), 0);
        EXPECT_EQ(XWJ_KELTEST_POINTER_SUBCLASS_dispose(sub), 0);
    }

    void Tagged2(WJ_KELTEST_s *h) {
        // A helper that the journals record as CreateTagged2Object(11, TypeTwo).
        const unsigned a = CreateTagged2Object(11, WJ_KELTEST_TAGGED2_obj_type_TypeTwo);
        Orv::KELTEST_tagged2_ompp_object *b =
            CreateOmppTagged2Object(12, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoB);
        Orv::KELTEST_tagged2_object *c = nullptr;
        // X79 and X81 are both journaled as CreateTagged2Object2, and X80 and X82 as
        // CreateOmppTagged2Object2. The argument order and the extra outputs tell them apart.
        Call("CreateTagged2Object2", [&] {
            return X79WJ_KELTEST_create_tagged2_object_2(h, 13,
                                                         WJ_KELTEST_TAGGED2_obj_type_TypeTwoB, &c);
        });
        Orv::KELTEST_tagged2_ompp_object *d = nullptr;
        Call("CreateOmppTagged2Object2", [&] {
            return X80WJ_KELTEST_create_ompp_tagged2_object_2(
                h, 14, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoC, &d);
        });
        // d was made as TypeTwoC and answers type 2.
        EXPECT_EQ(d->get_type(), 2);
        int theid = 0;
        Orv::KELTEST_tagged2_object *e = nullptr;
        // The type-first form also sends the id 15 back in theid. Java packs theid and the object
        // into one CreateTagged2Object2Data result.
        Call("CreateTagged2Object2 (type first)", [&] {
            return X81WJ_KELTEST_create_tagged2_object_2(h, WJ_KELTEST_TAGGED2_obj_type_TypeTwo, 15,
                                                         &theid, &e);
        });
        EXPECT_EQ(theid, 15);
        Orv::KELTEST_tagged2_ompp_object *f = nullptr;
        Call("CreateOmppTagged2Object2 (type first)", [&] {
            return X82WJ_KELTEST_create_ompp_tagged2_object_2(
                h, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwo, 16, &theid, &f);
        });
        const WJ_KELTEST_TAGGED2_struct1 t2{7, 0.25};
        // a is passed as a tag, while the OM++ object b below is passed as a pointer.
        Call("SetStruct (tag)", [&] { return X83WJ_KELTEST_set_struct(h, a, &t2); });
        const WJ_KELTEST_OMPPTAGGED2_struct1 o2{8, 0.5};
        // The journals pass b through a cast to OMPPTagged2b, the subclass that matches its
        // TypeTwoB type.
        Call("SetStruct (OM++)", [&] { return X84WJ_KELTEST_set_struct(h, b, &o2); });
        WJ_KELTEST_TAGGED2_struct1 t2_out{};
        // c, made as TypeTwoB, is likewise journaled through a Tagged2b cast.
        Call("GetStruct", [&] { return X85WJ_KELTEST_get_struct(h, c, &t2_out); });
        WJ_KELTEST_OMPPTAGGED2_struct1 o2_out{};
        Call("GetStruct (OM++)", [&] { return X86WJ_KELTEST_get_struct(h, b, &o2_out); });
        EXPECT_EQ(o2_out.I, 8);
        // The object pointer for tag a, because GetData takes an object rather than a tag.
        auto *pa = static_cast<Orv::KELTEST_tagged2_object *>(
            static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(a)));
        WJ_KELTEST_struct_with_types_from_nested_namespace data{};
        // Obj comes back as a's tag and Data.I as 7, the value set through SetStruct above.
        Call("GetData", [&] { return XWJ_KELTEST_get_data(h, pa, &data); });
        EXPECT_EQ(data.Obj, a);
        EXPECT_EQ(data.Data.I, 7);
        WJ_KELTEST_struct_with_types_from_nested_namespace_ompp ompp_data{};
        // d is journaled through an OMPPTagged2c cast, matching its TypeTwoC type.
        Call("GetOmppData", [&] { return XWJ_KELTEST_get_ompp_data(h, d, &ompp_data); });
        EXPECT_EQ(ompp_data.Type, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoC);
        // The ids of pa and c. The second is 13.
        Orv::KELTEST_tagged2_object *const plain[] = {pa, c};
        int *ids = nullptr;
        Call("GetIdsOfTagged2Objects",
             [&] { return XWJ_KELTEST_get_ids_of_tagged2_objects(h, 2, plain, &ids); });
        Received(ids);
        EXPECT_EQ(ids[1], 13);
        // b, d and f, with the third id 16. Java names f as createOmppTagged2Object2Data1.result,
        // because it never had a variable of its own.
        Orv::KELTEST_tagged2_ompp_object *const ompp[] = {b, d, f};
        Call("GetIdsOfOmppTagged2Objects",
             [&] { return XWJ_KELTEST_get_ids_of_ompp_tagged2_objects(h, 3, ompp, &ids); });
        Received(ids);
        EXPECT_EQ(ids[2], 16);
        const WJ_KELTEST_TAGGED2_obj_type types[] = {WJ_KELTEST_TAGGED2_obj_type_TypeTwoB,
                                                     WJ_KELTEST_TAGGED2_obj_type_TypeTwo};
        const int two_ids[] = {21, 22};
        int created = 0;
        Orv::KELTEST_tagged2_object **made = nullptr;
        // Types first, then ids 21 and 22. created comes back as 2.
        Call("CreateTagged2Objects", [&] {
            return X91WJ_KELTEST_create_tagged2_objects(h, 2, types, two_ids, &created, &made);
        });
        Received(made);
        EXPECT_EQ(created, 2);
        const WJ_KELTEST_OMPPTAGGED2_obj_type ompp_types[] = {
            WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoC, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwo};
        Orv::KELTEST_tagged2_ompp_object **ompp_made = nullptr;
        Call("CreateOmppTagged2Objects", [&] {
            return X92WJ_KELTEST_create_ompp_tagged2_objects(h, 2, ompp_types, two_ids, &created,
                                                             &ompp_made);
        });
        Received(ompp_made);
        // X93 and X94 take the ids first and have no created count. The journals record their
        // object arrays as return values.
        Call("CreateTagged2Objects (ids first)",
             [&] { return X93WJ_KELTEST_create_tagged2_objects(h, 2, two_ids, types, &made); });
        Received(made);
        Call("CreateOmppTagged2Objects (ids first)", [&] {
            return X94WJ_KELTEST_create_ompp_tagged2_objects(h, 2, two_ids, ompp_types, &ompp_made);
        });
        Received(ompp_made);
        // The second OM++ object carries the second id, 22.
        EXPECT_EQ(ompp_made[1]->get_id(), 22);
    }

    void Transients(WJ_KELTEST_s *h) {
        // The number of live TransientClass objects before this section. It is checked twice
        // against what the section adds.
        const int live = TransientClass::live_count;
        // A helper that the journals record as CreateSubspaceTransientObj(One).
        TransientClass *a = CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type_One);
        int dumout = 0;
        TransientClass *b = nullptr;
        // X96 takes 7 and a type. dumout and the new object's id both come back as 7, and type One
        // reads as 1.
        Call("CreateSubspaceTransientObj (dum)", [&] {
            return X96WJ_KELTEST_create_subspace_transient_obj(
                h, 7, WJ_KELTEST_TRANSIENT_OBJ_obj_type_One, &dumout, &b);
        });
        EXPECT_EQ(dumout, 7);
        EXPECT_EQ(b->id, 7);
        EXPECT_EQ(b->get_type(), 1);
        const WJ_KELTEST_TRANSIENT_OBJ_obj_type types[] = {WJ_KELTEST_TRANSIENT_OBJ_obj_type_Zero,
                                                           WJ_KELTEST_TRANSIENT_OBJ_obj_type_One};
        TransientClass **two = nullptr;
        // Two objects, one for each type in types.
        Call("CreateSubspaceTransientObjs",
             [&] { return X97WJ_KELTEST_create_subspace_transient_objs(h, 2, types, &two); });
        Received(two);
        TransientClass **more = nullptr;
        // 5 and the same two types give two more objects. Java records them as
        // CreateSubspaceTransientObjsData.
        Call("CreateSubspaceTransientObjs (dum)", [&] {
            return X98WJ_KELTEST_create_subspace_transient_objs(h, 5, 2, types, &dumout, &more);
        });
        Received(more);
        int count = 0;
        Call("NumberOfSubspaceTransientObjs",
             [&] { return XWJ_KELTEST_get_number_of_subspace_transient_objs(h, &count); });
        // a, b, two and more add 1 + 1 + 2 + 2 = 6 objects over the baseline.
        EXPECT_EQ(count, live + 6);
        const WJ_KELTEST_TRANSIENT_OBJ_struct1 in{9, 4.5};
        Call("SetStruct (transient)", [&] { return X100WJ_KELTEST_set_struct(h, a, &in); });
        WJ_KELTEST_TRANSIENT_OBJ_struct1 out{};
        Call("GetStruct (transient)", [&] { return X101WJ_KELTEST_get_struct(h, a, &out); });
        EXPECT_EQ(out.I, 9);
        TransientClass *const objs[] = {a, b};
        int n = 0;
        WJ_KELTEST_TRANSIENT_OBJ_struct1 *structs = nullptr;
        Call("GetStructsOfSubspaceTransientObjs", [&] {
            return XWJ_KELTEST_get_structs_of_subspace_transient_objs(h, 2, objs, &n, &structs);
        });
        Received(structs);
        EXPECT_EQ(structs[1].I, 7);
        // All six objects are disposed, in the order the journals list them, and the live count
        // returns to the baseline.
        for (TransientClass *object : {a, b, two[0], two[1], more[0], more[1]})
            EXPECT_EQ(XWJ_KELTEST_TRANSIENT_OBJ_dispose(object), 0);
        EXPECT_EQ(TransientClass::live_count, live);
    }

    void Callbacks(WJ_KELTEST_s *h) {
        // Set back so Member's first call is the one made inside InMemberCallback.
        g_member_calls = 0;
        Call("InCallback", [&] { return XWJ_KELTEST_in_callback(h, Plus100000); });
        Call("InMemberCallback", [&] { return XWJ_KELTEST_in_member_callback(h, Member); });
        Call("InCallback2", [&] { return XWJ_KELTEST_in_callback2(h, Nothing, Length); });
        // Three callbacks with different signatures in a single call.
        Call("InCallback3", [&] { return XWJ_KELTEST_in_callback3(h, Negate, Second, Copy); });
        // A callback entry with "Error" in its name is still expected to answer status 0 here.
        Call("InCallbackError", [&] { return XWJ_KELTEST_in_callback_error(h, Nothing); });
        Call("InCallbackTransient", [&] { return XWJ_KELTEST_in_callback_transient(h, Take); });
        // Take must have been called with the transient object of id 4, or the checks that follow
        // would read a null pointer.
        ASSERT_NE(g_handed, nullptr);
        EXPECT_EQ(g_handed->id, 4);
        // The handed object has no journal variable. Each journal therefore writes this disposal
        // as a comment saying that no object was found for its subject.
        EXPECT_EQ(XWJ_KELTEST_TRANSIENT_OBJ_dispose(g_handed), 0);
    }
};

TEST_P(FixtureJournal, EveryMemberIsRecordedAsAWholeJournal) {
    const JournalCase &c = GetParam();
    // Reports are cleared first, so only this session's reports are checked.
    basalt_test::ClearReports();
    // RecordJournal runs Session while recording in c.language to c.file. The result must equal
    // the expected text after WithCrLf.
    EXPECT_EQ(RecordJournal(c.language, c.file, [this] { Session(); }), WithCrLf(c.expected));
    // Reports of other kinds are allowed, but an Internal report fails the test with its text.
    for (const basalt_test::Report &report : basalt_test::Reports())
        EXPECT_NE(report.kind, basalt_test::ReportKind::Internal) << report.text;
    // No syslog line containing "+++" may appear.
    EXPECT_EQ(SyslogCount("+++"), 0);
}

// The four expected journals, compared byte for byte including whitespace. The indented blank
// lines inside Main in C#, C++ and Java, and the empty lines before each end, must stay exactly as
// written. Variable names are numbered per type in order of declaration, so the numbers differ
// where Java folds several outputs into one *Data result.
const JournalCase kJournals[] = {
    {"VisualBasic", KEL_LANGUAGE_VB, "FixtureSession.vb",
     R"(' Test Version 1.0
' Journal created by tester on Mon Jan  1 00:00:00 2024
'
Option Strict Off
Imports System
Imports QXOpen

Module QXJournal
Sub Main

Dim theSession As Session = Session.GetSession()
Dim theKelSession As KelSession = KelSession.GetKelSession()

Dim kelTest1 As KelTest
kelTest1 = theKelSession.NewKelTest()

kelTest1.WriteToLog("A line ""quoted""" & vbLf)

kelTest1.NoArgs()

kelTest1.InSimple(1, 2.0, "Two", False)

Dim i1_1 As Integer
Dim d1_1 As Double
Dim l1_1 As Boolean
kelTest1.OutSimple(i1_1, d1_1, l1_1)

Dim i2_1 As Integer
i2_1 = kelTest1.RetInt(39)

Dim d2_1 As Double
d2_1 = kelTest1.RetDouble(1.25)

Dim l2_1 As Boolean
l2_1 = kelTest1.RetLogical(True)

Dim e2_1 As KelTest.Enum2
e2_1 = kelTest1.RetEnum(KelTest.Enum1.Val1)

Dim b1_1 As Boolean
Dim e2_2 As KelTest.Enum2
e2_2 = kelTest1.OutEnum(KelTest.Enum1.Val2, b1_1)

Dim b1_2 As Boolean
Dim e2_3 As KelTest.Enum2
kelTest1.OutEnum2(5, b1_2, e2_3)

Dim s2_1 As String
s2_1 = kelTest1.RetString("in")

Dim s2_2 As String
s2_2 = kelTest1.RetStringFree("in")

Dim s2_3 As String
s2_3 = kelTest1.RetText("It's all greek to me: " & ChrW(928) & ChrW(961) & ChrW(949) & ChrW(963) & ChrW(946) & ChrW(949) & ChrW(943) & ChrW(945) & " " & ChrW(964) & ChrW(951) & ChrW(962) & " " & ChrW(917) & ChrW(955) & ChrW(955) & ChrW(940) & ChrW(948) & ChrW(959) & ChrW(962))

Dim i1_2(2) As Integer
i1_2(0) = 1
i1_2(1) = -2
i1_2(2) = 3
Dim d1_2(1) As Double
d1_2(0) = 0.5
d1_2(1) = 1e+20
Dim l1_2(3) As Boolean
l1_2(0) = True
l1_2(1) = False
l1_2(2) = True
l1_2(3) = False
kelTest1.InArrays(i1_2, d1_2, l1_2)

Dim i1_3(1) As Integer
i1_3(0) = 1
i1_3(1) = -2
Dim d1_3(1) As Double
d1_3(0) = 0.5
d1_3(1) = 1e+20
Dim l1_3(1) As Boolean
l1_3(0) = True
l1_3(1) = False
kelTest1.InArrays2(i1_3, d1_3, l1_3)

Dim s1_1(2) As String
s1_1(0) = "one"
s1_1(1) = Nothing
s1_1(2) = "thr""ee"
kelTest1.InStringArray(s1_1)

Dim s1_2(4) As String
s1_2(0) = "A"
s1_2(1) = "BB"
s1_2(2) = "CCC"
s1_2(3) = "DDDD"
s1_2(4) = Nothing
Dim s2_4(1) As String
s2_4(0) = "Another string"
s2_4(1) = ""
kelTest1.InStringArrays(s1_2, s2_4)

Dim s1_3() As String
kelTest1.OutStringArray(s1_3)

Dim e1(1) As KelTest.Enum1
e1(0) = KelTest.Enum1.Val2
e1(1) = KelTest.Enum1.Val1
kelTest1.InEnumArray(e1)

Dim e2() As KelTest.Enum3
kelTest1.OutEnumArray(4, e2)

Dim e3() As KelTest.Enum3
kelTest1.OutEnumArray2(e3)

Dim e4() As KelTest.Enum3
Dim b1_3 As Boolean
kelTest1.OutEnumArray3(e4, b1_3)

Dim e5() As KelTest.Enum3
Dim b1_4 As Boolean
e5 = kelTest1.OutEnumArray4(b1_4)

Dim s1_4(1) As String
s1_4(0) = ChrW(964) & ChrW(951) & ChrW(962)
s1_4(1) = "plain"
kelTest1.InTextArray(s1_4)

Dim i1_4() As Integer
kelTest1.OutArray(i1_4)

Dim i1_5() As Integer
i1_5 = kelTest1.RetArray()

Dim i1_6() As Integer
kelTest1.OutArray2(3, i1_6)

Dim i1_7() As Integer
Dim d1_4() As Double
Dim l1_4() As Boolean
kelTest1.OutArrays(i1_7, d1_4, l1_4)

kelTest1.PrimeColor = theKelSession.Colors.Find("GREEN")

Dim kelQXColor1 As KelQXColor
kelQXColor1 = kelTest1.PrimeColor

kelTest1.InColor(0.5, theKelSession.Colors.Find("BLUE"))

Dim d1_5 As Double
Dim kelQXColor2 As KelQXColor
kelTest1.OutColor(d1_5, kelQXColor2)

Dim kelQXColor3 As KelQXColor
kelQXColor3 = kelTest1.RetColor(1)

Dim d1_6(0) As Double
d1_6(0) = 1.0
Dim l1_5(2) As KelQXColor
l1_5(0) = theKelSession.Colors.Find("BLACK")
l1_5(1) = theKelSession.Colors.Find("RED")
l1_5(2) = theKelSession.Colors.Find(9)
kelTest1.InColorArray(d1_6, l1_5)

Dim s1_5() As KelQXColor
kelTest1.OutColorArray(s1_5)

Dim i1_8() As KelQXColor
i1_8 = kelTest1.RetColorArray()

Dim s1 As KelTest.Struct2 = New KelTest.Struct2(1.5, -2.25)
kelTest1.InStruct2(s1)

Dim s2 As KelTest.Struct2
kelTest1.OutStruct2(s2)

Dim s3 As KelTest.Struct1
s3.I = -23
s3.D = -1.1e-08
s3.S = "Frack"
s3.T = "It's all greek to me: " & ChrW(928) & ChrW(961) & ChrW(949) & ChrW(963) & ChrW(946) & ChrW(949) & ChrW(943) & ChrW(945) & " " & ChrW(964) & ChrW(951) & ChrW(962) & " " & ChrW(917) & ChrW(955) & ChrW(955) & ChrW(940) & ChrW(948) & ChrW(959) & ChrW(962)
kelTest1.InStruct1(s3)

Dim s4 As KelTest.Struct3
s4.Flag = False
s4.I = 123
s4.S1.I = -8
s4.S1.D = -0.004
s4.S1.S = "The struct 1"
s4.S1.T = Nothing
s4.S.X = 1.5
s4.S.Y = 2.5
s4.E = KelTest.Enum3.Val2
kelTest1.InStruct3(s4)

Dim s5 As KelTest.Struct3
kelTest1.OutStruct3(s5)

Dim struct1_1 As KelTest.Struct1
struct1_1.I = -23
struct1_1.D = -1.1e-08
struct1_1.S = "Frack"
struct1_1.T = "It's all greek to me: " & ChrW(928) & ChrW(961) & ChrW(949) & ChrW(963) & ChrW(946) & ChrW(949) & ChrW(943) & ChrW(945) & " " & ChrW(964) & ChrW(951) & ChrW(962) & " " & ChrW(917) & ChrW(955) & ChrW(955) & ChrW(940) & ChrW(948) & ChrW(959) & ChrW(962)
Dim struct3_1 As KelTest.Struct3
struct3_1.Flag = True
struct3_1.I = 456
struct3_1.S1.I = 28
struct3_1.S1.D = 2.83
struct3_1.S1.S = "Number 2.83"
struct3_1.S1.T = Nothing
struct3_1.S.X = 3.5
struct3_1.S.Y = 4.5
struct3_1.E = KelTest.Enum3.Val1
Dim struct4_1 As KelTest.Struct4
Dim status1 As String
Dim boolStatus1 As Boolean
status1 = kelTest1.TestStruct4("fine", struct1_1, struct3_1, struct4_1, boolStatus1)

Dim s6(2) As KelTest.Struct1
s6(0).I = 99
s6(0).D = 12.34
s6(0).S = "Quack"
s6(0).T = Nothing
s6(1).I = 100
s6(1).D = 23.45
s6(1).S = "Woof"
s6(1).T = Nothing
s6(2).I = 101
s6(2).D = 34.56
s6(2).S = "Moo"
s6(2).T = ChrW(964) & ChrW(951) & ChrW(962)
kelTest1.InStruct1Array(s6)

Dim s7(0) As KelTest.Struct1
s7(0).I = 5
s7(0).D = 1.0
s7(0).S = "x"
s7(0).T = Nothing
Dim z1() As KelTest.Struct1
z1 = kelTest1.OutStruct1Array(s7)

Dim s8 As KelTest.Struct1
kelTest1.OutStruct1(s8)

Dim s9() As KelTest.Struct2
kelTest1.OutStruct2Array(s9)

Dim vars1(2) As Object
vars1(0) = 1
vars1(1) = "two"
vars1(2) = 2.5
Dim result1() As String
result1 = kelTest1.InVariants(7, vars1)

Dim inputArgs1(2) As Object
inputArgs1(0) = 1
inputArgs1(1) = "two"
inputArgs1(2) = 2.5
Dim outputArgs1() As Object
outputArgs1 = kelTest1.VariantsInAndOut(inputArgs1)

Dim var1 As Object
Dim vars2() As Object
kelTest1.OutVariants(var1, vars2)

Dim var2 As Object
var2 = kelTest1.ReturnVariant(1.5, 2.5, 3.5)

Dim oMSchema1 As OMSchema
oMSchema1 = theKelSession.GetOMSchema("KELTEST")

Dim var3 As Object
var3 = kelTest1.ReturnVariant(oMSchema1)

Dim vars3() As Object
vars3 = kelTest1.ReturnVariants(3, "s", -1.0)

kelTest1.RaiseError(0)

kelTest1.ReturnError(0)

Dim kelTestPointer1 As KelTestPointer
kelTest1.OutPointerObject(kelTestPointer1)

Dim oMPPTagged1 As KelTestNamespace.OMPPTagged
oMPPTagged1 = kelTest1.CreateOmppTaggedObject()

Dim kelTestPointer2 As KelTestPointer
kelTest1.OutPointerSubclassObject(True, kelTestPointer2)

kelTest1.InPointerObject(kelTestPointer2)

Dim objects1() As KelTestPointer
kelTest1.OutPointerObjectArray(objects1)

Dim object1(1) As KelTestPointer
object1(0) = objects1(0)
object1(1) = objects1(1)
kelTest1.InPointerObjectArray(object1)

Dim tagged1 As KelTestNamespace.Tagged
tagged1 = kelTest1.CreateTaggedObject()

kelTest1.PrintObject(tagged1)

kelTest1.DeleteTaggedObject(tagged1)

kelTest1.DeleteOmppTaggedObject(oMPPTagged1)

objects1(0).Dispose()
objects1(1).Dispose()
objects1(2).Dispose()
objects1(3).Dispose()
objects1(4).Dispose()
kelTestPointer1.Dispose()
kelTestPointer2.Dispose()
Dim tagged2_1 As KelTestNamespace.Subspace.Tagged2
tagged2_1 = kelTest1.CreateTagged2Object(11, KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwo)

Dim oMPPTagged2_1 As KelTestNamespace.Subspace.OMPPTagged2
oMPPTagged2_1 = kelTest1.CreateOmppTagged2Object(12, KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwoB)

Dim tagged2_2 As KelTestNamespace.Subspace.Tagged2
tagged2_2 = kelTest1.CreateTagged2Object2(13, KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwoB)

Dim oMPPTagged2_2 As KelTestNamespace.Subspace.OMPPTagged2
oMPPTagged2_2 = kelTest1.CreateOmppTagged2Object2(14, KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwoC)

Dim theid1 As Integer
Dim tagged2_3 As KelTestNamespace.Subspace.Tagged2
kelTest1.CreateTagged2Object2(KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwo, 15, theid1, tagged2_3)

Dim theid2 As Integer
Dim oMPPTagged2_3 As KelTestNamespace.Subspace.OMPPTagged2
kelTest1.CreateOmppTagged2Object2(KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwo, 16, theid2, oMPPTagged2_3)

Dim data1 As KelTestNamespace.Subspace.Tagged2.Struct1 = New KelTestNamespace.Subspace.Tagged2.Struct1(7, 0.25)
kelTest1.SetStruct(tagged2_1, data1)

Dim oMPPTagged2b1 As KelTestNamespace.Subspace.OMPPTagged2b = CType(oMPPTagged2_1, KelTestNamespace.Subspace.OMPPTagged2b)

Dim data2 As KelTestNamespace.Subspace.OMPPTagged2.Struct1 = New KelTestNamespace.Subspace.OMPPTagged2.Struct1(8, 0.5)
kelTest1.SetStruct(oMPPTagged2b1, data2)

Dim tagged2b1 As KelTestNamespace.Subspace.Tagged2b = CType(tagged2_2, KelTestNamespace.Subspace.Tagged2b)

Dim data3 As KelTestNamespace.Subspace.Tagged2.Struct1
data3 = kelTest1.GetStruct(tagged2b1)

Dim data4 As KelTestNamespace.Subspace.OMPPTagged2.Struct1
data4 = kelTest1.GetStruct(oMPPTagged2b1)

Dim data5 As KelTest.StructWithTypesFromNestedNamespace
data5 = kelTest1.GetData(tagged2_1)

Dim oMPPTagged2c1 As KelTestNamespace.Subspace.OMPPTagged2c = CType(oMPPTagged2_2, KelTestNamespace.Subspace.OMPPTagged2c)

Dim data6 As KelTest.StructWithTypesFromNestedNamespaceOmpp
data6 = kelTest1.GetOmppData(oMPPTagged2c1)

Dim objs1(1) As KelTestNamespace.Subspace.Tagged2
objs1(0) = tagged2_1
objs1(1) = tagged2b1
Dim ids1() As Integer
ids1 = kelTest1.GetIdsOfTagged2Objects(objs1)

Dim objs2(2) As KelTestNamespace.Subspace.OMPPTagged2
objs2(0) = oMPPTagged2b1
objs2(1) = oMPPTagged2c1
objs2(2) = oMPPTagged2_3
Dim ids2() As Integer
ids2 = kelTest1.GetIdsOfOmppTagged2Objects(objs2)

Dim type1(1) As KelTestNamespace.Subspace.Tagged2.ObjType
type1(0) = KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwoB
type1(1) = KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwo
Dim ids3(1) As Integer
ids3(0) = 21
ids3(1) = 22
Dim numCreated1 As Integer
Dim result2() As KelTestNamespace.Subspace.Tagged2
kelTest1.CreateTagged2Objects(type1, ids3, numCreated1, result2)

Dim type2(1) As KelTestNamespace.Subspace.OMPPTagged2.ObjType
type2(0) = KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwoC
type2(1) = KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwo
Dim ids4(1) As Integer
ids4(0) = 21
ids4(1) = 22
Dim numCreated2 As Integer
Dim result3() As KelTestNamespace.Subspace.OMPPTagged2
kelTest1.CreateOmppTagged2Objects(type2, ids4, numCreated2, result3)

Dim ids5(1) As Integer
ids5(0) = 21
ids5(1) = 22
Dim type3(1) As KelTestNamespace.Subspace.Tagged2.ObjType
type3(0) = KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwoB
type3(1) = KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwo
Dim result4() As KelTestNamespace.Subspace.Tagged2
result4 = kelTest1.CreateTagged2Objects(ids5, type3)

Dim ids6(1) As Integer
ids6(0) = 21
ids6(1) = 22
Dim type4(1) As KelTestNamespace.Subspace.OMPPTagged2.ObjType
type4(0) = KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwoC
type4(1) = KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwo
Dim result5() As KelTestNamespace.Subspace.OMPPTagged2
result5 = kelTest1.CreateOmppTagged2Objects(ids6, type4)

Dim transientObj1 As KelTestNamespace.Subspace.TransientObj
transientObj1 = kelTest1.CreateSubspaceTransientObj(KelTestNamespace.Subspace.TransientObj.ObjType.One)

Dim dumout1 As Integer
Dim transientObj2 As KelTestNamespace.Subspace.TransientObj
kelTest1.CreateSubspaceTransientObj(7, KelTestNamespace.Subspace.TransientObj.ObjType.One, dumout1, transientObj2)

Dim type5(1) As KelTestNamespace.Subspace.TransientObj.ObjType
type5(0) = KelTestNamespace.Subspace.TransientObj.ObjType.Zero
type5(1) = KelTestNamespace.Subspace.TransientObj.ObjType.One
Dim result6() As KelTestNamespace.Subspace.TransientObj
result6 = kelTest1.CreateSubspaceTransientObjs(type5)

Dim type6(1) As KelTestNamespace.Subspace.TransientObj.ObjType
type6(0) = KelTestNamespace.Subspace.TransientObj.ObjType.Zero
type6(1) = KelTestNamespace.Subspace.TransientObj.ObjType.One
Dim dumout2 As Integer
Dim result7() As KelTestNamespace.Subspace.TransientObj
kelTest1.CreateSubspaceTransientObjs(5, type6, dumout2, result7)

Dim numObjs1 As Integer
numObjs1 = kelTest1.NumberOfSubspaceTransientObjs

Dim data7 As KelTestNamespace.Subspace.TransientObj.Struct1 = New KelTestNamespace.Subspace.TransientObj.Struct1(9, 4.5)
kelTest1.SetStruct(transientObj1, data7)

Dim data8 As KelTestNamespace.Subspace.TransientObj.Struct1
data8 = kelTest1.GetStruct(transientObj1)

Dim objs3(1) As KelTestNamespace.Subspace.TransientObj
objs3(0) = transientObj1
objs3(1) = transientObj2
Dim structs1() As KelTestNamespace.Subspace.TransientObj.Struct1
structs1 = kelTest1.GetStructsOfSubspaceTransientObjs(objs3)

transientObj1.Dispose()
transientObj2.Dispose()
result6(0).Dispose()
result6(1).Dispose()
result7(0).Dispose()
result7(1).Dispose()
kelTest1.InCallback()

kelTest1.InMemberCallback()

kelTest1.InCallback2()

kelTest1.InCallback3()

kelTest1.InCallbackError()

kelTest1.InCallbackTransient()

' No object found for the subject of the next call.
' This may be because of previous exceptions
' <KelTestNamespace.Subspace.TransientObj>.Dispose()
kelTest1.Dispose()
Dim stats1 As KelSession.AllocationStatistics
stats1 = theKelSession.GetAllocationStatistics()


End Sub
End Module)"},
    {"CSharp", KEL_LANGUAGE_CS, "FixtureSession.cs",
     R"(// Test Version 1.0
// Journal created by tester on Mon Jan  1 00:00:00 2024
//
using System;
using QXOpen;

public class QXJournal
{
  public static void Main(string[] args)
  {
    Session theSession = Session.GetSession();
    KelSession theKelSession = KelSession.GetKelSession();
    
    KelTest kelTest1;
    kelTest1 = theKelSession.NewKelTest();
    
    kelTest1.WriteToLog("A line \"quoted\"\n");
    
    kelTest1.NoArgs();
    
    kelTest1.InSimple(1, 2.0, "Two", false);
    
    int i1_1;
    double d1_1;
    bool l1_1;
    kelTest1.OutSimple(out i1_1, out d1_1, out l1_1);
    
    int i2_1;
    i2_1 = kelTest1.RetInt(39);
    
    double d2_1;
    d2_1 = kelTest1.RetDouble(1.25);
    
    bool l2_1;
    l2_1 = kelTest1.RetLogical(true);
    
    QXOpen.KelTest.Enum2 e2_1;
    e2_1 = kelTest1.RetEnum(QXOpen.KelTest.Enum1.Val1);
    
    bool b1_1;
    QXOpen.KelTest.Enum2 e2_2;
    e2_2 = kelTest1.OutEnum(QXOpen.KelTest.Enum1.Val2, out b1_1);
    
    bool b1_2;
    QXOpen.KelTest.Enum2 e2_3;
    kelTest1.OutEnum2((QXOpen.KelTest.Enum1)5, out b1_2, out e2_3);
    
    String s2_1;
    s2_1 = kelTest1.RetString("in");
    
    String s2_2;
    s2_2 = kelTest1.RetStringFree("in");
    
    String s2_3;
    s2_3 = kelTest1.RetText("It's all greek to me: \u03a0\u03c1\u03b5\u03c3\u03b2\u03b5\u03af\u03b1 \u03c4\u03b7\u03c2 \u0395\u03bb\u03bb\u03ac\u03b4\u03bf\u03c2");
    
    int[] i1_2 = new int[3];
    i1_2[0] = 1;
    i1_2[1] = -2;
    i1_2[2] = 3;
    double[] d1_2 = new double[2];
    d1_2[0] = 0.5;
    d1_2[1] = 1e+20;
    bool[] l1_2 = new bool[4];
    l1_2[0] = true;
    l1_2[1] = false;
    l1_2[2] = true;
    l1_2[3] = false;
    kelTest1.InArrays(i1_2, d1_2, l1_2);
    
    int[] i1_3 = new int[2];
    i1_3[0] = 1;
    i1_3[1] = -2;
    double[] d1_3 = new double[2];
    d1_3[0] = 0.5;
    d1_3[1] = 1e+20;
    bool[] l1_3 = new bool[2];
    l1_3[0] = true;
    l1_3[1] = false;
    kelTest1.InArrays2(i1_3, d1_3, l1_3);
    
    String[] s1_1 = new String[3];
    s1_1[0] = "one";
    s1_1[1] = null;
    s1_1[2] = "thr\"ee";
    kelTest1.InStringArray(s1_1);
    
    String[] s1_2 = new String[5];
    s1_2[0] = "A";
    s1_2[1] = "BB";
    s1_2[2] = "CCC";
    s1_2[3] = "DDDD";
    s1_2[4] = null;
    String[] s2_4 = new String[2];
    s2_4[0] = "Another string";
    s2_4[1] = "";
    kelTest1.InStringArrays(s1_2, s2_4);
    
    String[] s1_3;
    kelTest1.OutStringArray(out s1_3);
    
    QXOpen.KelTest.Enum1[] e1 = new QXOpen.KelTest.Enum1[2];
    e1[0] = QXOpen.KelTest.Enum1.Val2;
    e1[1] = QXOpen.KelTest.Enum1.Val1;
    kelTest1.InEnumArray(e1);
    
    QXOpen.KelTest.Enum3[] e2;
    kelTest1.OutEnumArray(4, out e2);
    
    QXOpen.KelTest.Enum3[] e3;
    kelTest1.OutEnumArray2(out e3);
    
    QXOpen.KelTest.Enum3[] e4;
    bool b1_3;
    kelTest1.OutEnumArray3(out e4, out b1_3);
    
    QXOpen.KelTest.Enum3[] e5;
    bool b1_4;
    e5 = kelTest1.OutEnumArray4(out b1_4);
    
    String[] s1_4 = new String[2];
    s1_4[0] = "\u03c4\u03b7\u03c2";
    s1_4[1] = "plain";
    kelTest1.InTextArray(s1_4);
    
    int[] i1_4;
    kelTest1.OutArray(out i1_4);
    
    int[] i1_5;
    i1_5 = kelTest1.RetArray();
    
    int[] i1_6;
    kelTest1.OutArray2(3, out i1_6);
    
    int[] i1_7;
    double[] d1_4;
    bool[] l1_4;
    kelTest1.OutArrays(out i1_7, out d1_4, out l1_4);
    
    kelTest1.PrimeColor = theKelSession.Colors.Find("GREEN");
    
    KelQXColor kelQXColor1;
    kelQXColor1 = kelTest1.PrimeColor;
    
    kelTest1.InColor(0.5, theKelSession.Colors.Find("BLUE"));
    
    double d1_5;
    KelQXColor kelQXColor2;
    kelTest1.OutColor(out d1_5, out kelQXColor2);
    
    KelQXColor kelQXColor3;
    kelQXColor3 = kelTest1.RetColor(1);
    
    double[] d1_6 = new double[1];
    d1_6[0] = 1.0;
    KelQXColor[] l1_5 = new KelQXColor[3];
    l1_5[0] = theKelSession.Colors.Find("BLACK");
    l1_5[1] = theKelSession.Colors.Find("RED");
    l1_5[2] = theKelSession.Colors.Find(9);
    kelTest1.InColorArray(d1_6, l1_5);
    
    KelQXColor[] s1_5;
    kelTest1.OutColorArray(out s1_5);
    
    KelQXColor[] i1_8;
    i1_8 = kelTest1.RetColorArray();
    
    QXOpen.KelTest.Struct2 s1 = new QXOpen.KelTest.Struct2(1.5, -2.25);
    kelTest1.InStruct2(s1);
    
    QXOpen.KelTest.Struct2 s2;
    kelTest1.OutStruct2(out s2);
    
    QXOpen.KelTest.Struct1 s3;
    s3.I = -23;
    s3.D = -1.1e-08;
    s3.S = "Frack";
    s3.T = "It's all greek to me: \u03a0\u03c1\u03b5\u03c3\u03b2\u03b5\u03af\u03b1 \u03c4\u03b7\u03c2 \u0395\u03bb\u03bb\u03ac\u03b4\u03bf\u03c2";
    kelTest1.InStruct1(s3);
    
    QXOpen.KelTest.Struct3 s4;
    s4.Flag = false;
    s4.I = 123;
    s4.S1.I = -8;
    s4.S1.D = -0.004;
    s4.S1.S = "The struct 1";
    s4.S1.T = null;
    s4.S.X = 1.5;
    s4.S.Y = 2.5;
    s4.E = QXOpen.KelTest.Enum3.Val2;
    kelTest1.InStruct3(s4);
    
    QXOpen.KelTest.Struct3 s5;
    kelTest1.OutStruct3(out s5);
    
    QXOpen.KelTest.Struct1 struct1_1;
    struct1_1.I = -23;
    struct1_1.D = -1.1e-08;
    struct1_1.S = "Frack";
    struct1_1.T = "It's all greek to me: \u03a0\u03c1\u03b5\u03c3\u03b2\u03b5\u03af\u03b1 \u03c4\u03b7\u03c2 \u0395\u03bb\u03bb\u03ac\u03b4\u03bf\u03c2";
    QXOpen.KelTest.Struct3 struct3_1;
    struct3_1.Flag = true;
    struct3_1.I = 456;
    struct3_1.S1.I = 28;
    struct3_1.S1.D = 2.83;
    struct3_1.S1.S = "Number 2.83";
    struct3_1.S1.T = null;
    struct3_1.S.X = 3.5;
    struct3_1.S.Y = 4.5;
    struct3_1.E = QXOpen.KelTest.Enum3.Val1;
    QXOpen.KelTest.Struct4 struct4_1;
    String status1;
    bool boolStatus1;
    status1 = kelTest1.TestStruct4("fine", struct1_1, struct3_1, out struct4_1, out boolStatus1);
    
    QXOpen.KelTest.Struct1[] s6 = new QXOpen.KelTest.Struct1[3];
    s6[0].I = 99;
    s6[0].D = 12.34;
    s6[0].S = "Quack";
    s6[0].T = null;
    s6[1].I = 100;
    s6[1].D = 23.45;
    s6[1].S = "Woof";
    s6[1].T = null;
    s6[2].I = 101;
    s6[2].D = 34.56;
    s6[2].S = "Moo";
    s6[2].T = "\u03c4\u03b7\u03c2";
    kelTest1.InStruct1Array(s6);
    
    QXOpen.KelTest.Struct1[] s7 = new QXOpen.KelTest.Struct1[1];
    s7[0].I = 5;
    s7[0].D = 1.0;
    s7[0].S = "x";
    s7[0].T = null;
    QXOpen.KelTest.Struct1[] z1;
    z1 = kelTest1.OutStruct1Array(s7);
    
    QXOpen.KelTest.Struct1 s8;
    kelTest1.OutStruct1(out s8);
    
    QXOpen.KelTest.Struct2[] s9;
    kelTest1.OutStruct2Array(out s9);
    
    Object[] vars1 = new Object[3];
    vars1[0] = 1;
    vars1[1] = "two";
    vars1[2] = 2.5;
    String[] result1;
    result1 = kelTest1.InVariants(7, vars1);
    
    Object[] inputArgs1 = new Object[3];
    inputArgs1[0] = 1;
    inputArgs1[1] = "two";
    inputArgs1[2] = 2.5;
    Object[] outputArgs1;
    outputArgs1 = kelTest1.VariantsInAndOut(inputArgs1);
    
    Object var1;
    Object[] vars2;
    kelTest1.OutVariants(out var1, out vars2);
    
    Object var2;
    var2 = kelTest1.ReturnVariant(1.5, 2.5, 3.5);
    
    OMSchema oMSchema1;
    oMSchema1 = theKelSession.GetOMSchema("KELTEST");
    
    Object var3;
    var3 = kelTest1.ReturnVariant(oMSchema1);
    
    Object[] vars3;
    vars3 = kelTest1.ReturnVariants(3, "s", -1.0);
    
    kelTest1.RaiseError(0);
    
    kelTest1.ReturnError(0);
    
    KelTestPointer kelTestPointer1;
    kelTest1.OutPointerObject(out kelTestPointer1);
    
    QXOpen.KelTestNamespace.OMPPTagged oMPPTagged1;
    oMPPTagged1 = kelTest1.CreateOmppTaggedObject();
    
    KelTestPointer kelTestPointer2;
    kelTest1.OutPointerSubclassObject(true, out kelTestPointer2);
    
    kelTest1.InPointerObject(kelTestPointer2);
    
    KelTestPointer[] objects1;
    kelTest1.OutPointerObjectArray(out objects1);
    
    KelTestPointer[] object1 = new KelTestPointer[2];
    object1[0] = objects1[0];
    object1[1] = objects1[1];
    kelTest1.InPointerObjectArray(object1);
    
    QXOpen.KelTestNamespace.Tagged tagged1;
    tagged1 = kelTest1.CreateTaggedObject();
    
    kelTest1.PrintObject(tagged1);
    
    kelTest1.DeleteTaggedObject(tagged1);
    
    kelTest1.DeleteOmppTaggedObject(oMPPTagged1);
    
    objects1[0].Dispose();
    objects1[1].Dispose();
    objects1[2].Dispose();
    objects1[3].Dispose();
    objects1[4].Dispose();
    kelTestPointer1.Dispose();
    kelTestPointer2.Dispose();
    QXOpen.KelTestNamespace.Subspace.Tagged2 tagged2_1;
    tagged2_1 = kelTest1.CreateTagged2Object(11, QXOpen.KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwo);
    
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2 oMPPTagged2_1;
    oMPPTagged2_1 = kelTest1.CreateOmppTagged2Object(12, QXOpen.KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwoB);
    
    QXOpen.KelTestNamespace.Subspace.Tagged2 tagged2_2;
    tagged2_2 = kelTest1.CreateTagged2Object2(13, QXOpen.KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwoB);
    
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2 oMPPTagged2_2;
    oMPPTagged2_2 = kelTest1.CreateOmppTagged2Object2(14, QXOpen.KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwoC);
    
    int theid1;
    QXOpen.KelTestNamespace.Subspace.Tagged2 tagged2_3;
    kelTest1.CreateTagged2Object2(QXOpen.KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwo, 15, out theid1, out tagged2_3);
    
    int theid2;
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2 oMPPTagged2_3;
    kelTest1.CreateOmppTagged2Object2(QXOpen.KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwo, 16, out theid2, out oMPPTagged2_3);
    
    QXOpen.KelTestNamespace.Subspace.Tagged2.Struct1 data1 = new QXOpen.KelTestNamespace.Subspace.Tagged2.Struct1(7, 0.25);
    kelTest1.SetStruct(tagged2_1, data1);
    
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2b oMPPTagged2b1 = ((QXOpen.KelTestNamespace.Subspace.OMPPTagged2b)oMPPTagged2_1);
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2.Struct1 data2 = new QXOpen.KelTestNamespace.Subspace.OMPPTagged2.Struct1(8, 0.5);
    kelTest1.SetStruct(oMPPTagged2b1, data2);
    
    QXOpen.KelTestNamespace.Subspace.Tagged2b tagged2b1 = ((QXOpen.KelTestNamespace.Subspace.Tagged2b)tagged2_2);
    QXOpen.KelTestNamespace.Subspace.Tagged2.Struct1 data3;
    data3 = kelTest1.GetStruct(tagged2b1);
    
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2.Struct1 data4;
    data4 = kelTest1.GetStruct(oMPPTagged2b1);
    
    QXOpen.KelTest.StructWithTypesFromNestedNamespace data5;
    data5 = kelTest1.GetData(tagged2_1);
    
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2c oMPPTagged2c1 = ((QXOpen.KelTestNamespace.Subspace.OMPPTagged2c)oMPPTagged2_2);
    QXOpen.KelTest.StructWithTypesFromNestedNamespaceOmpp data6;
    data6 = kelTest1.GetOmppData(oMPPTagged2c1);
    
    QXOpen.KelTestNamespace.Subspace.Tagged2[] objs1 = new QXOpen.KelTestNamespace.Subspace.Tagged2[2];
    objs1[0] = tagged2_1;
    objs1[1] = tagged2b1;
    int[] ids1;
    ids1 = kelTest1.GetIdsOfTagged2Objects(objs1);
    
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2[] objs2 = new QXOpen.KelTestNamespace.Subspace.OMPPTagged2[3];
    objs2[0] = oMPPTagged2b1;
    objs2[1] = oMPPTagged2c1;
    objs2[2] = oMPPTagged2_3;
    int[] ids2;
    ids2 = kelTest1.GetIdsOfOmppTagged2Objects(objs2);
    
    QXOpen.KelTestNamespace.Subspace.Tagged2.ObjType[] type1 = new QXOpen.KelTestNamespace.Subspace.Tagged2.ObjType[2];
    type1[0] = QXOpen.KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwoB;
    type1[1] = QXOpen.KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwo;
    int[] ids3 = new int[2];
    ids3[0] = 21;
    ids3[1] = 22;
    int numCreated1;
    QXOpen.KelTestNamespace.Subspace.Tagged2[] result2;
    kelTest1.CreateTagged2Objects(type1, ids3, out numCreated1, out result2);
    
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2.ObjType[] type2 = new QXOpen.KelTestNamespace.Subspace.OMPPTagged2.ObjType[2];
    type2[0] = QXOpen.KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwoC;
    type2[1] = QXOpen.KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwo;
    int[] ids4 = new int[2];
    ids4[0] = 21;
    ids4[1] = 22;
    int numCreated2;
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2[] result3;
    kelTest1.CreateOmppTagged2Objects(type2, ids4, out numCreated2, out result3);
    
    int[] ids5 = new int[2];
    ids5[0] = 21;
    ids5[1] = 22;
    QXOpen.KelTestNamespace.Subspace.Tagged2.ObjType[] type3 = new QXOpen.KelTestNamespace.Subspace.Tagged2.ObjType[2];
    type3[0] = QXOpen.KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwoB;
    type3[1] = QXOpen.KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwo;
    QXOpen.KelTestNamespace.Subspace.Tagged2[] result4;
    result4 = kelTest1.CreateTagged2Objects(ids5, type3);
    
    int[] ids6 = new int[2];
    ids6[0] = 21;
    ids6[1] = 22;
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2.ObjType[] type4 = new QXOpen.KelTestNamespace.Subspace.OMPPTagged2.ObjType[2];
    type4[0] = QXOpen.KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwoC;
    type4[1] = QXOpen.KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwo;
    QXOpen.KelTestNamespace.Subspace.OMPPTagged2[] result5;
    result5 = kelTest1.CreateOmppTagged2Objects(ids6, type4);
    
    QXOpen.KelTestNamespace.Subspace.TransientObj transientObj1;
    transientObj1 = kelTest1.CreateSubspaceTransientObj(QXOpen.KelTestNamespace.Subspace.TransientObj.ObjType.One);
    
    int dumout1;
    QXOpen.KelTestNamespace.Subspace.TransientObj transientObj2;
    kelTest1.CreateSubspaceTransientObj(7, QXOpen.KelTestNamespace.Subspace.TransientObj.ObjType.One, out dumout1, out transientObj2);
    
    QXOpen.KelTestNamespace.Subspace.TransientObj.ObjType[] type5 = new QXOpen.KelTestNamespace.Subspace.TransientObj.ObjType[2];
    type5[0] = QXOpen.KelTestNamespace.Subspace.TransientObj.ObjType.Zero;
    type5[1] = QXOpen.KelTestNamespace.Subspace.TransientObj.ObjType.One;
    QXOpen.KelTestNamespace.Subspace.TransientObj[] result6;
    result6 = kelTest1.CreateSubspaceTransientObjs(type5);
    
    QXOpen.KelTestNamespace.Subspace.TransientObj.ObjType[] type6 = new QXOpen.KelTestNamespace.Subspace.TransientObj.ObjType[2];
    type6[0] = QXOpen.KelTestNamespace.Subspace.TransientObj.ObjType.Zero;
    type6[1] = QXOpen.KelTestNamespace.Subspace.TransientObj.ObjType.One;
    int dumout2;
    QXOpen.KelTestNamespace.Subspace.TransientObj[] result7;
    kelTest1.CreateSubspaceTransientObjs(5, type6, out dumout2, out result7);
    
    int numObjs1;
    numObjs1 = kelTest1.NumberOfSubspaceTransientObjs;
    
    QXOpen.KelTestNamespace.Subspace.TransientObj.Struct1 data7 = new QXOpen.KelTestNamespace.Subspace.TransientObj.Struct1(9, 4.5);
    kelTest1.SetStruct(transientObj1, data7);
    
    QXOpen.KelTestNamespace.Subspace.TransientObj.Struct1 data8;
    data8 = kelTest1.GetStruct(transientObj1);
    
    QXOpen.KelTestNamespace.Subspace.TransientObj[] objs3 = new QXOpen.KelTestNamespace.Subspace.TransientObj[2];
    objs3[0] = transientObj1;
    objs3[1] = transientObj2;
    QXOpen.KelTestNamespace.Subspace.TransientObj.Struct1[] structs1;
    structs1 = kelTest1.GetStructsOfSubspaceTransientObjs(objs3);
    
    transientObj1.Dispose();
    transientObj2.Dispose();
    result6[0].Dispose();
    result6[1].Dispose();
    result7[0].Dispose();
    result7[1].Dispose();
    kelTest1.InCallback();
    
    kelTest1.InMemberCallback();
    
    kelTest1.InCallback2();
    
    kelTest1.InCallback3();
    
    kelTest1.InCallbackError();
    
    kelTest1.InCallbackTransient();
    
    // No object found for the subject of the next call.
    // This may be because of previous exceptions
    // <KelTestNamespace.Subspace.TransientObj>.Dispose();
    kelTest1.Dispose();
    QXOpen.KelSession.AllocationStatistics stats1;
    stats1 = theKelSession.GetAllocationStatistics();
    
    
  }
  public static int GetUnloadOption(string dummy) { return (int)Session.LibraryUnloadOption.Immediately; }
}
)"},
    {"Cpp", KEL_LANGUAGE_CPP, "FixtureSession.cpp",
     R"(// Test Version 1.0
// Journal created by tester on Mon Jan  1 00:00:00 2024
//
#include <yt_defs.h>
#include <QXOpen/QXException.hxx>
#include <QXOpen/Session.hxx>
#include <QXOpen/KelQXColor.hxx>
#include <QXOpen/KelQXColorManager.hxx>
#include <QXOpen/KelSession.hxx>
#include <QXOpen/KelTest.hxx>
#include <QXOpen/KelTestNamespace_OMPPTagged.hxx>
#include <QXOpen/KelTestNamespace_Subspace_OMPPTagged2.hxx>
#include <QXOpen/KelTestNamespace_Subspace_OMPPTagged2b.hxx>
#include <QXOpen/KelTestNamespace_Subspace_OMPPTagged2c.hxx>
#include <QXOpen/KelTestNamespace_Subspace_Tagged2.hxx>
#include <QXOpen/KelTestNamespace_Subspace_Tagged2b.hxx>
#include <QXOpen/KelTestNamespace_Subspace_TransientObj.hxx>
#include <QXOpen/KelTestNamespace_Tagged.hxx>
#include <QXOpen/KelTestPointer.hxx>
#include <QXOpen/KelTestPointerSubclass.hxx>
#include <QXOpen/OMSchema.hxx>
using namespace QXOpen;

extern "C" DllExport int ytusr_ask_unload()
{
  return (int)Session::LibraryUnloadOptionImmediately;
}

extern "C" DllExport void ytusr(char *param, int *retcod, int param_len)
{
  Session *theSession = Session::GetSession();
  KelSession *theKelSession = KelSession::GetKelSession();
  
  KelTest *kelTest1;
  kelTest1 = theKelSession->NewKelTest();
  
  kelTest1->WriteToLog("A line \"quoted\"\n");
  
  kelTest1->NoArgs();
  
  kelTest1->InSimple(1, 2.0, "Two", false);
  
  int i1_1;
  double d1_1;
  bool l1_1;
  kelTest1->OutSimple(&i1_1, &d1_1, &l1_1);
  
  int i2_1;
  i2_1 = kelTest1->RetInt(39);
  
  double d2_1;
  d2_1 = kelTest1->RetDouble(1.25);
  
  bool l2_1;
  l2_1 = kelTest1->RetLogical(true);
  
  KelTest::Enum2 e2_1;
  e2_1 = kelTest1->RetEnum(KelTest::Enum1Val1);
  
  bool b1_1;
  KelTest::Enum2 e2_2;
  e2_2 = kelTest1->OutEnum(KelTest::Enum1Val2, &b1_1);
  
  bool b1_2;
  KelTest::Enum2 e2_3;
  kelTest1->OutEnum2(KelTest::Enum1(5), &b1_2, &e2_3);
  
  QXString s2_1;
  s2_1 = kelTest1->RetString("in");
  
  QXString s2_2;
  s2_2 = kelTest1->RetStringFree("in");
  
  QXString s2_3;
  s2_3 = kelTest1->RetText(QXString("It's all greek to me: \316\240\317\201\316\265\317\203\316\262\316\265\316\257\316\261 \317\204\316\267\317\202 \316\225\316\273\316\273\316\254\316\264\316\277\317\202", QXString::UTF8));
  
  std::vector<int> i1_2(3);
  i1_2[0] = 1;
  i1_2[1] = -2;
  i1_2[2] = 3;
  std::vector<double> d1_2(2);
  d1_2[0] = 0.5;
  d1_2[1] = 1e+20;
  std::vector<bool> l1_2(4);
  l1_2[0] = true;
  l1_2[1] = false;
  l1_2[2] = true;
  l1_2[3] = false;
  kelTest1->InArrays(i1_2, d1_2, l1_2);
  
  std::vector<int> i1_3(2);
  i1_3[0] = 1;
  i1_3[1] = -2;
  std::vector<double> d1_3(2);
  d1_3[0] = 0.5;
  d1_3[1] = 1e+20;
  std::vector<bool> l1_3(2);
  l1_3[0] = true;
  l1_3[1] = false;
  kelTest1->InArrays2(i1_3, d1_3, l1_3);
  
  std::vector<QXString> s1_1(3);
  s1_1[0] = "one";
  s1_1[1] = NULL;
  s1_1[2] = "thr\"ee";
  kelTest1->InStringArray(s1_1);
  
  std::vector<QXString> s1_2(5);
  s1_2[0] = "A";
  s1_2[1] = "BB";
  s1_2[2] = "CCC";
  s1_2[3] = "DDDD";
  s1_2[4] = NULL;
  std::vector<QXString> s2_4(2);
  s2_4[0] = "Another string";
  s2_4[1] = "";
  kelTest1->InStringArrays(s1_2, s2_4);
  
  std::vector<QXString> s1_3;
  kelTest1->OutStringArray(s1_3);
  
  std::vector<KelTest::Enum1> e1(2);
  e1[0] = KelTest::Enum1Val2;
  e1[1] = KelTest::Enum1Val1;
  kelTest1->InEnumArray(e1);
  
  std::vector<KelTest::Enum3> e2;
  kelTest1->OutEnumArray(4, e2);
  
  std::vector<KelTest::Enum3> e3;
  kelTest1->OutEnumArray2(e3);
  
  std::vector<KelTest::Enum3> e4;
  bool b1_3;
  kelTest1->OutEnumArray3(e4, &b1_3);
  
  std::vector<KelTest::Enum3> e5;
  bool b1_4;
  e5 = kelTest1->OutEnumArray4(&b1_4);
  
  std::vector<QXString> s1_4(2);
  s1_4[0] = QXString("\317\204\316\267\317\202", QXString::UTF8);
  s1_4[1] = "plain";
  kelTest1->InTextArray(s1_4);
  
  std::vector<int> i1_4;
  kelTest1->OutArray(i1_4);
  
  std::vector<int> i1_5;
  i1_5 = kelTest1->RetArray();
  
  std::vector<int> i1_6;
  kelTest1->OutArray2(3, i1_6);
  
  std::vector<int> i1_7;
  std::vector<double> d1_4;
  std::vector<bool> l1_4;
  kelTest1->OutArrays(i1_7, d1_4, l1_4);
  
  kelTest1->SetPrimeColor(theKelSession->Colors()->Find("GREEN"));
  
  KelQXColor *kelQXColor1;
  kelQXColor1 = kelTest1->PrimeColor();
  
  kelTest1->InColor(0.5, theKelSession->Colors()->Find("BLUE"));
  
  double d1_5;
  KelQXColor *kelQXColor2;
  kelTest1->OutColor(&d1_5, &kelQXColor2);
  
  KelQXColor *kelQXColor3;
  kelQXColor3 = kelTest1->RetColor(1);
  
  std::vector<double> d1_6(1);
  d1_6[0] = 1.0;
  std::vector<KelQXColor *> l1_5(3);
  l1_5[0] = theKelSession->Colors()->Find("BLACK");
  l1_5[1] = theKelSession->Colors()->Find("RED");
  l1_5[2] = theKelSession->Colors()->Find(9);
  kelTest1->InColorArray(d1_6, l1_5);
  
  std::vector<KelQXColor *> s1_5;
  kelTest1->OutColorArray(s1_5);
  
  std::vector<KelQXColor *> i1_8;
  i1_8 = kelTest1->RetColorArray();
  
  KelTest::Struct2 s1(1.5, -2.25);
  kelTest1->InStruct2(s1);
  
  KelTest::Struct2 s2;
  kelTest1->OutStruct2(&s2);
  
  KelTest::Struct1 s3;
  s3.I = -23;
  s3.D = -1.1e-08;
  s3.S = "Frack";
  s3.T = QXString("It's all greek to me: \316\240\317\201\316\265\317\203\316\262\316\265\316\257\316\261 \317\204\316\267\317\202 \316\225\316\273\316\273\316\254\316\264\316\277\317\202", QXString::UTF8);
  kelTest1->InStruct1(s3);
  
  KelTest::Struct3 s4;
  s4.Flag = false;
  s4.I = 123;
  s4.S1.I = -8;
  s4.S1.D = -0.004;
  s4.S1.S = "The struct 1";
  s4.S1.T = NULL;
  s4.S.X = 1.5;
  s4.S.Y = 2.5;
  s4.E = KelTest::Enum3Val2;
  kelTest1->InStruct3(s4);
  
  KelTest::Struct3 s5;
  kelTest1->OutStruct3(&s5);
  
  KelTest::Struct1 struct1_1;
  struct1_1.I = -23;
  struct1_1.D = -1.1e-08;
  struct1_1.S = "Frack";
  struct1_1.T = QXString("It's all greek to me: \316\240\317\201\316\265\317\203\316\262\316\265\316\257\316\261 \317\204\316\267\317\202 \316\225\316\273\316\273\316\254\316\264\316\277\317\202", QXString::UTF8);
  KelTest::Struct3 struct3_1;
  struct3_1.Flag = true;
  struct3_1.I = 456;
  struct3_1.S1.I = 28;
  struct3_1.S1.D = 2.83;
  struct3_1.S1.S = "Number 2.83";
  struct3_1.S1.T = NULL;
  struct3_1.S.X = 3.5;
  struct3_1.S.Y = 4.5;
  struct3_1.E = KelTest::Enum3Val1;
  KelTest::Struct4 struct4_1;
  QXString status1;
  bool boolStatus1;
  status1 = kelTest1->TestStruct4("fine", struct1_1, struct3_1, &struct4_1, &boolStatus1);
  
  std::vector<KelTest::Struct1> s6(3);
  s6[0].I = 99;
  s6[0].D = 12.34;
  s6[0].S = "Quack";
  s6[0].T = NULL;
  s6[1].I = 100;
  s6[1].D = 23.45;
  s6[1].S = "Woof";
  s6[1].T = NULL;
  s6[2].I = 101;
  s6[2].D = 34.56;
  s6[2].S = "Moo";
  s6[2].T = QXString("\317\204\316\267\317\202", QXString::UTF8);
  kelTest1->InStruct1Array(s6);
  
  std::vector<KelTest::Struct1> s7(1);
  s7[0].I = 5;
  s7[0].D = 1.0;
  s7[0].S = "x";
  s7[0].T = NULL;
  std::vector<KelTest::Struct1> z1;
  z1 = kelTest1->OutStruct1Array(s7);
  
  KelTest::Struct1 s8;
  kelTest1->OutStruct1(&s8);
  
  std::vector<KelTest::Struct2> s9;
  kelTest1->OutStruct2Array(s9);
  
  std::vector<Object *> vars1(3);
  vars1[0] = 1;
  vars1[1] = "two";
  vars1[2] = 2.5;
  std::vector<QXString> result1;
  result1 = kelTest1->InVariants(7, vars1);
  
  std::vector<Object *> inputArgs1(3);
  inputArgs1[0] = 1;
  inputArgs1[1] = "two";
  inputArgs1[2] = 2.5;
  std::vector<Object> outputArgs1;
  outputArgs1 = kelTest1->VariantsInAndOut(inputArgs1);
  
  Object var1;
  std::vector<Object> vars2;
  kelTest1->OutVariants(&var1, vars2);
  
  Object var2;
  var2 = kelTest1->ReturnVariant(1.5, 2.5, 3.5);
  
  OMSchema *oMSchema1;
  oMSchema1 = theKelSession->GetOMSchema("KELTEST");
  
  Object var3;
  var3 = kelTest1->ReturnVariant(oMSchema1);
  
  std::vector<Object> vars3;
  vars3 = kelTest1->ReturnVariants(3, "s", -1.0);
  
  kelTest1->RaiseError(0);
  
  kelTest1->ReturnError(0);
  
  KelTestPointer *kelTestPointer1;
  kelTest1->OutPointerObject(&kelTestPointer1);
  
  KelTestNamespace::OMPPTagged *oMPPTagged1;
  oMPPTagged1 = kelTest1->CreateOmppTaggedObject();
  
  KelTestPointer *kelTestPointer2;
  kelTest1->OutPointerSubclassObject(true, &kelTestPointer2);
  
  kelTest1->InPointerObject(kelTestPointer2);
  
  std::vector<KelTestPointer *> objects1;
  kelTest1->OutPointerObjectArray(objects1);
  
  std::vector<KelTestPointer *> object1(2);
  object1[0] = objects1[0];
  object1[1] = objects1[1];
  kelTest1->InPointerObjectArray(object1);
  
  KelTestNamespace::Tagged *tagged1;
  tagged1 = kelTest1->CreateTaggedObject();
  
  kelTest1->PrintObject(tagged1);
  
  kelTest1->DeleteTaggedObject(tagged1);
  
  kelTest1->DeleteOmppTaggedObject(oMPPTagged1);
  
  delete objects1[0];
  delete objects1[1];
  delete objects1[2];
  delete objects1[3];
  delete objects1[4];
  delete kelTestPointer1;
  delete kelTestPointer2;
  KelTestNamespace::Subspace::Tagged2 *tagged2_1;
  tagged2_1 = kelTest1->CreateTagged2Object(11, KelTestNamespace::Subspace::Tagged2::ObjTypeTypeTwo);
  
  KelTestNamespace::Subspace::OMPPTagged2 *oMPPTagged2_1;
  oMPPTagged2_1 = kelTest1->CreateOmppTagged2Object(12, KelTestNamespace::Subspace::OMPPTagged2::ObjTypeTypeTwoB);
  
  KelTestNamespace::Subspace::Tagged2 *tagged2_2;
  tagged2_2 = kelTest1->CreateTagged2Object2(13, KelTestNamespace::Subspace::Tagged2::ObjTypeTypeTwoB);
  
  KelTestNamespace::Subspace::OMPPTagged2 *oMPPTagged2_2;
  oMPPTagged2_2 = kelTest1->CreateOmppTagged2Object2(14, KelTestNamespace::Subspace::OMPPTagged2::ObjTypeTypeTwoC);
  
  int theid1;
  KelTestNamespace::Subspace::Tagged2 *tagged2_3;
  kelTest1->CreateTagged2Object2(KelTestNamespace::Subspace::Tagged2::ObjTypeTypeTwo, 15, &theid1, &tagged2_3);
  
  int theid2;
  KelTestNamespace::Subspace::OMPPTagged2 *oMPPTagged2_3;
  kelTest1->CreateOmppTagged2Object2(KelTestNamespace::Subspace::OMPPTagged2::ObjTypeTypeTwo, 16, &theid2, &oMPPTagged2_3);
  
  KelTestNamespace::Subspace::Tagged2::Struct1 data1(7, 0.25);
  kelTest1->SetStruct(tagged2_1, data1);
  
  KelTestNamespace::Subspace::OMPPTagged2b *oMPPTagged2b1(dynamic_cast<KelTestNamespace::Subspace::OMPPTagged2b *>(oMPPTagged2_1));
  KelTestNamespace::Subspace::OMPPTagged2::Struct1 data2(8, 0.5);
  kelTest1->SetStruct(oMPPTagged2b1, data2);
  
  KelTestNamespace::Subspace::Tagged2b *tagged2b1(dynamic_cast<KelTestNamespace::Subspace::Tagged2b *>(tagged2_2));
  KelTestNamespace::Subspace::Tagged2::Struct1 data3;
  data3 = kelTest1->GetStruct(tagged2b1);
  
  KelTestNamespace::Subspace::OMPPTagged2::Struct1 data4;
  data4 = kelTest1->GetStruct(oMPPTagged2b1);
  
  KelTest::StructWithTypesFromNestedNamespace data5;
  data5 = kelTest1->GetData(tagged2_1);
  
  KelTestNamespace::Subspace::OMPPTagged2c *oMPPTagged2c1(dynamic_cast<KelTestNamespace::Subspace::OMPPTagged2c *>(oMPPTagged2_2));
  KelTest::StructWithTypesFromNestedNamespaceOmpp data6;
  data6 = kelTest1->GetOmppData(oMPPTagged2c1);
  
  std::vector<KelTestNamespace::Subspace::Tagged2 *> objs1(2);
  objs1[0] = tagged2_1;
  objs1[1] = tagged2b1;
  std::vector<int> ids1;
  ids1 = kelTest1->GetIdsOfTagged2Objects(objs1);
  
  std::vector<KelTestNamespace::Subspace::OMPPTagged2 *> objs2(3);
  objs2[0] = oMPPTagged2b1;
  objs2[1] = oMPPTagged2c1;
  objs2[2] = oMPPTagged2_3;
  std::vector<int> ids2;
  ids2 = kelTest1->GetIdsOfOmppTagged2Objects(objs2);
  
  std::vector<KelTestNamespace::Subspace::Tagged2::ObjType> type1(2);
  type1[0] = KelTestNamespace::Subspace::Tagged2::ObjTypeTypeTwoB;
  type1[1] = KelTestNamespace::Subspace::Tagged2::ObjTypeTypeTwo;
  std::vector<int> ids3(2);
  ids3[0] = 21;
  ids3[1] = 22;
  int numCreated1;
  std::vector<KelTestNamespace::Subspace::Tagged2 *> result2;
  kelTest1->CreateTagged2Objects(type1, ids3, &numCreated1, result2);
  
  std::vector<KelTestNamespace::Subspace::OMPPTagged2::ObjType> type2(2);
  type2[0] = KelTestNamespace::Subspace::OMPPTagged2::ObjTypeTypeTwoC;
  type2[1] = KelTestNamespace::Subspace::OMPPTagged2::ObjTypeTypeTwo;
  std::vector<int> ids4(2);
  ids4[0] = 21;
  ids4[1] = 22;
  int numCreated2;
  std::vector<KelTestNamespace::Subspace::OMPPTagged2 *> result3;
  kelTest1->CreateOmppTagged2Objects(type2, ids4, &numCreated2, result3);
  
  std::vector<int> ids5(2);
  ids5[0] = 21;
  ids5[1] = 22;
  std::vector<KelTestNamespace::Subspace::Tagged2::ObjType> type3(2);
  type3[0] = KelTestNamespace::Subspace::Tagged2::ObjTypeTypeTwoB;
  type3[1] = KelTestNamespace::Subspace::Tagged2::ObjTypeTypeTwo;
  std::vector<KelTestNamespace::Subspace::Tagged2 *> result4;
  result4 = kelTest1->CreateTagged2Objects(ids5, type3);
  
  std::vector<int> ids6(2);
  ids6[0] = 21;
  ids6[1] = 22;
  std::vector<KelTestNamespace::Subspace::OMPPTagged2::ObjType> type4(2);
  type4[0] = KelTestNamespace::Subspace::OMPPTagged2::ObjTypeTypeTwoC;
  type4[1] = KelTestNamespace::Subspace::OMPPTagged2::ObjTypeTypeTwo;
  std::vector<KelTestNamespace::Subspace::OMPPTagged2 *> result5;
  result5 = kelTest1->CreateOmppTagged2Objects(ids6, type4);
  
  KelTestNamespace::Subspace::TransientObj *transientObj1;
  transientObj1 = kelTest1->CreateSubspaceTransientObj(KelTestNamespace::Subspace::TransientObj::ObjTypeOne);
  
  int dumout1;
  KelTestNamespace::Subspace::TransientObj *transientObj2;
  kelTest1->CreateSubspaceTransientObj(7, KelTestNamespace::Subspace::TransientObj::ObjTypeOne, &dumout1, &transientObj2);
  
  std::vector<KelTestNamespace::Subspace::TransientObj::ObjType> type5(2);
  type5[0] = KelTestNamespace::Subspace::TransientObj::ObjTypeZero;
  type5[1] = KelTestNamespace::Subspace::TransientObj::ObjTypeOne;
  std::vector<KelTestNamespace::Subspace::TransientObj *> result6;
  result6 = kelTest1->CreateSubspaceTransientObjs(type5);
  
  std::vector<KelTestNamespace::Subspace::TransientObj::ObjType> type6(2);
  type6[0] = KelTestNamespace::Subspace::TransientObj::ObjTypeZero;
  type6[1] = KelTestNamespace::Subspace::TransientObj::ObjTypeOne;
  int dumout2;
  std::vector<KelTestNamespace::Subspace::TransientObj *> result7;
  kelTest1->CreateSubspaceTransientObjs(5, type6, &dumout2, result7);
  
  int numObjs1;
  numObjs1 = kelTest1->NumberOfSubspaceTransientObjs();
  
  KelTestNamespace::Subspace::TransientObj::Struct1 data7(9, 4.5);
  kelTest1->SetStruct(transientObj1, data7);
  
  KelTestNamespace::Subspace::TransientObj::Struct1 data8;
  data8 = kelTest1->GetStruct(transientObj1);
  
  std::vector<KelTestNamespace::Subspace::TransientObj *> objs3(2);
  objs3[0] = transientObj1;
  objs3[1] = transientObj2;
  std::vector<KelTestNamespace::Subspace::TransientObj::Struct1> structs1;
  structs1 = kelTest1->GetStructsOfSubspaceTransientObjs(objs3);
  
  delete transientObj1;
  delete transientObj2;
  delete result6[0];
  delete result6[1];
  delete result7[0];
  delete result7[1];
  kelTest1->InCallback();
  
  kelTest1->InMemberCallback();
  
  kelTest1->InCallback2();
  
  kelTest1->InCallback3();
  
  kelTest1->InCallbackError();
  
  kelTest1->InCallbackTransient();
  
  // No object found for the subject of the next call.
  // This may be because of previous exceptions
  // delete <KelTestNamespace.Subspace.TransientObj>;
  delete kelTest1;
  KelSession::AllocationStatistics stats1;
  stats1 = theKelSession->GetAllocationStatistics();
  
}
)"},
    {"Java", KEL_LANGUAGE_JAVA, "FixtureSession.java",
     R"(// Test Version 1.0
// Journal created by tester on Mon Jan  1 00:00:00 2024
//
import qxopen.*;

public class FixtureSession
{
  public static void main(String [] args) throws QXException, java.rmi.RemoteException
  {
    Session theSession = (Session)SessionFactory.get("Session");
    KelSession theKelSession = (KelSession)SessionFactory.get("KelSession");
    
    KelTest kelTest1;
    kelTest1 = theKelSession.newKelTest();
    
    kelTest1.writeToLog("A line \"quoted\"\n");
    
    kelTest1.noArgs();
    
    kelTest1.inSimple(1, 2.0, "Two", false);
    
    qxopen.KelTest.OutSimpleData outSimpleData1;
    outSimpleData1 = kelTest1.outSimple();
    
    int i2_1;
    i2_1 = kelTest1.retInt(39);
    
    double d2_1;
    d2_1 = kelTest1.retDouble(1.25);
    
    boolean l2_1;
    l2_1 = kelTest1.retLogical(true);
    
    qxopen.KelTest.Enum2 e2_1;
    e2_1 = kelTest1.retEnum(qxopen.KelTest.Enum1.VAL1);
    
    qxopen.KelTest.OutEnumData outEnumData1;
    outEnumData1 = kelTest1.outEnum(qxopen.KelTest.Enum1.VAL2);
    
    qxopen.KelTest.OutEnum2Data outEnum2Data1;
    outEnum2Data1 = kelTest1.outEnum2(qxopen.KelTest.Enum1.valueOf(5));
    
    String s2_1;
    s2_1 = kelTest1.retString("in");
    
    String s2_2;
    s2_2 = kelTest1.retStringFree("in");
    
    String s2_3;
    s2_3 = kelTest1.retText("It's all greek to me: \u03a0\u03c1\u03b5\u03c3\u03b2\u03b5\u03af\u03b1 \u03c4\u03b7\u03c2 \u0395\u03bb\u03bb\u03ac\u03b4\u03bf\u03c2");
    
    int [] i1_1  = new int[3];
    i1_1[0] = 1;
    i1_1[1] = -2;
    i1_1[2] = 3;
    double [] d1_1  = new double[2];
    d1_1[0] = 0.5;
    d1_1[1] = 1e+20;
    boolean [] l1_1  = new boolean[4];
    l1_1[0] = true;
    l1_1[1] = false;
    l1_1[2] = true;
    l1_1[3] = false;
    kelTest1.inArrays(i1_1, d1_1, l1_1);
    
    int [] i1_2  = new int[2];
    i1_2[0] = 1;
    i1_2[1] = -2;
    double [] d1_2  = new double[2];
    d1_2[0] = 0.5;
    d1_2[1] = 1e+20;
    boolean [] l1_2  = new boolean[2];
    l1_2[0] = true;
    l1_2[1] = false;
    kelTest1.inArrays2(i1_2, d1_2, l1_2);
    
    String [] s1_1  = new String[3];
    s1_1[0] = "one";
    s1_1[1] = null;
    s1_1[2] = "thr\"ee";
    kelTest1.inStringArray(s1_1);
    
    String [] s1_2  = new String[5];
    s1_2[0] = "A";
    s1_2[1] = "BB";
    s1_2[2] = "CCC";
    s1_2[3] = "DDDD";
    s1_2[4] = null;
    String [] s2_4  = new String[2];
    s2_4[0] = "Another string";
    s2_4[1] = "";
    kelTest1.inStringArrays(s1_2, s2_4);
    
    String [] s1_3 ;
    s1_3 = kelTest1.outStringArray();
    
    qxopen.KelTest.Enum1 [] e1  = new qxopen.KelTest.Enum1[2];
    e1[0] = qxopen.KelTest.Enum1.VAL2;
    e1[1] = qxopen.KelTest.Enum1.VAL1;
    kelTest1.inEnumArray(e1);
    
    qxopen.KelTest.Enum3 [] e2 ;
    e2 = kelTest1.outEnumArray(4);
    
    qxopen.KelTest.Enum3 [] e3 ;
    e3 = kelTest1.outEnumArray2();
    
    qxopen.KelTest.OutEnumArray3Data outEnumArray3Data1;
    outEnumArray3Data1 = kelTest1.outEnumArray3();
    
    qxopen.KelTest.OutEnumArray4Data outEnumArray4Data1;
    outEnumArray4Data1 = kelTest1.outEnumArray4();
    
    String [] s1_4  = new String[2];
    s1_4[0] = "\u03c4\u03b7\u03c2";
    s1_4[1] = "plain";
    kelTest1.inTextArray(s1_4);
    
    int [] i1_3 ;
    i1_3 = kelTest1.outArray();
    
    int [] i1_4 ;
    i1_4 = kelTest1.retArray();
    
    int [] i1_5 ;
    i1_5 = kelTest1.outArray2(3);
    
    qxopen.KelTest.OutArraysData outArraysData1;
    outArraysData1 = kelTest1.outArrays();
    
    kelTest1.setPrimeColor(theKelSession.colors().find("GREEN"));
    
    KelQXColor kelQXColor1;
    kelQXColor1 = kelTest1.primeColor();
    
    kelTest1.inColor(0.5, theKelSession.colors().find("BLUE"));
    
    qxopen.KelTest.OutColorData outColorData1;
    outColorData1 = kelTest1.outColor();
    
    KelQXColor kelQXColor2;
    kelQXColor2 = kelTest1.retColor(1);
    
    double [] d1_3  = new double[1];
    d1_3[0] = 1.0;
    KelQXColor [] l1_3  = new KelQXColor[3];
    l1_3[0] = theKelSession.colors().find("BLACK");
    l1_3[1] = theKelSession.colors().find("RED");
    l1_3[2] = theKelSession.colors().find(9);
    kelTest1.inColorArray(d1_3, l1_3);
    
    KelQXColor [] s1_5 ;
    s1_5 = kelTest1.outColorArray();
    
    KelQXColor [] i1_6 ;
    i1_6 = kelTest1.retColorArray();
    
    qxopen.KelTest.Struct2 s1 = new qxopen.KelTest.Struct2(1.5, -2.25);
    kelTest1.inStruct2(s1);
    
    qxopen.KelTest.Struct2 s2;
    s2 = kelTest1.outStruct2();
    
    qxopen.KelTest.Struct1 s3 = new qxopen.KelTest.Struct1();
    s3.i = -23;
    s3.d = -1.1e-08;
    s3.s = "Frack";
    s3.t = "It's all greek to me: \u03a0\u03c1\u03b5\u03c3\u03b2\u03b5\u03af\u03b1 \u03c4\u03b7\u03c2 \u0395\u03bb\u03bb\u03ac\u03b4\u03bf\u03c2";
    kelTest1.inStruct1(s3);
    
    qxopen.KelTest.Struct3 s4 = new qxopen.KelTest.Struct3();
    s4.flag = false;
    s4.i = 123;
    s4.s1.i = -8;
    s4.s1.d = -0.004;
    s4.s1.s = "The struct 1";
    s4.s1.t = null;
    s4.s.x = 1.5;
    s4.s.y = 2.5;
    s4.e = qxopen.KelTest.Enum3.VAL2;
    kelTest1.inStruct3(s4);
    
    qxopen.KelTest.Struct3 s5;
    s5 = kelTest1.outStruct3();
    
    qxopen.KelTest.Struct1 struct1_1 = new qxopen.KelTest.Struct1();
    struct1_1.i = -23;
    struct1_1.d = -1.1e-08;
    struct1_1.s = "Frack";
    struct1_1.t = "It's all greek to me: \u03a0\u03c1\u03b5\u03c3\u03b2\u03b5\u03af\u03b1 \u03c4\u03b7\u03c2 \u0395\u03bb\u03bb\u03ac\u03b4\u03bf\u03c2";
    qxopen.KelTest.Struct3 struct3_1 = new qxopen.KelTest.Struct3();
    struct3_1.flag = true;
    struct3_1.i = 456;
    struct3_1.s1.i = 28;
    struct3_1.s1.d = 2.83;
    struct3_1.s1.s = "Number 2.83";
    struct3_1.s1.t = null;
    struct3_1.s.x = 3.5;
    struct3_1.s.y = 4.5;
    struct3_1.e = qxopen.KelTest.Enum3.VAL1;
    qxopen.KelTest.TestStruct4Data testStruct4Data1;
    testStruct4Data1 = kelTest1.testStruct4("fine", struct1_1, struct3_1);
    
    qxopen.KelTest.Struct1 [] s6  = new qxopen.KelTest.Struct1[3];
    for( int tmp_idx = 0; tmp_idx < 3; ++tmp_idx )
       s6[tmp_idx] = new qxopen.KelTest.Struct1();
    s6[0].i = 99;
    s6[0].d = 12.34;
    s6[0].s = "Quack";
    s6[0].t = null;
    s6[1].i = 100;
    s6[1].d = 23.45;
    s6[1].s = "Woof";
    s6[1].t = null;
    s6[2].i = 101;
    s6[2].d = 34.56;
    s6[2].s = "Moo";
    s6[2].t = "\u03c4\u03b7\u03c2";
    kelTest1.inStruct1Array(s6);
    
    qxopen.KelTest.Struct1 [] s7  = new qxopen.KelTest.Struct1[1];
    for( int tmp_idx = 0; tmp_idx < 1; ++tmp_idx )
       s7[tmp_idx] = new qxopen.KelTest.Struct1();
    s7[0].i = 5;
    s7[0].d = 1.0;
    s7[0].s = "x";
    s7[0].t = null;
    qxopen.KelTest.Struct1 [] z1 ;
    z1 = kelTest1.outStruct1Array(s7);
    
    qxopen.KelTest.Struct1 s8;
    s8 = kelTest1.outStruct1();
    
    qxopen.KelTest.Struct2 [] s9 ;
    s9 = kelTest1.outStruct2Array();
    
    Object [] vars1  = new Object[3];
    vars1[0] = 1;
    vars1[1] = "two";
    vars1[2] = 2.5;
    String [] result1 ;
    result1 = kelTest1.inVariants(7, vars1);
    
    Object [] inputArgs1  = new Object[3];
    inputArgs1[0] = 1;
    inputArgs1[1] = "two";
    inputArgs1[2] = 2.5;
    Object [] outputArgs1 ;
    outputArgs1 = kelTest1.variantsInAndOut(inputArgs1);
    
    qxopen.KelTest.OutVariantsData outVariantsData1;
    outVariantsData1 = kelTest1.outVariants();
    
    Object var1;
    var1 = kelTest1.returnVariant(1.5, 2.5, 3.5);
    
    OMSchema oMSchema1;
    oMSchema1 = theKelSession.getOMSchema("KELTEST");
    
    Object var2;
    var2 = kelTest1.returnVariant(oMSchema1);
    
    Object [] vars2 ;
    vars2 = kelTest1.returnVariants(3, "s", -1.0);
    
    kelTest1.raiseError(0);
    
    kelTest1.returnError(0);
    
    KelTestPointer kelTestPointer1;
    kelTestPointer1 = kelTest1.outPointerObject();
    
    qxopen.keltestnamespace.OMPPTagged oMPPTagged1;
    oMPPTagged1 = kelTest1.createOmppTaggedObject();
    
    KelTestPointer kelTestPointer2;
    kelTestPointer2 = kelTest1.outPointerSubclassObject(true);
    
    kelTest1.inPointerObject(kelTestPointer2);
    
    KelTestPointer [] objects1 ;
    objects1 = kelTest1.outPointerObjectArray();
    
    KelTestPointer [] object1  = new KelTestPointer[2];
    object1[0] = objects1[0];
    object1[1] = objects1[1];
    kelTest1.inPointerObjectArray(object1);
    
    qxopen.keltestnamespace.Tagged tagged1;
    tagged1 = kelTest1.createTaggedObject();
    
    kelTest1.printObject(tagged1);
    
    kelTest1.deleteTaggedObject(tagged1);
    
    kelTest1.deleteOmppTaggedObject(oMPPTagged1);
    
    objects1[0].dispose();
    objects1[0] = null;
    
    objects1[1].dispose();
    objects1[1] = null;
    
    objects1[2].dispose();
    objects1[2] = null;
    
    objects1[3].dispose();
    objects1[3] = null;
    
    objects1[4].dispose();
    objects1[4] = null;
    
    kelTestPointer1.dispose();
    kelTestPointer1 = null;
    
    kelTestPointer2.dispose();
    kelTestPointer2 = null;
    
    qxopen.keltestnamespace.subspace.Tagged2 tagged2_1;
    tagged2_1 = kelTest1.createTagged2Object(11, qxopen.keltestnamespace.subspace.Tagged2.ObjType.TYPE_TWO);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2 oMPPTagged2_1;
    oMPPTagged2_1 = kelTest1.createOmppTagged2Object(12, qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType.TYPE_TWO_B);
    
    qxopen.keltestnamespace.subspace.Tagged2 tagged2_2;
    tagged2_2 = kelTest1.createTagged2Object2(13, qxopen.keltestnamespace.subspace.Tagged2.ObjType.TYPE_TWO_B);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2 oMPPTagged2_2;
    oMPPTagged2_2 = kelTest1.createOmppTagged2Object2(14, qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType.TYPE_TWO_C);
    
    qxopen.KelTest.CreateTagged2Object2Data createTagged2Object2Data1;
    createTagged2Object2Data1 = kelTest1.createTagged2Object2(qxopen.keltestnamespace.subspace.Tagged2.ObjType.TYPE_TWO, 15);
    
    qxopen.KelTest.CreateOmppTagged2Object2Data createOmppTagged2Object2Data1;
    createOmppTagged2Object2Data1 = kelTest1.createOmppTagged2Object2(qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType.TYPE_TWO, 16);
    
    qxopen.keltestnamespace.subspace.Tagged2.Struct1 data1 = new qxopen.keltestnamespace.subspace.Tagged2.Struct1(7, 0.25);
    kelTest1.setStruct(tagged2_1, data1);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2b oMPPTagged2b1 = ((qxopen.keltestnamespace.subspace.OMPPTagged2b)oMPPTagged2_1);
    qxopen.keltestnamespace.subspace.OMPPTagged2.Struct1 data2 = new qxopen.keltestnamespace.subspace.OMPPTagged2.Struct1(8, 0.5);
    kelTest1.setStruct(oMPPTagged2b1, data2);
    
    qxopen.keltestnamespace.subspace.Tagged2b tagged2b1 = ((qxopen.keltestnamespace.subspace.Tagged2b)tagged2_2);
    qxopen.keltestnamespace.subspace.Tagged2.Struct1 data3;
    data3 = kelTest1.getStruct(tagged2b1);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2.Struct1 data4;
    data4 = kelTest1.getStruct(oMPPTagged2b1);
    
    qxopen.KelTest.StructWithTypesFromNestedNamespace data5;
    data5 = kelTest1.getData(tagged2_1);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2c oMPPTagged2c1 = ((qxopen.keltestnamespace.subspace.OMPPTagged2c)oMPPTagged2_2);
    qxopen.KelTest.StructWithTypesFromNestedNamespaceOmpp data6;
    data6 = kelTest1.getOmppData(oMPPTagged2c1);
    
    qxopen.keltestnamespace.subspace.Tagged2 [] objs1  = new qxopen.keltestnamespace.subspace.Tagged2[2];
    objs1[0] = tagged2_1;
    objs1[1] = tagged2b1;
    int [] ids1 ;
    ids1 = kelTest1.getIdsOfTagged2Objects(objs1);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2 [] objs2  = new qxopen.keltestnamespace.subspace.OMPPTagged2[3];
    objs2[0] = oMPPTagged2b1;
    objs2[1] = oMPPTagged2c1;
    objs2[2] = createOmppTagged2Object2Data1.result;
    int [] ids2 ;
    ids2 = kelTest1.getIdsOfOmppTagged2Objects(objs2);
    
    qxopen.keltestnamespace.subspace.Tagged2.ObjType [] type1  = new qxopen.keltestnamespace.subspace.Tagged2.ObjType[2];
    type1[0] = qxopen.keltestnamespace.subspace.Tagged2.ObjType.TYPE_TWO_B;
    type1[1] = qxopen.keltestnamespace.subspace.Tagged2.ObjType.TYPE_TWO;
    int [] ids3  = new int[2];
    ids3[0] = 21;
    ids3[1] = 22;
    qxopen.KelTest.CreateTagged2ObjectsData createTagged2ObjectsData1;
    createTagged2ObjectsData1 = kelTest1.createTagged2Objects(type1, ids3);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType [] type2  = new qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType[2];
    type2[0] = qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType.TYPE_TWO_C;
    type2[1] = qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType.TYPE_TWO;
    int [] ids4  = new int[2];
    ids4[0] = 21;
    ids4[1] = 22;
    qxopen.KelTest.CreateOmppTagged2ObjectsData createOmppTagged2ObjectsData1;
    createOmppTagged2ObjectsData1 = kelTest1.createOmppTagged2Objects(type2, ids4);
    
    int [] ids5  = new int[2];
    ids5[0] = 21;
    ids5[1] = 22;
    qxopen.keltestnamespace.subspace.Tagged2.ObjType [] type3  = new qxopen.keltestnamespace.subspace.Tagged2.ObjType[2];
    type3[0] = qxopen.keltestnamespace.subspace.Tagged2.ObjType.TYPE_TWO_B;
    type3[1] = qxopen.keltestnamespace.subspace.Tagged2.ObjType.TYPE_TWO;
    qxopen.keltestnamespace.subspace.Tagged2 [] result2 ;
    result2 = kelTest1.createTagged2Objects(ids5, type3);
    
    int [] ids6  = new int[2];
    ids6[0] = 21;
    ids6[1] = 22;
    qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType [] type4  = new qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType[2];
    type4[0] = qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType.TYPE_TWO_C;
    type4[1] = qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType.TYPE_TWO;
    qxopen.keltestnamespace.subspace.OMPPTagged2 [] result3 ;
    result3 = kelTest1.createOmppTagged2Objects(ids6, type4);
    
    qxopen.keltestnamespace.subspace.TransientObj transientObj1;
    transientObj1 = kelTest1.createSubspaceTransientObj(qxopen.keltestnamespace.subspace.TransientObj.ObjType.ONE);
    
    qxopen.KelTest.CreateSubspaceTransientObjData createSubspaceTransientObjData1;
    createSubspaceTransientObjData1 = kelTest1.createSubspaceTransientObj(7, qxopen.keltestnamespace.subspace.TransientObj.ObjType.ONE);
    
    qxopen.keltestnamespace.subspace.TransientObj.ObjType [] type5  = new qxopen.keltestnamespace.subspace.TransientObj.ObjType[2];
    type5[0] = qxopen.keltestnamespace.subspace.TransientObj.ObjType.ZERO;
    type5[1] = qxopen.keltestnamespace.subspace.TransientObj.ObjType.ONE;
    qxopen.keltestnamespace.subspace.TransientObj [] result4 ;
    result4 = kelTest1.createSubspaceTransientObjs(type5);
    
    qxopen.keltestnamespace.subspace.TransientObj.ObjType [] type6  = new qxopen.keltestnamespace.subspace.TransientObj.ObjType[2];
    type6[0] = qxopen.keltestnamespace.subspace.TransientObj.ObjType.ZERO;
    type6[1] = qxopen.keltestnamespace.subspace.TransientObj.ObjType.ONE;
    qxopen.KelTest.CreateSubspaceTransientObjsData createSubspaceTransientObjsData1;
    createSubspaceTransientObjsData1 = kelTest1.createSubspaceTransientObjs(5, type6);
    
    int numObjs1;
    numObjs1 = kelTest1.numberOfSubspaceTransientObjs();
    
    qxopen.keltestnamespace.subspace.TransientObj.Struct1 data7 = new qxopen.keltestnamespace.subspace.TransientObj.Struct1(9, 4.5);
    kelTest1.setStruct(transientObj1, data7);
    
    qxopen.keltestnamespace.subspace.TransientObj.Struct1 data8;
    data8 = kelTest1.getStruct(transientObj1);
    
    qxopen.keltestnamespace.subspace.TransientObj [] objs3  = new qxopen.keltestnamespace.subspace.TransientObj[2];
    objs3[0] = transientObj1;
    objs3[1] = createSubspaceTransientObjData1.result;
    qxopen.keltestnamespace.subspace.TransientObj.Struct1 [] structs1 ;
    structs1 = kelTest1.getStructsOfSubspaceTransientObjs(objs3);
    
    transientObj1.dispose();
    transientObj1 = null;
    
    createSubspaceTransientObjData1.result.dispose();
    createSubspaceTransientObjData1.result = null;
    
    result4[0].dispose();
    result4[0] = null;
    
    result4[1].dispose();
    result4[1] = null;
    
    createSubspaceTransientObjsData1.result[0].dispose();
    createSubspaceTransientObjsData1.result[0] = null;
    
    createSubspaceTransientObjsData1.result[1].dispose();
    createSubspaceTransientObjsData1.result[1] = null;
    
    kelTest1.inCallback();
    
    kelTest1.inMemberCallback();
    
    kelTest1.inCallback2();
    
    kelTest1.inCallback3();
    
    kelTest1.inCallbackError();
    
    kelTest1.inCallbackTransient();
    
    // No object found for the subject of the next call.
    // This may be because of previous exceptions
    // <KelTestNamespace.Subspace.TransientObj>.dispose()
    kelTest1.dispose();
    kelTest1 = null;
    
    qxopen.KelSession.AllocationStatistics stats1;
    stats1 = theKelSession.getAllocationStatistics();
    
  
  }
  
  public static final int getUnloadOption() { return BaseSession.LibraryUnloadOption.IMMEDIATELY; }
  
}
)"},
};

// Each case's label becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Languages, FixtureJournal, ::testing::ValuesIn(kJournals),
                         [](const ::testing::TestParamInfo<JournalCase> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, which is why the labels are written as VisualBasic, CSharp,
                             // Cpp and Java.
                             return std::string(info.param.label);
                         });

} // namespace
