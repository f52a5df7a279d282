// Where the managed utilities library is looked for: the directories the
// host names, in order, and never the directory the host was started from.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "execution_fixture.hpp"
#include "redo/managed_library_search.hpp"

namespace execution_test {
namespace {

// Deleter so the path returned by kel_find_managed_library is released with SM_free when the
// unique_ptr goes out of scope.
struct SmFree {
    void operator()(char *text) const { SM_free(text); }
};

// Copies the found path into a std::string before the unique_ptr frees it, and gives "" when the
// search returns null, so a test can compare "not found" with EXPECT_EQ.
std::string Found(const char *name = kLibraryName) {
    std::unique_ptr<char, SmFree> path(kel_find_managed_library(name));
    return path ? path.get() : "";
}

TEST(ManagedLibraryName, IsTheHostsName) {
    EXPECT_STREQ(kel_managed_utilities_library_name(), "QXOpen.Utilities.dll");
}

// One row of the directory table: each variable value goes to ScopedEnv as is, null included;
// expected is the kept directories joined with ";" and notes is how many Note reports the search
// must leave.
struct PathCase {
    const char *label;
    const char *dll_path;
    const char *root;
    const char *library_path; // LD_LIBRARY_PATH
    const char *path;         // PATH
    const char *expected;
    int notes;
};

// Lets gtest show only the label when it prints a failing parameter.
void PrintTo(const PathCase &c, std::ostream *os) { *os << c.label; }

class SearchPath : public ::testing::TestWithParam<PathCase> {};

// Puts ";" only between entries, so {"/a", "/b"} gives "/a;/b" and an empty list gives "", the
// value the NeitherVariableNorSystemPath row expects.
std::string Joined(const std::vector<std::string> &dirs) {
    std::string joined;
    for (const std::string &dir : dirs)
        joined += (joined.empty() ? "" : ";") + dir;
    return joined;
}

// Reports are cleared before the call so only notes from this search are counted, and each of them
// must say "is not searched".
TEST_P(SearchPath, FollowsTheHostsVariables) {
    const PathCase &c = GetParam();
    basalt_test::ScopedEnv dll("ZYII_MANAGED_DLL_PATH", c.dll_path);
    basalt_test::ScopedEnv root("ZYII_ROOT_DIR", c.root);
    basalt_test::ScopedEnv libraries("LD_LIBRARY_PATH", c.library_path);
    basalt_test::ScopedEnv programs("PATH", c.path);
    basalt_test::ClearReports();
    EXPECT_EQ(Joined(kel_managed_library_directories()), c.expected);
    int notes = 0;
    for (const basalt_test::Report &report : basalt_test::Reports())
        if (report.kind == basalt_test::ReportKind::Note) {
            ++notes;
            EXPECT_NE(report.text.find("is not searched"), std::string::npos) << report.text;
        }
    EXPECT_EQ(notes, c.notes);
}

// Every value is split on ";" before anything is kept: no empty or relative
// piece reaches the search, whichever variable brings it.
const PathCase kPaths[] = {
    {"DllPathAlone", "/opt/qx/a;/opt/qx/b", nullptr, "/l", "/p", "/opt/qx/a;/opt/qx/b", 0},
    {"RootAlone", nullptr, "/opt/qx", "/l", "/p", "/opt/qx\\managed", 0},
    {"DllPathThenRoot", "/opt/a", "/opt/qx", "/l", "/p", "/opt/a;/opt/qx\\managed", 0},
    {"EmptyDllPathThenRoot", "", "/opt/qx", "/l", "/p", "/opt/qx\\managed", 1},
    {"WindowsStyleRoot", nullptr, "\\qx", nullptr, nullptr, "\\qx\\managed", 0},
    {"RelativeDirectoriesAreRefused", "lib;/opt/a;./x", "qx", "/l", "/p", "/opt/a", 3},
    {"EmptyPiecesAreRefused", ";/opt/a;;", nullptr, "/l", "/p", "/opt/a", 3},
    {"RootWithARelativePiece", nullptr, "/opt/host;.", "/l", "/p", "/opt/host\\managed", 1},
    {"RootOfTwoDirectories", nullptr, "/a;/b", nullptr, nullptr, "/a\\managed;/b\\managed", 0},
    {"NeitherVariable", nullptr, nullptr, "/l1::rel", "/p1:.:/p2:", "/l1;/p1;/p2", 4},
    {"SystemPathEntriesWithPieces", nullptr, nullptr, "/abs;.", "/p;;rel:/q", "/abs;/p;/q", 3},
    {"NeitherVariableNorSystemPath", nullptr, nullptr, nullptr, nullptr, "", 0},
};

// Rows trace like this: in NeitherVariable, LD_LIBRARY_PATH "/l1::rel" splits on ":" into /l1, an
// empty piece and rel, and PATH "/p1:.:/p2:" into /p1, ".", /p2 and an empty piece, so four pieces
// are refused and four notes are left. In RelativeDirectoriesAreRefused, "lib", "./x" and the root
// "qx" are refused, and the system variables are not used because /opt/a was kept.
INSTANTIATE_TEST_SUITE_P(Managed, SearchPath, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase> &info) {
                             // Test names come from the labels, so each label must be unique and
                             // made only of characters gtest allows in a name.
                             return std::string(info.param.label);
                         });

class LibrarySearch : public ExecutionTest {
protected:
    // Makes a directory (and its parents) under the test's directory.
    std::string Dir(const std::string &name) {
        // Creates each prefix in turn, so Dir("root/managed") makes m_dir/root and then
        // m_dir/root/managed and returns the latter; mkdir results are not checked, so a directory
        // that already exists is left as it is.
        std::string path = m_dir;
        std::string::size_type start = 0;
        while (start <= name.size()) {
            std::string::size_type end = name.find('/', start);
            if (end == std::string::npos)
                end = name.size();
            path += "/" + name.substr(start, end - start);
            mkdir(path.c_str(), 0700);
            start = end + 1;
        }
        return path;
    }
    // Writes a placeholder file with the library's name: it is enough for the search to find, but
    // it is not a loadable library.
    std::string Plant(const std::string &dir) {
        const std::string path = dir + "/" + kLibraryName;
        WriteFile(path, "planted");
        return path;
    }
};

// "empty" comes first but holds nothing, so second wins over first by order alone; once the DLL
// path yields no library, the root's managed folder is searched.
TEST_F(LibrarySearch, FirstDirectoryThatHoldsTheLibraryWins) {
    const std::string empty = Dir("empty");
    const std::string first = Dir("first");
    const std::string second = Dir("second");
    const std::string root = Dir("root/managed");
    Plant(first);
    Plant(second);
    const std::string in_root = Plant(root);

    basalt_test::ScopedEnv root_dir("ZYII_ROOT_DIR", (m_dir + "/root").c_str());
    {
        basalt_test::ScopedEnv dll(
            "ZYII_MANAGED_DLL_PATH", (empty + ";" + second + ";" + first).c_str());
        EXPECT_EQ(Found(), second + "/" + kLibraryName);
    }
    {
        basalt_test::ScopedEnv dll("ZYII_MANAGED_DLL_PATH", empty.c_str());
        EXPECT_EQ(Found(), in_root);
    }
    basalt_test::ScopedEnv dll("ZYII_MANAGED_DLL_PATH", nullptr);
    EXPECT_EQ(Found(), in_root);
    // A name that was planted nowhere finds nothing, even with the root set.
    EXPECT_EQ(Found("Other.dll"), "");
}

// With LD_LIBRARY_PATH and PATH both holding the library, the LD_LIBRARY_PATH copy is found, so
// that directory is searched first.
TEST_F(LibrarySearch, WithNeitherVariableTheSystemDirectoriesAreSearched) {
    const std::string libraries = Dir("libraries");
    const std::string programs = Dir("programs");
    const std::string in_programs = Plant(programs);
    basalt_test::ScopedEnv dll("ZYII_MANAGED_DLL_PATH", nullptr);
    basalt_test::ScopedEnv library_path("LD_LIBRARY_PATH", libraries.c_str());
    basalt_test::ScopedEnv path("PATH", programs.c_str());
    EXPECT_EQ(Found(), in_programs);
    const std::string in_libraries = Plant(libraries);
    EXPECT_EQ(Found(), in_libraries);
}

// A working library planted in the directory the host runs in (and in its
// "managed" folder) never runs, whatever the variables name: ".", an empty
// piece, a relative one, each also behind an absolute piece and a ";".
struct PlantedCase {
    const char *label;
    const char *dll_path;
    const char *root;
    const char *library_path; // LD_LIBRARY_PATH
    const char *path;         // PATH
};

void PrintTo(const PlantedCase &c, std::ostream *os) { *os << c.label; }

// Joins the directory fixture with the table parameter.
class PlantedLibrary : public LibrarySearch, public ::testing::WithParamInterface<PlantedCase> {};

// A real copy of the library sits in the working directory and in its managed folder; the test
// changes into m_dir so that ".", empty and relative pieces would all point there.
TEST_P(PlantedLibrary, InTheCurrentDirectoryNeverRuns) {
    const PlantedCase &c = GetParam();
    const std::string library = ReadFile(std::string(kManagedDir) + "/" + kLibraryName);
    ASSERT_FALSE(library.empty());
    WriteFile(PathOf(kLibraryName), library);
    WriteFile(Dir("managed") + "/" + kLibraryName, library);
    const std::string script = Script("planted.vb", "say SCRIPT_RUN\nsay ran");
    // Saved so that the directory can be restored after the variable scopes close; getcwd
    // allocates this buffer, and it is freed at the end of the test.
    char *cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    {
        basalt_test::ScopedEnv dll("ZYII_MANAGED_DLL_PATH", c.dll_path);
        basalt_test::ScopedEnv root("ZYII_ROOT_DIR", c.root);
        basalt_test::ScopedEnv library_path("LD_LIBRARY_PATH", c.library_path);
        basalt_test::ScopedEnv path("PATH", c.path);
        EXPECT_EQ(Found(), "");
        KEL_execute_error_info_s info{-1, 0, nullptr, nullptr};
        // If the library had loaded, the script would say "ran"; instead the run must end with the
        // same code and outcome as the no-library run in OnlyARegularFileIsFound.
        EXPECT_EQ(KEL_execute(script.c_str(), 1, false, &info), 3520020);
        EXPECT_EQ(OutcomeOf(info), (Outcome{5, {}, {}}));
        KEL_execute_error_info_free(&info);
    }
    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
}

// Every other directory named is "/nonexistent", so any find could only come from the working
// directory; "managed/.." resolves back to it.
const PlantedCase kPlanted[] = {
    {"DllPathDot", ".", nullptr, nullptr, nullptr},
    {"DllPathDotAfterAnAbsolutePiece", "/nonexistent;.", nullptr, nullptr, nullptr},
    {"DllPathEmptyPiece", "/nonexistent;", nullptr, nullptr, nullptr},
    {"DllPathRelative", "./", nullptr, nullptr, nullptr},
    {"RootDot", nullptr, ".", nullptr, nullptr},
    {"RootDotAfterAnAbsolutePiece", nullptr, "/nonexistent;.", nullptr, nullptr},
    {"RootEmptyPiece", nullptr, "/nonexistent;", nullptr, nullptr},
    {"LibraryPathDot", nullptr, nullptr, ".", "/nonexistent"},
    {"LibraryPathDotAfterAnAbsolutePiece", nullptr, nullptr, "/nonexistent;.", nullptr},
    {"PathEmptyEntry", nullptr, nullptr, nullptr, ":/nonexistent"},
    {"PathEmptyPiece", nullptr, nullptr, nullptr, "/nonexistent;"},
    {"PathRelative", nullptr, nullptr, "/nonexistent", "/nonexistent;managed/.."},
};

// Named by label, as for SearchPath.
INSTANTIATE_TEST_SUITE_P(Managed, PlantedLibrary, ::testing::ValuesIn(kPlanted),
                         [](const ::testing::TestParamInfo<PlantedCase> &info) {
                             return std::string(info.param.label);
                         });

// Loading a FIFO would wait for a writer for ever: only a regular file is
// a candidate, and the search goes on past anything else.
TEST_F(LibrarySearch, OnlyARegularFileIsFound) {
    const std::string fifo = Dir("fifo");
    const std::string folder = Dir("folder");
    // A FIFO and a directory each carry the library's name, and neither may count as the library.
    ASSERT_EQ(mkfifo((fifo + "/" + kLibraryName).c_str(), 0600), 0);
    Dir(std::string("folder/") + kLibraryName);
    basalt_test::ScopedEnv dll("ZYII_MANAGED_DLL_PATH", (fifo + ";" + folder).c_str());
    basalt_test::ClearReports();
    EXPECT_EQ(Found(), "");
    // With no regular file found, running a script gives the failing result the planted cases also
    // expect.
    EXPECT_EQ(RunOutcome("say NO_MAIN"), (Outcome{5, {}, {}}));
    EXPECT_EQ(m_code, 3520020);
    // The note has to name the FIFO's full path.
    bool noted = false;
    for (const basalt_test::Report &report : basalt_test::Reports())
        noted = noted || (report.kind == basalt_test::ReportKind::Note &&
                          report.text.find(fifo + "/" + kLibraryName +
                                           " is not a regular file") != std::string::npos);
    EXPECT_TRUE(noted);

    const std::string after = Dir("after");
    const std::string library = Plant(after);
    // The same non-candidates, now followed by a real file, show that the search moves past them
    // instead of stopping.
    basalt_test::ScopedEnv more("ZYII_MANAGED_DLL_PATH", (fifo + ";" + folder + ";" + after).c_str());
    EXPECT_EQ(Found(), library);
}

TEST_F(LibrarySearch, PathLongerThanTheFirstBufferIsFound) {
    std::string deep = "d";
    // Each added piece is 25 characters, added until m_dir plus deep reaches 300, so with the
    // library name the path passes 260, which the next assert checks.
    while (m_dir.size() + deep.size() < 300)
        deep += "/directory_of_some_length";
    const std::string path = Plant(Dir(deep));
    ASSERT_GT(path.size(), 260u);
    basalt_test::ScopedEnv dll("ZYII_MANAGED_DLL_PATH", (m_dir + "/" + deep).c_str());
    EXPECT_EQ(Found(), path);
}

} // namespace
} // namespace execution_test
