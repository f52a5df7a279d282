// Orv::Error::Exception and Severe: conversion, rethrow, handling and report.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/testing.h"

namespace {

using Orv::Error::Exception;
using Orv::Error::Severe;

// Its what() returns null, to check that conversion copes with a missing message.
struct NullWhat : std::exception {
    const char *what() const noexcept override { return nullptr; }
};

// Convert keeps the code, kind, message and locations of Exception and Severe objects, code 0
// included. Any other std::exception becomes KindSevere with ConvertedCode, which must also be
// nonzero.
TEST(SevereConvert, KeepsBasaltCodesAndNeverGivesZeroForOthers) {
    Exception raised(3615009, "passed deleted tag 5", "r.cpp", 10);
    raised.addLocation("caller.cpp", 20);
    Severe severe(3615007, "no mark to recover to", "s.cpp", 11);
    Exception zero(0, "", "z.cpp", 1);

    struct Case {
        const char *name;
        // A reference, so the Exception and Severe objects reach Convert with their own dynamic
        // types.
        const std::exception &input;
        int code;
        int kind;
        const char *message;
        size_t locations;
    } cases[] = {
        {"raised", raised, 3615009, Exception::KindRaised, "passed deleted tag 5", 2},
        {"severe", severe, 3615007, Exception::KindSevere, "no mark to recover to", 1},
        {"basalt code 0 kept", zero, 0, Exception::KindRaised, "", 1},
    };
    for (const auto &c : cases) {
        Severe converted = Severe::Convert(c.input);
        EXPECT_EQ(converted.askCode(), c.code) << c.name;
        EXPECT_EQ(converted.askKind(), c.kind) << c.name;
        EXPECT_STREQ(converted.what(), c.message) << c.name;
        // The raised case expects two locations: the raising one, then the one addLocation
        // appended.
        EXPECT_EQ(converted.askLocations().size(), c.locations) << c.name;
    }

    std::runtime_error runtime("disk gone");
    std::bad_alloc no_memory;
    NullWhat null_what;
    const std::exception *others[] = {&runtime, &no_memory, &null_what};
    for (const std::exception *other : others) {
        Severe converted = Severe::Convert(*other);
        EXPECT_EQ(converted.askCode(), Severe::ConvertedCode);
        EXPECT_NE(converted.askCode(), 0);
        EXPECT_EQ(converted.askKind(), Exception::KindSevere);
    }
    // A foreign exception's what() text becomes the message, and a null what() becomes an empty
    // string.
    EXPECT_STREQ(Severe::Convert(runtime).what(), "disk gone");
    EXPECT_STREQ(Severe::Convert(null_what).what(), "");
}

// A raised Exception, converted to Severe and rethrown, must come back as an Exception and not a
// Severe. It keeps its code and message, has the added location second and one handling step
// logged. A real Severe rethrows as Severe.
TEST(ExceptionRethrow, CodeLocationsAndTypeSurvive) {
    try {
        try {
            ERROR_raise("inner.cpp", 5, 3520022, "Non-SM ptr");
        } catch (const std::exception &caught) {
            Severe error = Severe::Convert(caught);
            error.addLocation("outer.cpp", 9);
            error.startHandling("outer.cpp", 10, 0);
            error.reThrow();
        }
        FAIL() << "reThrow returned";
    } catch (const Severe &) {
        // Listed first, this handler takes a Severe before the Exception handler below is tried.
        FAIL() << "a raised error came back as a severe one";
    } catch (const Exception &e) {
        EXPECT_EQ(e.askCode(), 3520022);
        EXPECT_STREQ(e.what(), "Non-SM ptr");
        ASSERT_EQ(e.askLocations().size(), 2u);
        EXPECT_EQ(e.askLocations()[1].file, "outer.cpp");
        EXPECT_EQ(e.askHandlingLog().size(), 1u);
    }

    try {
        Severe(3615007, "", "s.cpp", 1).reThrow();
    } catch (const Severe &e) {
        EXPECT_EQ(e.askCode(), 3615007);
    }
}

// startHandling and endHandling each add a step to the error's own log, started true then false,
// with the mode kept. Each also emits one global handling event carrying the code, and the start
// event also carries the given file and line.
TEST(ExceptionHandling, StepsAreKeptWithTheErrorAndRecorded) {
    Exception error(945003, "switch", "h.cpp", 1);
    error.startHandling("wrapper.cpp", 77, 2);
    error.endHandling(2);
    ASSERT_EQ(error.askHandlingLog().size(), 2u);
    EXPECT_TRUE(error.askHandlingLog()[0].started);
    EXPECT_EQ(error.askHandlingLog()[0].mode, 2);
    EXPECT_FALSE(error.askHandlingLog()[1].started);

    auto events = basalt_test::HandlingEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, 945003);
    EXPECT_EQ(events[0].file, "wrapper.cpp");
    EXPECT_EQ(events[0].line, 77);
    EXPECT_EQ(events[0].mode, 2);
    EXPECT_TRUE(events[0].started);
    EXPECT_EQ(events[1].mode, 2);
    EXPECT_FALSE(events[1].started);
    // Handling alone writes nothing to the system log.
    EXPECT_EQ(basalt_test::SyslogText(), "");
}

// report() writes one line with the code, the message and only the first (raising) location,
// leaving out the later one, and records one Error-kind report.
TEST(ExceptionReport, WritesOneLineWithCodeMessageAndRaisingLocation) {
    Exception error(3615012, "can not find object for x", "find.cpp", 33);
    error.addLocation("later.cpp", 1);
    error.report();
    EXPECT_EQ(basalt_test::SyslogText(),
              "Error: code 3615012: can not find object for x (find.cpp:33)\n");
    auto reports = basalt_test::Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, basalt_test::ReportKind::Error);
}

} // namespace
