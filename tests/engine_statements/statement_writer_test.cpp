// The statement written at the end of a call: its shape by method type, the
// error handling of each error mode, nested calls, and the steps that must
// run whichever way the end of a call is left.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "basalt/settings.h"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/journal/language_fns.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/marshal.hpp"
#include "kelcore/module.h"
#include "statement_fixture.hpp"

using statement_test::InternalErrors;
using statement_test::StatementTest;

namespace {

// The two comment lines written before a statement whose subject expression is missing.
const char *const kNoSubject = "' No object found for the subject of the next call.\n"
                               "' This may be because of previous exceptions\n";

class StatementShape : public StatementTest {};

// Inputs appear in call order; 0.5 is printed as is, the string is quoted with its inner quotes
// doubled, and a blank line follows the statement.
TEST_F(StatementShape, MethodCallWithInputs) {
    Record();
    Start("Resize");
    const int width = 3;
    const double scale = 0.5;
    KEL_in_int(&width, "width");
    KEL_in_double(&scale, "scale", 0);
    KEL_in_string("say \"hi\"", "label");
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(Written(), "widget1.Resize(3, 0.5, \"say \"\"hi\"\"\")\n\n");
    EXPECT_TRUE(InternalErrors().empty());
}

// Under C# the statement ends with a semicolon.
TEST_F(StatementShape, CSharpEndsTheStatement) {
    Record(KEL_LANGUAGE_CS);
    Start("Show");
    KEL_end_of_arguments();
    KEL_end_call(0);
    const std::string text = Written();
    EXPECT_NE(text.find("widget1.Show();\n"), std::string::npos) << text;
}

// A property get is written without parentheses.
TEST_F(StatementShape, PropertyGetHasNoParentheses) {
    Record();
    Start("Name", "widget1", KEL_METHOD_PROPERTY_GET);
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(Written(), "widget1.Name\n\n");
}

// A property set is written as an assignment of its single input.
TEST_F(StatementShape, PropertySetWritesItsOwnStatement) {
    Record();
    Start("Width", "widget1", KEL_METHOD_PROPERTY_SET);
    const int width = 4;
    KEL_in_int(&width, "width");
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(Written(), "widget1.Width = 4\n\n");
    EXPECT_TRUE(InternalErrors().empty());
}

// Two arguments: reported, and still written with the first one.
TEST_F(StatementShape, PropertySetWithTwoArgumentsIsReportedAndWritten) {
    Record();
    Start("Width", "widget1", KEL_METHOD_PROPERTY_SET);
    const int width = 4;
    KEL_in_int(&width, "width");
    KEL_in_int(&width, "again");
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(Written(), "widget1.Width = 4\n\n");
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"bad set method"});
}

// No argument at all: reported, and no value is read that does not exist.
TEST_F(StatementShape, PropertySetWithoutArgumentWritesNoCallText) {
    Record();
    Start("Width", "widget1", KEL_METHOD_PROPERTY_SET);
    KEL_end_of_arguments();
    KEL_end_call(0);
    // Without an argument only the commented subject "' widget1." appears.
    EXPECT_EQ(Written(), "' widget1.\n");
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"bad set method"});
}

TEST_F(StatementShape, UnknownMethodTypeIsReported) {
    Record();
    Start("Odd");
    // 9 is not one of the method types, so the end reports it with its number and writes only the
    // commented subject.
    kel_current_call()->method_type = 9;
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(Written(), "' widget1.\n");
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"bad method type 9"});
}

TEST_F(StatementShape, MissingSubjectCommentsTheStatementOut) {
    Record();
    // A null subject comments the call out, with the class name in angle brackets in place of the
    // subject.
    Start("Resize", nullptr);
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(Written(), std::string(kNoSubject) + "' <Demo.Widget>.Resize()\n\n");
}

TEST_F(StatementShape, MissingSubjectWithoutClassUsesTheNullToken) {
    Record();
    // With no class either, the subject becomes "<Nothing>".
    KEL_start_call(nullptr, "Resize", nullptr);
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(Written(), std::string(kNoSubject) + "' <Nothing>.Resize()\n\n");
}

// A wrapper that failed before the end of its arguments: only a note, with
// "<null>" for a frame without a class.
TEST_F(StatementShape, UnfinishedArgumentListWritesOnlyANote) {
    Record();
    Start("Resize");
    // Ending without KEL_end_of_arguments writes only a note, with no statement; a nonzero code
    // (7) gives the same note.
    KEL_end_call(0);
    KEL_start_call(nullptr, "Lost", nullptr);
    KEL_end_call(7);
    EXPECT_EQ(Written(), "' severe error during call of Demo.Widget.Resize\n"
                         "' severe error during call of <null>.Lost\n");
}

TEST_F(StatementShape, DisposeWritesTheDisposeStatement) {
    Record();
    int object = 0;
    Start("Dispose");
    kel_current_call()->subject_ptr = &object;
    // A dispose statement has no blank line after it, unlike the other statements.
    KEL_destroy_ptr(&object);
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(Written(), "widget1.Dispose()\n");
}

// A dispose that failed leaves the object alive: its variable stays.
TEST_F(StatementShape, OnlyASuccessfulDisposeForgetsTheVariable) {
    Record();
    int object = 0;
    kel_set_pointer_variable("widget1", &object, m_class);
    // Code 5 comes first so the variable is still there to test; code 0 then must remove it.
    for (int code : {5, 0}) {
        Start("Dispose");
        kel_current_call()->subject_ptr = &object;
        KEL_destroy_ptr(&object);
        KEL_end_of_arguments();
        KEL_end_call(code);
        EXPECT_EQ(kel_pointer_variable(&object) != nullptr, code != 0) << "code " << code;
    }
}

TEST_F(StatementShape, NothingIsWrittenWhileRecordingIsPaused) {
    Record();
    // While recording is paused the whole call writes nothing, and unpausing restores the earlier
    // state.
    const Orv::Kel::JournalState old = KEL_pause_recording();
    Start("Resize");
    KEL_end_of_arguments();
    KEL_end_call(0);
    KEL_unpause_recording(old);
    EXPECT_EQ(Written(), "");
}

// The inner call ends first, so its statement stands before the outer one.
TEST_F(StatementShape, NestedCallWritesItsStatementFirst) {
    Record();
    Start("Outer", "outer1");
    KEL_end_of_arguments();
    Start("Inner", "inner1");
    KEL_end_of_arguments();
    KEL_end_call(0);
    KEL_end_call(0);
    EXPECT_EQ(Written(), "inner1.Inner()\n\nouter1.Outer()\n\n");
}

/* ---- error modes ---- */

struct ErrorCase {
    const char *name;
    int mode;
    int code;
    bool autotest;
    const char *expected;
};

class ErrorModes : public StatementTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorModes, FailedCallIsWrittenAsTheModeAsks) {
    const ErrorCase &c = GetParam();
    KEL_set_error_mode(c.mode);
    // Autotest is process state, so the test turns it off again at its end; the EXPECT above does
    // not stop the test.
    Orv::Kel::Autotest::Enable(c.autotest);
    Record();
    Start("Resize");
    const int width = 3;
    KEL_in_int(&width, "width");
    KEL_end_of_arguments();
    KEL_end_call(c.code);
    EXPECT_EQ(Written(), c.expected);
    Orv::Kel::Autotest::Enable(false);
}

// Mode 0 comments the call out and adds the code; mode 1 wraps it in Try with an AssertErrorCode
// catch. Under autotest a ThrowUnexpectedSuccess line follows the call, except for code 1050029,
// where the row expects none.
const ErrorCase kErrorCases[] = {
    {"Succeeded", 1, 0, false, "widget1.Resize(3)\n\n"},
    {"CommentedOut", 0, 5, false,
     "' widget1.Resize(3)\n' last call ended with error code 5\n\n"},
    {"TryCatch", 1, 5, false,
     "Try\n  widget1.Resize(3)\nCatch ex As QXException\n  ex.AssertErrorCode(5)\nEnd Try\n\n"},
    {"TryCatchUnderAutotest", 1, 5, true,
     "Try\n  widget1.Resize(3)\n  QXException.ThrowUnexpectedSuccess()\n"
     "Catch ex As QXException\n  ex.AssertErrorCode(5)\nEnd Try\n\n"},
    {"ExpectedCodeUnderAutotest", 1, 1050029, true,
     "Try\n  widget1.Resize(3)\nCatch ex As QXException\n  ex.AssertErrorCode(1050029)\n"
     "End Try\n\n"},
};

INSTANTIATE_TEST_SUITE_P(Modes, ErrorModes, ::testing::ValuesIn(kErrorCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StatementTest, TryBlockCarriesTheDecodedMessage) {
    // Starting the module makes code 3520011 decodable, so the Try block opens with its message as
    // a comment line.
    KEL_init_module();
    KEL_set_error_mode(1);
    Record();
    Start("Resize");
    KEL_end_of_arguments();
    KEL_end_call(3520011);
    const std::string text = Written();
    // rfind with start 0 succeeds only on a match at position 0, so this checks how the text
    // begins.
    EXPECT_EQ(text.rfind("Try\n  ' ", 0), 0u) << text;
    EXPECT_NE(text.find("\n  widget1.Resize()\nCatch ex As QXException\n"), std::string::npos)
        << text;
}

TEST_F(StatementTest, UnknownErrorModeIsReportedAroundThePlainStatement) {
    // Mode 7 is unknown: the statement is written plain and the mode is reported twice.
    KEL_set_error_mode(7);
    Record();
    Start("Resize");
    KEL_end_of_arguments();
    KEL_end_call(5);
    EXPECT_EQ(Written(), "widget1.Resize()\n\n");
    EXPECT_EQ(InternalErrors(),
              (std::vector<std::string>{"Unrecognized error mode 7", "Unrecognized error mode 7"}));
    // The mode is set back to 1 after the test.
    KEL_set_error_mode(1);
}

/* ---- whichever way the end is left ---- */

// A value type that fails while the statement is being written.
class FailingType : public Orv::Kel::ArgType {
public:
    FailingType() : ArgType(2, "Integer") {}
    void WriteValue(const Argument &) override { throw std::runtime_error("cannot write"); }
    int ValueSize(const Argument &) override { return 4; }
};

// Inside a try block at depth 2: the frame is popped, the indentation and
// the raw-pathname flag are back, and the next call is written normally.
TEST_F(StatementTest, FailureWhileWritingLeavesNoFrameIndentOrRawFlag) {
    KEL_set_error_mode(1);
    Record();
    Start("Outer", "outer1");
    KEL_end_of_arguments();
    Start("Inner", "inner1");
    // Static, so the pointers the argument holds stay valid for the life of the process, whatever
    // the frame does with them after the throw.
    static FailingType failing;
    static const int value = 1;
    Argument arg;
    arg.mode = ARG_IN;
    arg.type = &failing;
    arg.value = const_cast<int *>(&value);
    kel_current_call()->args.push_back(std::move(arg));
    KEL_end_of_arguments();
    // Set before the end so the test can see that the end turns it off again.
    kel_set_raw_pathname(true);
    EXPECT_THROW(KEL_end_call(5), std::runtime_error);
    EXPECT_EQ(kel_call_depth(), 1);
    EXPECT_EQ(kel_indentation(), 0);
    EXPECT_FALSE(kel_is_raw_pathname());
    KEL_end_call(0);
    // The failed statement, stopped in the middle of its argument list, is
    // left out whole; a comment naming its call stands in its place.
    EXPECT_EQ(Written(), "' The statement of Demo.Widget.Inner was left out: an exception ended "
                         "it while it was written\nouter1.Outer()\n\n");
}

// Throws on every call, so each registered end fails after its frame work.
void ThrowingEndCallback(int, const void *, void *) { throw std::runtime_error("callback"); }

// Eight failing ends in a row must not fill the stack.
TEST_F(StatementTest, ThrowingCallbackStillPopsTheFrame) {
    KEL_add_end_cb(ThrowingEndCallback, nullptr);
    // Each round opens one frame and expects its pop despite the throw, so the depth must be 0
    // after all nine.
    for (int i = 0; i < 9; ++i) {
        Start("Resize");
        KEL_end_of_arguments();
        EXPECT_THROW(KEL_end_call(0), std::runtime_error);
    }
    EXPECT_EQ(kel_call_depth(), 0);
    EXPECT_TRUE(InternalErrors().empty());
}

TEST_F(StatementTest, EndWithoutFrameIsReported) {
    // An end with no frame open is reported and must not fail otherwise.
    KEL_end_call(0);
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"KEL_end_call called with no call open"});
}

TEST_F(StatementTest, DebugLineOfEachCallWhenAsked) {
    // The checking level and the WJ_calls flag turn on the log line of each executed call.
    basalt_test::ScopedCheckingLevel level(1);
    basalt_test::SetDebugFlag("WJ_calls", true);
    basalt_test::ClearSyslog();
    Start("Outer", "outer1");
    kel_current_call()->subject_tag = 42;
    KEL_end_of_arguments();
    Start("Inner", "inner1");
    const int width = 3;
    KEL_in_int(&width, "width");
    KEL_end_of_arguments();
    KEL_end_call(0);
    KEL_end_call(5);
    const std::string log = basalt_test::SyslogText();
    // The inner call is logged as nested with tag 0; the outer one shows the tag 42 set on it and
    // "=> 5" for its end code.
    EXPECT_NE(log.find("Executed WJ call: nested: Demo.Widget[0].Inner("), std::string::npos)
        << log;
    EXPECT_NE(log.find("Executed WJ call: Demo.Widget[42].Outer() => 5\n"), std::string::npos)
        << log;
}

} // namespace
