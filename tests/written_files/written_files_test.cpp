// Every file the library writes, on a full disk, against a link a neighbour
// planted at its name and against what the earlier file's owner asked for:
// the library answers as it documents, no other file changes, nothing
// half-written is presented as complete, an earlier file of that name stays
// whole, and a file its user may not write is never replaced. One row per
// kind of file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/registry.h"
#include "basalt/testing.h"
#include "engine/journal/journal_file.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/profiling.h"
#include "kelcore/test_print.hpp"
#include "support/child_process.hpp"
#include "support/reports.hpp"
#include "support/temp_dir.hpp"
#include "file_status.hpp"

namespace {

enum class Trouble {
    FullDisk,
    PlantedLink,
    // The earlier file has no write permission at all (the writer is root).
    ReadOnlyFile,
    // The earlier file is root's, and the writer is another user who may
    // write the folder but not the file.
    NotTheUsersFile,
    // The earlier file belongs to a group the writer (root) may give.
    ForeignGroup,
    // The earlier file is the writer's own, in a group the writer is not in
    // (an administrator gave it).
    GroupOutOfReach,
    // The file's name is 250 bytes long (a file system takes 255).
    LongName,
    // The writer may not add to the folder, but owns the earlier file.
    UnwritableFolder,
};

// A group that neither root's nor nobody's files are in.
constexpr gid_t kForeignGroup = 33;

// The troubles in which the writer answers with a failure.
bool Refused(Trouble trouble) {
    return trouble == Trouble::FullDisk || trouble == Trouble::ReadOnlyFile ||
           trouble == Trouble::NotTheUsersFile;
}

// Why the writer says it failed.
std::string Why(Trouble trouble) {
    switch (trouble) {
    case Trouble::FullDisk:
        return "File too large";
    case Trouble::ReadOnlyFile:
        return "the file is read-only";
    default:
        return "Permission denied";
    }
}

// Room on the full disk: less than any file written here, and less than the
// earlier file of each row, which therefore cannot grow either.
constexpr long kFullDiskBytes = 16;

std::string ReadFile(const std::string &path) { return TempDir::read(path); }

bool IsPlainFile(const std::string &path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "" when the reports of that kind are exactly the expected ones.
std::string Expect(basalt_test::ReportKind kind, const std::vector<std::string> &expected) {
    const std::vector<std::string> texts = kel_test::ReportTexts(kind);
    if (texts == expected)
        return "";
    std::string out = "reports:";
    for (const std::string &text : texts)
        out += "\n  " + text;
    return out;
}

std::string WriteJournal(const std::string &path, Trouble trouble) {
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    KEL_set_file_format(KEL_FILE_FORMAT_UTF8);
    KEL_set_journal_file(path.c_str());
    basalt_test::ClearReports();
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    if (!KEL_is_recording())
        return "recording did not start";
    KEL_printf("x = 1\n");
    KEL_set_journal_state(Orv::Kel::JournalState());
    if (Refused(trouble))
        return Expect(basalt_test::ReportKind::Note,
                      {"KEL - journal file " + path + " could not be opened: " + Why(trouble)});
    // The link is replaced by the journal.
    if (!IsPlainFile(path) || ReadFile(path).find("x = 1\r\n") == std::string::npos)
        return "no journal at " + path + ": " + ReadFile(path);
    return Expect(basalt_test::ReportKind::Note, {});
}

std::string WriteProfile(const std::string &path, Trouble trouble) {
    KEL_set_profile_filename(path.c_str());
    basalt_test::ClearReports();
    KEL_start_profiling();
    KEL_stop_profiling();
    if (trouble == Trouble::FullDisk)
        return Expect(basalt_test::ReportKind::Internal,
                      {"could not write profile file " + path + ": File too large"});
    if (Refused(trouble))
        return Expect(basalt_test::ReportKind::Internal,
                      {"could not open profile file " + path + ": " + Why(trouble)});
    const std::string text = ReadFile(path);
    if (!IsPlainFile(path) || text.size() < 18 || text.substr(text.size() - 18) != "</JournalProfile>\n")
        return "no profile at " + path + ": " + text;
    return Expect(basalt_test::ReportKind::Internal, {});
}

std::string WriteRegistry(const std::string &path, Trouble trouble) {
    basalt_test::SetRegistryFile(path.c_str());
    basalt_test::ClearReports();
    const int result = REG_store_int("Written", "Value", 2);
    if (!Refused(trouble) && trouble != Trouble::PlantedLink) {
        if (result != REG_OK || basalt_test::RegistryValue("Written", "Value") != 2)
            return "the store answered " + std::to_string(result);
        return Expect(basalt_test::ReportKind::Note, {});
    }
    if (result != REG_STORE_FAILED)
        return "the store answered " + std::to_string(result);
    if (Refused(trouble))
        return Expect(basalt_test::ReportKind::Note,
                      {"registry file " + path + " could not be written (" + Why(trouble) +
                       "); nothing is stored"});
    return Expect(basalt_test::ReportKind::Note,
                  {"registry lock file " + path +
                   ".lock could not be opened (Too many levels of symbolic links); nothing is "
                   "stored"});
}

std::string WriteSystemLog(const std::string &path, Trouble trouble) {
    // What the log says on standard error is read back through a pipe.
    int told[2];
    if (pipe(told) != 0 || dup2(told[1], STDERR_FILENO) < 0)
        return "no pipe for standard error";
    fcntl(told[0], F_SETFL, O_NONBLOCK);
    setenv("BASALT_SYSLOG_FILE", path.c_str(), 1);
    basalt_test::ReopenSyslog();
    ERROR_note("w.cpp", 1, "a line to keep");
    std::string stderr_text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(told[0], buffer, sizeof buffer)) > 0)
        stderr_text.append(buffer, static_cast<size_t>(n));
    const std::string line = "Note: a line to keep (w.cpp:1)\n";
    if (trouble == Trouble::FullDisk) {
        const std::string failure =
            "the system log " + path + " could not be written (File too large)";
        if (stderr_text.find(failure) == std::string::npos ||
            stderr_text.find(line) == std::string::npos)
            return "standard error: " + stderr_text;
        return "";
    }
    const char *instead = ERROR_ask_system_log_name();
    const std::string why =
        "system log " + path + " could not be opened: Too many levels of symbolic links";
    if (instead == nullptr || path == instead)
        return "the log was not moved";
    const std::string text = ReadFile(instead);
    if (text.find(why) == std::string::npos || text.find(line) == std::string::npos ||
        stderr_text.find(why) == std::string::npos)
        return std::string(instead) + ": " + text + "standard error: " + stderr_text;
    return "";
}

std::string WriteTestLog(const std::string &path, Trouble trouble) {
    basalt_test::ClearReports();
    // A fallback chosen before does not outlive a log that cannot be opened.
    KEL_test_print_custom_data("before", "the log");
    std::string raised;
    try {
        KEL_test_set_output_file(path.c_str(), 2);
    } catch (const Orv::Error::Exception &error) {
        raised = std::to_string(error.askCode()) + ": " + error.askMessage();
    }
    if (Refused(trouble)) {
        if (raised != "3520033: Cannot open " + path)
            return "raised: " + raised;
        if (KEL_test_is_printing())
            return "a stream is still current";
        return Expect(basalt_test::ReportKind::Note,
                      {"Test log " + path + " could not be opened: " + Why(trouble)});
    }
    if (!raised.empty())
        return raised;
    KEL_test_print_method_start("Written");
    KEL_test_print_method_end("Written");
    KEL_test_close_output_file();
    const std::string text = ReadFile(path);
    if (!IsPlainFile(path) || text.find("<method name=\"Written\">") == std::string::npos ||
        text.size() < 12 || text.substr(text.size() - 12) != "</document>\n")
        return "no test log at " + path + ": " + text;
    return Expect(basalt_test::ReportKind::Internal, {});
}

std::string WriteTextFile(const std::string &path, Trouble trouble) {
    basalt_test::ClearReports();
    const int code = KEL_write_file(path.c_str(), "x = 1\ny = 2\nz = 3\n", KEL_FILE_FORMAT_UTF8);
    if (Refused(trouble)) {
        // A file that was made but not written whole is an I/O error.
        const int expected = trouble == Trouble::FullDisk ? 3615002 : 3615003;
        if (code != expected)
            return "answered " + std::to_string(code);
        return Expect(basalt_test::ReportKind::Note,
                      {"KEL - file " + path + " could not be written: " + Why(trouble)});
    }
    if (code != 0)
        return "answered " + std::to_string(code);
    if (!IsPlainFile(path) || ReadFile(path) != "\xEF\xBB\xBFx = 1\r\ny = 2\r\nz = 3\r\n")
        return "no file at " + path + ": " + ReadFile(path);
    return Expect(basalt_test::ReportKind::Note, {});
}

// What a file's owner asked for, met by every writer that replaces a file.
const std::vector<Trouble> kOwnersWishes = {Trouble::ReadOnlyFile, Trouble::NotTheUsersFile,
                                            Trouble::ForeignGroup, Trouble::GroupOutOfReach,
                                            Trouble::LongName,     Trouble::UnwritableFolder};

struct WrittenFile {
    const char *kind;
    const char *name;    // in the test's folder
    const char *planted; // where the neighbour's link goes: the name itself unless told
    const char *earlier; // an earlier file of that name
    std::vector<std::string> also_made; // files the writer may make beside it
    // Writes the file through the library, in a child process; "" when the
    // library answered as it documents for the trouble.
    std::string (*write)(const std::string &path, Trouble trouble);
    // The troubles besides a full disk and a planted link this file meets.
    std::vector<Trouble> meets;
};

void PrintTo(const WrittenFile &file, std::ostream *os) { *os << file.kind; }

const WrittenFile kWrittenFiles[] = {
    {"journal",
     "journal.vb",
     nullptr,
     "' an earlier journal, kept whole when no new one fits\r\n",
     {},
     WriteJournal,
     kOwnersWishes},
    {"profile",
     "calls.profile",
     nullptr,
     "<JournalProfile version=\"earlier\" user=\"kept\" time=\"whole\">\n</JournalProfile>\n",
     {},
     WriteProfile,
     kOwnersWishes},
    // A link at the store's own name is followed by design (a user may keep
    // the store elsewhere); the lock file beside it is what a neighbour can
    // plant.
    {"registry",
     "registry",
     "registry.lock",
     "# basalt registry: [key] lines, then name=value lines\n[Earlier]\nValue=1\n",
     {"registry.lock"},
     WriteRegistry,
     {Trouble::ReadOnlyFile, Trouble::NotTheUsersFile, Trouble::ForeignGroup,
      Trouble::GroupOutOfReach, Trouble::LongName}},
    {"system_log",
     "system.log",
     nullptr,
     "Note: an earlier process's line (e.cpp:1)\n",
     {},
     WriteSystemLog,
     {}},
    {"test_log",
     "log.xml",
     nullptr,
     "<?xml version=\"1.0\"?>\n<document>\n<!-- an earlier log -->\n</document>\n",
     {},
     WriteTestLog,
     kOwnersWishes},
    {"write_file",
     "text.vb",
     nullptr,
     "\xEF\xBB\xBF' an earlier text, kept whole\r\n",
     {},
     WriteTextFile,
     kOwnersWishes},
};

// A folder of the test's own for one kind of file, with the child's
// temporary folder in it: a system log written instead of a refused one
// goes there.
class FileFolder {
protected:
    void Prepare(const WrittenFile &file, const std::string &prefix = "") {
        file_ = &file;
        prefix_ = prefix;
        std::filesystem::create_directory(PathOf("tmp"));
    }

    std::string PathOf(const std::string &name) const { return folder_.file(name); }
    // The file's name in the folder.
    std::string Name() const { return prefix_ + file_->name; }

    // Writes the file in a child, as root or as the unprivileged user.
    std::string Write(Trouble trouble, long file_size_limit, bool as_nobody = false) {
        const std::string path = PathOf(Name());
        const std::string tmp = PathOf("tmp");
        const WrittenFile &file = *file_;
        return kel_test::RunInChild(
            [&]() -> std::string {
                setenv("TMPDIR", tmp.c_str(), 1);
                if (as_nobody && !kel_test::BecomeNobody())
                    return "could not become nobody";
                return file.write(path, trouble);
            },
            file_size_limit);
    }

    // The names in the folder that are none of the allowed ones.
    std::set<std::string> Strangers(std::set<std::string> allowed) const {
        allowed.insert("tmp");
        for (const std::string &made : file_->also_made)
            allowed.insert(prefix_ + made);
        std::set<std::string> strangers;
        for (const auto &entry : std::filesystem::directory_iterator(folder_.path()))
            if (allowed.count(entry.path().filename().string()) == 0)
                strangers.insert(entry.path().filename().string());
        return strangers;
    }

    TempDir folder_;
    const WrittenFile *file_ = nullptr;
    std::string prefix_;
};

class WrittenFiles : public FileFolder, public ::testing::TestWithParam<WrittenFile> {
protected:
    void SetUp() override { Prepare(GetParam()); }
};

TEST_P(WrittenFiles, FullDiskKeepsTheEarlierFileWhole) {
    const WrittenFile &file = GetParam();
    std::ofstream(PathOf(file.name), std::ios::binary) << file.earlier;
    ASSERT_GT(std::string(file.earlier).size(), static_cast<size_t>(kFullDiskBytes));
    EXPECT_EQ(Write(Trouble::FullDisk, kFullDiskBytes), "");
    EXPECT_EQ(ReadFile(PathOf(file.name)), file.earlier);
    EXPECT_EQ(Strangers({file.name}), std::set<std::string>{}) << "a partial file is left";
}

TEST_P(WrittenFiles, PlantedLinkChangesNoOtherFile) {
    const WrittenFile &file = GetParam();
    const std::string planted = file.planted != nullptr ? file.planted : file.name;
    const std::string victim = PathOf("victim");
    std::ofstream(victim, std::ios::binary) << "a neighbour's file\n";
    ASSERT_EQ(symlink(victim.c_str(), PathOf(planted).c_str()), 0);
    EXPECT_EQ(Write(Trouble::PlantedLink, kel_test::kNoFileSizeLimit), "");
    EXPECT_EQ(ReadFile(victim), "a neighbour's file\n");
    EXPECT_EQ(Strangers({file.name, planted, "victim"}), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryKind, WrittenFiles, ::testing::ValuesIn(kWrittenFiles),
                         [](const auto &info) { return std::string(info.param.kind); });

// One kind of file in one of the troubles it meets.
struct OwnersCase {
    const WrittenFile *file;
    Trouble trouble;
};

const char *TroubleName(Trouble trouble) {
    switch (trouble) {
    case Trouble::FullDisk:
        return "full_disk";
    case Trouble::PlantedLink:
        return "planted_link";
    case Trouble::ReadOnlyFile:
        return "read_only_file";
    case Trouble::NotTheUsersFile:
        return "not_the_users_file";
    case Trouble::ForeignGroup:
        return "foreign_group";
    case Trouble::GroupOutOfReach:
        return "group_out_of_reach";
    case Trouble::LongName:
        return "long_name";
    case Trouble::UnwritableFolder:
        return "unwritable_folder";
    }
    return "trouble";
}

void PrintTo(const OwnersCase &c, std::ostream *os) {
    *os << c.file->kind << " " << TroubleName(c.trouble);
}

std::vector<OwnersCase> OwnersCases() {
    std::vector<OwnersCase> cases;
    for (const WrittenFile &file : kWrittenFiles)
        for (Trouble trouble : file.meets)
            cases.push_back(OwnersCase{&file, trouble});
    return cases;
}

class OwnersWishes : public FileFolder, public ::testing::TestWithParam<OwnersCase> {
protected:
    void SetUp() override {
        const OwnersCase &c = GetParam();
        // A 250-byte name.
        Prepare(*c.file, c.trouble == Trouble::LongName
                             ? std::string(250 - std::strlen(c.file->name), 'n')
                             : std::string());
    }
};

TEST_P(OwnersWishes, FileIsWrittenOrRefusedAsItsOwnerAsked) {
    const OwnersCase &c = GetParam();
    const std::string path = PathOf(Name());
    std::ofstream(path, std::ios::binary) << c.file->earlier;
    bool as_nobody = false;
    switch (c.trouble) {
    case Trouble::ReadOnlyFile:
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        break;
    case Trouble::NotTheUsersFile:
        // The folder takes anyone's new files; the file is root's own.
        ASSERT_EQ(chmod(folder_.path().c_str(), 0777), 0);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        as_nobody = true;
        break;
    case Trouble::ForeignGroup:
        ASSERT_EQ(chown(path.c_str(), 0, kForeignGroup), 0);
        ASSERT_EQ(chmod(path.c_str(), 0660), 0);
        break;
    case Trouble::GroupOutOfReach:
        ASSERT_EQ(chmod(folder_.path().c_str(), 0777), 0);
        ASSERT_EQ(chown(path.c_str(), kel_test::kNobody, kForeignGroup), 0);
        ASSERT_EQ(chmod(path.c_str(), 0660), 0);
        as_nobody = true;
        break;
    case Trouble::UnwritableFolder:
        // root's folder, open to all but for adding files; nobody's file in it.
        ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
        ASSERT_EQ(chown(path.c_str(), kel_test::kNobody, kel_test::kNobody), 0);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        as_nobody = true;
        break;
    default:
        break;
    }
    if (as_nobody) {
        ASSERT_EQ(chmod(PathOf("tmp").c_str(), 0777), 0);
    }
    const FileStatus before = StatusOf(path);

    EXPECT_EQ(Write(c.trouble, kel_test::kNoFileSizeLimit, as_nobody), "");

    const FileStatus after = StatusOf(path);
    EXPECT_EQ(Strangers({Name()}), std::set<std::string>{});
    if (Refused(c.trouble)) {
        EXPECT_EQ(ReadFile(path), c.file->earlier);
        EXPECT_EQ(after.inode, before.inode);
        EXPECT_EQ(after.mode, before.mode);
        return;
    }
    switch (c.trouble) {
    case Trouble::ForeignGroup:
        EXPECT_EQ(after.group, kForeignGroup);
        EXPECT_EQ(after.mode, 0660u);
        break;
    case Trouble::GroupOutOfReach:
        // A new file could not have the group the file had: the file is
        // written in place, and its group may still use it.
        EXPECT_EQ(after.inode, before.inode) << "the file was not written in place";
        EXPECT_EQ(after.owner, kel_test::kNobody);
        EXPECT_EQ(after.group, kForeignGroup);
        EXPECT_EQ(after.mode, 0660u);
        break;
    case Trouble::UnwritableFolder:
        EXPECT_EQ(after.inode, before.inode) << "the file was not written in place";
        EXPECT_EQ(after.owner, kel_test::kNobody);
        break;
    default:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, OwnersWishes, ::testing::ValuesIn(OwnersCases()),
                         [](const auto &info) {
                             return std::string(info.param.file->kind) + "_" +
                                    TroubleName(info.param.trouble);
                         });

} // namespace
