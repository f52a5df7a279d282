// Who may read and write a file, and which file it is: what a writer must
// leave as it found it.
#ifndef KELCORE_TESTS_WRITTEN_FILES_FILE_STATUS_HPP
#define KELCORE_TESTS_WRITTEN_FILES_FILE_STATUS_HPP

#include <sys/stat.h>

#include <string>

struct FileStatus {
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
};

// The name itself, not what a link there points at; all zero when nothing is there.
inline FileStatus StatusOf(const std::string &path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return FileStatus{};
    return FileStatus{info.st_ino, info.st_uid, info.st_gid, info.st_mode & 07777, info.st_nlink};
}

#endif
