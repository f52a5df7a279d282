// Files a team shares: a member rewrites a file another member owns in the
// team's folder, and a file with a second link is rewritten. Whoever could
// read or write the file before can afterwards, and no one else: the file
// keeps its owner, group, mode and links, and holds the new text.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/registry.h"
#include "basalt/testing.h"
#include "kelcore/emitter.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/profiling.h"
#include "kelcore/test_print.hpp"
#include "support/child_process.hpp"
#include "support/reports.hpp"
#include "support/temp_dir.hpp"
#include "file_status.hpp"

namespace {

// The team's group, the member who owns the file and the one who rewrites it.
constexpr gid_t kTeam = 3000;
constexpr uid_t kOwner = 3001;
constexpr uid_t kMember = 3002;

// From now on this process is the team member, in the team's group only,
// with the usual file-creation mask. For a child process only.
bool BecomeMember() {
    const gid_t groups[] = {kTeam};
    umask(022);
    return setgroups(1, groups) == 0 && setresgid(kTeam, kTeam, kTeam) == 0 &&
           setresuid(kMember, kMember, kMember) == 0;
}

// "" when every note and internal error the writer caused is none.
std::string NoReports() {
    std::string out;
    for (const basalt_test::Report &report : basalt_test::Reports())
        if (report.kind == basalt_test::ReportKind::Note ||
            report.kind == basalt_test::ReportKind::Internal)
            out += "\n  " + report.text;
    return out.empty() ? "" : "reports:" + out;
}

std::string WriteJournal(const std::string &path) {
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    KEL_set_file_format(KEL_FILE_FORMAT_UTF8);
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    KEL_printf("x = 1\n");
    KEL_set_journal_state(Orv::Kel::JournalState());
    return NoReports();
}

std::string WriteTestLog(const std::string &path) {
    KEL_test_set_output_file(path.c_str(), 2);
    KEL_test_print_method_start("Shared");
    KEL_test_print_method_end("Shared");
    KEL_test_close_output_file();
    return NoReports();
}

std::string WriteTextFile(const std::string &path) {
    const int code = KEL_write_file(path.c_str(), "x = 1\n", KEL_FILE_FORMAT_UTF8);
    return code == 0 ? NoReports() : "answered " + std::to_string(code);
}

std::string WriteProfile(const std::string &path) {
    KEL_set_profile_filename(path.c_str());
    KEL_start_profiling();
    KEL_stop_profiling();
    return NoReports();
}

std::string WriteRegistry(const std::string &path) {
    basalt_test::SetRegistryFile(path.c_str());
    const int result = REG_store_int("Shared", "Value", 2);
    return result == REG_OK ? NoReports() : "the store answered " + std::to_string(result);
}

// Lines that make an earlier file longer than any new one.
#define STALE_LINES                                                                                \
    "' stale stale stale stale stale stale stale stale stale stale stale stale stale stale\r\n"    \
    "' stale stale stale stale stale stale stale stale stale stale stale stale stale stale\r\n"

struct SharedFile {
    const char *kind;
    const char *name;
    // An earlier file, which holds "stale" unless it is a store whose
    // lines the new one keeps.
    const char *earlier;
    // What the new file holds, somewhere in it.
    const char *written;
    std::string (*write)(const std::string &path);
    // A file the writer may make beside it.
    const char *beside;
};

const SharedFile kSharedFiles[] = {
    {"journal", "journal.vb", "' a stale journal, longer than the new one will be\r\n" STALE_LINES,
     "x = 1\r\n", WriteJournal, nullptr},
    {"test_log", "log.xml",
     "<?xml version=\"1.0\"?>\n<document>\n<!-- stale -->\n" STALE_LINES "</document>\n",
     "<method name=\"Shared\">\n</method>\n</document>\n", WriteTestLog, nullptr},
    {"write_file", "text.vb", "' a stale text\r\n", "\xEF\xBB\xBFx = 1\r\n", WriteTextFile,
     nullptr},
    {"profile", "calls.profile", "<JournalProfile stale=\"\">\n" STALE_LINES "</JournalProfile>\n",
     "<JournalProfile ", WriteProfile, nullptr},
    {"registry", "registry", "# basalt registry: [key] lines, then name=value lines\n",
     "[Shared]\nValue=2\n", WriteRegistry, "registry.lock"},
};

// Where the file lies and what else holds it.
enum class Setting {
    // The team's folder passes its group to new files (2775).
    SetgidFolder,
    // ... and lets only a file's owner rename or remove it (3775).
    SetgidStickyFolder,
    // The writer's own file, with a second name in the folder.
    SecondLink,
};

const char *SettingName(Setting setting) {
    switch (setting) {
    case Setting::SetgidFolder:
        return "setgid_folder";
    case Setting::SetgidStickyFolder:
        return "setgid_sticky_folder";
    case Setting::SecondLink:
        return "second_link";
    }
    return "setting";
}

struct SharedCase {
    const SharedFile *file;
    Setting setting;
};

void PrintTo(const SharedCase &c, std::ostream *os) {
    *os << c.file->kind << " " << SettingName(c.setting);
}

std::vector<SharedCase> SharedCases() {
    std::vector<SharedCase> cases;
    for (const SharedFile &file : kSharedFiles)
        for (Setting setting :
             {Setting::SetgidFolder, Setting::SetgidStickyFolder, Setting::SecondLink})
            cases.push_back(SharedCase{&file, setting});
    return cases;
}

class SharedFiles : public ::testing::TestWithParam<SharedCase> {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "files of other users need root to make";
        // Everyone may pass through the test's folder; the child's system
        // log goes to a folder anyone may write.
        ASSERT_EQ(chmod(top_.path().c_str(), 0755), 0);
        tmp_ = top_.file("tmp");
        ASSERT_EQ(mkdir(tmp_.c_str(), 0777), 0);
        ASSERT_EQ(chmod(tmp_.c_str(), 01777), 0);
        folder_ = top_.file("team");
        ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    }

    std::string PathOf(const std::string &name) const { return folder_ + "/" + name; }

    // Writes the file in a child, as the team member or as root.
    std::string Write(const SharedFile &file, bool as_member, long file_size_limit) {
        const std::string path = PathOf(file.name);
        const std::string tmp = tmp_;
        return kel_test::RunInChild(
            [&]() -> std::string {
                setenv("TMPDIR", tmp.c_str(), 1);
                basalt_test::ReopenSyslog();
                if (as_member && !BecomeMember())
                    return "could not become the team member";
                basalt_test::ClearReports();
                return file.write(path);
            },
            file_size_limit);
    }

    // The names in the team's folder other than the allowed ones.
    std::set<std::string> Strangers(std::set<std::string> allowed) const {
        std::set<std::string> strangers;
        for (const auto &entry : std::filesystem::directory_iterator(folder_))
            if (allowed.count(entry.path().filename().string()) == 0)
                strangers.insert(entry.path().filename().string());
        return strangers;
    }

    TempDir top_;
    std::string tmp_;
    std::string folder_;
};

TEST_P(SharedFiles, RewrittenFileKeepsWhoMayReadAndWriteIt) {
    const SharedCase &c = GetParam();
    const SharedFile &file = *c.file;
    const std::string path = PathOf(file.name);
    const std::string second = PathOf("second");
    std::set<std::string> allowed = {file.name};
    if (file.beside != nullptr)
        allowed.insert(file.beside);
    bool as_member = true;
    top_.write("team/" + std::string(file.name), file.earlier);
    switch (c.setting) {
    case Setting::SetgidFolder:
    case Setting::SetgidStickyFolder:
        ASSERT_EQ(chown(folder_.c_str(), kOwner, kTeam), 0);
        ASSERT_EQ(chmod(folder_.c_str(), c.setting == Setting::SetgidFolder ? 02775 : 03775), 0);
        ASSERT_EQ(chown(path.c_str(), kOwner, kTeam), 0);
        ASSERT_EQ(chmod(path.c_str(), 0660), 0);
        if (file.beside != nullptr) {
            // The owner stored before: the lock file is theirs, as their
            // store made it under their file-creation mask.
            top_.write("team/" + std::string(file.beside), "");
            ASSERT_EQ(chown(PathOf(file.beside).c_str(), kOwner, kTeam), 0);
            ASSERT_EQ(chmod(PathOf(file.beside).c_str(), 0640), 0);
        }
        break;
    case Setting::SecondLink:
        ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
        ASSERT_EQ(chown(path.c_str(), 0, kTeam), 0);
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
        allowed.insert("second");
        as_member = false;
        break;
    }
    const FileStatus before = StatusOf(path);

    EXPECT_EQ(Write(file, as_member, kel_test::kNoFileSizeLimit), "");

    const FileStatus after = StatusOf(path);
    EXPECT_EQ(after.inode, before.inode) << "the file was not written in place";
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.group, before.group);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.links, before.links);
    const std::string text = TempDir::read(path);
    EXPECT_NE(text.find(file.written), std::string::npos) << text;
    EXPECT_EQ(text.find("stale"), std::string::npos) << "the earlier text is left: " << text;
    if (c.setting == Setting::SecondLink) {
        EXPECT_EQ(TempDir::read(second), text);
    }
    EXPECT_EQ(Strangers(allowed), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SharedFiles, ::testing::ValuesIn(SharedCases()),
                         [](const auto &info) {
                             return std::string(info.param.file->kind) + "_" +
                                    SettingName(info.param.setting);
                         });

// A file written in place that the disk cannot take: the earlier text is
// gone, so the failure is told as one of writing the file, not of opening it.
TEST_F(SharedFiles, AFailedWriteInPlaceIsAFailedWrite) {
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    const struct {
        const char *kind;
        // Writes the file; what the library answered and noted.
        std::string (*write)(const std::string &path);
        std::string (*expected)(const std::string &path);
    } cases[] = {
        {"journal", WriteJournal,
         [](const std::string &path) {
             return "reports:\n  KEL - journal file " + path +
                    " could not be written: File too large";
         }},
        {"test_log",
         [](const std::string &path) -> std::string {
             try {
                 KEL_test_set_output_file(path.c_str(), 2);
             } catch (const Orv::Error::Exception &error) {
                 return error.askMessage() + " " + NoReports();
             }
             return "nothing raised";
         },
         [](const std::string &path) {
             return "Cannot write " + path + " reports:\n  Test log " + path +
                    " could not be written: File too large";
         }},
        {"write_file",
         [](const std::string &path) {
             const int code =
                 KEL_write_file(path.c_str(), "x = 1\ny = 2\nz = 3\n", KEL_FILE_FORMAT_UTF8);
             return std::to_string(code) + " " + NoReports();
         },
         [](const std::string &path) {
             return "3615002 reports:\n  KEL - file " + path +
                    " could not be written: File too large";
         }},
    };
    for (const auto &c : cases) {
        const std::string name = std::string(c.kind) + ".txt";
        const std::string path = PathOf(name);
        top_.write("team/" + name, "' a stale text, longer than the disk takes\r\n");
        ASSERT_EQ(link(path.c_str(), PathOf(name + ".second").c_str()), 0);
        const std::string tmp = tmp_;
        const std::string answer = kel_test::RunInChild(
            [&]() -> std::string {
                setenv("TMPDIR", tmp.c_str(), 1);
                basalt_test::ReopenSyslog();
                basalt_test::ClearReports();
                return c.write(path);
            },
            16);
        EXPECT_EQ(answer, c.expected(path)) << c.kind;
        EXPECT_EQ(StatusOf(path).links, 2u) << c.kind;
    }
    EXPECT_EQ(Strangers({"journal.txt", "journal.txt.second", "test_log.txt", "test_log.txt.second",
                         "write_file.txt", "write_file.txt.second"}),
              std::set<std::string>{});
}

} // namespace
