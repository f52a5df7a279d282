// The registry as a file-backed store.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "basalt/registry.h"
#include "basalt/testing.h"
#include "support/temp_dir.hpp"

namespace {

// The key kelcore uses: one more backslash at its end.
const char *const kKey =
    "HKEY_CURRENT_USER\\Software\\Varnholt Solutions\\QX\\@@@\\General\\Debug\\"
    "AutotestPreferences\\";

// Each test gets its own store file in a temporary folder. TearDown's "" returns to the location
// chosen from the environment, so the in-memory store or a test's file does not carry over.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_.file("registry");
        basalt_test::SetRegistryFile(file_.c_str());
    }
    void TearDown() override { basalt_test::SetRegistryFile(""); }

    TempDir dir_;
    std::string file_;
};

// The child stores and leaves with _exit, skipping gtest's exit handling. The parent can read the
// values back only if they reached the file.
TEST_F(Registry, ValueStoredInAnotherProcessIsReadBack) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int rc = REG_store_int(kKey, "AutoValidateMode", 2);
        // The two result codes are combined, so the child exits 0 only when both stores succeed.
        rc |= REG_store_int(kKey, "AutotestLanguage", -7);
        _exit(rc == REG_OK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    int value = 0;
    EXPECT_EQ(REG_ask_int(kKey, "AutoValidateMode", &value, 0), REG_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(REG_ask_int(kKey, "AutotestLanguage", &value, 0), REG_OK);
    EXPECT_EQ(value, -7);
}

// A missing value gives REG_NOT_FOUND and writes the default into the out value (0 here, 5 further
// down). A second store replaces the first, and a second delete finds nothing.
TEST_F(Registry, StoreReplacesDeleteRemovesMissingGivesDefault) {
    int value = 99;
    EXPECT_EQ(REG_ask_int(kKey, "AutotestLanguage", &value, 0), REG_NOT_FOUND);
    EXPECT_EQ(value, 0);

    ASSERT_EQ(REG_store_int(kKey, "AutotestLanguage", 3), REG_OK);
    ASSERT_EQ(REG_store_int(kKey, "AutotestLanguage", 4), REG_OK);
    EXPECT_EQ(basalt_test::RegistryValue(kKey, "AutotestLanguage"), 4);

    EXPECT_EQ(REG_delete_value(kKey, "AutotestLanguage"), REG_OK);
    EXPECT_EQ(REG_delete_value(kKey, "AutotestLanguage"), REG_NOT_FOUND);
    EXPECT_EQ(REG_ask_int(kKey, "AutotestLanguage", &value, 5), REG_NOT_FOUND);
    EXPECT_EQ(value, 5);
    // No temporary file is left beside the store.
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
        names.insert(entry.path().filename().string());
    // The lock file stays beside the store after a write.
    EXPECT_EQ(names, (std::set<std::string>{"registry", "registry.lock"}));
}

// Comment lines are the user's: every byte stays, a carriage return too.
TEST_F(Registry, CommentLinesKeepTheirBytes) {
    // The file mixes \r\n and \n line endings. After two rewrites the expected text begins with
    // "\n", so the comments now follow another line, yet they still sit together, in order, with
    // their own endings.
    dir_.write("registry", "# written on another system\r\n# plain\n[Key]\r\nOld=1\r\n");
    ASSERT_EQ(REG_store_int("Key", "New", 2), REG_OK);
    ASSERT_EQ(REG_store_int("Key", "New", 3), REG_OK);
    const std::string text = TempDir::read(file_);
    EXPECT_NE(text.find("\n# written on another system\r\n# plain\n"), std::string::npos) << text;
    EXPECT_EQ(basalt_test::RegistryValue("Key", "Old"), 1);
    EXPECT_EQ(basalt_test::RegistryValue("Key", "New"), 3);
}

// Anyone who can write the store's folder can plant links at the names of
// the files made beside it: the store never writes through them.
TEST_F(Registry, LinksPlantedBesideTheStoreAreNotFollowed) {
    // A link at the old temporary-copy name is simply passed over: the store succeeds, no report
    // is made and the value is kept. A link at the lock name makes the store fail with a report
    // naming that path. In both cases the victim file and the link are left unchanged.
    struct Case {
        std::string planted;
        int result;
        const char *note; // in the system log, or null
    };
    const Case cases[] = {
        // where the store's new copy used to be written
        {"registry.tmp." + std::to_string(getpid()), REG_OK, nullptr},
        {"registry.lock", REG_STORE_FAILED, "registry lock file " },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.planted);
        const std::string victim = dir_.write("victim", "not the registry\n");
        // Removes the lock left by the previous case, so the only lock present is the planted
        // link.
        std::filesystem::remove(dir_.file("registry.lock"));
        ASSERT_EQ(symlink(victim.c_str(), dir_.file(c.planted).c_str()), 0);
        basalt_test::ClearReports();
        EXPECT_EQ(REG_store_int(kKey, "AutotestLanguage", 5), c.result);
        EXPECT_EQ(TempDir::read(victim), "not the registry\n");
        EXPECT_TRUE(std::filesystem::is_symlink(dir_.file(c.planted)));
        const auto reports = basalt_test::Reports();
        if (c.note == nullptr) {
            EXPECT_TRUE(reports.empty());
            EXPECT_EQ(basalt_test::RegistryValue(kKey, "AutotestLanguage"), 5);
        } else {
            ASSERT_EQ(reports.size(), 1u);
            // rfind with position 0 tests whether the report starts with the note followed by the
            // planted path.
            EXPECT_EQ(reports[0].text.rfind(c.note + dir_.file(c.planted), 0), 0u)
                << reports[0].text;
        }
        std::filesystem::remove(dir_.file(c.planted));
    }
}

// Keys match by exact text, so the trailing backslash matters, and names are case-sensitive.
TEST_F(Registry, KeyTextCountsExactlyAndOddTextsRoundTrip) {
    std::string without_backslash(kKey, strlen(kKey) - 1);
    ASSERT_EQ(REG_store_int(kKey, "AutoValidateMode", 1), REG_OK);
    EXPECT_EQ(basalt_test::RegistryValue(without_backslash.c_str(), "AutoValidateMode"),
              std::nullopt);
    EXPECT_EQ(basalt_test::RegistryValue(kKey, "autovalidatemode"), std::nullopt);

    // Texts that collide with the file's own syntax survive a round trip.
    const char *odd_key = "[a]=b%41\n#c";
    const char *odd_name = "x=y]\t%";
    ASSERT_EQ(REG_store_int(odd_key, odd_name, 11), REG_OK);
    ASSERT_EQ(REG_store_int(odd_key, "", 12), REG_OK);
    EXPECT_EQ(basalt_test::RegistryValue(odd_key, odd_name), 11);
    EXPECT_EQ(basalt_test::RegistryValue(odd_key, ""), 12);
    EXPECT_EQ(basalt_test::RegistryValue(kKey, "AutoValidateMode"), 1);
}

TEST_F(Registry, MalformedLinesAreSkippedNotedAndTheFileKept) {
    // "[Key\\]" in source is the section "Key\", which holds Good=5.
    const std::string original = "garbage without structure\n"
                                 "orphan=1\n"
                                 "[Key\\]\n"
                                 "Good=5\n"
                                 "Bad=notanumber\n"
                                 "Huge=99999999999999\n"
                                 "[broken%G1]\n"
                                 "\x01\x02\xff\n"
                                 "\n"
                                 "[Empty]\n";
    dir_.write("registry", original);
    basalt_test::ClearReports();
    int value = 0;
    EXPECT_EQ(REG_ask_int("Key\\", "Good", &value, 0), REG_OK);
    EXPECT_EQ(value, 5);
    // Reading still finds Good but notes six problems in the other lines; "Bad" is not a number,
    // so it counts as not found.
    EXPECT_EQ(basalt_test::Reports().size(), 6u);
    EXPECT_EQ(REG_ask_int("Key\\", "Bad", &value, 0), REG_NOT_FOUND);

    // The file may be no registry at all: a store leaves it byte for byte
    // as it was, and says so.
    basalt_test::ClearSyslog();
    // Once a file has unreadable lines, both store and delete refuse to rewrite it.
    EXPECT_EQ(REG_store_int("Key\\", "Other", 6), REG_STORE_FAILED);
    EXPECT_EQ(REG_delete_value("Key\\", "Good"), REG_STORE_FAILED);
    EXPECT_EQ(TempDir::read(file_), original);
    EXPECT_NE(basalt_test::SyslogText().find("left as it is"), std::string::npos);
    EXPECT_EQ(basalt_test::RegistryValue("Key\\", "Good"), 5);
}

// A store through a symbolic link writes the file the link names; the link
// stays a link.
TEST_F(Registry, StoreThroughALinkWritesItsTarget) {
    const std::string target = dir_.file("real_registry");
    const std::string link = dir_.file("link_registry");
    ASSERT_EQ(symlink("real_registry", link.c_str()), 0);
    basalt_test::SetRegistryFile(link.c_str());
    ASSERT_EQ(REG_store_int(kKey, "AutotestLanguage", 3), REG_OK); // the target is created
    ASSERT_EQ(REG_store_int(kKey, "AutoValidateMode", 2), REG_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    basalt_test::SetRegistryFile(target.c_str());
    EXPECT_EQ(basalt_test::RegistryValue(kKey, "AutotestLanguage"), 3);
    EXPECT_EQ(basalt_test::RegistryValue(kKey, "AutoValidateMode"), 2);
}

// When the parent folder is missing, the store fails and the key stays absent, so the default 9
// comes back.
TEST_F(Registry, AStoreThatCannotBeWrittenFailsAndLeavesFileAlone) {
    std::string blocked = dir_.file("no_such_dir/registry");
    basalt_test::SetRegistryFile(blocked.c_str());
    EXPECT_EQ(REG_store_int(kKey, "AutotestLanguage", 1), REG_STORE_FAILED);
    int value = 0;
    EXPECT_EQ(REG_ask_int(kKey, "AutotestLanguage", &value, 9), REG_NOT_FOUND);
    EXPECT_EQ(value, 9);

    // A directory in the file's place cannot be read: nothing overwrites it.
    std::filesystem::create_directory(dir_.file("registry_dir"));
    basalt_test::SetRegistryFile(dir_.file("registry_dir").c_str());
    EXPECT_EQ(REG_store_int(kKey, "AutotestLanguage", 1), REG_STORE_FAILED);
    EXPECT_TRUE(std::filesystem::is_directory(dir_.file("registry_dir")));
}

// Every null argument gives REG_BAD_ARGUMENT and one report each. A null key still writes the
// default into the out value.
TEST_F(Registry, NullArgumentsAreReported) {
    basalt_test::ClearReports();
    int value = 3;
    EXPECT_EQ(REG_ask_int(nullptr, "n", &value, 8), REG_BAD_ARGUMENT);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(REG_ask_int(kKey, "n", nullptr, 8), REG_BAD_ARGUMENT);
    EXPECT_EQ(REG_store_int(kKey, nullptr, 1), REG_BAD_ARGUMENT);
    EXPECT_EQ(REG_delete_value(nullptr, nullptr), REG_BAD_ARGUMENT);
    EXPECT_EQ(basalt_test::Reports().size(), 4u);
}

// Without the fixture, the location comes from the environment: BASALT_REGISTRY_FILE when set,
// otherwise XDG_CONFIG_HOME/basalt/registry. ScopedEnv restores each variable at the end of its
// block.
TEST(RegistryLocation, EnvironmentThenConfigDirectory) {
    TempDir dir;
    {
        std::string file = dir.file("from_env");
        basalt_test::ScopedEnv env("BASALT_REGISTRY_FILE", file.c_str());
        ASSERT_EQ(REG_store_int("K\\", "V", 1), REG_OK);
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    {
        basalt_test::ScopedEnv no_file("BASALT_REGISTRY_FILE", nullptr);
        basalt_test::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config").c_str());
        ASSERT_EQ(REG_store_int("K\\", "V", 2), REG_OK);
        EXPECT_TRUE(std::filesystem::exists(dir.file("config/basalt/registry")));
        EXPECT_EQ(basalt_test::RegistryValue("K\\", "V"), 2);
    }
}

// Null selects an in-memory store that ignores BASALT_REGISTRY_FILE and creates no file. "" then
// drops the in-memory values, and the value is no longer found.
TEST(RegistryLocation, InMemoryStoreWritesNothing) {
    TempDir dir;
    basalt_test::ScopedEnv env("BASALT_REGISTRY_FILE", dir.file("never").c_str());
    basalt_test::SetRegistryFile(nullptr);
    ASSERT_EQ(REG_store_int("K\\", "V", 4), REG_OK);
    EXPECT_EQ(basalt_test::RegistryValue("K\\", "V"), 4);
    EXPECT_FALSE(std::filesystem::exists(dir.file("never")));
    basalt_test::SetRegistryFile("");
    EXPECT_EQ(basalt_test::RegistryValue("K\\", "V"), std::nullopt);
}

} // namespace

namespace {

// Services and cron jobs run without HOME: the store is then the one in the
// home folder the password database gives the user, never one in the
// current folder; a user without a home folder keeps the values in memory.
// The unprivileged users run in children, so no test writes root's home.
TEST(RegistryLocation, WithoutHomeTheUsersOwnHomeOrMemoryNeverTheCurrentFolder) {
    TempDir dir;
    // Lets the unprivileged children enter and write the folder. The store planted in its .config
    // is then within their reach, so a pass shows it was passed over by choice.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    std::filesystem::create_directories(dir.file(".config/basalt"));
    const std::string planted = "[" + std::string(kKey) + "]\nAutoValidateMode=3\n";
    const std::string store = dir.write(".config/basalt/registry", planted);
    // nobody's home is /nonexistent, which nobody cannot make.
    const std::string in_nobodys_home =
        "registry lock file /nonexistent/.config/basalt/registry.lock could not be opened (No "
        "such file or directory); nothing is stored";
    // For uid 65534 with HOME unset, empty or relative, the store goes to that user's home folder,
    // where the lock cannot be opened. For uid 54321, which has no entry, values stay in memory.
    const struct {
        const char *who;
        uid_t uid;
        const char *home;
        const char *note;
    } cases[] = {
        {"nobody, HOME unset", 65534, nullptr, in_nobodys_home.c_str()},
        {"nobody, HOME empty", 65534, "", in_nobodys_home.c_str()},
        {"nobody, HOME relative", 65534, ".", in_nobodys_home.c_str()},
        {"a user without an entry", 54321, nullptr,
         "registry: user 54321 has no home folder; values are kept in memory for this process "
         "only"},
    };
    for (const auto &c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child becomes the case's user, with no supplementary groups and gid 65534. These
            // calls need the privilege to change ids; if they fail, the child exits 10 and the
            // case fails.
            if (chdir(dir.path().c_str()) != 0 || setgroups(0, nullptr) != 0 ||
                setresgid(65534, 65534, 65534) != 0 || setresuid(c.uid, c.uid, c.uid) != 0)
                _exit(10);
            unsetenv("BASALT_REGISTRY_FILE");
            unsetenv("XDG_CONFIG_HOME");
            if (c.home != nullptr)
                setenv("HOME", c.home, 1);
            else
                unsetenv("HOME");
            // "" makes the location come from the environment and the user's home folder, not from
            // a file set by the test.
            basalt_test::SetRegistryFile("");
            basalt_test::ClearReports();
            int value = 0;
            if (REG_ask_int(kKey, "AutoValidateMode", &value, 7) != REG_NOT_FOUND || value != 7)
                _exit(11); // the planted store was read
            const int stored = REG_store_int(kKey, "AutoValidateMode", 1);
            const bool in_memory = c.uid == 54321;
            // Storing must fail for nobody and succeed in memory for the user without an entry.
            if (stored != (in_memory ? REG_OK : REG_STORE_FAILED))
                _exit(12);
            if (in_memory && (REG_ask_int(kKey, "AutoValidateMode", &value, 7) != REG_OK ||
                              value != 1 || REG_store_int(kKey, "Other", 2) != REG_OK))
                _exit(13);
            const std::vector<basalt_test::Report> reports = basalt_test::Reports();
            // The in-memory case stores twice but must still produce exactly one report with the
            // exact note.
            if (reports.size() != 1 || reports[0].text != c.note)
                _exit(14); // said once, whatever the number of stores
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.who << ": status " << status;
        // Whatever the child did, the planted store is unchanged and no lock file appeared beside
        // it.
        EXPECT_EQ(TempDir::read(store), planted) << c.who;
        EXPECT_FALSE(std::filesystem::exists(dir.file(".config/basalt/registry.lock"))) << c.who;
    }
}

} // namespace
