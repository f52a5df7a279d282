// Frames outside the stack: the copy redo keeps, invoking with and without
// the redo journal, pairing outputs, the debug line, and property accessors
// run through one-off frames.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "engine/call/property_accessor_calls.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/call.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/redo_journal.hpp"
#include "kelcore/registry.hpp"
#include "test_support.hpp"

namespace {

using Orv::Kel::Call;

// Builds an int argument whose value points at the caller's variable. The record does not own that
// storage, so the variable must outlive any frame that holds the argument.
Argument IntArgument(int mode, int *value, const char *name) {
    Argument arg;
    arg.mode = mode;
    arg.type = Orv::Kel::kel_int_type();
    arg.value = value;
    arg.name = name;
    return arg;
}

// Counts CountInvocation runs and is never reset. JournalsACopyOfAnExcludedMethod expects exactly
// 2, which holds only while no other test invokes a frame that uses this callback.
int g_invoked = 0;
// Sets return code 7, which InvokeAndJournal returns and the journal dump prints after "=>".
void CountInvocation(Call &call) {
    ++g_invoked;
    call.return_code = 7;
}

// The copy keeps the callback, class, subject tag, return code and destroyed flag, but starts with
// exception and in_arguments at 0, no method attributes and no automation language. Its argument
// now owns its own value, so changing the caller's int to 6 afterwards leaves the copy reading 5.
TEST(CallCopy, CopiesCallDataButKeepsItsOwnAttributesAndLanguage) {
    KEL_type_class_s *klass = KEL_create_class("Ops.Copied", nullptr);
    int value = 5;
    Call source;
    source.callback = CountInvocation;
    source.klass = klass;
    source.method_name = "M";
    source.subject_tag = 42;
    source.return_code = 3;
    source.destroyed = 1;
    source.exception = 1;
    source.in_arguments = 1;
    source.method_attributes = KEL_METHOD_EXCLUDED_FROM_REDO;
    source.automation_language = KEL_LANGUAGE_CS;
    source.args.push_back(IntArgument(ARG_IN, &value, "v"));

    Call copy;
    copy.CopyFrom(source);
    value = 6; // the copy is deep
    EXPECT_EQ(copy.callback, &CountInvocation);
    EXPECT_EQ(copy.klass, klass);
    EXPECT_EQ(copy.subject_tag, 42u);
    EXPECT_EQ(copy.return_code, 3);
    EXPECT_EQ(copy.destroyed, 1);
    EXPECT_EQ(copy.exception, 0);
    EXPECT_EQ(copy.in_arguments, 0);
    EXPECT_EQ(copy.method_attributes, 0u);
    EXPECT_EQ(copy.automation_language, KEL_LANGUAGE_NONE);
    ASSERT_EQ(copy.ArgumentCount(), 1);
    EXPECT_EQ(*static_cast<int *>(copy.args[0].value), 5);
    EXPECT_TRUE(copy.args[0].owns_copy);
}

// The copy drops the no-redo attribute, so journalling the copy hands it to
// the journal while the original stays out of it.
TEST(CallInvoke, JournalsACopyOfAnExcludedMethod) {
    // The journal must be switched on both globally and for the command before it takes entries.
    // Mark 1 is what the dump prints as "Mark 1...".
    Orv::Kel::RedoJournal::Enable(true);
    Orv::Kel::RedoJournal::EnableForCommand(true);
    Orv::Kel::RedoJournal::SetMark(1);
    Call original;
    original.callback = CountInvocation;
    original.method_name = "Excluded";
    original.is_static = 1;
    original.method_attributes = KEL_METHOD_EXCLUDED_FROM_REDO;
    // The original carries the no-redo attribute, so it still runs and returns 7 but adds nothing
    // to the journal.
    EXPECT_EQ(original.InvokeAndJournal(true), 7);
    Call copy;
    copy.CopyFrom(original);
    EXPECT_EQ(copy.InvokeAndJournal(true), 7);
    EXPECT_EQ(g_invoked, 2);
    basalt_test::ClearSyslog();
    Orv::Kel::RedoJournal::DumpJournal();
    const std::string dump = basalt_test::SyslogText();
    EXPECT_NE(dump.find("Mark 1...\nstatic .Excluded() => 7"), std::string::npos) << dump;
    // Searching again from just past the first match checks that "Excluded" appears only once, so
    // the original call never reached the journal.
    EXPECT_EQ(dump.find("Excluded", dump.find("Excluded") + 1), std::string::npos) << dump;
}

// A frame with no callback raises error 3615007 rather than returning as though the method had
// run.
TEST(CallInvoke, FrameWithoutCallbackRaisesInsteadOfPassingForDone) {
    Call frame;
    frame.method_name = "Nothing";
    try {
        frame.Invoke();
        FAIL() << "no error";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), 3615007);
    }
}

// The recorded frame has two tag outputs and the replayed frame has one. Pairing has to stop at
// the replayed frame's size, and the mismatch is reported as an assertion rather than causing a
// read past the end.
TEST(CallPairing, PairsOnlyPositionsBothFramesHave) {
    // Raises the checking level for this scope so that the size assertion is recorded and can be
    // read back.
    basalt_test::ScopedCheckingLevel level(1);
    unsigned recordedTags[2] = {11, 12};
    unsigned replayedTag = 0;
    Call recorded;
    Argument a;
    a.mode = ARG_OUT;
    a.type = Orv::Kel::kel_tag_type();
    a.value = &recordedTags[0];
    recorded.args.push_back(std::move(a));
    Argument b;
    b.mode = ARG_OUT;
    b.type = Orv::Kel::kel_tag_type();
    b.value = &recordedTags[1];
    recorded.args.push_back(std::move(b));
    Call replayed;
    Argument c;
    c.mode = ARG_OUT;
    c.type = Orv::Kel::kel_tag_type();
    c.value = &replayedTag;
    replayed.args.push_back(std::move(c));
    Orv::Kel::ReplayContext context;
    replayed.MapRecordedOutputs(recorded, context); // no read past the replayed frame
    const std::vector<std::string> assertions = engine_core_test::Assertions();
    ASSERT_FALSE(assertions.empty());
    EXPECT_EQ(assertions[0], "recordedCall.args.size() == args.size()");
}

// Pointer text differs from run to run, and a null pointer may print as "(nil)". Each form becomes
// "P", so the expected lines can be compared exactly.
std::string MaskPointers(const std::string &text) {
    return std::regex_replace(text, std::regex("0x[0-9a-f]+|\\(nil\\)"), "P");
}

// Clears the system log first, so the returned text holds only this frame's line.
std::string DebugLine(const Call &call, const Orv::Kel::MapPair *pair = nullptr) {
    basalt_test::ClearSyslog();
    call.DebugPrint(pair);
    return MaskPointers(basalt_test::SyslogText());
}

// The subject in brackets takes a different form in each case: the tag alone; the tag then "&P"
// when a pair maps that tag; the pointer then the tag; or the pointer alone. A static call has no
// brackets, a missing class leaves an empty prefix, and an output argument is printed with "out".
TEST(CallDebugPrint, EachSubjectForm) {
    KEL_type_class_s *klass = KEL_create_class("A.B", nullptr);
    int five = 5;
    int out = 0;
    int object = 0;
    Orv::Kel::MapPair pair;
    // Maps tag 42 to the object, which is how the "tag with pairs" case finds a pointer to print
    // after the tag.
    pair.AddPair(1, 42, &object);
    struct Case {
        const char *what;
        KEL_type_class_s *klass;
        bool is_static;
        unsigned tag;
        void *ptr;
        const Orv::Kel::MapPair *pair;
        const char *expected;
    } cases[] = {
        {"tag", klass, false, 42, nullptr, nullptr, "A.B[42].M(5, out 0) => 0\n"},
        {"tag with pairs", klass, false, 42, nullptr, &pair, "A.B[42/&P].M(5, out 0) => 0\n"},
        {"pointer and tag", klass, false, 42, &object, nullptr, "A.B[&P/42].M(5, out 0) => 0\n"},
        {"pointer", klass, false, 0, &object, nullptr, "A.B[&P].M(5, out 0) => 0\n"},
        {"static", klass, true, 0, nullptr, nullptr, "static A.B.M(5, out 0) => 0\n"},
        {"no class", nullptr, false, 42, nullptr, nullptr, "[42].M(5, out 0) => 0\n"},
        {"static, no class", nullptr, true, 0, nullptr, nullptr, "static .M(5, out 0) => 0\n"},
    };
    for (const Case &c : cases) {
        Call call;
        call.klass = c.klass;
        call.method_name = "M";
        call.is_static = c.is_static;
        call.subject_tag = c.tag;
        call.subject_ptr = c.ptr;
        call.args.push_back(IntArgument(ARG_IN, &five, "i"));
        call.args.push_back(IntArgument(ARG_OUT, &out, "o"));
        EXPECT_EQ(DebugLine(call, c.pair), c.expected) << c.what;
    }
}

// The tag that AnswerFound stores in the accessor's first argument.
unsigned g_found = 0;
// Uses at(0), so a frame with no arguments throws rather than writing through a bad record.
void AnswerFound(Call &call) {
    *static_cast<unsigned *>(call.args.at(0).value) = g_found;
}
// Stores nothing, which leaves the result slot just as the caller prepared it.
void AnswerNothing(Call &) {}

TEST(PropertyAccessorCall, FindsAnAccessorOfASuperclassByExactName) {
    // Binding files of their own, so that the classes resolve.
    Orv::Kel::FileInitializer baseFile("Base", [] {}, nullptr);
    Orv::Kel::FileInitializer derivedFile("Derived", [] {}, nullptr);
    KEL_type_class_s *base = KEL_create_class("Ops.Base", nullptr);
    KEL_type_class_s *derived = KEL_create_class("Ops.Derived", "Ops.Base");
    // The accessor is declared on the base only, so the derived lookup has to climb to the
    // superclass.
    KEL_declare_tag_property_accessor(base, "Edge", AnswerFound, false);
    g_found = 77;
    unsigned slot = 1;
    EXPECT_EQ(kel_call_tag_property_accessor(derived, 0, "Edge", &slot), 0);
    EXPECT_EQ(slot, 77u);
    slot = 1;
    // Names are matched exactly, so "edge" finds nothing and returns 3615006. The slot keeps its 1
    // because no accessor ran.
    EXPECT_EQ(kel_call_tag_property_accessor(derived, 0, "edge", &slot), 3615006);
    EXPECT_EQ(slot, 1u) << "nothing ran";
}

// An accessor that stores nothing leaves no stale tag for the caller to
// take for the object found.
TEST(PropertyAccessorCall, ResultStartsAtZero) {
    // The slot starts at 99, and the accessor writes nothing. A result of 0 therefore shows the
    // call clears the slot before the accessor runs.
    KEL_type_class_s *klass = KEL_create_class("Ops.Silent", nullptr);
    KEL_declare_tag_property_accessor(klass, "Owner", AnswerNothing, false);
    unsigned slot = 99;
    EXPECT_EQ(kel_call_tag_property_accessor(klass, 0, "Owner", &slot), 0);
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(kel_call_depth(), 0) << "the frame is never pushed";
}

} // namespace
