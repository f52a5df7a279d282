// A fixture for binding tests: a clean system log and filter decision, and a
// check that every test leaves the frame stack as it found it.
#ifndef KELCORE_TESTS_BINDINGS_BINDINGS_FIXTURE_HPP
#define KELCORE_TESTS_BINDINGS_BINDINGS_FIXTURE_HPP

#include <gtest/gtest.h>

#include <string>

#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        basalt_test::ClearSyslog();
        basalt_test::ClearReports();
        basalt_test::ClearFilterCalls();
        basalt_test::SetFilterDecision(1);
    }
    void TearDown() override {
        basalt_test::SetFilterDecision(1);
        EXPECT_EQ(kel_call_depth(), 0) << "frames left open";
        EXPECT_EQ(kel_call_overflow(), 0);
    }

    // How often the text occurs in the system log.
    static int SyslogCount(const std::string &text) {
        const std::string log = basalt_test::SyslogText();
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + text.size()))
            ++n;
        return n;
    }
};

#endif
