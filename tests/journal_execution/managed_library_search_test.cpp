// Where the managed utilities library is looked for: the directories the
// host names, in order, and never the directory the host was started from.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "execution_fixture.hpp"
#include "redo/managed_library_search.hpp"

namespace execution_test {
namespace {

struct SmFree {
    void operator()(char *text) const { SM_free(text); }
};

std::string Found(const char *name = kLibraryName) {
    std::unique_ptr<char, SmFree> path(kel_find_managed_library(name));
    return path ? path.get() : "";
}

TEST(ManagedLibraryName, IsTheHostsName) {
    EXPECT_STREQ(kel_managed_utilities_library_name(), "QXOpen.Utilities.dll");
}

struct PathCase {
    const char *label;
    const char *dll_path;
    const char *root;
    const char *library_path; // LD_LIBRARY_PATH
    const char *path;         // PATH
    const char *expected;
    int notes;
};

void PrintTo(const PathCase &c, std::ostream *os) { *os << c.label; }

class SearchPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SearchPath, FollowsTheHostsVariables) {
    const PathCase &c = GetParam();
    basalt_test::ScopedEnv dll("ZYII_MANAGED_DLL_PATH", c.dll_path);
    basalt_test::ScopedEnv root("ZYII_ROOT_DIR", c.root);
    basalt_test::ScopedEnv libraries("LD_LIBRARY_PATH", c.library_path);
    basalt_test::ScopedEnv programs("PATH", c.path);
    basalt_test::ClearReports();
    EXPECT_EQ(kel_managed_library_search_path(), c.expected);
    int notes = 0;
    for (const basalt_test::Report &report : basalt_test::Reports())
        if (report.kind == basalt_test::ReportKind::Note) {
            ++notes;
            EXPECT_NE(report.text.find("relative directory"), std::string::npos) << report.text;
        }
    EXPECT_EQ(notes, c.notes);
}

const PathCase kPaths[] = {
    {"DllPathAlone", "/opt/qx/a;/opt/qx/b", nullptr, "/l", "/p", "/opt/qx/a;/opt/qx/b", 0},
    {"RootAlone", nullptr, "/opt/qx", "/l", "/p", "/opt/qx\\managed", 0},
    {"DllPathThenRoot", "/opt/a", "/opt/qx", "/l", "/p", "/opt/a;/opt/qx\\managed", 0},
    {"EmptyDllPathThenRoot", "", "/opt/qx", "/l", "/p", "/opt/qx\\managed", 0},
    {"WindowsStyleRoot", nullptr, "\\qx", nullptr, nullptr, "\\qx\\managed", 0},
    {"RelativeDirectoriesAreRefused", "lib;/opt/a;./x", "qx", "/l", "/p", "/opt/a", 3},
    {"NeitherVariable", nullptr, nullptr, "/l1::rel", "/p1:.:/p2:", "/l1;/p1;/p2", 0},
    {"NeitherVariableNorSystemPath", nullptr, nullptr, nullptr, nullptr, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Managed, SearchPath, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase> &info) {
                             return std::string(info.param.label);
                         });

class LibrarySearch : public ExecutionTest {
protected:
    // Makes a directory (and its parents) under the test's directory.
    std::string Dir(const std::string &name) {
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
    std::string Plant(const std::string &dir) {
        const std::string path = dir + "/" + kLibraryName;
        WriteFile(path, "planted");
        return path;
    }
};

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
    EXPECT_EQ(Found("Other.dll"), "");
}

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

// A library planted in the directory the host runs in is never loaded,
// even when the system path names that directory relatively.
TEST_F(LibrarySearch, CurrentDirectoryIsNeverSearched) {
    Plant(m_dir);
    char *cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    {
        basalt_test::ScopedEnv dll("ZYII_MANAGED_DLL_PATH", nullptr);
        basalt_test::ScopedEnv library_path("LD_LIBRARY_PATH", ".");
        basalt_test::ScopedEnv path("PATH", ":/usr/bin");
        EXPECT_EQ(Found(), "");
        const Orv::Error::Exception error = [&] {
            try {
                Run("say NO_MAIN");
            } catch (const Orv::Error::Exception &raised) {
                return raised;
            }
            return Orv::Error::Exception(0, "", nullptr, 0);
        }();
        EXPECT_EQ(error.askCode(), 3520020);
        basalt_test::ScopedEnv relative("ZYII_MANAGED_DLL_PATH", ".");
        EXPECT_EQ(Found(), "");
    }
    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
}

TEST_F(LibrarySearch, PathLongerThanTheFirstBufferIsFound) {
    std::string deep = "d";
    while (m_dir.size() + deep.size() < 300)
        deep += "/directory_of_some_length";
    const std::string path = Plant(Dir(deep));
    ASSERT_GT(path.size(), 260u);
    basalt_test::ScopedEnv dll("ZYII_MANAGED_DLL_PATH", (m_dir + "/" + deep).c_str());
    EXPECT_EQ(Found(), path);
}

} // namespace
} // namespace execution_test
