// The test fixture's members called through their guarded C entries with
// input they do not expect: the status each answers (or, for the rows that
// report wrong input as an internal error, the error in the system log),
// the handle check, and the counts of handles and transient objects.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/text.h"
#include "direct_entries_from_c.h"
#include "fake_host/fake_host.hpp"
#include "kelcore/managed_services.h"
#include "keltest_session.hpp"

namespace {

using Orv::Kel::KelTest::TransientClass;

constexpr int kNull = 3520011;
constexpr int kNullHandle = 3520022;
constexpr int kBadHandle = 3520001;
constexpr int kUnexpected = 65;

using Member = std::function<int(WJ_KELTEST_s *)>;

struct Row {
    const char *name;
    Member call;
};

class FixtureStatuses : public KelTestSession {
protected:
    // Whether an internal error with the text was reported.
    static bool InternalError(const std::string &text) {
        for (const basalt_test::Report &report : basalt_test::Reports())
            if (report.kind == basalt_test::ReportKind::Internal &&
                report.text.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// The members that check their handle, each with inputs it accepts.
std::vector<Row> CheckedMembers() {
    static int i;
    static double d;
    static bool b;
    static char *s;
    static TEXT_s *t;
    static int *ints;
    static double *doubles;
    static bool *logicals;
    static char **strings;
    static WJ_KELTEST_ENUM2 e2;
    static WJ_KELTEST_ENUM3 *e3;
    static WJ_KELTEST_struct1 s1;
    static WJ_KELTEST_struct2 s2, *s2s;
    static WJ_KELTEST_struct3 s3;
    static WJ_KELTEST_struct4 s4;
    static WJ_KELTEST_struct1 *s1s;
    static WJ_KELTEST_pointer_object_s *p, **ps;
    static KEL_variant_s v, *vs;
    static const int some[] = {1, 2};
    static const double some_d[] = {1.5, 2.5};
    static const bool some_b[] = {true, false};
    static const char *some_s[] = {"a", nullptr};
    static const WJ_KELTEST_ENUM1 some_e[] = {WJ_KELTEST_ENUM1_Val2, WJ_KELTEST_ENUM1_Val1};
    return {
        {"NoArgs", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_no_args(h); }},
        {"InSimple",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_simple(h, 1, 2.0, "Two", false); }},
        {"OutSimple", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_simple(h, &i, &d, &b); }},
        {"RetInt", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_ret_int(h, 1, &i); }},
        {"RetDouble", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_ret_double(h, 1, &d); }},
        {"RetLogical", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_ret_logical(h, true, &b); }},
        {"RetEnum",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_ret_enum(h, WJ_KELTEST_ENUM1_Val1, &e2); }},
        {"OutEnum",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_enum(h, WJ_KELTEST_ENUM1_Val1, &b, &e2); }},
        {"OutEnum2",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_enum_2(h, WJ_KELTEST_ENUM1_Val1, &b, &e2); }},
        {"RetString", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_ret_string(h, "x", &s); }},
        {"RetStringFree", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_ret_string_free(h, "x", &s); }},
        {"RetText", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_ret_text(h, nullptr, &t); }},
        {"InArrays",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_arrays(h, 2, some, 2, some_d, 2, some_b); }},
        {"InArrays2",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_arrays2(h, 2, some, some_d, some_b); }},
        {"InStringArray",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_string_array(h, 2, some_s); }},
        {"OutStringArray",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_string_array(h, &i, &strings); }},
        {"InEnumArray", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_enum_array(h, 2, some_e); }},
        {"OutEnumArray", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_enum_array(h, 2, &e3); }},
        {"OutEnumArray2", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_enum_array_2(h, &i, &e3); }},
        {"OutEnumArray3",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_enum_array_3(h, &i, &e3, &b); }},
        {"OutEnumArray4",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_enum_array_4(h, &i, &e3, &b); }},
        {"InTextArray", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_text_array(h, 0, nullptr); }},
        {"OutArray", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_array(h, &i, &ints); }},
        {"RetArray", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_ret_array(h, &i, &ints); }},
        {"OutArray2", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_array2(h, 2, &ints); }},
        {"OutArrays",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_arrays(h, &i, &ints, &doubles, &logicals); }},
        {"GetPrimeColor", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_get_prime_color(h, &i); }},
        {"SetPrimeColor", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_set_prime_color(h, 2); }},
        {"InColor", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_color(h, 1.0, 2); }},
        {"OutColor", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_color(h, &d, &i); }},
        {"RetColor", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_ret_color(h, 1, &i); }},
        {"InColorArray",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_color_array(h, 2, some_d, 2, some); }},
        {"OutColorArray",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_color_array(h, &i, &ints); }},
        {"RetColorArray",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_ret_color_array(h, &i, &ints); }},
        {"InStruct2", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_struct2(h, &s2); }},
        {"OutStruct2", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_struct2(h, &s2); }},
        {"InStruct1", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_struct1(h, &s1); }},
        {"InStruct3", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_struct3(h, &s3); }},
        {"OutStruct3", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_struct3(h, &s3); }},
        {"TestStruct4",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_test_struct4(h, "x", &s1, &s3, &s4, &s, &b); }},
        {"InStruct1Array", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_struct1_array(h, 1, &s1); }},
        {"OutStruct1Array",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_struct1_array(h, 1, &s1, &i, &s1s); }},
        {"OutStruct1", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_struct1(h, &s1); }},
        {"OutStruct2Array",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_struct2_array(h, &i, &s2s); }},
        {"OutPointerObject", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_pointer_object(h, &p); }},
        {"OutPointerSubclassObject",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_pointer_subclass_object(h, true, &p); }},
        {"InPointerObject",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_pointer_object(h, nullptr); }},
        {"OutPointerObjectArray",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_pointer_object_array(h, &i, &ps); }},
        {"InPointerObjectArray",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_pointer_object_array(h, 0, nullptr); }},
        {"InVariants",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_in_variants(h, v, 0, nullptr, &i, &strings); }},
        {"VariantsInAndOut",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_variants_in_and_out(h, 0, nullptr, &vs); }},
        {"OutVariants", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_out_variants(h, &v, &i, &vs); }},
        {"ReturnVariant",
         [](WJ_KELTEST_s *h) { return X56WJ_KELTEST_return_variant(h, 1, 2, 3, &v); }},
        {"ReturnVariant (tag)",
         [](WJ_KELTEST_s *h) { return X57WJ_KELTEST_return_variant(h, 0, &v); }},
        {"ReturnVariants",
         [](WJ_KELTEST_s *h) { return XWJ_KELTEST_return_variants(h, v, v, v, &i, &vs); }},
        {"RaiseError", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_raise_error(h, 3520005); }},
        {"ReturnError", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_return_error(h, 0); }},
        {"SegViolation", [](WJ_KELTEST_s *h) { return XWJ_KELTEST_seg_violation(h, &i); }},
    };
}

// A handle whose second code was overwritten fails every checked member
// with 3520001, a null handle with 3520022; no output is written.
TEST_F(FixtureStatuses, CheckedMembersRefuseABadOrNullHandle) {
    WJ_KELTEST_s *bad = Fixture();
    bad->second_code = 7;
    for (const Row &row : CheckedMembers()) {
        EXPECT_EQ(Managed([&] { return row.call(bad); }), kBadHandle) << row.name;
        EXPECT_EQ(Managed([&] { return row.call(nullptr); }), kNullHandle) << row.name;
    }
    EXPECT_EQ(SyslogCount("+++"), 0);
}

// A page that is not mapped, for pointers that lead nowhere.
class UnmappedPage {
public:
    UnmappedPage() {
        const long size = sysconf(_SC_PAGESIZE);
        void *room = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_page = room != MAP_FAILED ? static_cast<char *>(room) : nullptr;
        if (m_page != nullptr)
            munmap(m_page, static_cast<std::size_t>(size));
    }
    template <class T> T *At(std::size_t offset) const {
        return reinterpret_cast<T *>(m_page + offset);
    }

private:
    char *m_page;
};

// Handles that are not live handle blocks are refused before they are read:
// one disposed of, a record with the right codes that no maker made, and a
// pointer into memory that is not mapped.
TEST_F(FixtureStatuses, CheckedMembersRefuseWhatIsNotALiveHandle) {
    WJ_KELTEST_s *disposed = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KEL_SESSION_new_kel_test(&disposed); }), 0);
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_dispose(disposed); }), 0);
    WJ_KELTEST_s copied = *Fixture();
    const UnmappedPage unmapped;
    const std::pair<const char *, WJ_KELTEST_s *> handles[] = {
        {"disposed", disposed}, {"copied", &copied}, {"wild", unmapped.At<WJ_KELTEST_s>(64)}};
    for (const auto &[what, handle] : handles) {
        for (const Row &row : CheckedMembers())
            EXPECT_EQ(Managed([&] { return row.call(handle); }), kBadHandle)
                << what << " " << row.name;
    }
    EXPECT_EQ(SyslogCount("+++"), 0);
}

// Only a live handle counts as disposed of: null, a handle disposed of
// already and a pointer that is no handle change no count.
TEST_F(FixtureStatuses, DisposeOfNullOrOfANonHandleCountsNothing) {
    WJ_KELTEST_s *h = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KEL_SESSION_new_kel_test(&h); }), 0);
    WJ_KELTEST_s copied = *Fixture();
    WJ_KEL_SESSION_allocation_statistics before{};
    ASSERT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_allocation_statistics(&before); }), 0);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_dispose(h); }), 0);
    char *other = SM_string_copy("not a handle");
    const UnmappedPage unmapped;
    for (WJ_KELTEST_s *not_handle :
         {static_cast<WJ_KELTEST_s *>(nullptr), h, &copied, reinterpret_cast<WJ_KELTEST_s *>(other),
          unmapped.At<WJ_KELTEST_s>(64)})
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_dispose(not_handle); }), 0);
    EXPECT_STREQ(other, "not a handle");
    SM_free(other);
    WJ_KEL_SESSION_allocation_statistics after{};
    ASSERT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_allocation_statistics(&after); }), 0);
    EXPECT_EQ(after.NumKelTestsAllocated, before.NumKelTestsAllocated);
    EXPECT_EQ(after.NumKelTestsDeallocated, before.NumKelTestsDeallocated + 1);
}

// A pointer object that leads nowhere, or a block of another size, is
// refused as gone by the getters, the members that take one and dispose.
TEST_F(FixtureStatuses, PointerObjectsThatAreNotLiveObjectsAreRefused) {
    WJ_KELTEST_s *h = Fixture();
    const UnmappedPage unmapped;
    char *other = SM_string_copy_persistent("not an object");
    char *name = nullptr;
    for (auto *object : {unmapped.At<WJ_KELTEST_pointer_object_s>(64),
                         reinterpret_cast<WJ_KELTEST_pointer_object_s *>(other)}) {
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_get_name(object, &name); }), 3520012);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_in_pointer_object(h, object); }), 3520012);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_dispose(object); }), 3520012);
        EXPECT_EQ(XWJX_KELTEST_POINTER_get_subclass_name(object, &name), 3520012);
    }
    EXPECT_EQ(name, nullptr);
    EXPECT_STREQ(other, "not an object");
    SM_free(other);
    EXPECT_EQ(SyslogCount("+++"), 0);
}

// Dispose, WriteToLog and InStringArrays do not look at the handle, nor do
// the object and callback members; Dispose counts every handle it frees.
TEST_F(FixtureStatuses, UncheckedMembersRunOnABadHandle) {
    WJ_KEL_SESSION_allocation_statistics stats{};
    WJ_KELTEST_s *other = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KEL_SESSION_new_kel_test(&other); }), 0);
    WJ_KELTEST_s *bad = Fixture();
    bad->first_code = 0;
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_write_to_log(bad, "line one\n"); }), 0);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_write_to_log(bad, nullptr); }), 0);
    EXPECT_EQ(SyslogCount("line one\n"), 1);
    EXPECT_EQ(SyslogCount("(null)"), 1);
    const char *first[] = {"A", "BB", "CCC", "DDDD", nullptr};
    const char *second[] = {"Another string", ""};
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_in_string_arrays(bad, 5, first, 2, second); }), 0);
    unsigned tag = 0;
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_create_tagged_object(bad, &tag); }), 0);
    int live = -1;
    EXPECT_EQ(
        Managed([&] { return XWJ_KELTEST_get_number_of_subspace_transient_objs(bad, &live); }), 0);
    EXPECT_EQ(live, TransientClass::live_count);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_dispose(bad); }), 0);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_dispose(other); }), 0);
    EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_allocation_statistics(&stats); }), 0);
    EXPECT_EQ(stats.NumKelTestsAllocated, 2);
    EXPECT_EQ(stats.NumKelTestsDeallocated, 2);
    m_fixture = nullptr;
}

TEST_F(FixtureStatuses, UnexpectedValuesGiveTheirStatus) {
    WJ_KELTEST_s *h = Fixture();
    int n = -7;
    int *ints = nullptr;
    WJ_KELTEST_ENUM3 *enums = nullptr;
    TEXT_s *out_text = nullptr;
    TEXT_s *short_text = TEXT_create_string("It's all greek to me");
    const char *four[] = {"A", "BB", "CCC", "DDDD"};
    const char *second[] = {"Another string", nullptr};
    const char *first[] = {"A", "BB", "CCC", "DDDD", nullptr};
    const WJ_KELTEST_ENUM1 swapped[] = {WJ_KELTEST_ENUM1_Val1, WJ_KELTEST_ENUM1_Val2};
    const struct {
        const char *name;
        std::function<int()> call;
        int status;
        const char *printed; // on standard output, or null
    } rows[] = {
        {"InSimple with a blank", [&] { return XWJ_KELTEST_in_simple(h, 1, 2.0, "Two ", false); },
         kUnexpected, "WJX_KELTEST_in_simple: input values not as expected\n"},
        {"InSimple with another case",
         [&] { return XWJ_KELTEST_in_simple(h, 1, 2.0, "two", false); }, kUnexpected,
         "WJX_KELTEST_in_simple: input values not as expected\n"},
        {"InSimple with null", [&] { return XWJ_KELTEST_in_simple(h, 1, 2.0, nullptr, false); },
         kUnexpected, "InSimple 1 2 (null) False\n"},
        {"InSimple with true", [&] { return XWJ_KELTEST_in_simple(h, 1, 2.0, "Two", true); },
         kUnexpected, nullptr},
        {"RetText of a shorter text",
         [&] { return XWJ_KELTEST_ret_text(h, short_text, &out_text); }, kUnexpected,
         "WJX_KELTEST_ret_text: input string not as expected\n"},
        {"RetText of null", [&] { return XWJ_KELTEST_ret_text(h, nullptr, &out_text); },
         kUnexpected, nullptr},
        {"InStringArrays of four",
         [&] { return XWJ_KELTEST_in_string_arrays(h, 4, four, 2, second); }, kUnexpected,
         "Second Array, 2 strings: \"Another string\" NULL\n"},
        {"InStringArrays with a null second",
         [&] { return XWJ_KELTEST_in_string_arrays(h, 5, first, 2, second); }, kUnexpected,
         nullptr},
        {"InEnumArray swapped", [&] { return XWJ_KELTEST_in_enum_array(h, 2, swapped); }, 1,
         nullptr},
        {"InEnumArray of one", [&] { return XWJ_KELTEST_in_enum_array(h, 1, swapped + 1); }, 1,
         nullptr},
        {"OutEnumArray of 0", [&] { return XWJ_KELTEST_out_enum_array(h, 0, &enums); }, 1, nullptr},
        {"OutEnumArray of -3", [&] { return XWJ_KELTEST_out_enum_array(h, -3, &enums); }, 1,
         nullptr},
        {"OutArray2 of -1", [&] { return XWJ_KELTEST_out_array2(h, -1, &ints); }, 1, nullptr},
        {"ReturnError", [&] { return XWJ_KELTEST_return_error(h, 3520001); }, 3520001, nullptr},
        {"RaiseError", [&] { return XWJ_KELTEST_raise_error(h, 3520005); }, 3520005, nullptr},
        {"SegViolation", [&] { return XWJ_KELTEST_seg_violation(h, &n); }, kUnexpected, nullptr},
        {"InStringArray of a null array",
         [&] { return XWJ_KELTEST_in_string_array(h, 3, nullptr); }, kNull, nullptr},
        {"InPointerObject of null", [&] { return XWJ_KELTEST_in_pointer_object(h, nullptr); },
         kNull, nullptr},
    };
    for (const auto &row : rows) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(Managed(row.call), row.status) << row.name;
        const std::string printed = testing::internal::GetCapturedStdout();
        if (row.printed != nullptr) {
            EXPECT_NE(printed.find(row.printed), std::string::npos) << row.name << ": " << printed;
        }
    }
    EXPECT_EQ(n, -7) << "SegViolation sets no result";
    EXPECT_EQ(ints, nullptr);
    EXPECT_EQ(enums, nullptr);
    EXPECT_EQ(out_text, nullptr);
    EXPECT_EQ(SyslogCount("+++ Exception c0000005 occurred in unmanaged code\n"), 1);
    TEXT_free(short_text);
}

// These rows report wrong input as an internal error, and the call still
// succeeds.
TEST_F(FixtureStatuses, WrongInputOfTheReportingRowsIsAnInternalError) {
    basalt_test::ClearReports();
    WJ_KELTEST_s *h = Fixture();
    TEXT_s *text = TEXT_create_string("x");
    const TEXT_s *one[] = {text};
    const TEXT_s *with_null[] = {text, nullptr};
    WJ_KELTEST_struct1 quack{99, 12.34, const_cast<char *>("Quack"), text};
    WJ_KELTEST_struct3 s3{false,
                          123,
                          {-8, -0.004, const_cast<char *>("The struct 1"), nullptr},
                          {1.5, 2.5},
                          WJ_KELTEST_ENUM3_Val1};
    const WJ_KELTEST_struct1 array[] = {{100, 23.45, const_cast<char *>("Woof"), nullptr}};
    const struct {
        std::function<int()> call;
        const char *error;
    } rows[] = {
        {[&] { return XWJ_KELTEST_in_text_array(h, 1, one); }, "Expected 2 text strings"},
        {[&] { return XWJ_KELTEST_in_text_array(h, 2, with_null); },
         "Expected 2 non-null text strings"},
        {[&] { return XWJ_KELTEST_in_struct1(h, &quack); }, "Input to inStruct1 wrong"},
        {[&] { return XWJ_KELTEST_in_struct3(h, &s3); }, "bad values in InStruct3"},
        {[&] { return XWJ_KELTEST_in_struct1_array(h, 1, array); },
         "Input to inStruct1Array is wrong"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(Managed(row.call), 0) << row.error;
        EXPECT_TRUE(InternalError(row.error)) << row.error;
        basalt_test::ClearReports();
    }
    TEXT_free(text);
}

TEST_F(FixtureStatuses, ObjectsOfAnotherClassOrGoneAreRefused) {
    basalt_test::ScopedCheckingLevel level(0);
    WJ_KELTEST_s *h = Fixture();
    Orv::KELTEST_tagged_ompp_object *ompp = CreateOmppTaggedObject();
    const unsigned ompp_tag = OM_ask_object_tag(ompp);
    const unsigned tagged = CreateTaggedObject();
    const WJ_KELTEST_TAGGED2_struct1 data{1, 2.0};
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_delete_tagged_object(h, ompp_tag); }),
              OM_ERROR_WRONG_CLASS);
    EXPECT_EQ(Managed([&] { return X83WJ_KELTEST_set_struct(h, tagged, &data); }),
              OM_ERROR_WRONG_CLASS);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_delete_tagged_object(h, tagged); }), 0);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_delete_tagged_object(h, tagged); }),
              OM_ERROR_NO_OBJECT);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_delete_ompp_tagged_object(h, ompp); }), 0);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_delete_ompp_tagged_object(h, nullptr); }),
              OM_ERROR_NO_OBJECT);
    WJ_KELTEST_pointer_object_s *p = OutPointerSubclassObject(false);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_dispose(p); }), 0);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_in_pointer_object(h, p); }), 3520012);
    TransientClass *no_object = nullptr;
    WJ_KELTEST_TRANSIENT_OBJ_struct1 s{};
    EXPECT_EQ(Managed([&] { return X101WJ_KELTEST_get_struct(h, no_object, &s); }), kNull);
}

// Called from C with a null object or a null output, the unrecorded entries
// answer 3520011 and write nothing.
TEST_F(FixtureStatuses, UnrecordedEntriesAnswerAStatusForNullsFromC) {
    Fixture();
    WJ_KELTEST_pointer_object_s *pointer = OutPointerSubclassObject(true);
    TransientClass *transient = CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type_One);
    int statuses[KELTEST_DIRECT_NULL_CALLS] = {};
    char *names[2] = {};
    ASSERT_EQ(keltest_direct_entries_with_nulls(pointer, transient, statuses, names),
              KELTEST_DIRECT_NULL_CALLS);
    for (int i = 0; i < KELTEST_DIRECT_NULL_CALLS; ++i)
        EXPECT_EQ(statuses[i], kNull) << "call " << i;
    EXPECT_EQ(names[0], nullptr);
    EXPECT_EQ(names[1], nullptr);
    EXPECT_EQ(SyslogCount("+++"), 0);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_dispose(pointer); }), 0);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_dispose(transient); }), 0);
}

// An OM++ type outside 0 to 2 makes no object: the single makers answer -1
// (the id still handed back), the array makers leave a null element, go
// on, and answer -1; the count created is the number made.
TEST_F(FixtureStatuses, OmppTypesOutsideTheEnumMakeNoObject) {
    WJ_KELTEST_s *h = Fixture();
    Orv::KELTEST_tagged2_ompp_object *o = nullptr;
    const auto bad = static_cast<WJ_KELTEST_OMPPTAGGED2_obj_type>(3);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_create_ompp_tagged2_object(h, 1, bad, &o); }), -1);
    EXPECT_EQ(Managed([&] { return X80WJ_KELTEST_create_ompp_tagged2_object_2(h, 1, bad, &o); }),
              -1);
    int theid = 0;
    EXPECT_EQ(
        Managed([&] { return X82WJ_KELTEST_create_ompp_tagged2_object_2(h, bad, 9, &theid, &o); }),
        -1);
    EXPECT_EQ(theid, 9);
    EXPECT_EQ(o, nullptr);
    const WJ_KELTEST_OMPPTAGGED2_obj_type types[] = {WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoC, bad,
                                                     WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwo};
    const int ids[] = {1, 2, 3};
    int created = -1;
    Orv::KELTEST_tagged2_ompp_object **objects = nullptr;
    EXPECT_EQ(Managed([&] {
                  return X92WJ_KELTEST_create_ompp_tagged2_objects(h, 3, types, ids, &created,
                                                                   &objects);
              }),
              -1);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(created, 2);
    EXPECT_EQ(objects[0]->get_type(), 2);
    EXPECT_EQ(objects[1], nullptr);
    EXPECT_EQ(objects[2]->get_id(), 3);
    SM_free(objects);
    EXPECT_EQ(Managed([&] {
                  return X94WJ_KELTEST_create_ompp_tagged2_objects(h, 3, ids, types, &objects);
              }),
              -1);
    EXPECT_EQ(objects[1], nullptr);
    SM_free(objects);
    unsigned tag = 0;
    EXPECT_EQ(Managed([&] {
                  return XWJ_KELTEST_create_tagged2_object(
                      h, 5, static_cast<WJ_KELTEST_TAGGED2_obj_type>(7), &tag);
              }),
              0);
    EXPECT_TRUE(Orv::OM::IsSubClass(fake_host::ObjectOf(tag)->ask_class_id(),
                                    Orv::KELTEST_tagged2b_objectClassId));
}

// ---- callbacks ---------------------------------------------------------------------------

int g_answers[4];
int g_next = 0;
int Answer(int) {
    return g_answers[g_next++];
}
bool False(bool, double, WJ_KELTEST_ENUM1) {
    return false;
}
WJ_KELTEST_ENUM1 Zero() {
    return WJ_KELTEST_ENUM1_Val1;
}
char *Copy(const char *s) {
    return SM_string_copy(s);
}
void Throwing() {
    KEL_set_callback_exception("managed failure");
}
TransientClass *g_kept = nullptr;
int Keep(TransientClass *object) {
    g_kept = object;
    return object->id;
}
int DisposingThenFailing(TransientClass *object) {
    XWJ_KELTEST_TRANSIENT_OBJ_dispose(object);
    KEL_set_callback_exception("not wanted");
    return 0;
}
int KeepingThenFailing(TransientClass *object) {
    g_kept = object;
    KEL_set_callback_exception("not wanted");
    return 0;
}

TEST_F(FixtureStatuses, WrongCallbackAnswersAreInternalErrorsAndCallbackErrorsTheStatus) {
    WJ_KELTEST_s *h = Fixture();
    basalt_test::ClearReports();
    g_answers[0] = 5;
    g_next = 0;
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_in_callback(h, Answer); }), 0);
    EXPECT_TRUE(InternalError("cb returned wrong value 5"));
    g_answers[0] = 112345;
    g_answers[1] = 62345;
    g_next = 0;
    basalt_test::ClearReports();
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_in_member_callback(h, Answer); }), 0);
    EXPECT_TRUE(InternalError("cb returned wrong value 112345"));
    EXPECT_TRUE(InternalError("cb returned wrong value 62345"));
    basalt_test::ClearReports();
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_in_callback3(h, False, Zero, Copy); }), 0);
    EXPECT_TRUE(InternalError("cb3 returned bad value 0"));
    EXPECT_TRUE(InternalError("cb4 returned wrong value 0"));
    EXPECT_EQ(SyslogCount("Callback5: A string\n"), 1);

    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_in_callback_error(h, Throwing); }), 999);
    KEL_clear_callback_exception();
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_in_callback(h, nullptr); }), kNull);

    // The object is the callback's whatever it reports: one disposed of
    // before the error is not deleted again, one kept stays alive.
    const int live = TransientClass::live_count;
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_in_callback_transient(h, DisposingThenFailing); }),
              999);
    EXPECT_EQ(TransientClass::live_count, live);
    KEL_clear_callback_exception();
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_in_callback_transient(h, KeepingThenFailing); }),
              999);
    EXPECT_EQ(TransientClass::live_count, live + 1);
    KEL_clear_callback_exception();
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_dispose(g_kept); }), 0);
    g_kept = nullptr;
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_in_callback_transient(h, Keep); }), 0);
    EXPECT_EQ(TransientClass::live_count, live + 1);
    EXPECT_EQ(SyslogCount("CallbackTransient: 4\n"), 1);
    ASSERT_NE(g_kept, nullptr);
    EXPECT_EQ(g_kept->value, 3.5);
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_dispose(g_kept); }), 0);
    EXPECT_EQ(TransientClass::live_count, live);
}

} // namespace
