// Where the system log goes: the file BASALT_SYSLOG_FILE names, appended to,
// or a file of the process's own in the temporary folder; its path is told,
// and a chosen file that cannot be opened is said aloud.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "basalt/error.h"
#include "basalt/testing.h"
#include "support/temp_dir.hpp"

namespace {

std::optional<std::string> Variable(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char *name, const std::optional<std::string> &value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// A folder of the test's own that is also the temporary folder; the log is
// put back where it was afterwards.
class SystemLogPlace : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TMPDIR", dir_.c_str(), 1);
        unsetenv("BASALT_SYSLOG_FILE");
    }
    void TearDown() override {
        Restore("TMPDIR", tmpdir_);
        Restore("BASALT_SYSLOG_FILE", chosen_);
        basalt_test::ReopenSyslog();
    }

    const std::optional<std::string> tmpdir_ = Variable("TMPDIR");
    const std::optional<std::string> chosen_ = Variable("BASALT_SYSLOG_FILE");
    TempDir folder_;
    const std::string &dir_ = folder_.path();
};

TEST_F(SystemLogPlace, ChosenFileIsAppendedToAndItsPathTold) {
    FILE *stream = ERROR_ask_system_log_stream();
    const std::string path = dir_ + "/chosen.log";
    std::ofstream(path) << "an earlier process's line\n";
    setenv("BASALT_SYSLOG_FILE", path.c_str(), 1);
    basalt_test::ReopenSyslog();
    ERROR_note("n.cpp", 4, "first");
    std::fprintf(ERROR_ask_system_log_stream(), "straight to the stream\n");
    ERROR_lprintf("last\n");

    EXPECT_EQ(ERROR_ask_system_log_stream(), stream);
    EXPECT_STREQ(ERROR_ask_system_log_name(), path.c_str());
    EXPECT_EQ(TempDir::read(path), "an earlier process's line\n"
                              "Note: first (n.cpp:4)\n"
                              "straight to the stream\n"
                              "last\n");
    // What tests read back is this process's own.
    EXPECT_EQ(basalt_test::SyslogText(), "Note: first (n.cpp:4)\nstraight to the stream\nlast\n");
    basalt_test::ClearSyslog();
    EXPECT_EQ(basalt_test::SyslogText(), "");
    EXPECT_EQ(TempDir::read(path).substr(0, 26), "an earlier process's line\n");
}

// Without a choice every process gets a file of its own, made exclusively
// and readable by its user only, named after the program and the process.
TEST_F(SystemLogPlace, WithoutAChoiceEachOpeningMakesAFileOfItsOwn) {
    basalt_test::ReopenSyslog();
    const std::string first = ERROR_ask_system_log_name();
    const std::regex name(std::regex_replace(dir_, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                          "/basalt_error_tests\\." + std::to_string(getpid()) +
                          "\\.[A-Za-z0-9]{6}\\.syslog");
    EXPECT_TRUE(std::regex_match(first, name)) << first;
    ERROR_lprintf("into the first\n");
    basalt_test::ReopenSyslog();
    const std::string second = ERROR_ask_system_log_name();
    EXPECT_NE(second, first);
    ERROR_lprintf("into the second\n");
    EXPECT_EQ(TempDir::read(first), "into the first\n");
    EXPECT_EQ(TempDir::read(second), "into the second\n");
    struct stat info;
    ASSERT_EQ(lstat(second.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A chosen file that cannot be opened is said on standard error and as the
// first line of the log written instead.
TEST_F(SystemLogPlace, ChosenFileThatCannotBeOpenedIsSaidAloud) {
    const std::string chosen = dir_ + "/no_such_folder/chosen.log";
    setenv("BASALT_SYSLOG_FILE", chosen.c_str(), 1);
    basalt_test::ClearReports();
    testing::internal::CaptureStderr();
    basalt_test::ReopenSyslog();
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string instead = ERROR_ask_system_log_name();
    EXPECT_EQ(instead.rfind(dir_ + "/basalt_error_tests.", 0), 0u) << instead;
    const std::string why = "system log " + chosen + " could not be opened: No such file or directory";
    EXPECT_NE(told.find(why + "; the system log is " + instead), std::string::npos) << told;
    ERROR_lprintf("then this\n");
    const std::string text = TempDir::read(instead);
    EXPECT_EQ(text.rfind("Note: " + why + "; this log is written instead (", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 10), "then this\n");
    ASSERT_EQ(basalt_test::Reports().size(), 1u);
    EXPECT_EQ(basalt_test::Reports()[0].text, why + "; this log is written instead");
}

} // namespace
