// File-name functions and the SearchPathA look-alike.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "basalt/cfi.h"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/win_search_path.h"
#include "support/temp_dir.hpp"

namespace {

// An SM string taken over by the test; freed at scope end.
struct SmText {
    // Filled through &p by the call under test; the destructor passes it to SM_free whatever it
    // holds, so results are freed even when an ASSERT leaves the test early.
    char *p = nullptr;
    ~SmText() { SM_free(p); }
    // A null result prints as "<null>", so it never compares equal to an expected text, not even
    // to the "" expected for a missing directory.
    std::string str() const { return p ? p : "<null>"; }
};

// One row of the split table: the directory and file a split should give, and what
// CFI_get_simple_name should return for the same spec.
struct SplitCase {
    const char *label;
    const char *spec;
    const char *directory;
    const char *file;
    int simple_name_status; // 0: the simple name is `file`
};

// gtest calls this to print the parameter in failure messages; only the spec is printed, and the
// label already names the instance.
void PrintTo(const SplitCase &c, std::ostream *os) {
    *os << c.spec;
}

class CfiSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CfiSplit, SplitsOnBothSeparators) {
    const SplitCase &c = GetParam();
    // Each spec is run with both values of the second argument, and the same results are expected
    // from each.
    for (int mode : {0, -1}) {
        SmText dir, file;
        // The split itself succeeds for every row, even for a trailing separator or an empty spec;
        // only the simple-name call reports those.
        ASSERT_EQ(CFI_split_filespec(c.spec, mode, &dir.p, &file.p), 0);
        EXPECT_EQ(dir.str(), c.directory);
        EXPECT_EQ(file.str(), c.file);
        // Both parts must be storage-manager blocks, the empty ones included.
        EXPECT_EQ(SM_validate(dir.p), 0);
        EXPECT_EQ(SM_validate(file.p), 0);

        SmText name;
        // When the simple-name call fails, its out pointer must be left null, not holding a
        // partial name.
        EXPECT_EQ(CFI_get_simple_name(c.spec, mode, &name.p), c.simple_name_status);
        if (c.simple_name_status == 0)
            EXPECT_EQ(name.str(), c.file);
        else
            EXPECT_EQ(name.p, nullptr);
    }
}

// The split is at the last separator of either kind. For "mixed/dir\b.c.vb" that is the backslash,
// giving "mixed/dir" and "b.c.vb"; dots play no part. A root separator stays as the directory
// ("/x.vb" gives "/"), while a trailing one is dropped ("dir/" gives "dir"). The last argument
// names each instance by its label.
INSTANTIATE_TEST_SUITE_P(
    Table, CfiSplit,
    ::testing::Values(
        SplitCase{"Backslashes", "D:\\tests\\case1.vb", "D:\\tests", "case1.vb", 0},
        SplitCase{"Slashes", "/tmp/tests/case1.vb", "/tmp/tests", "case1.vb", 0},
        SplitCase{"MixedLastIsBackslash", "mixed/dir\\b.c.vb", "mixed/dir", "b.c.vb", 0},
        SplitCase{"NoExtension", "dir\\sub/name", "dir\\sub", "name", 0},
        SplitCase{"NoDirectory", "journal", "", "journal", 0},
        SplitCase{"SlashRoot", "/x.vb", "/", "x.vb", 0},
        SplitCase{"BackslashRoot", "\\x.vb", "\\", "x.vb", 0},
        SplitCase{"TrailingBackslash", "D:\\tests\\", "D:\\tests", "", CFI_ERR_NO_FILE_NAME},
        SplitCase{"TrailingSlash", "dir/", "dir", "", CFI_ERR_NO_FILE_NAME},
        SplitCase{"Empty", "", "", "", CFI_ERR_EMPTY}),
    [](const ::testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.label); });

// A null out pointer for the split skips that part. A null spec is refused.
TEST(CfiSplit, EitherPartMayBeSkippedAndNullIsRefused) {
    SmText file;
    ASSERT_EQ(CFI_split_filespec("a\\b.vb", -1, nullptr, &file.p), 0);
    EXPECT_EQ(file.str(), "b.vb");
    // Out pointers are cleared on failure, whatever they held.
    static char sentinel[] = "untouched";
    // A non-null sentinel shows the out pointer is overwritten with null on failure rather than
    // left as it was.
    char *dir = sentinel;
    EXPECT_EQ(CFI_split_filespec(nullptr, -1, &dir, nullptr), CFI_ERR_NULL_ARGUMENT);
    EXPECT_EQ(dir, nullptr);
    dir = sentinel;
    EXPECT_EQ(CFI_get_simple_name(nullptr, 0, &dir), CFI_ERR_NULL_ARGUMENT);
    EXPECT_EQ(dir, nullptr);
    // Unlike the split, the simple-name call treats a null out pointer as an error.
    EXPECT_EQ(CFI_get_simple_name("a", 0, nullptr), CFI_ERR_NULL_ARGUMENT);
}

// A newline makes a spec invalid. Length is limited both for the whole spec (5000 characters) and
// for the file name part (300 after "dir/").
TEST(CfiValidate, Table) {
    struct Case {
        std::string spec;
        int status;
    } cases[] = {
        {"D:\\tests\\case1.vb", 0},
        {"journal.java", 0},
        {"", CFI_ERR_EMPTY},
        {"dir/", CFI_ERR_NO_FILE_NAME},
        {"bad\nname.vb", CFI_ERR_BAD_CHARACTER},
        {"dir/" + std::string(300, 'n'), CFI_ERR_TOO_LONG},
        {std::string(5000, 'p'), CFI_ERR_TOO_LONG},
    };
    // The spec is streamed with each failure so the failing row can be seen.
    for (const Case &c : cases)
        EXPECT_EQ(CFI_validate_file_specification(c.spec.c_str(), 0), c.status) << c.spec;
    EXPECT_EQ(CFI_validate_file_specification(nullptr, 0), CFI_ERR_NULL_ARGUMENT);
}

// An existing link resolves to its target, while a spec that names nothing on disk comes back
// unchanged as a new storage-manager block.
TEST(CfiResolveLink, ResolvesExistingLinksAndKeepsOtherSpecs) {
    TempDir dir;
    std::string target = dir.write("target.vb", "x");
    std::string link = dir.file("link.vb");
    // The link holds the target's absolute path.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    SmText resolved;
    ASSERT_EQ(CFI_resolve_link(link.c_str(), -1, &resolved.p), 0);
    // The expected value is canonicalised, so a temporary folder reached through links still
    // compares equal.
    EXPECT_EQ(resolved.str(), std::filesystem::canonical(target).string());

    SmText windows;
    ASSERT_EQ(CFI_resolve_link("D:\\tests\\case1.vb", -1, &windows.p), 0);
    EXPECT_EQ(windows.str(), "D:\\tests\\case1.vb");
    EXPECT_EQ(SM_validate(windows.p), 0);

    SmText none;
    // A null spec fails with a nonzero code and leaves the out pointer null.
    EXPECT_NE(CFI_resolve_link(nullptr, -1, &none.p), 0);
    EXPECT_EQ(none.p, nullptr);
}

// root/managed holds the library as a file; other/ holds a directory of the same name, which a
// search must pass over.
class SearchPath : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.file("root/managed"));
        std::filesystem::create_directories(dir_.file("other/QXOpen.Utilities.dll"));
        library_ = dir_.write("root/managed/QXOpen.Utilities.dll", "not really");
    }
    TempDir dir_;
    std::string library_;
};

// The entries are separated by ';'. The last entry joins root and "managed" with a backslash, and
// the file is still found there, so a backslash counts as a directory separator.
TEST_F(SearchPath, FindsAlongSemicolonPathWithBackslashDirectory) {
    // ZYII_ROOT_DIR + "\managed", after a directory that holds a directory of
    // that name (never found) and one that does not exist.
    std::string path =
        dir_.file("missing") + ";" + dir_.file("other") + ";" + dir_.file("root") + "\\managed";
    char buffer[260];
    char *file_part = nullptr;
    unsigned n = SearchPathA(path.c_str(), "QXOpen.Utilities.dll", nullptr, sizeof buffer, buffer,
                             &file_part);
    // On success the return is the length of the path written, not counting the terminating zero.
    ASSERT_EQ(n, library_.size());
    EXPECT_EQ(std::string(buffer), library_);
    // file_part points inside buffer, at the file name.
    EXPECT_STREQ(file_part, "QXOpen.Utilities.dll");
}

// With a null path the search starts in the current directory. The result is still absolute, as
// the leading '/' check shows.
TEST_F(SearchPath, StandardOrderStartsInTheCurrentDirectory) {
    std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir_.file("root/managed"));
    char buffer[260];
    unsigned n =
        SearchPathA(nullptr, "QXOpen.Utilities.dll", nullptr, sizeof buffer, buffer, nullptr);
    // The working directory is restored before any ASSERT can return, so a failure does not leave
    // the process inside the temporary folder.
    std::filesystem::current_path(cwd);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::filesystem::canonical(buffer), std::filesystem::canonical(library_));
    EXPECT_EQ(buffer[0], '/');
}

// "QXOpen.Utilities" already has an extension (".Utilities"), so ".dll" is not added and nothing
// is found. "plain" has none, so "plain.dll" is found even though "plain" exists.
TEST_F(SearchPath, ExtensionBufferSizeAndMisses) {
    std::string path = dir_.file("root/managed");
    char buffer[260];
    // The extension is added only to a name without one.
    EXPECT_EQ(SearchPathA(path.c_str(), "QXOpen.Utilities", ".dll", sizeof buffer, buffer, nullptr),
              0u);
    dir_.write("root/managed/plain", "");
    dir_.write("root/managed/plain.dll", "");
    ASSERT_GT(SearchPathA(path.c_str(), "plain", ".dll", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(std::filesystem::path(buffer).filename(), "plain.dll");

    // Too small a buffer: the size needed, zero included, and nothing written.
    char small[8] = "keep";
    // When the buffer is too small, the return is the size needed (library_.size() + 1). This is
    // always larger than a success return, so a caller can tell the two apart by comparing the
    // result with the buffer size.
    EXPECT_EQ(
        SearchPathA(path.c_str(), "QXOpen.Utilities.dll", nullptr, sizeof small, small, nullptr),
        library_.size() + 1);
    EXPECT_STREQ(small, "keep");

    // A missing file, a null name and an empty path list each give 0; an empty list is not treated
    // like a null one.
    EXPECT_EQ(SearchPathA(path.c_str(), "absent.dll", nullptr, sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(SearchPathA(path.c_str(), nullptr, nullptr, sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(SearchPathA("", "QXOpen.Utilities.dll", nullptr, sizeof buffer, buffer, nullptr), 0u);
    // An absolute name is checked as it is.
    EXPECT_EQ(SearchPathA(nullptr, library_.c_str(), nullptr, sizeof buffer, buffer, nullptr),
              library_.size());
}

} // namespace
