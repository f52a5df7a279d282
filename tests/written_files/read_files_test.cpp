// The files the library reads as journals: only a regular file is read,
// anything else is refused with its path named, and a file that cannot be
// read is an error, never an empty journal. One row per kind of trouble,
// each read by every reader.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "kelcore/journal_file.h"
#include "support/child_process.hpp"
#include "support/reports.hpp"
#include "support/temp_dir.hpp"

namespace {

struct ReadTrouble {
    const char *name;
    // Makes the thing at path; answers its path (which may lie elsewhere).
    std::string (*make)(const std::string &path);
    bool as_nobody;
    const char *why; // the reason the system log gives
    int read_code;   // what KEL_read_file answers
};

void PrintTo(const ReadTrouble &trouble, std::ostream *os) {
    *os << trouble.name;
}

std::string MakeFifo(const std::string &path) {
    return mkfifo(path.c_str(), 0666) == 0 ? path : "";
}

std::string MakeFolder(const std::string &path) {
    return mkdir(path.c_str(), 0755) == 0 ? path : "";
}

std::string Device(const std::string &) {
    return "/dev/null";
}

// root's own file, which the unprivileged user may not read.
std::string MakeUnreadable(const std::string &path) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return "";
    std::fputs("' a journal\r\n", file);
    std::fclose(file);
    return chmod(path.c_str(), 0600) == 0 ? path : "";
}

// A regular file whose every read fails.
std::string Unreadable(const std::string &) {
    return "/proc/self/mem";
}

const ReadTrouble kTroubles[] = {
    // Opening a FIFO to read would wait for a writer for ever.
    {"fifo", MakeFifo, false, "it is not a file", 3615032},
    {"folder", MakeFolder, false, "it is not a file", 3615032},
    {"device", Device, false, "it is not a file", 3615032},
    {"unreadable_file", MakeUnreadable, true, "Permission denied", 3615032},
    {"read_error", Unreadable, false, "Input/output error", 3615002},
};

class ReadFiles : public ::testing::TestWithParam<ReadTrouble> {
protected:
    TempDir folder_;
};

TEST_P(ReadFiles, EveryReaderRefusesWhatIsNoReadableFile) {
    const ReadTrouble &trouble = GetParam();
    const std::string path = trouble.make(folder_.file("journal.vb"));
    ASSERT_FALSE(path.empty());
    const std::string verdict = kel_test::RunInChild([&]() -> std::string {
        // A reader that waits is a failure too.
        alarm(20);
        if (trouble.as_nobody && !kel_test::BecomeNobody())
            return "could not become nobody";
        basalt_test::ClearReports();
        std::string out;
        KEL_file_format_t format = KEL_FILE_FORMAT_UTF16BE;
        if (KEL_get_journal_format(path.c_str(), &format) != 1 || format != KEL_FILE_FORMAT_UTF16BE)
            out += "a format was found; ";
        int count = -1;
        char **lines = reinterpret_cast<char **>(&count);
        const int code = KEL_read_file(path.c_str(), &count, &lines);
        if (code != trouble.read_code || count != 0 || lines != nullptr)
            out += "KEL_read_file answered " + std::to_string(code) + " with " +
                   std::to_string(count) + " lines; ";
        char *text = SM_string_copy("untouched");
        const int as_string = KEL_read_file_as_string(path.c_str(), &text);
        if (as_string != trouble.read_code || text != nullptr)
            out += "KEL_read_file_as_string answered " + std::to_string(as_string) + "; ";
        SM_free(text);
        const std::string note = "KEL - journal " + path + " could not be read: " + trouble.why;
        const std::vector<std::string> notes = kel_test::ReportTexts(basalt_test::ReportKind::Note);
        if (notes != std::vector<std::string>{note, note}) {
            out += "notes:";
            for (const std::string &text : notes)
                out += "\n  " + text;
        }
        return out;
    });
    EXPECT_EQ(verdict, "");
}

INSTANTIATE_TEST_SUITE_P(EveryTrouble, ReadFiles, ::testing::ValuesIn(kTroubles),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
