// Raising errors, reports to the system log, decoders and the exception
// classes of the stand-in.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/testing.h"

namespace {

using Orv::Error::Exception;
using Orv::Error::Severe;

// ERROR_raise must not return but throw an Exception whose code, kind and single location come
// from the call, with the printf-style text formatted first: "bad %s %d" with "value" and 7 gives
// "bad value 7".
TEST(ErrorRaise, ThrowsWithCodeMessageAndLocation) {
    try {
        ERROR_raise("raiser.cpp", 42, 3520022, "bad %s %d", "value", 7);
        // Reached only if ERROR_raise returned, which counts as a failure.
        FAIL() << "ERROR_raise returned";
    } catch (const Exception &e) {
        EXPECT_EQ(e.askCode(), 3520022);
        EXPECT_STREQ(e.what(), "bad value 7");
        EXPECT_EQ(e.askKind(), Exception::KindRaised);
        // ASSERT rather than EXPECT, so the indexing below never runs on an empty location list.
        ASSERT_EQ(e.askLocations().size(), 1u);
        EXPECT_EQ(e.askLocations()[0].file, "raiser.cpp");
        EXPECT_EQ(e.askLocations()[0].line, 42);
    }
}

// ERROR_severe must throw something catchable as Severe that carries KindSevere. ERROR_exception,
// given a code and no text, must throw an Exception whose message is the empty string rather than
// null.
TEST(ErrorRaise, SevereAndExceptionFormsCarryTheirKind) {
    try {
        ERROR_severe("s.cpp", 1, 3615007, "no mark to recover to");
        FAIL();
    } catch (const Severe &e) {
        EXPECT_EQ(e.askCode(), 3615007);
        EXPECT_EQ(e.askKind(), Exception::KindSevere);
        EXPECT_STREQ(e.what(), "no mark to recover to");
    }
    try {
        ERROR_exception("e.cpp", 2, 3615007);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.askCode(), 3615007);
        EXPECT_STREQ(e.what(), "");
    }
}

TEST(ErrorRaise, MessageIsNotReadAsAFormatTwice) {
    // The formatted text may contain '%': it must come out as it is.
    try {
        // "100%d done" is substituted once through "%s". If the result were passed to a format
        // function again, its "%d" would read an argument that does not exist.
        ERROR_raise("f.cpp", 3, 5, "%s", "100%d done");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "100%d done");
    }
}

// A small decoder table in any order, ended by {0, NULL}.
const ERROR_message_t kTable[] = {
    {1005, "last of range"},
    {1000, "first of range"},
    {1002, "middle"},
    {0, nullptr},
};

// Start 1000 with count 6 covers codes 1000 to 1005. The cases check both ends, a code in range
// with no row, the codes just outside, and 0, which must not match the table's end marker.
TEST(ErrorDecode, RangesAndRows) {
    ERROR_register_decoder_fn(1000, 6, ERROR_decode_in_table, kTable);
    struct Case {
        int code;
        const char *expected;
    } cases[] = {
        {1000, "first of range"},
        {1005, "last of range"},
        {1002, "middle"},
        {1001, nullptr}, // in the range, no row
        {999, nullptr},  // just below the range
        {1006, nullptr}, // just past the range
        {0, nullptr},
    };
    for (const auto &c : cases) {
        const char *got = ERROR_decode(c.code);
        if (c.expected)
            EXPECT_STREQ(got, c.expected) << c.code;
        else
            EXPECT_EQ(got, nullptr) << c.code;
    }
}

TEST(ErrorDecode, RefusesEmptyRangeAndNullFunctionWithAReport) {
    // A zero-length range and a null decoder function are each refused. Neither registration makes
    // 2000 decodable.
    ERROR_register_decoder_fn(2000, 0, ERROR_decode_in_table, kTable);
    ERROR_register_decoder_fn(2000, 5, nullptr, kTable);
    EXPECT_EQ(ERROR_decode(2000), nullptr);
    // Two refused registrations give exactly two reports.
    EXPECT_EQ(basalt_test::Reports().size(), 2u);
    // Decoding in a null table also gives null, not a crash.
    EXPECT_EQ(ERROR_decode_in_table(1000, nullptr), nullptr);
}

// 2147483600 plus 100 does not fit in an int. Even so, INT_MAX must still decode, and a
// far-negative code such as -2147483647 must match nothing.
TEST(ErrorDecode, RangeReachingIntMaxDoesNotOverflow) {
    static const ERROR_message_t top[] = {{2147483647, "top"}, {0, nullptr}};
    ERROR_register_decoder_fn(2147483600, 100, ERROR_decode_in_table, top);
    EXPECT_STREQ(ERROR_decode(2147483647), "top");
    EXPECT_EQ(ERROR_decode(-2147483647), nullptr);
}

// One row of the parameterised report test: the call to make, the kind and text that must be
// recorded, and the exact line expected in the system log.
struct ReportCase {
    const char *name;
    void (*call)();
    basalt_test::ReportKind kind;
    const char *text;
    const char *line;
};

// Lets gtest name each instance by the case's name instead of printing the struct's bytes.
void PrintTo(const ReportCase &c, std::ostream *os) {
    *os << c.name;
}

class ErrorReports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReports, WriteOneLineAndRecordAReport) {
    const ReportCase &c = GetParam();
    c.call();
    auto reports = basalt_test::Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, c.kind);
    EXPECT_EQ(reports[0].file, "r.cpp");
    EXPECT_EQ(reports[0].line, 9);
    EXPECT_EQ(reports[0].text, c.text);
    EXPECT_EQ(basalt_test::SyslogText(), c.line);
}

// In the note case the message ends in "\n", yet the recorded text has none and the log line ends
// in a single newline, so that newline is not doubled.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ErrorReports,
    ::testing::Values(ReportCase{"internal", [] { ERROR_internal("r.cpp", 9, "lost %d", 3); },
                                 basalt_test::ReportKind::Internal, "lost 3",
                                 "Internal error: lost 3 (r.cpp:9)\n"},
                      ReportCase{"assertion", [] { ERROR_assertion_failed("r.cpp", 9, "p != 0"); },
                                 basalt_test::ReportKind::Assertion, "p != 0",
                                 "Assertion failed: p != 0 (r.cpp:9)\n"},
                      ReportCase{"note", [] { ERROR_note("r.cpp", 9, "Clear redo list\n"); },
                                 basalt_test::ReportKind::Note, "Clear redo list",
                                 "Note: Clear redo list (r.cpp:9)\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// In Return mode, set before every test, both calls report and return. After switching to Throw,
// each throws a Severe with its own fixed code, even for a null assertion text. A total of four
// reports shows the throwing calls reported too.
TEST(ErrorReports, InternalErrorAndAssertionReturnOrThrowByMode) {
    ERROR_internal("m.cpp", 1, "first");
    ERROR_assertion_failed("m.cpp", 2, "second");
    EXPECT_EQ(basalt_test::Reports().size(), 2u);

    basalt_test::SetInternalErrorMode(basalt_test::ErrorMode::Throw);
    basalt_test::SetAssertionMode(basalt_test::ErrorMode::Throw);
    try {
        ERROR_internal("m.cpp", 3, "third");
        FAIL();
    } catch (const Severe &e) {
        EXPECT_EQ(e.askCode(), basalt_test::kInternalErrorCode);
    }
    try {
        ERROR_assertion_failed("m.cpp", 4, nullptr);
        FAIL();
    } catch (const Severe &e) {
        EXPECT_EQ(e.askCode(), basalt_test::kAssertionCode);
    }
    // Reported before throwing.
    EXPECT_EQ(basalt_test::Reports().size(), 4u);
}

TEST(SystemLog, StreamStaysTheSameAndClearEmptiesIt) {
    FILE *stream = ERROR_ask_system_log_stream();
    ASSERT_NE(stream, nullptr);
    // The return value is the character count: 14 for "+++ Exception ", 8 hex digits and 10 for "
    // occurred\n" make 32.
    EXPECT_EQ(ERROR_lprintf("+++ Exception %08x occurred\n", 0xc0000005u), 32);
    // Writing to the FILE pointer directly lands in the same log as ERROR_lprintf.
    fprintf(stream, "direct\n");
    EXPECT_EQ(basalt_test::SyslogText(), "+++ Exception c0000005 occurred\ndirect\n");
    basalt_test::ClearSyslog();
    EXPECT_EQ(basalt_test::SyslogText(), "");
    ERROR_lprintf("after\n");
    // Clearing empties the text but keeps the same stream.
    EXPECT_EQ(ERROR_ask_system_log_stream(), stream);
    EXPECT_EQ(basalt_test::SyslogText(), "after\n");
}

// A set timestamp comes back word for word. Passing nullptr returns to the real clock, which is
// checked only loosely because its text changes.
TEST(Timestamp, FixedTextAndBackToTheClock) {
    basalt_test::SetTimestamp("Mon Jan 01 00:00:00 2024");
    EXPECT_STREQ(ERROR_timestamp(), "Mon Jan 01 00:00:00 2024");
    basalt_test::SetTimestamp(nullptr);
    EXPECT_STRNE(ERROR_timestamp(), "Mon Jan 01 00:00:00 2024");
    EXPECT_GT(strlen(ERROR_timestamp()), 10u);
}

TEST(FilterException, AnswersTheSetDecisionAndRecordsCodes) {
    // Before SetFilterDecision is called, the default decision (reset to 1 before each test) is
    // returned. Each code passed in is recorded in call order, whatever the decision.
    EXPECT_EQ(ERROR_filter_exception(static_cast<int>(0xC0000005u), nullptr), 1);
    basalt_test::SetFilterDecision(0);
    EXPECT_EQ(ERROR_filter_exception(static_cast<int>(0xC0000094u), nullptr), 0);
    EXPECT_EQ(basalt_test::FilterCalls(), (std::vector<unsigned>{0xC0000005u, 0xC0000094u}));
}

} // namespace
