// Every file the library writes, on a full disk and against a link a
// neighbour planted at its name: the library answers as it documents, no
// other file changes, nothing half-written is presented as complete, and an
// earlier file of that name stays whole. One row per kind of file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
#include "kelcore/test_compare.hpp"
#include "kelcore/test_print.hpp"
#include "support/child_process.hpp"
#include "support/reports.hpp"
#include "support/temp_dir.hpp"

namespace {

enum class Trouble { FullDisk, PlantedLink };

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
    if (trouble == Trouble::FullDisk)
        return Expect(basalt_test::ReportKind::Note,
                      {"KEL - journal file " + path + " could not be opened: File too large"});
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
    const std::string text = ReadFile(path);
    if (!IsPlainFile(path) || text.size() < 18 || text.substr(text.size() - 18) != "</JournalProfile>\n")
        return "no profile at " + path + ": " + text;
    return Expect(basalt_test::ReportKind::Internal, {});
}

std::string WriteRegistry(const std::string &path, Trouble trouble) {
    basalt_test::SetRegistryFile(path.c_str());
    basalt_test::ClearReports();
    const int result = REG_store_int("Written", "Value", 2);
    if (result != REG_STORE_FAILED)
        return "the store answered " + std::to_string(result);
    if (trouble == Trouble::FullDisk)
        return Expect(basalt_test::ReportKind::Note,
                      {"registry file " + path +
                       ": its new copy could not be written (File too large); nothing is stored"});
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
    KEL_test_set_output_file(path.c_str(), 2);
    KEL_test_print_method_start("Written");
    KEL_test_print_method_end("Written");
    KEL_test_close_output_file();
    if (trouble == Trouble::FullDisk)
        return Expect(basalt_test::ReportKind::Internal,
                      {"Test log " + path + " could not be written: File too large"});
    const std::string text = ReadFile(path);
    if (!IsPlainFile(path) || text.find("<method name=\"Written\">") == std::string::npos ||
        text.size() < 12 || text.substr(text.size() - 12) != "</document>\n")
        return "no test log at " + path + ": " + text;
    return Expect(basalt_test::ReportKind::Internal, {});
}

// A log compared with itself: its line-numbered copy is written at the name
// and removed when the comparison ends.
std::string WriteLineNumberedCopy(const std::string &path, Trouble trouble) {
    const std::string log = path.substr(0, path.size() - std::string("_xln").size());
    basalt_test::ClearReports();
    std::string raised = "nothing raised";
    try {
        KEL_test_compare_output(log.c_str(), log.c_str());
    } catch (const Orv::Error::Exception &error) {
        raised = std::to_string(error.askCode()) + ": " + error.askMessage();
    }
    if (trouble == Trouble::FullDisk) {
        if (raised != "3520033: could not write " + path)
            return raised;
        return Expect(basalt_test::ReportKind::Internal, {"could not write " + path});
    }
    if (raised != "nothing raised")
        return raised;
    if (access(path.c_str(), F_OK) == 0 || errno != ENOENT)
        return "the copy " + path + " was left";
    return Expect(basalt_test::ReportKind::Internal, {});
}

struct WrittenFile {
    const char *kind;
    const char *name;    // in the test's folder
    const char *planted; // where the neighbour's link goes: the name itself unless told
    const char *earlier; // an earlier file of that name
    std::vector<std::string> also_made; // files the writer may make beside it
    // A file the writer reads, made beside the name before it runs.
    struct {
        const char *name;
        const char *text;
    } reads;
    // Writes the file through the library, in a child process; "" when the
    // library answered as it documents for the trouble.
    std::string (*write)(const std::string &path, Trouble trouble);
};

void PrintTo(const WrittenFile &file, std::ostream *os) { *os << file.kind; }

const WrittenFile kWrittenFiles[] = {
    {"journal", "journal.vb", nullptr, "' an earlier journal, kept whole when no new one fits\r\n",
     {}, {}, WriteJournal},
    {"profile", "calls.profile", nullptr,
     "<JournalProfile version=\"earlier\" user=\"kept\" time=\"whole\">\n</JournalProfile>\n", {},
     {}, WriteProfile},
    // A link at the store's own name is followed by design (a user may keep
    // the store elsewhere); the lock file beside it is what a neighbour can
    // plant.
    {"registry", "registry", "registry.lock",
     "# basalt registry: [key] lines, then name=value lines\n[Earlier]\nValue=1\n",
     {"registry.lock"}, {}, WriteRegistry},
    {"system_log", "system.log", nullptr, "Note: an earlier process's line (e.cpp:1)\n", {}, {},
     WriteSystemLog},
    {"test_log", "log.xml", nullptr,
     "<?xml version=\"1.0\"?>\n<document>\n<!-- an earlier log -->\n</document>\n", {}, {},
     WriteTestLog},
    // The line-numbered copy of a log the comparison reads.
    {"line_numbered_copy", "log.xml_xln", nullptr,
     "<?xml version=\"1.0\"?>\n<document>\n<!-- an earlier copy -->\n</document>\n", {},
     {"log.xml", "<?xml version=\"1.0\"?>\n<document>\n<object type=\"int\" value=\"1\" >\n"
                 "</object>\n</document>\n"},
     WriteLineNumberedCopy},
};

class WrittenFiles : public ::testing::TestWithParam<WrittenFile> {
protected:
    // The child's temporary folder: a system log written instead of a
    // refused one goes there.
    void SetUp() override {
        std::filesystem::create_directory(PathOf("tmp"));
        if (GetParam().reads.name != nullptr)
            folder_.write(GetParam().reads.name, GetParam().reads.text);
    }

    std::string PathOf(const std::string &name) const { return folder_.file(name); }

    std::string Write(Trouble trouble, long file_size_limit) {
        const WrittenFile &file = GetParam();
        const std::string path = PathOf(file.name);
        const std::string tmp = PathOf("tmp");
        return kel_test::RunInChild(
            [&] {
                setenv("TMPDIR", tmp.c_str(), 1);
                return file.write(path, trouble);
            },
            file_size_limit);
    }

    // The names in the folder that are none of the allowed ones.
    std::set<std::string> Strangers(std::set<std::string> allowed) const {
        allowed.insert("tmp");
        allowed.insert(GetParam().also_made.begin(), GetParam().also_made.end());
        if (GetParam().reads.name != nullptr)
            allowed.insert(GetParam().reads.name);
        std::set<std::string> strangers;
        for (const auto &entry : std::filesystem::directory_iterator(folder_.path()))
            if (allowed.count(entry.path().filename().string()) == 0)
                strangers.insert(entry.path().filename().string());
        return strangers;
    }

    TempDir folder_;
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

} // namespace
