// Files a team shares: a member rewrites a file another member owns in the
// team's folder, and a file with a second link is rewritten. Whoever could
// read or write the file before can afterwards, and no one else: the file
// keeps its owner, group, mode and links, and holds the new text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/registry.h"
#include "basalt/testing.h"
#include "file_status.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/profiling.h"
#include "kelcore/test_print.hpp"
#include "support/child_process.hpp"
#include "support/reports.hpp"
#include "support/temp_dir.hpp"

namespace {

// The team's group, the member who owns the file and the one who rewrites it.
constexpr gid_t kTeam = 3000;
constexpr uid_t kOwner = 3001;
constexpr uid_t kMember = 3002;
// Another local user, who may leave files in folders anyone may write.
constexpr uid_t kPlanter = 3003;
// Another member of the team's group, whom a file's access list leaves out.
constexpr uid_t kOtherMember = 3005;

// From now on this process is the user, in the team's group only, with the
// usual file-creation mask. For a child process only.
bool BecomeUser(uid_t uid) {
    const gid_t groups[] = {kTeam};
    umask(022);
    return setgroups(1, groups) == 0 && setresgid(kTeam, kTeam, kTeam) == 0 &&
           setresuid(uid, uid, uid) == 0;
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

// What a log that cannot be opened raised, before the reports.
std::string WriteTestLog(const std::string &path) {
    try {
        KEL_test_set_output_file(path.c_str(), 2);
    } catch (const Orv::Error::Exception &error) {
        return error.askMessage() + " " + NoReports();
    }
    KEL_test_print_method_start("Shared");
    KEL_test_print_method_end("Shared");
    KEL_test_close_output_file();
    return NoReports();
}

// What the writer answered when it failed, before the reports.
std::string WriteText(const std::string &path, const std::string &text) {
    const int code = KEL_write_file(path.c_str(), text.c_str(), KEL_FILE_FORMAT_UTF8);
    return code == 0 ? NoReports() : std::to_string(code) + " " + NoReports();
}

std::string WriteTextFile(const std::string &path) {
    return WriteText(path, "x = 1\n");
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

    // Runs the step in a child as the user (root when 0), its reports cleared.
    std::string AsUser(uid_t uid, const std::function<std::string()> &step,
                       long file_size_limit = kel_test::kNoFileSizeLimit) {
        const std::string tmp = tmp_;
        return kel_test::RunInChild(
            [&]() -> std::string {
                setenv("TMPDIR", tmp.c_str(), 1);
                basalt_test::ReopenSyslog();
                if (uid != 0 && !BecomeUser(uid))
                    return "could not become uid " + std::to_string(uid);
                basalt_test::ClearReports();
                return step();
            },
            file_size_limit);
    }

    // Writes the file in a child, as the team member or as root.
    std::string Write(const SharedFile &file, bool as_member, long file_size_limit) {
        const std::string path = PathOf(file.name);
        return AsUser(
            as_member ? kMember : 0, [&] { return file.write(path); }, file_size_limit);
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

// The text with PATH and WHY standing for the path and the reason.
std::string Replaced(std::string text, const std::string &path, const std::string &why = "") {
    for (std::string::size_type at; (at = text.find("PATH")) != std::string::npos;)
        text.replace(at, 4, path);
    for (std::string::size_type at; (at = text.find("WHY")) != std::string::npos;)
        text.replace(at, 3, why);
    return text;
}

// Numbered lines, each the text and its number.
std::string Lines(int count, const std::string &line) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += line + std::to_string(i) + "\n";
    return text;
}

// A colleague's file rewritten in place on a full quota, which holds no
// more than the file has. A text of known size asks for its room before the
// earlier text is touched: that stays whole, and the failure is a failed
// write. A streamed text (a journal, a test log) cannot, and the note says
// that the earlier text is lost, whether the quota runs out at its head or
// later; the test log's caller gets the failure.
TEST_F(SharedFiles, AFullQuotaLosesNoTextInSilence) {
    ASSERT_EQ(chown(folder_.c_str(), kOwner, kTeam), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 02775), 0);
    const std::string lines = Lines(200, "' a line of the colleague's text, number ");
    const struct {
        const char *kind;
        const char *name;
        std::string earlier;
        std::function<std::string(const std::string &)> write;
        std::string expected; // PATH stands for the file's path
        bool kept;            // the earlier text stays whole
    } cases[] = {
        {"journal", "journal.vb", "' a text shorter than a journal's head\r\n", WriteJournal,
         "reports:\n  KEL - journal file PATH could not be written: File too large; its earlier "
         "text is lost",
         false},
        {"test_log", "log.xml", "<!-- a text shorter than a log's head -->\n", WriteTestLog,
         "Cannot write PATH reports:\n  Test log PATH could not be written: File too large; its "
         "earlier text is lost",
         false},
        {"journal_grown", "grown.vb", lines,
         [](const std::string &path) {
             KEL_set_journal_language(KEL_LANGUAGE_VB);
             KEL_set_file_format(KEL_FILE_FORMAT_UTF8);
             KEL_set_journal_file(path.c_str());
             KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
             for (int i = 0; i < 300; ++i)
                 KEL_printf("x = \"a statement of the new journal, longer, number %d\"\n", i);
             KEL_set_journal_state(Orv::Kel::JournalState());
             return NoReports();
         },
         "reports:\n  KEL - journal text could not be written to PATH; its earlier text is lost",
         false},
        {"test_log_grown", "grown.xml", lines,
         [](const std::string &path) {
             std::string raised;
             try {
                 KEL_test_set_output_file(path.c_str(), 2);
                 const std::string value(100, 'v');
                 for (int i = 0; i < 300; ++i)
                     KEL_test_print_param_string(value.c_str(), "s", KEL_TEST_PRINT_RESULT);
                 KEL_test_close_output_file();
             } catch (const Orv::Error::Exception &error) {
                 raised = error.askMessage() + " ";
             }
             return raised + NoReports();
         },
         "Cannot write PATH reports:\n  Test log PATH could not be written: File too large; its "
         "earlier text is lost",
         false},
        {"write_file", "text.vb", lines,
         [](const std::string &path) {
             return WriteText(path, Lines(300, "' a line of the new text, longer, number "));
         },
         "3615002 reports:\n  KEL - file PATH could not be written: File too large", true},
        {"registry", "registry",
         "# basalt registry: [key] lines, then name=value lines\n" +
             Lines(200, "# a comment, number "),
         [](const std::string &path) {
             basalt_test::SetRegistryFile(path.c_str());
             const int result = REG_store_int("Shared", "Value", 2);
             return std::to_string(result) + " " + NoReports();
         },
         std::to_string(REG_STORE_FAILED) +
             " reports:\n  registry file PATH could not be written (File too large); nothing is "
             "stored",
         true},
    };
    for (const auto &c : cases) {
        const std::string path = PathOf(c.name);
        top_.write("team/" + std::string(c.name), c.earlier);
        ASSERT_EQ(chown(path.c_str(), kOwner, kTeam), 0);
        ASSERT_EQ(chmod(path.c_str(), 0660), 0);
        const FileStatus before = StatusOf(path);

        EXPECT_EQ(AsUser(
                      kMember, [&] { return c.write(path); }, static_cast<long>(c.earlier.size())),
                  Replaced(c.expected, path))
            << c.kind;

        EXPECT_EQ(StatusOf(path).inode, before.inode) << c.kind;
        EXPECT_EQ(StatusOf(path).owner, kOwner) << c.kind;
        if (c.kept) {
            EXPECT_EQ(TempDir::read(path), c.earlier) << c.kind;
        }
    }
}

// The writers that write a file a user names, with what each says when it
// refuses the file (PATH and WHY stand for the file's path and the reason).
struct NamedWriter {
    const char *kind;
    const char *name;
    std::string (*write)(const std::string &path);
    const char *refused;
    const char *written; // what the new file holds, somewhere in it
};

const NamedWriter kNamedWriters[] = {
    {"journal", "journal.vb", WriteJournal,
     "reports:\n  KEL - journal file PATH could not be opened: WHY", "x = 1\r\n"},
    {"test_log", "log.xml", WriteTestLog,
     "Cannot open PATH reports:\n  Test log PATH could not be opened: WHY",
     "<method name=\"Shared\">"},
    {"write_file", "text.vb", WriteTextFile,
     "3615003 reports:\n  KEL - file PATH could not be "
     "written: WHY",
     "x = 1\r\n"},
};

// In a sticky folder anyone may write (as /tmp), another user may leave a
// file or a link of her own at the name a user is about to write: the
// user's text never goes into it, and the note names her. A file of the
// folder's owner is written in place as any colleague's.
TEST_F(SharedFiles, AFileLeftInAStickyFolderAnyoneMayWriteIsRefused) {
    ASSERT_EQ(chown(folder_.c_str(), kOwner, kTeam), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 01777), 0);
    const std::string why =
        "it belongs to uid " + std::to_string(kPlanter) + " in a sticky folder anyone may write";
    const std::string left = "left here for anyone\n";
    enum class Left { PlantersFile, PlantersLink, FolderOwnersFile };
    for (const NamedWriter &writer : kNamedWriters) {
        for (Left what : {Left::PlantersFile, Left::PlantersLink, Left::FolderOwnersFile}) {
            const std::string path = PathOf(writer.name);
            const std::string target = PathOf("planted");
            const std::string context = std::string(writer.kind) + " " +
                                        (what == Left::PlantersFile   ? "planter's file"
                                         : what == Left::PlantersLink ? "planter's link"
                                                                      : "folder owner's file");
            // Whoever leaves the file makes it, open to all.
            ASSERT_EQ(AsUser(what == Left::FolderOwnersFile ? kOwner : kPlanter,
                             [&]() -> std::string {
                                 umask(0);
                                 const std::string file =
                                     what == Left::PlantersLink ? target : path;
                                 std::ofstream(file, std::ios::binary) << left;
                                 if (what == Left::PlantersLink &&
                                     symlink(target.c_str(), path.c_str()) != 0)
                                     return "no link";
                                 return StatusOf(file).mode == 0666 ? "" : "not open to all";
                             }),
                      "")
                << context;
            const FileStatus before = StatusOf(path);

            const std::string answer = AsUser(kMember, [&] { return writer.write(path); });

            EXPECT_EQ(StatusOf(path).inode, before.inode) << context;
            EXPECT_EQ(StatusOf(path).owner, before.owner) << context;
            if (what == Left::FolderOwnersFile) {
                EXPECT_EQ(answer, "") << context;
                EXPECT_NE(TempDir::read(path).find(writer.written), std::string::npos) << context;
            } else {
                EXPECT_EQ(answer, Replaced(writer.refused, path, why)) << context;
                EXPECT_EQ(TempDir::read(path), left) << context;
            }
            unlink(path.c_str());
            unlink(target.c_str());
        }
    }
}

// An access list as the kernel keeps it (system.posix_acl_access): version
// 2, then entries of tag, permissions and id.
std::string AccessList(std::initializer_list<std::array<uint32_t, 3>> entries) {
    std::string list;
    const auto put = [&list](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            list += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto &entry : entries) {
        put(entry[0], 2);
        put(entry[1], 2);
        put(entry[2], 4);
    }
    return list;
}

std::string Attribute(const std::string &path, const char *name) {
    char value[256];
    const ssize_t size = lgetxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "<none>" : std::string(value, static_cast<size_t>(size));
}

// A user shares a file of her own with a colleague through an access list:
// the colleague may read and write it, the file's group may not. Rewritten,
// the file keeps the list and its other extended attributes, and so who may
// use it.
TEST_F(SharedFiles, AnAccessListIsKept) {
    constexpr uint32_t kAnyone = 0xFFFFFFFF;
    // user::rw-, user:<colleague>:rw-, group::---, mask::rw-, other::---
    const std::string list = AccessList({{0x01, 6, kAnyone},
                                         {0x02, 6, kOwner},
                                         {0x04, 0, kAnyone},
                                         {0x10, 6, kAnyone},
                                         {0x20, 0, kAnyone}});
    ASSERT_EQ(chown(folder_.c_str(), kMember, kTeam), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    for (const NamedWriter &writer : kNamedWriters) {
        const std::string path = PathOf(writer.name);
        top_.write("team/" + std::string(writer.name), "' the shared text\r\n");
        ASSERT_EQ(chown(path.c_str(), kMember, kTeam), 0);
        ASSERT_EQ(chmod(path.c_str(), 0660), 0);
        if (setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
            ASSERT_TRUE(errno == ENOTSUP) << std::strerror(errno);
            GTEST_SKIP() << "the file system of " << folder_ << " keeps no access lists";
        }
        // Not every file system keeps attributes of the user namespace.
        const bool noted = setxattr(path.c_str(), "user.kel.note", "shared", 6, 0) == 0;

        EXPECT_EQ(AsUser(kMember, [&] { return writer.write(path); }), "") << writer.kind;

        EXPECT_NE(TempDir::read(path).find(writer.written), std::string::npos) << writer.kind;
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), list) << writer.kind;
        if (noted) {
            EXPECT_EQ(Attribute(path, "user.kel.note"), "shared") << writer.kind;
        }
        const auto opens = [&path](int flags) {
            const int fd = open(path.c_str(), flags);
            const std::string answer = fd >= 0 ? "" : std::strerror(errno);
            if (fd >= 0)
                close(fd);
            return answer;
        };
        EXPECT_EQ(AsUser(kOwner, [&] { return opens(O_RDWR); }), "") << writer.kind;
        EXPECT_EQ(AsUser(kOtherMember, [&] { return opens(O_RDONLY); }), "Permission denied")
            << writer.kind;
    }
}

// The access list of a file, as text ("<none>" when it has none beyond its
// mode), read back with libacl.
std::string AccessListText(const std::string &path) {
    acl_t list = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (list == nullptr)
        return std::string("<unreadable: ") + std::strerror(errno) + ">";
    char *text = acl_to_any_text(list, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    const std::string answer = text != nullptr ? text : "<none>";
    acl_free(text);
    acl_free(list);
    return answer;
}

// A new file is made as any program's creating open(..., 0666) makes it in
// its folder: where the folder has a default access list (a colleague may
// write what is made there), the file has that list, whatever the
// file-creation mask; where it has none, the mask decides. Each writer's
// file is compared with a file such an open made beside it, in the same
// process, and the colleague the list names opens it to write.
TEST_F(SharedFiles, ANewFileGetsWhatItsFolderGives) {
    ASSERT_EQ(chown(folder_.c_str(), kMember, kTeam), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    const std::string reference = PathOf("made by open");
    for (bool default_list : {true, false}) {
        if (default_list) {
            acl_t list = acl_from_text(("u::rwx,u:" + std::to_string(kOwner) +
                                        ":rw-,g::r-x,m::rwx,o::r-x")
                                           .c_str());
            ASSERT_NE(list, nullptr);
            const int set = acl_set_file(folder_.c_str(), ACL_TYPE_DEFAULT, list);
            const int error = errno;
            acl_free(list);
            if (set != 0) {
                ASSERT_EQ(error, ENOTSUP) << std::strerror(error);
                GTEST_SKIP() << "the file system of " << folder_ << " keeps no access lists";
            }
        } else {
            ASSERT_EQ(acl_delete_def_file(folder_.c_str()), 0) << std::strerror(errno);
        }
        for (const SharedFile &file : kSharedFiles) {
            for (mode_t mask : {mode_t{022}, mode_t{077}}) {
                const std::string path = PathOf(file.name);
                const std::string context = std::string(file.kind) + " umask 0" +
                                            std::to_string(mask == 022 ? 22 : 77) +
                                            (default_list ? " default list" : " no default list");
                EXPECT_EQ(AsUser(kMember,
                                 [&]() -> std::string {
                                     umask(mask);
                                     const int fd = open(reference.c_str(),
                                                         O_WRONLY | O_CREAT | O_EXCL, 0666);
                                     if (fd < 0)
                                         return "no reference file";
                                     close(fd);
                                     return file.write(path);
                                 }),
                          "")
                    << context;

                EXPECT_EQ(StatusOf(path).mode, StatusOf(reference).mode) << context;
                EXPECT_EQ(AccessListText(path), AccessListText(reference)) << context;
                const std::string opened = AsUser(kOwner, [&path]() -> std::string {
                    const int fd = open(path.c_str(), O_RDWR);
                    if (fd < 0)
                        return std::strerror(errno);
                    close(fd);
                    return "";
                });
                EXPECT_EQ(opened, default_list ? "" : "Permission denied") << context;
                unlink(path.c_str());
                unlink(reference.c_str());
                if (file.beside != nullptr)
                    unlink(PathOf(file.beside).c_str());
            }
        }
    }
}

} // namespace
