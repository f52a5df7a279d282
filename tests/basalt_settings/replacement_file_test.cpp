// The permissions of a file put in place of another: its owner's choice is
// kept; a neighbour's earlier file is written in place, keeping its owner's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "basalt/replacement_file.hpp"
#include "support/temp_dir.hpp"

namespace {

using Orv::System::ReplacementFile;

TEST(ReplacementFilePermissions, TheEarlierFilesPermissionsAreKept) {
    if (geteuid() != 0)
        GTEST_SKIP() << "an earlier file of another user needs root to make";
    const mode_t mask = umask(022);
    const struct {
        const char *what;
        bool earlier;
        mode_t earlier_mode;
        uid_t earlier_owner;
        mode_t expected;
        bool in_place;
    } cases[] = {
        {"a new file", false, 0, 0, 0644, false},
        {"the owner's restricted file", true, 0600, 0, 0600, false},
        {"the owner's set-user-id file", true, 04755, 0, 0755, false},
        {"a neighbour's world-writable file", true, 0666, 65534, 0666, true},
    };
    for (const auto &c : cases) {
        TempDir folder;
        const std::string path = folder.file("target");
        if (c.earlier) {
            folder.write("target", "earlier\n");
            ASSERT_EQ(chown(path.c_str(), c.earlier_owner, 0), 0) << c.what;
            ASSERT_EQ(chmod(path.c_str(), c.earlier_mode), 0) << c.what;
        }
        {
            ReplacementFile file(path.c_str());
            EXPECT_EQ(file.InPlace(), c.in_place) << c.what;
            ASSERT_TRUE(file.Write("new\n") && file.Commit()) << c.what << ": " << file.Failure();
        }
        struct stat status;
        ASSERT_EQ(stat(path.c_str(), &status), 0) << c.what;
        EXPECT_EQ(status.st_mode & 07777, c.expected) << c.what;
        EXPECT_EQ(status.st_uid, c.earlier ? c.earlier_owner : 0u) << c.what;
        EXPECT_EQ(TempDir::read(path), "new\n") << c.what;
    }
    umask(mask);
}

} // namespace
