// Checking level, debug flags, environment, machine and version texts,
// switches and the address hash.
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "basalt/settings.h"
#include "basalt/testing.h"

namespace {

TEST(CheckingLevel, StartsAtZeroAndScopedLevelRestores) {
    EXPECT_EQ(MACH__checking_level, 0);
    {
        basalt_test::ScopedCheckingLevel level(2);
        EXPECT_EQ(MACH__checking_level, 2);
        basalt_test::ScopedCheckingLevel inner(-1);
        EXPECT_EQ(MACH__checking_level, -1);
    }
    EXPECT_EQ(MACH__checking_level, 0);
}

TEST(DebugFlags, OffUntilSetAndTokensKeptOnceInOrder) {
    RDEBUG_register_token("WJ_calls");
    RDEBUG_register_token("YT_calls");
    RDEBUG_register_token("WJ_calls");
    EXPECT_EQ(basalt_test::RegisteredTokens(), (std::vector<std::string>{"WJ_calls", "YT_calls"}));

    EXPECT_EQ(RDEBUG_ask_flag("WJ_calls", 1), 0);
    basalt_test::SetDebugFlag("WJ_calls", true);
    EXPECT_EQ(RDEBUG_ask_flag("WJ_calls", 1), 1);
    EXPECT_EQ(RDEBUG_ask_flag("REDO", 1), 0);
    EXPECT_EQ(RDEBUG_ask_flag(nullptr, 1), 0);
    basalt_test::SetDebugFlag("WJ_calls", false);
    EXPECT_EQ(RDEBUG_ask_flag("WJ_calls", 1), 0);
}

TEST(Environment, UnsetGivesNullAndScopedEnvRestores) {
    const char *name = "BASALT_H3_TEST_VARIABLE";
    EXPECT_EQ(ENV_translate_variable(name), nullptr);
    {
        basalt_test::ScopedEnv env(name, "value one");
        ASSERT_NE(ENV_translate_variable(name), nullptr);
        EXPECT_STREQ(ENV_translate_variable(name), "value one");
        {
            basalt_test::ScopedEnv unset(name, nullptr);
            EXPECT_EQ(ENV_translate_variable(name), nullptr);
        }
        EXPECT_STREQ(ENV_translate_variable(name), "value one");
    }
    EXPECT_EQ(ENV_translate_variable(name), nullptr);
    EXPECT_EQ(ENV_translate_variable(nullptr), nullptr);
}

TEST(MachineTexts, RealByDefault) {
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    EXPECT_STREQ(MACH_ask_nodename(), u.nodename);
    EXPECT_STREQ(MACH_ask_os_name(), u.sysname);
    EXPECT_STREQ(MACH_ask_os_version(), u.release);
    ASSERT_NE(MACH_ask_username(), nullptr);
    EXPECT_GT(strlen(MACH_ask_username()), 0u);
}

TEST(MachineTexts, FixedTextsAndEarlierTextsStayValid) {
    const char *real_user = MACH_ask_username();
    std::string real_copy = real_user;
    basalt_test::SetUserName("tester");
    basalt_test::SetNodeName("node7");
    basalt_test::SetOs("Windows", "10.0");
    basalt_test::SetVersionText("QX 2306");
    basalt_test::SetVersionString("2306.1700");
    basalt_test::SetPatchText("patch 4");

    EXPECT_STREQ(MACH_ask_username(), "tester");
    EXPECT_STREQ(MACH_ask_nodename(), "node7");
    EXPECT_STREQ(MACH_ask_os_name(), "Windows");
    EXPECT_STREQ(MACH_ask_os_version(), "10.0");
    EXPECT_STREQ(ENV_ask_version_string(), "2306.1700");
    EXPECT_STREQ(ZY_ask_patch_text(), "patch 4");
    ENV_version_t version;
    ASSERT_EQ(ENV_ask_version(&version), 0);
    EXPECT_STREQ(version.text, "QX 2306");
    // A text handed out before the change is still readable.
    EXPECT_EQ(std::string(real_user), real_copy);

    basalt_test::SetUserName(nullptr);
    EXPECT_EQ(std::string(MACH_ask_username()), real_copy);
    basalt_test::SetNodeName(nullptr);
    basalt_test::SetOs(nullptr, nullptr);
    basalt_test::SetVersionText(nullptr);
    basalt_test::SetVersionString(nullptr);
    basalt_test::SetPatchText(nullptr);
}

TEST(Version, DefaultsAndLongTextIsCut) {
    ENV_version_t version;
    ASSERT_EQ(ENV_ask_version(&version), 0);
    EXPECT_GT(strlen(version.text), 0u);
    EXPECT_STREQ(ZY_ask_patch_text(), "");

    basalt_test::SetVersionText(std::string(200, 'v').c_str());
    ASSERT_EQ(ENV_ask_version(&version), 0);
    EXPECT_EQ(strlen(version.text), sizeof version.text - 1);

    basalt_test::ClearReports();
    EXPECT_NE(ENV_ask_version(nullptr), 0);
    EXPECT_EQ(basalt_test::Reports().size(), 1u);
}

TEST(Switches, TestValueWinsAndMissingSwitchLeavesValue) {
    int value = -1;
    EXPECT_NE(ARG_get_switch("view", ARG_SWITCH_INT, &value), 0);
    EXPECT_EQ(value, -1);

    basalt_test::SetSwitch("view", 0);
    EXPECT_EQ(ARG_get_switch("view", ARG_SWITCH_INT, &value), 0);
    EXPECT_EQ(value, 0);

    basalt_test::ClearSwitches();
    value = -1;
    EXPECT_NE(ARG_get_switch("view", ARG_SWITCH_INT, &value), 0);
    EXPECT_EQ(value, -1);
}

// Runs this test program again with switches on its command line; the
// child checks what ARG_get_switch reads from them.
TEST(Switches, ReadFromTheCommandLine) {
    if (getenv("BASALT_SWITCH_CHILD")) {
        int value = -1;
        EXPECT_EQ(ARG_get_switch("view", ARG_SWITCH_INT, &value), 0);
        EXPECT_EQ(value, 3);
        EXPECT_EQ(ARG_get_switch("flag", ARG_SWITCH_INT, &value), 0);
        EXPECT_EQ(value, 1);
        value = -1;
        EXPECT_NE(ARG_get_switch("bad", ARG_SWITCH_INT, &value), 0);
        EXPECT_NE(ARG_get_switch("vie", ARG_SWITCH_INT, &value), 0);
        EXPECT_EQ(value, -1);
        return;
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("BASALT_SWITCH_CHILD", "1", 1);
        execl("/proc/self/exe", "basalt_settings_tests",
              "--gtest_filter=Switches.ReadFromTheCommandLine", "-view=1", "--view=3", "-flag",
              "--bad=x", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Switches, BadArgumentsAreReportedNotFatal) {
    basalt_test::ClearReports();
    int value = -1;
    EXPECT_NE(ARG_get_switch(nullptr, ARG_SWITCH_INT, &value), 0);
    EXPECT_NE(ARG_get_switch("view", ARG_SWITCH_INT, nullptr), 0);
    EXPECT_NE(ARG_get_switch("view", 3, &value), 0);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(basalt_test::Reports().size(), 3u);
}

TEST(AddressHash, NeighbouringAddressesSpread) {
    // Aligned neighbours differ only in low bits; their hashes must differ
    // in the low byte too, or a table of 256 buckets would fill one bucket.
    static long cells[256];
    std::set<unsigned> low_bytes;
    for (long &c : cells)
        low_bytes.insert(MACH_hash_address_unbounded(&c) & 0xff);
    EXPECT_GT(low_bytes.size(), 128u);
    EXPECT_EQ(MACH_hash_address_unbounded(&cells[3]), MACH_hash_address_unbounded(&cells[3]));
}

} // namespace
