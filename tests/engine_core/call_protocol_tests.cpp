// The wrapped-call protocol: the frame stack, its depth limit, callbacks,
// the automation language, exceptions and the per-call settings.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/error.h"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "kelcore/call.hpp"
#include "kelcore/registry.hpp"
#include "test_support.hpp"

using engine_core_test::Assertions;
using engine_core_test::InternalErrors;
using Orv::Kel::Call;

namespace {

// Indexes 0 to 7 fill the stack to its limit of eight frames. "M9" and "M10" are written out
// literally in the refused calls.
const char *const kMethods[] = {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10"};

// Snapshot of one callback's data. The names are copied into strings so each record keeps its own
// text after the callback returns.
struct Seen {
    int reason;
    std::string class_name;
    std::string method;
    int type;
    int code;
    int exception;
    void *user_data;
};

// Shared by every callback registration in these tests and cleared in SetUp.
std::vector<Seen> g_seen;

// The same function is registered as start, error and end callback, so the reason argument is what
// tells the three kinds apart in g_seen.
void Record(int reason, const void *data, void *user_data) {
    const auto *d = static_cast<const KEL_call_cb_data_s *>(data);
    g_seen.push_back({reason, d->class_name, d->method_name, d->method_type, d->code, d->exception,
                      user_data});
}

// TearDown checks that the stack is empty, so a frame left open fails the test that leaked it
// instead of confusing later ones.
class CallProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        basalt_test::ClearReports();
    }
    void TearDown() override { EXPECT_EQ(kel_call_depth(), 0) << "a test left a frame open"; }
};

// Eight frames is the most the stack takes. Each start raises the depth by one and becomes the
// current call, and the ends pop them last-in, first-out.
TEST_F(CallProtocol, EightCallsNestAndCloseInReverseOrder) {
    for (int i = 0; i < 8; ++i) {
        KEL_start_call(nullptr, kMethods[i], nullptr);
        EXPECT_EQ(kel_call_depth(), i + 1);
        EXPECT_STREQ(kel_current_call()->method_name, kMethods[i]);
    }
    for (int i = 7; i >= 0; --i) {
        EXPECT_STREQ(kel_current_call()->method_name, kMethods[i]);
        KEL_end_call(0);
    }
    EXPECT_EQ(kel_current_call(), nullptr);
    EXPECT_TRUE(InternalErrors().empty());
}

// A ninth start is refused without touching the eighth frame; every entry of
// the refused call does nothing and its end only lowers the overflow count.
TEST_F(CallProtocol, NinthCallIsRefusedAndTheStackStaysBalanced) {
    KEL_add_start_cb(Record, nullptr);
    KEL_add_end_cb(Record, nullptr);
    for (int i = 0; i < 8; ++i)
        KEL_start_call(nullptr, kMethods[i], nullptr);
    // Kept so the test can show that none of the refused call's entries touched this frame.
    Call *eighth = kel_current_call();
    // A marker value; if the refused KEL_this(5) reached this frame, the marker would be
    // overwritten.
    eighth->subject_tag = 77;
    // Drops the eight start records, so anything recorded after this line comes from the refused
    // call.
    g_seen.clear();

    // The ninth start is reported as "Call depth too deep". The depth stays at 8 and the overflow
    // count becomes 1.
    KEL_start_property_call(nullptr, KEL_METHOD_PROPERTY_GET, "M9", nullptr);
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"Call depth too deep"});
    EXPECT_EQ(kel_call_depth(), 8);
    EXPECT_EQ(kel_call_overflow(), 1);
    EXPECT_TRUE(g_seen.empty()) << "a refused call runs no start callbacks";

    // Entries of the refused call.
    KEL_this(5);
    // Like KEL_this, these act on no frame while the overflow count is above zero. The checks
    // below show the eighth frame keeps tag 77, attributes 0 and in_arguments 1.
    KEL_set_method_attributes(KEL_METHOD_DEPRECATED);
    KEL_end_of_arguments();
    EXPECT_FALSE(KEL_had_exception(9));
    // A call made inside the refused one is refused too.
    KEL_start_call(nullptr, "M10", nullptr);
    // The nested start raises the overflow count to 2. Each end lowers it by one, so two ends
    // bring it back to 0 before any real frame is popped.
    EXPECT_EQ(kel_call_overflow(), 2);
    KEL_end_call(0);
    KEL_end_call(0);
    EXPECT_EQ(kel_call_overflow(), 0);

    EXPECT_EQ(kel_current_call(), eighth);
    EXPECT_STREQ(eighth->method_name, "M8");
    EXPECT_EQ(eighth->method_type, KEL_METHOD_CALL);
    EXPECT_EQ(eighth->subject_tag, 77u);
    EXPECT_EQ(eighth->method_attributes, 0u);
    EXPECT_EQ(eighth->in_arguments, 1);
    EXPECT_TRUE(g_seen.empty()) << "the end of a refused call runs no callbacks";

    // The eight real frames then close normally, and each end runs its end callback, which gives
    // eight records.
    for (int i = 7; i >= 0; --i) {
        EXPECT_STREQ(kel_current_call()->method_name, kMethods[i]);
        KEL_end_call(0);
    }
    EXPECT_EQ(g_seen.size(), 8u);
}

// A wrapped YT start at full depth is refused like any other start. Its end then has to leave M8
// in place, so the depth stays at 8.
TEST_F(CallProtocol, WrappedYtCallAtFullDepthLeavesTheOuterFrameAlone) {
    for (int i = 0; i < 8; ++i)
        KEL_start_call(nullptr, kMethods[i], nullptr);
    KEL_start_wrapped_yt_call(KEL_LANGUAGE_CS);
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"Call depth too deep"});
    EXPECT_EQ(kel_current_call()->method_type, KEL_METHOD_CALL);
    EXPECT_STREQ(kel_current_call()->method_name, "M8");
    KEL_end_wrapped_yt_call();
    EXPECT_EQ(kel_call_depth(), 8);
    for (int i = 0; i < 8; ++i)
        KEL_end_call(0);
}

// The YT frame has its own method type and the fixed name "Wrapped YT". Its end runs no end
// callback, so g_seen stays empty.
TEST_F(CallProtocol, WrappedYtFrameAnswersItsLanguageAndWritesNothing) {
    KEL_add_end_cb(Record, nullptr);
    KEL_start_wrapped_yt_call(KEL_LANGUAGE_JAVA);
    Call *frame = kel_current_call();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->method_type, KEL_METHOD_WRAPPED_YT);
    EXPECT_STREQ(frame->method_name, "Wrapped YT");
    EXPECT_EQ(KEL_ask_automation_language(), KEL_LANGUAGE_JAVA);
    KEL_end_wrapped_yt_call();
    EXPECT_EQ(kel_call_depth(), 0);
    EXPECT_TRUE(g_seen.empty());
}

// Expected order: the property set with code 5 gives a start, an error and an end record. The
// static call with code 0 gives only a start and an end record, five in all.
TEST_F(CallProtocol, CallbacksReceiveTheirDataAndUserData) {
    int start_data = 1, error_data = 2, end_data = 3;
    KEL_add_start_cb(Record, &start_data);
    KEL_add_error_cb(Record, &error_data);
    KEL_add_end_cb(Record, &end_data);
    KEL_type_class_s *klass = KEL_lookup_or_create_class("Cb.Thing");

    KEL_start_property_call(klass, KEL_METHOD_PROPERTY_SET, "Size", nullptr);
    KEL_end_of_arguments();
    KEL_end_call(5);
    KEL_start_static_call(nullptr, "Make", nullptr);
    EXPECT_EQ(kel_current_call()->is_static, 1);
    KEL_end_call(0);

    ASSERT_EQ(g_seen.size(), 5u);
    // The reason values are not spelled out here, so the start reason is read from the first
    // record and used to compare the later ones.
    const int start_reason = g_seen[0].reason;
    EXPECT_EQ(g_seen[0].class_name, "Cb.Thing");
    EXPECT_EQ(g_seen[0].method, "Size");
    EXPECT_EQ(g_seen[0].type, KEL_METHOD_PROPERTY_SET);
    EXPECT_EQ(g_seen[0].user_data, &start_data);
    // The error callbacks run before the end callbacks, with code and flag.
    EXPECT_NE(g_seen[1].reason, start_reason);
    EXPECT_EQ(g_seen[1].code, 5);
    EXPECT_EQ(g_seen[1].exception, 0);
    EXPECT_EQ(g_seen[1].user_data, &error_data);
    EXPECT_EQ(g_seen[2].user_data, &end_data);
    EXPECT_EQ(g_seen[2].method, "Size");
    // A frame without a class is named "<null>"; a call with code 0 runs no
    // error callback.
    EXPECT_EQ(g_seen[3].class_name, "<null>");
    EXPECT_EQ(g_seen[3].reason, start_reason);
    EXPECT_EQ(g_seen[4].user_data, &end_data);
}

// The automation language of a managed caller travels with every frame it
// opens and is forgotten when its outermost call ends.
TEST_F(CallProtocol, AutomationLanguageAcrossNestedCalls) {
    // The language is set before any frame opens, and each frame opened afterwards carries it.
    KEL_start_automation_call(KEL_LANGUAGE_CS);
    KEL_start_call(nullptr, "Outer", nullptr);
    KEL_start_call(nullptr, "Inner", nullptr);
    EXPECT_EQ(KEL_ask_automation_language(), KEL_LANGUAGE_CS);
    EXPECT_TRUE(KEL_is_in_wrapped_call());
    // Swapping changes only the current frame (Inner) and returns its old language. Outer still
    // answers CS after Inner ends, and the language goes back to NONE once Outer, the outermost
    // frame, ends.
    EXPECT_EQ(kel_swap_automation_language(KEL_LANGUAGE_NONE), KEL_LANGUAGE_CS);
    EXPECT_FALSE(KEL_is_in_wrapped_call());
    KEL_end_call(0);
    EXPECT_EQ(KEL_ask_automation_language(), KEL_LANGUAGE_CS);
    KEL_end_call(0);
    EXPECT_EQ(KEL_ask_automation_language(), KEL_LANGUAGE_NONE);

    // A wrapped start that names no language sets the language word to VB, and its end clears it
    // back to NONE.
    KEL_start_wrapped_call();
    EXPECT_EQ(kel_automation_language_word(), KEL_LANGUAGE_VB);
    KEL_end_wrapped_call();
    EXPECT_EQ(kel_automation_language_word(), KEL_LANGUAGE_NONE);
    EXPECT_TRUE(InternalErrors().empty());
}

// Frames opened for an unrecorded caller have record set to 0. Once the last one ends,
// kel_current_call_records answers true again.
TEST_F(CallProtocol, UnrecordedCallerOpensFramesThatDoNotRecord) {
    KEL_start_automation_call(KEL_LANGUAGE_UNRECORDED);
    KEL_start_call(nullptr, "Quiet", nullptr);
    EXPECT_EQ(kel_current_call()->record, 0);
    EXPECT_FALSE(kel_current_call_records());
    KEL_end_call(0);
    EXPECT_TRUE(kel_current_call_records());
}

// At checking level 1, setting a language while no frame is open is reported. The message gives
// the language's numeric value.
TEST_F(CallProtocol, LanguageWordWithoutACallIsReportedAboveLevelZero) {
    basalt_test::ScopedCheckingLevel level(1);
    KEL_start_automation_call(KEL_LANGUAGE_JAVA);
    EXPECT_EQ(KEL_ask_automation_language(), KEL_LANGUAGE_JAVA);
    EXPECT_EQ(InternalErrors(),
              std::vector<std::string>{"Wrapping language is 2, but there is no current call"});
    KEL_end_wrapped_call();
}

// A wrapper's exception handler: a native caller gets the call ended with the
// code and the error rethrown; a managed caller gets the code as status.
int Wrapper(int code) {
    // Raises with the given code inside an open frame. When KEL_had_exception answers true, the
    // error is rethrown and the KEL_end_call below is skipped, so KEL_had_exception must already
    // have ended the frame; TearDown's depth check confirms it.
    KEL_start_call(nullptr, "Fails", nullptr);
    int status = 0;
    try {
        KEL_end_of_arguments();
        ERROR_raise(__FILE__, __LINE__, code, "failed");
    } catch (const Orv::Error::Exception &error) {
        if (KEL_had_exception(error.askCode()))
            error.reThrow();
        // A managed caller gets false from KEL_had_exception, so the code becomes the status and
        // the frame is ended normally below.
        status = error.askCode();
    }
    KEL_end_call(status);
    return status;
}

// The error callback, run as KEL_had_exception ends the frame, reports code 5 with the exception
// flag set.
TEST_F(CallProtocol, ExceptionFromNativeCallerEndsTheCallAndRethrows) {
    KEL_add_error_cb(Record, nullptr);
    try {
        Wrapper(5);
        FAIL() << "the error should reach the native caller";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), 5);
    }
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].code, 5);
    EXPECT_EQ(g_seen[0].exception, 1);
}

// Inside a wrapped call KEL_had_exception answers false, so Wrapper returns the code instead of
// throwing.
TEST_F(CallProtocol, ExceptionFromManagedCallerBecomesTheStatus) {
    KEL_start_wrapped_call();
    EXPECT_EQ(Wrapper(5), 5);
    KEL_end_wrapped_call();
}

// With code 0 it answers false and leaves the frame open, but it still marks the frame as having
// had an exception.
TEST_F(CallProtocol, HadExceptionWithCodeZeroLeavesTheFrameOpen) {
    KEL_start_call(nullptr, "Odd", nullptr);
    EXPECT_FALSE(KEL_had_exception(0));
    ASSERT_EQ(kel_call_depth(), 1);
    EXPECT_EQ(kel_current_call()->exception, 1);
    KEL_end_call(0);
}

// A callback that throws must not leave its frame on the stack.
TEST_F(CallProtocol, ThrowingEndCallbackStillPopsTheFrame) {
    // The frame is popped even though the end callback throws: after the first end, Outer is
    // current. The second end throws too but pops Outer, leaving the stack empty for TearDown.
    KEL_add_end_cb([](int, const void *, void *) { throw std::runtime_error("callback"); },
                   nullptr);
    KEL_start_call(nullptr, "Outer", nullptr);
    KEL_start_call(nullptr, "Inner", nullptr);
    EXPECT_THROW(KEL_end_call(0), std::runtime_error);
    EXPECT_EQ(kel_call_depth(), 1);
    EXPECT_STREQ(kel_current_call()->method_name, "Outer");
    EXPECT_THROW(KEL_end_call(0), std::runtime_error);
}

// Recovery pops the frame without running end callbacks. The leak check shows it also frees the
// persistent strings held by the frame and its argument.
TEST_F(CallProtocol, RecoverPopsWithoutCallbacksAndFreesTheTexts) {
    KEL_add_end_cb(Record, nullptr);
    basalt_test::ScopedLeakCheck leaks;
    KEL_start_call(nullptr, "Broken", nullptr);
    Call *call = kel_current_call();
    call->subject_expression = SM_string_copy_persistent("theObject");
    Argument arg;
    arg.mode = ARG_IN;
    arg.text = SM_string_copy_persistent("array1");
    call->args.push_back(std::move(arg));
    KEL_recover_from_non_orv_exception_from_wj_call();
    EXPECT_EQ(kel_call_depth(), 0);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

// Each entry that needs an open frame is reported, not a crash, without one.
TEST_F(CallProtocol, EntriesWithoutAnOpenFrameAreReported) {
    // With no frame open, each entry must report exactly one internal error and leave the depth at
    // 0, including the ends that would otherwise pop.
    struct Entry {
        const char *name;
        void (*run)();
    };
    const Entry entries[] = {
        {"KEL_this", [] { KEL_this(3); }},
        {"KEL_this_ptr", [] { KEL_this_ptr(nullptr); }},
        {"KEL_this_implicit", [] { KEL_this_implicit(); }},
        {"KEL_set_method_attributes", [] { KEL_set_method_attributes(1); }},
        {"KEL_set_java_method_attributes", [] { KEL_set_java_method_attributes("a", "b"); }},
        {"KEL_destroy_ptr", [] { KEL_destroy_ptr(nullptr); }},
        {"KEL_end_of_arguments", [] { KEL_end_of_arguments(); }},
        {"KEL_had_exception", [] { KEL_had_exception(4); }},
        {"KEL_end_call", [] { KEL_end_call(0); }},
        {"KEL_recover_from_non_orv_exception_from_wj_call",
         [] { KEL_recover_from_non_orv_exception_from_wj_call(); }},
        {"KEL_end_wrapped_yt_call", [] { KEL_end_wrapped_yt_call(); }},
    };
    for (const Entry &entry : entries) {
        basalt_test::ClearReports();
        entry.run();
        EXPECT_EQ(InternalErrors().size(), 1u) << entry.name;
        EXPECT_EQ(kel_call_depth(), 0) << entry.name;
    }
}

// Setting index 1 writes into the second argument record.
TEST_F(CallProtocol, ParameterAttributeOfAnArgumentAlreadyReported) {
    KEL_start_call(nullptr, "Turn", nullptr);
    Call *call = kel_current_call();
    call->args.emplace_back();
    call->args.emplace_back();
    KEL_dynamically_set_parameter_attribute(1, KEL_PARAMETER_ANGLE);
    EXPECT_EQ(call->args[1].attribute, static_cast<unsigned>(KEL_PARAMETER_ANGLE));
    // -1 is the result; without one it is out of range like any bad index.
    EXPECT_THROW(KEL_dynamically_set_parameter_attribute(-1, 2), std::out_of_range);
    // With two arguments, index 2 is past the end and also throws.
    EXPECT_THROW(KEL_dynamically_set_parameter_attribute(2, 2), std::out_of_range);
    call->result_index = 0;
    // Once result_index is 0, -1 is resolved to the first argument.
    KEL_dynamically_set_parameter_attribute(-1, KEL_PARAMETER_NAME_ELEMENTS_BY_PLACE);
    EXPECT_EQ(call->args[0].attribute, static_cast<unsigned>(KEL_PARAMETER_NAME_ELEMENTS_BY_PLACE));
    KEL_end_call(0);

    // After the frame closes, the call at checking level 1 hits the assertion that a frame is
    // open.
    basalt_test::ScopedCheckingLevel level(1);
    KEL_dynamically_set_parameter_attribute(0, 1);
    EXPECT_EQ(Assertions(), std::vector<std::string>{"current_call != NULL"});
}

// A native caller reaching a deprecated method triggers an assertion naming the class and method.
// The same call made inside a wrapped call reports nothing.
TEST_F(CallProtocol, DeprecatedMethodIsReportedForNativeCallersOnly) {
    KEL_type_class_s *klass = KEL_lookup_or_create_class("Old.Api");
    KEL_start_call(klass, "Legacy", nullptr);
    KEL_set_method_attributes(KEL_METHOD_DEPRECATED);
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(Assertions(), std::vector<std::string>{
                                "Calling deprecated method Old.Api.Legacy\nThe UI should be "
                                "changed to not call it or it is not really deprecated"});

    basalt_test::ClearReports();
    KEL_start_wrapped_call();
    KEL_start_call(klass, "Legacy", nullptr);
    KEL_set_method_attributes(KEL_METHOD_DEPRECATED);
    KEL_end_of_arguments();
    KEL_end_call(0);
    KEL_end_wrapped_call();
    EXPECT_TRUE(Assertions().empty());
}

// Destroying a pointer other than the subject is reported as "can only destroy this", yet the
// frame is still marked destroyed.
TEST_F(CallProtocol, DestroyingAnotherObjectIsReportedButMarked) {
    int subject = 0, other = 0;
    KEL_start_call(nullptr, "Dispose", nullptr);
    kel_current_call()->subject_ptr = &subject;
    KEL_destroy_ptr(&other);
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"can only destroy this"});
    EXPECT_EQ(kel_current_call()->destroyed, 1);
    KEL_end_call(0);
}

// Stays -1 until the hook runs, so the test can tell whether the hook ran at all.
int g_hook_code = -1;

// The end-of-call hook is stored under a copy of the method name.
TEST_F(CallProtocol, EndOfCallHookOfTheOwnClassRunsWithTheCode) {
    std::string method = "Commit";
    kel_register_end_call_hook("Hook.Base", method.c_str(), [](int code) { g_hook_code = code; });
    method = "Xxxxxx";
    KEL_type_class_s *derived = KEL_lookup_or_create_class("Hook.Derived");
    // The superclass is linked by hand, so the derived class inherits from Hook.Base for the
    // lookup below.
    derived->superclass = KEL_lookup_or_create_class("Hook.Base");

    KEL_start_call(derived, "Commit", nullptr);
    KEL_end_call(3);
    EXPECT_EQ(g_hook_code, -1) << "superclasses' hooks do not run";
    KEL_start_call(KEL_lookup_class("Hook.Base"), "Commit", nullptr);
    KEL_end_call(3);
    EXPECT_EQ(g_hook_code, 3);
}

// One naming case. When no Java attributes are set, expected_result_index is not checked.
struct JavaCase {
    const char *method;
    const char *java_name;
    const char *data;
    const char *expected_method;
    const char *expected_data_class;
    int expected_result_index;
};

class JavaNames : public ::testing::TestWithParam<JavaCase> {};

TEST_P(JavaNames, MethodAndDataClassNames) {
    const JavaCase &c = GetParam();
    KEL_type_class_s *klass = KEL_lookup_or_create_class("A.B");
    KEL_start_call(klass, c.method, nullptr);
    // Attributes are set only when a case gives a Java name or data, so the first six cases
    // exercise the default naming.
    if (c.java_name != nullptr || c.data != nullptr)
        KEL_set_java_method_attributes(c.java_name, c.data);
    Call *call = kel_current_call();
    EXPECT_EQ(call->JavaMethodName(), c.expected_method);
    EXPECT_EQ(call->JavaDataClassName(), c.expected_data_class);
    // A frame only has Java attributes when they were set. A data value of "2" gives result index
    // 2, and a data value naming a class gives -1.
    if (call->java_attributes) {
        EXPECT_EQ(call->java_attributes->result_index, c.expected_result_index);
    }
    KEL_end_call(0);
}

// Cases: "GetName" becomes "getName" and data class "NameData". "XYZValue" is lowercased whole. A
// name already ending in "Data" is not given a second "Data". "Ask" is kept in the data class
// name. An empty Java name keeps the default names. A given name and class override both.
INSTANTIATE_TEST_SUITE_P(
    CallProtocol, JavaNames,
    ::testing::Values(JavaCase{"GetName", nullptr, nullptr, "getName", "A.B.NameData", -1},
                      JavaCase{"XYZValue", nullptr, nullptr, "xyzvalue", "A.B.XyzvalueData", -1},
                      JavaCase{"GetPointData", nullptr, nullptr, "getPointData", "A.B.PointData",
                               -1},
                      JavaCase{"AskValue", nullptr, nullptr, "askValue", "A.B.AskValueData", -1},
                      JavaCase{"Data", nullptr, nullptr, "data", "A.B.Data", -1},
                      JavaCase{"GetData", nullptr, nullptr, "getData", "A.B.Data", -1},
                      JavaCase{"GetName", "", "2", "getName", "A.B.NameData", 2},
                      JavaCase{"GetName", "fetchName", "Label", "fetchName", "A.B.Label", -1}),
    [](const ::testing::TestParamInfo<JavaCase> &info) {
        // The index makes each test name unique, since "GetName" is used by three cases.
        return std::to_string(info.index) + "_" + info.param.method;
    });

} // namespace
