// Autotest options: defaults, switching on and off, the stored preferences
// (also across processes) and the test-log names derived from journal paths.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "kelcore/autotest.hpp"

// Declared for posix_spawn below, so the child process gets this process's environment, including
// KEL_TEST_PARENT_STORE.
extern char **environ;

namespace {

using Orv::Kel::Autotest;
namespace Mode = Orv::Kel::AutotestMode;
namespace Print = Orv::Kel::PrintTestDataOptions;

// The registry key that the preferences tests read AutoValidateMode and AutotestLanguage under; it
// ends in a backslash, so a value name follows it directly.
const char kKey[] = "HKEY_CURRENT_USER\\Software\\Varnholt Solutions\\QX\\@@@\\General\\Debug\\"
                    "AutotestPreferences\\";

// Takes a storage-manager string and gives it back as a std::string.
std::string TakeName(char *name)
{
    // A null becomes "<null>", so a test can compare a missing name as a string.
    std::string text = name ? name : "<null>";
    // The copy is freed here, so the leak check in SettingAgainReplacesAndNullClears sees no copy
    // left over.
    SM_free(name);
    return text;
}

// Every test gets a registry store file of its own, never the user's.
class AutotestPreferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir_template[] = "/tmp/kel_autotest_XXXXXX";
        // mkdtemp fills in the XXXXXX in place, and a failure stops the test before any path is
        // built from the template.
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        store_ = dir_ + "/registry";
        // Held in an optional, so the child test can drop this variable and point it at the
        // parent's store instead.
        env_.emplace("BASALT_REGISTRY_FILE", store_.c_str());
        basalt_test::SetRegistryFile("");
    }
    void TearDown() override
    {
        // Removes the whole temporary directory, which holds the store and any child.out; the
        // quotes keep the path one shell word.
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    std::string dir_;
    std::string store_;
    // Empty until SetUp runs.
    std::optional<basalt_test::ScopedEnv> env_;
};

// Needs no fixture; it checks the static state before any test here changes it. The print level
// starts at 1, and every other option starts at zero, false or null.
TEST(AutotestDefaults, FreshProcessHasEverythingOff)
{
    EXPECT_FALSE(Autotest::IsEnabled());
    EXPECT_FALSE(Autotest::IsMonitoringUpdate());
    EXPECT_EQ(Autotest::GetValidationMode(), 0);
    EXPECT_EQ(Autotest::GetLanguage(), 0);
    EXPECT_EQ(Autotest::GetPrintLevel(), 1);
    EXPECT_EQ(Autotest::GetSubobjectNesting(), 0);
    EXPECT_EQ(Autotest::GetObjectDetails(), 0);
    EXPECT_EQ(Autotest::GetCollectorValidation(), 0);
    EXPECT_FALSE(Autotest::GetCustomOptionOverride());
    EXPECT_EQ(Autotest::GetNewXMLFilename(), nullptr);
    EXPECT_EQ(Autotest::GetMasterXMLFilename(), nullptr);
}

TEST(AutotestSwitch, EnableLogsAndSwitchingOffForgetsTheNames)
{
    basalt_test::ClearSyslog();
    Autotest::Enable(true);
    EXPECT_TRUE(Autotest::IsEnabled());
    Autotest::SetNewXMLFilename("/j/case.vb", true, "--new.xml");
    Autotest::SetMasterXMLFilename("/j/case.vb", true, "--master.xml");

    Autotest::Enable(false);
    EXPECT_FALSE(Autotest::IsEnabled());
    // Each Enable call writes one syslog line with the new state, so two calls give two lines in
    // order.
    EXPECT_EQ(basalt_test::SyslogText(),
              "Orv::Kel::Autotest is enabled = 1\nOrv::Kel::Autotest is enabled = 0\n");
    EXPECT_EQ(Autotest::GetNewXMLFilename(), nullptr);
    EXPECT_EQ(Autotest::GetMasterXMLFilename(), nullptr);

    // Enabling again does not bring the names back.
    Autotest::Enable(true);
    EXPECT_EQ(Autotest::GetNewXMLFilename(), nullptr);
    EXPECT_EQ(Autotest::GetMasterXMLFilename(), nullptr);
}

// Each getter call returns a new persistent storage-manager copy, never the member itself, and the
// caller must free it.
TEST(AutotestSwitch, GettersHandOutPersistentCopies)
{
    Autotest::SetNewXMLFilename("case.vb", false, "--new.xml");
    char *first = Autotest::GetNewXMLFilename();
    char *second = Autotest::GetNewXMLFilename();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first, Autotest::new_xml_filename);
    EXPECT_EQ(SM_ask_type(first), SM_TYPE_PERSISTENT);
    // With file_part_only false and no directory, only ".vb" is dropped before the suffix is
    // appended: "case.vb" becomes "case--new.xml".
    EXPECT_STREQ(first, "case--new.xml");
    SM_free(first);
    SM_free(second);
    // The name held stays usable after the copies are gone.
    EXPECT_EQ(TakeName(Autotest::GetNewXMLFilename()), "case--new.xml");
    // Switching off forgets the name, so later tests start without one.
    Autotest::Enable(false);
}

// None of these options is reset afterwards; they stay set in the process.
TEST(AutotestSwitch, PrintOptionsAreKeptAsSet)
{
    Autotest::SetCustomOptionOverride(true);
    Autotest::SetPrintLevel(Print::CustomPartOnly);
    Autotest::SetSubobjectNesting(Print::InsideObject);
    Autotest::SetObjectDetails(Print::InFull);
    Autotest::SetCollectorValidation(Orv::Kel::CollectorOptions::CollectorValidation);
    // The generated print functions read the members directly.
    EXPECT_TRUE(Autotest::m_customOptionOverride);
    // CustomPartOnly is 0, while InsideObject and InFull are both 1.
    EXPECT_EQ(Autotest::m_printLevel, 0);
    EXPECT_EQ(Autotest::m_subobjectNesting, 1);
    EXPECT_EQ(Autotest::m_objectDetails, 1);
    EXPECT_EQ(Autotest::GetCollectorValidation(), 1);
}

TEST_F(AutotestPreferences, ValidationModeTurnsMonitoringOnOnlyForMode2AndIsStored)
{
    // PrintAfterEachCall is stored as 2 and is the only mode that turns monitoring on.
    Autotest::SetValidationMode(Mode::PrintAfterEachCall);
    EXPECT_TRUE(Autotest::IsMonitoringUpdate());
    EXPECT_EQ(basalt_test::RegistryValue(kKey, "AutoValidateMode"), 2);

    Autotest::SetValidationMode(Mode::PrintAtClose);
    EXPECT_FALSE(Autotest::IsMonitoringUpdate());
    EXPECT_EQ(Autotest::GetValidationMode(), 1);
    EXPECT_EQ(basalt_test::RegistryValue(kKey, "AutoValidateMode"), 1);
    // The store is new for each test, so a language that was never set has no value.
    EXPECT_EQ(basalt_test::RegistryValue(kKey, "AutotestLanguage"), std::nullopt);
}

TEST_F(AutotestPreferences, LanguageIsStored)
{
    Autotest::SetLanguage(3);
    EXPECT_EQ(Autotest::GetLanguage(), 3);
    EXPECT_EQ(basalt_test::RegistryValue(kKey, "AutotestLanguage"), 3);
    // A negative language is stored as it is.
    Autotest::SetLanguage(-4);
    EXPECT_EQ(basalt_test::RegistryValue(kKey, "AutotestLanguage"), -4);
}

TEST_F(AutotestPreferences, LoadingWithNothingStoredGivesZero)
{
    // Non-zero values are set first, so the test shows that loading from an empty store writes 0
    // rather than leaving them alone.
    Autotest::m_language = 9;
    Autotest::m_autotest_mode = Mode::PrintAtClose;
    Autotest::LoadRegistryData();
    EXPECT_EQ(Autotest::GetLanguage(), 0);
    EXPECT_EQ(Autotest::GetValidationMode(), 0);
}

// Run only by the parent test below, in a process of its own: a fresh
// library that finds the preferences the parent stored. Disabled so that it
// never runs alone (ctest does not list it).
TEST_F(AutotestPreferences, DISABLED_ChildLoadsStoredValues)
{
    const char *expected_store = std::getenv("KEL_TEST_PARENT_STORE");
    ASSERT_NE(expected_store, nullptr);
    // The variable from SetUp points at this child's own new directory, so it is dropped before
    // the parent's store is set.
    env_.reset();
    env_.emplace("BASALT_REGISTRY_FILE", expected_store);
    basalt_test::SetRegistryFile("");

    // In a new process nothing has been loaded yet, so the mode must still be 0.
    ASSERT_EQ(Autotest::GetValidationMode(), 0);
    Autotest::LoadRegistryData();
    EXPECT_EQ(Autotest::GetValidationMode(), 2);
    EXPECT_EQ(Autotest::GetLanguage(), 7);
    // Loading does not start the monitoring; only setting the mode does.
    EXPECT_FALSE(Autotest::IsMonitoringUpdate());
}

TEST_F(AutotestPreferences, StoredValuesReachTheNextProcess)
{
    // These are the values the child expects to load: mode 2 and language 7.
    Autotest::SetValidationMode(Mode::PrintAfterEachCall);
    Autotest::SetLanguage(7);

    basalt_test::ScopedEnv parent_store("KEL_TEST_PARENT_STORE", store_.c_str());
    const std::string output = dir_ + "/child.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to child.out, created or emptied, readable only by the
    // owner.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Standard error is joined to the same file, so the whole gtest output can be shown if the
    // child fails.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Starts the running test binary again, with only the disabled child test selected.
    char exe[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=AutotestPreferences.DISABLED_ChildLoadsStoredValues";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char *argv[] = {exe, filter, disabled, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, exe, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(WIFEXITED(status)) << text.str();
    EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
    // A filter that matched nothing would exit with status 0 too; the summary shows that the child
    // test really ran and passed.
    EXPECT_NE(text.str().find("[  PASSED  ] 1 test"), std::string::npos) << text.str();
}

struct NameCase {
    // The journal path; both '\\' and '/' count as directory separators.
    const char *spec;
    // When true, the directory is dropped and only the file name is kept.
    bool file_part_only;
    // Appended after the last extension of the file name is removed.
    const char *suffix;
    const char *expected;
};

// Lets gtest show a failing case as its path and suffix rather than as raw bytes.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.spec << (c.file_part_only ? " (file part) + " : " + ") << c.suffix;
}

class LogNameDerivation : public ::testing::TestWithParam<NameCase> {};

TEST_P(LogNameDerivation, NewAndMasterNamesAreDerivedAlike)
{
    const NameCase &c = GetParam();
    Autotest::SetNewXMLFilename(c.spec, c.file_part_only, c.suffix);
    Autotest::SetMasterXMLFilename(c.spec, c.file_part_only, c.suffix);
    EXPECT_EQ(TakeName(Autotest::GetNewXMLFilename()), c.expected);
    EXPECT_EQ(TakeName(Autotest::GetMasterXMLFilename()), c.expected);
    Autotest::Enable(false);
}

// For example, "D:\\a\\b.c.vb" loses only ".vb", and "case." loses its bare trailing dot.
// "case.vb" with an empty suffix becomes just "case".
INSTANTIATE_TEST_SUITE_P(
    JournalPaths, LogNameDerivation,
    ::testing::Values(
        NameCase{"D:\\tests\\case1.vb", true, "--new.xml", "case1--new.xml"},
        NameCase{"D:\\tests\\case1.vb", true, "--master.xml", "case1--master.xml"},
        NameCase{"journal", true, "--new.xml", "journal--new.xml"},
        NameCase{"D:\\a\\b.c.vb", false, "--master.xml", "D:\\a\\b.c--master.xml"},
        NameCase{"/home/qa/run/case2.cs", true, "--new.xml", "case2--new.xml"},
        NameCase{"/home/qa/run/case2.cs", false, "--master.xml", "/home/qa/run/case2--master.xml"},
        // A '.' in a directory name is no extension of a file that has none.
        NameCase{"/w/v1.2/case", false, "--master.xml", "/w/v1.2/case--master.xml"},
        NameCase{"D:\\r.1\\case", false, "--master.xml", "D:\\r.1\\case--master.xml"},
        NameCase{"/w/v1.2/case", true, "--new.xml", "case--new.xml"},
        NameCase{"C:/mixed\\dir.x/case.java", false, "--new.xml", "C:/mixed\\dir.x/case--new.xml"},
        NameCase{"case.", true, "--new.xml", "case--new.xml"},
        NameCase{"case.vb", true, "", "case"}),
    [](const ::testing::TestParamInfo<NameCase> &info) {
        // Cases are named by index, because the paths hold characters that test names cannot
        // contain.
        return "Case" + std::to_string(info.index);
    });

// Only the master name is set here; the new name stays null because earlier tests switched
// autotest off.
TEST(LogNames, SettingAgainReplacesAndNullClears)
{
    basalt_test::ScopedLeakCheck leaks;
    Autotest::SetMasterXMLFilename("/j/one.vb", true, "--master.xml");
    // Setting the name again replaces the first one, and the leak check below shows the old string
    // is freed.
    Autotest::SetMasterXMLFilename("/j/two.vb", true, "--master.xml");
    EXPECT_EQ(TakeName(Autotest::GetMasterXMLFilename()), "two--master.xml");
    EXPECT_EQ(TakeName(Autotest::GetNewXMLFilename()), "<null>");

    // A null spec clears the master name.
    Autotest::SetMasterXMLFilename(nullptr, true, "--master.xml");
    EXPECT_EQ(Autotest::GetMasterXMLFilename(), nullptr);
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

} // namespace
