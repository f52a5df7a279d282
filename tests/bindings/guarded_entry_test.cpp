// Guarded C entries over generated wrappers: statuses, raised errors from
// native and wrapped callers, structured exceptions, and the filters.
#include <ostream>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/seh.hpp"
#include "basalt/sm.h"
#include "bg_types.hpp"
#include "bindings/bg_fixture.hpp"
#include "bindings_fixture.hpp"
#include "kelcore/bindings.hpp"
#include "kelcore/exception_filters.h"

namespace {

// The whole system log line for an access violation with code c0000005 caught in unmanaged code;
// SyslogCount matches it exactly.
const char *const kFaultLine = "+++ Exception c0000005 occurred in unmanaged code\n";

// Runs body as a managed (wrapped) caller would.
template <class Body> auto AsWrappedCaller(Body body) {
    // Brackets body with the start and end of a wrapped call and returns the body's status, so a
    // test compares it directly.
    KEL_start_wrapped_call();
    auto result = body();
    KEL_end_wrapped_call();
    return result;
}

class GuardedEntry : public BindingTest {
protected:
    BgHandle handle;
};

TEST_F(GuardedEntry, ImplementationStatusPassesThroughUnchanged) {
    // Each status, 65, 3520011 and a negative one included, comes back verbatim, and the call
    // depth is back to 0 after every call.
    for (int code : {0, 7, 65, 3520011, -3}) {
        EXPECT_EQ(XWJ_BG_status(&handle, code), code);
        EXPECT_EQ(bg_seen().depth_in_impl, 1) << "the wrapper's frame is open in the body";
        EXPECT_EQ(kel_call_depth(), 0) << code;
    }
}

// The wrapper rethrows a native caller's error once the call has ended; its
// C entry, which a C or managed caller has nothing to catch an exception
// with, answers the error's code and logs it.
TEST_F(GuardedEntry, ErrorFromNativeCallerIsRethrownByTheWrapperAndTheStatusOfTheEntry) {
    try {
        // WJ_BG_raise is the wrapper itself, so the error arrives as an exception; the XWJ_ entry
        // below turns the same error into its status.
        WJ_BG_raise(&handle, 1234);
        FAIL() << "the error should reach the native caller of the wrapper";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), 1234);
        EXPECT_STREQ(error.what(), "raised 1234");
    }
    EXPECT_EQ(kel_call_depth(), 0);
    EXPECT_EQ(XWJ_BG_raise(&handle, 1234), 1234);
    EXPECT_EQ(kel_call_depth(), 0);
    EXPECT_GE(SyslogCount("raised 1234"), 1);
}

TEST_F(GuardedEntry, ErrorInWrappedCallBecomesTheStatus) {
    EXPECT_EQ(AsWrappedCaller([&] { return XWJ_BG_raise(&handle, 1234); }), 1234);
    // Codes above 65 are reported once.
    int reported = 0;
    // Only reports of the Error kind are counted; raising 1234 must leave exactly one.
    for (const basalt_test::Report &report : basalt_test::Reports())
        reported += report.kind == basalt_test::ReportKind::Error;
    EXPECT_EQ(reported, 1);
    // 12 comes back as the status all the same; its reports are not counted.
    EXPECT_EQ(AsWrappedCaller([&] { return XWJ_BG_raise(&handle, 12); }), 12);
}

TEST_F(GuardedEntry, ErrorWithCodeZeroIsSuccessForEveryCaller) {
    // A code of 0 cannot be told from success, for native and wrapped callers alike.
    EXPECT_EQ(XWJ_BG_raise(&handle, 0), 0);
    EXPECT_EQ(AsWrappedCaller([&] { return XWJ_BG_raise(&handle, 0); }), 0);
}

TEST_F(GuardedEntry, StandardExceptionIsConvertedToABasaltError) {
    // A standard exception ends as ConvertedCode for both kinds of C caller, and the wrapper
    // rethrows it as a basalt error whose message is "not a basalt error".
    EXPECT_EQ(AsWrappedCaller([&] { return XWJ_BG_throw_std(&handle); }),
              Orv::Error::Severe::ConvertedCode);
    EXPECT_EQ(XWJ_BG_throw_std(&handle), Orv::Error::Severe::ConvertedCode);
    try {
        WJ_BG_throw_std(&handle);
        FAIL() << "the converted error should reach the native caller of the wrapper";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), Orv::Error::Severe::ConvertedCode);
        EXPECT_STREQ(error.what(), "not a basalt error");
    }
}

// Anything else thrown below a C entry is its status too, said in the
// system log; the frame is gone.
TEST_F(GuardedEntry, OtherExceptionIsTheStatusOfTheEntryAndLeavesNoFrame) {
    EXPECT_EQ(XWJ_BG_throw_other(&handle), Orv::Error::Severe::ConvertedCode);
    EXPECT_EQ(kel_call_depth(), 0);
    EXPECT_EQ(SyslogCount("+++"), 0) << "a thrown exception is not a structured one";
    // The log line names the entry that the exception crossed.
    EXPECT_EQ(SyslogCount("KEL - XWJ_BG_throw_other: unknown exception"), 1);
}

// Synthetic and real access violations inside the implementation.
struct FaultCase {
    const char *name;
    // A C entry that takes the handle and answers its status.
    int (*entry)(BgHandle *);
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

class GuardedEntryFault : public GuardedEntry, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(GuardedEntryFault, AccessViolationGives65OneLogLineAndABalancedStack) {
    // Status 65, one fault line, one filter call with code 0xC0000005, and the call depth back at
    // 0.
    EXPECT_EQ(GetParam().entry(&handle), 65);
    EXPECT_EQ(SyslogCount(kFaultLine), 1);
    EXPECT_EQ(basalt_test::FilterCalls(), std::vector<unsigned>{0xC0000005u});
    EXPECT_EQ(kel_call_depth(), 0);
}

TEST_P(GuardedEntryFault, RepeatedFaultsDoNotDeepenTheStack) {
    // If a fault left its frame open, the depth would grow with each of the twelve, and the later
    // status call would see more than 1 or log "Call depth too deep".
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(GetParam().entry(&handle), 65) << "fault " << i;
    EXPECT_EQ(XWJ_BG_status(&handle, 3), 3);
    EXPECT_EQ(bg_seen().depth_in_impl, 1);
    EXPECT_EQ(SyslogCount("Call depth too deep"), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, GuardedEntryFault,
                         ::testing::Values(FaultCase{"synthetic", XWJ_BG_seg_violation},
                                           FaultCase{"real", XWJ_BG_real_fault}),
                         [](const auto &info) { return std::string(info.param.name); });

// Outer filter that takes every exception, so the outer guard's handler runs.
int HandleEverything(int, void *) { return 1; }

TEST_F(GuardedEntry, ResumeDecisionForARealFaultSearchesTheOuterGuard) {
    // A decision of -1 is the resume decision that the test names refer to.
    basalt_test::SetFilterDecision(-1);
    // Guarded runs the entry under HandleEverything and answers 99 when its handler runs; the last
    // lambda sets the call depth back to 0 on that path.
    const int status = basalt::seh::Guarded(
        HandleEverything, 99, [&] { return XWJ_BG_real_fault(&handle); },
        [] { Orv::Kel::Bind::RestoreDepth(0); });
    EXPECT_EQ(status, 99) << "resuming a faulting instruction would fault again";
    EXPECT_EQ(SyslogCount(kFaultLine), 1);
}

TEST_F(GuardedEntry, ResumeDecisionForARaisedFaultContinuesTheImplementation) {
    basalt_test::SetFilterDecision(-1);
    // A raised fault can be resumed: the implementation goes on and the entry returns 0, with the
    // fault still logged once.
    EXPECT_EQ(XWJ_BG_seg_violation(&handle), 0);
    EXPECT_EQ(SyslogCount(kFaultLine), 1);
}

TEST_F(GuardedEntry, DisposeEntryRunsTheWrapperThroughTheDisposer) {
    EXPECT_EQ(XWJ_BG_dispose(&handle), 0);
    EXPECT_TRUE(handle.disposed);
}

TEST_F(GuardedEntry, DirectEntryCallsTheImplementationWithoutAFrame) {
    char *kind = nullptr;
    // A direct XWJX_ entry hands back a string that the caller frees with SM_free.
    EXPECT_EQ(XWJX_BG_get_kind(&handle, &kind), 0);
    EXPECT_STREQ(kind, "live");
    SM_free(kind);
}

// The filters on their own.
struct FilterCase {
    const char *name;
    int (*filter)(int, void *);
    unsigned code;
    // decision is passed to SetFilterDecision; expected is what the filter itself must return,
    // which may differ from that decision.
    int decision;
    int expected;
    // The whole system log text the filter must leave, empty when it logs nothing.
    const char *log;
};

void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.name; }

class ExceptionFilter : public BindingTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ExceptionFilter, LogsAndDecides) {
    const FilterCase &c = GetParam();
    basalt_test::SetFilterDecision(c.decision);
    // The code is passed as an int; no exception record is given.
    EXPECT_EQ(c.filter(static_cast<int>(c.code), nullptr), c.expected);
    EXPECT_EQ(basalt_test::SyslogText(), c.log);
}

// For 0xE06D7363, the code of the cases named cxx, the unmanaged and C++ API filters return 0 and
// log nothing whatever the decision; the JNI filter returns 1 even when the decision is 0, adding
// a line that says so, or for 0xE06D7363 logs only an unknown C++ exception.
INSTANTIATE_TEST_SUITE_P(
    Filters, ExceptionFilter,
    ::testing::Values(
        FilterCase{"unmanaged", KEL_wnt_exception, 0xC0000094u, 1, 1,
                   "+++ Exception c0000094 occurred in unmanaged code\n"},
        FilterCase{"unmanaged_search_on", KEL_wnt_exception, 0xC0000005u, 0, 0,
                   "+++ Exception c0000005 occurred in unmanaged code\n"},
        FilterCase{"unmanaged_cxx", KEL_wnt_exception, 0xE06D7363u, 1, 0, ""},
        FilterCase{"cxx_api", KEL_wnt_cxx_exception, 0xC0000005u, -1, -1,
                   "+++ Exception c0000005 occurred in C++ API function\n"},
        FilterCase{"cxx_api_cxx", KEL_wnt_cxx_exception, 0xE06D7363u, 1, 0, ""},
        FilterCase{"jni", KEL_wnt_jni_exception, 0xC0000005u, 1, 1,
                   "+++ Exception c0000005 occurred in native JNI code\n"},
        FilterCase{"jni_not_handled", KEL_wnt_jni_exception, 0x0000001Du, 0, 1,
                   "+++ Exception 0000001d occurred in native JNI code\n"
                   "+++ signal handling did not return execute handler\n"},
        FilterCase{"jni_cxx", KEL_wnt_jni_exception, 0xE06D7363u, 0, 1,
                   "+++ Unknown C++ exception caught in JNI code\n"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
