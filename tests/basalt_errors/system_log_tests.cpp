// Where the system log goes: the file BASALT_SYSLOG_FILE names, appended to,
// or a file of the process's own in the temporary folder; its path is told,
// and a chosen file that cannot be opened is said aloud.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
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

namespace {

// A chosen name that is no file of the process's own user is not used: a
// FIFO would block every report once its buffer is full, and a file another
// user planted in a shared folder would be handed the whole log. Standard
// error says why in one line, and the log goes to a file of its own.
TEST_F(SystemLogPlace, ChosenNameThatIsNoFileOfTheUsersOwnIsNotUsed) {
    const std::string fifo = dir_ + "/fifo.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // A reader keeps the FIFO open, as a neighbour's would.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string planted = dir_ + "/planted.log";
    std::ofstream(planted) << "a neighbour's log\n";
    ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(planted.c_str(), 0666), 0);
    const struct {
        std::string chosen;
        std::string why;
    } cases[] = {{fifo, "it is not a file"}, {planted, "it is another user's file"}};
    for (const auto &c : cases) {
        setenv("BASALT_SYSLOG_FILE", c.chosen.c_str(), 1);
        testing::internal::CaptureStderr();
        basalt_test::ReopenSyslog();
        const std::string told = testing::internal::GetCapturedStderr();
        const std::string instead = ERROR_ask_system_log_name();
        EXPECT_EQ(instead.rfind(dir_ + "/basalt_error_tests.", 0), 0u) << instead;
        EXPECT_EQ(told, "basalt: system log " + c.chosen + " could not be opened: " + c.why +
                            "; the system log is " + instead + "\n");
        ERROR_lprintf("into the log of its own\n");
        EXPECT_EQ(TempDir::read(instead).substr(TempDir::read(instead).size() - 24),
                  "into the log of its own\n");
    }
    char buffer[64];
    EXPECT_LT(read(reader, buffer, sizeof buffer), 1) << "the FIFO was written";
    close(reader);
    EXPECT_EQ(TempDir::read(planted), "a neighbour's log\n");
}

// A program name as long as a file name may be is cut to fit the log's
// name; with no folder to make the log in, standard error says so once.
TEST_F(SystemLogPlace, ALongProgramNameIsCutAndAMissingFolderIsSaidOnce) {
    char *const program = program_invocation_short_name;
    std::string long_name(240, 'p');
    program_invocation_short_name = &long_name[0];
    basalt_test::ReopenSyslog();
    program_invocation_short_name = program;
    const char *name = ERROR_ask_system_log_name();
    ASSERT_NE(name, nullptr);
    const std::string path = name;
    const std::string file = path.substr(path.rfind('/') + 1);
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(file.rfind("ppppp", 0), 0u) << file;
    ERROR_lprintf("under a long name\n");
    EXPECT_EQ(TempDir::read(path), "under a long name\n");

    const std::string missing = dir_ + "/no_such_folder";
    setenv("TMPDIR", missing.c_str(), 1);
    testing::internal::CaptureStderr();
    basalt_test::ReopenSyslog();
    ERROR_lprintf("first line\n");
    ERROR_lprintf("second line\n");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ERROR_ask_system_log_name(), nullptr);
    EXPECT_EQ(told, "basalt: no system log file could be made in " + missing +
                        " (No such file or directory); the system log is standard error\n"
                        "first line\nsecond line\n");
}

} // namespace
