// Puts the stand-in's error and threading state back before every test, so
// that the program also passes when all its tests run in one process.
#include <gtest/gtest.h>

#include "basalt/testing.h"

namespace {

struct ResetBasaltState : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override {
        basalt_test::ClearSyslog();
        basalt_test::ClearReports();
        basalt_test::ClearHandlingEvents();
        basalt_test::ClearFilterCalls();
        basalt_test::SetFilterDecision(1);
        basalt_test::SetInternalErrorMode(basalt_test::ErrorMode::Return);
        basalt_test::SetAssertionMode(basalt_test::ErrorMode::Return);
        basalt_test::SetTimestamp(nullptr);
        basalt_test::ForceIsMainThread(std::nullopt);
        basalt_test::SetWakeFunction(nullptr);
    }
};

const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBasaltState);
    return true;
}();

} // namespace
