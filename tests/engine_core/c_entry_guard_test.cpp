// The guard of the C entries: an error that would leave an entry is
// written to the system log and answered instead, since a C or managed
// caller cannot catch it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/testing.h"
#include "engine/call/c_entry_guard.hpp"

namespace {

int Answer(int code) { return -code; }

TEST(CEntryGuard, ErrorsAreAnsweredAndLogged) {
    basalt_test::ClearSyslog();
    EXPECT_EQ(kel_c_entry("KEL_entry", [] { return 7; }, Answer), 7);
    EXPECT_EQ(kel_c_entry(
                  "KEL_entry",
                  []() -> int {
                      ERROR_raise(__FILE__, __LINE__, 3615009, "passed deleted tag 5");
                      return 0;
                  },
                  Answer),
              -3615009);
    EXPECT_NE(basalt_test::SyslogText().find("passed deleted tag 5"), std::string::npos);
    EXPECT_EQ(kel_c_entry(
                  "KEL_entry", []() -> int { throw std::runtime_error("broken"); }, Answer),
              -Orv::Error::Severe::ConvertedCode);
    EXPECT_NE(basalt_test::SyslogText().find("KEL_entry: broken"), std::string::npos);
    EXPECT_EQ(kel_c_entry("KEL_entry", []() -> int { throw 3; }, Answer),
              -Orv::Error::Severe::ConvertedCode);
}

} // namespace
