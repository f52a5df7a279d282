#include "engine/journal/replacement_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace Orv {
namespace Kel {
namespace internal {

namespace {

// The process's file-creation mask, read without changing it (umask(2)
// would, for a moment, for every thread).
mode_t creation_mask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

// Renaming over a file needs only its folder's permission; writing it in
// place needs the file's own. A file its owner kept from being written (no
// write bit at all, honoured even for root, who could write it anyway) or
// that the process's user may not write is left as it is: "" when it may be
// written, otherwise why not.
std::string why_not_writable(const std::string &path, const struct stat &earlier) {
    if ((earlier.st_mode & 0222) == 0)
        return "the file is read-only";
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return std::strerror(errno);
    return "";
}

} // namespace

ReplacementFile::ReplacementFile(const char *target) : target_(target != nullptr ? target : "") {
    if (target_.empty()) {
        Fail("the file has no name");
        return;
    }
    mode_t mode = 0666 & ~creation_mask();
    struct stat earlier;
    bool earlier_file = false;
    if (lstat(target_.c_str(), &earlier) == 0) {
        if (S_ISREG(earlier.st_mode)) {
            const std::string refused = why_not_writable(target_, earlier);
            if (!refused.empty()) {
                Fail(refused.c_str());
                return;
            }
            earlier_file = true;
            mode = earlier.st_mode & 0777;
        } else if (!S_ISLNK(earlier.st_mode)) {
            Fail("the name is held by something that is not a file");
            return;
        }
    }
    // A new file would be the writer's own: another user's file (a team
    // member's, in the team's folder) is written where it is, as is a file
    // with other names, which a new file would part from.
    if (earlier_file && (earlier.st_uid != geteuid() || earlier.st_nlink > 1)) {
        OpenInPlace(earlier);
        return;
    }
    const int fd = MakeTemporary();
    if (fd < 0) {
        const int error = errno;
        // A folder shared by several users may hold one writable file for
        // each and take no new ones: such a file is written where it is.
        if (earlier_file && (error == EACCES || error == EPERM))
            OpenInPlace(earlier);
        else
            Fail(std::strerror(error));
        return;
    }
    // The group that could read or write the earlier file cannot be given
    // to the new one: no group gains what it did not have.
    if (earlier_file && fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) != 0)
        mode &= 0700;
    stream_ = fdopen(fd, "w+b");
    if (stream_ == nullptr) {
        Fail(std::strerror(errno));
        close(fd);
        return;
    }
    if (fchmod(fd, mode) != 0)
        Fail(std::strerror(errno));
}

// "<folder>/.kel-XXXXXX": as short as it can be, so that any name the folder
// takes can be replaced.
int ReplacementFile::MakeTemporary() {
    const std::string::size_type slash = target_.rfind('/');
    temporary_ =
        (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + ".kel-XXXXXX";
    const int fd = mkostemp(&temporary_[0], O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        temporary_.clear();
    return fd;
}

void ReplacementFile::OpenInPlace(const struct stat &earlier) {
    const int fd = open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        Fail(std::strerror(errno));
        return;
    }
    struct stat now;
    if (fstat(fd, &now) != 0 || now.st_dev != earlier.st_dev || now.st_ino != earlier.st_ino) {
        Fail("the file was replaced while it was opened");
        close(fd);
        return;
    }
    if (ftruncate(fd, 0) != 0) {
        Fail(std::strerror(errno));
        close(fd);
        return;
    }
    in_place_ = true;
    stream_ = fdopen(fd, "w+b");
    if (stream_ == nullptr) {
        Fail(std::strerror(errno));
        close(fd);
    }
}

ReplacementFile::~ReplacementFile() {
    if (stream_ != nullptr)
        std::fclose(stream_);
    if (!placed_ && !temporary_.empty())
        unlink(temporary_.c_str());
}

bool ReplacementFile::Fail(const char *reason) {
    if (failure_.empty())
        failure_ = reason;
    return false;
}

bool ReplacementFile::Write(std::string_view bytes) {
    if (stream_ == nullptr)
        return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size())
        return Fail(std::strerror(errno));
    return true;
}

bool ReplacementFile::Commit(bool keep_open) {
    if (stream_ == nullptr || !failure_.empty())
        return Fail("the file could not be made");
    if (std::fflush(stream_) != 0)
        return Fail(std::strerror(errno));
    if (std::ferror(stream_) != 0)
        return Fail("a write failed");
    if (fsync(fileno(stream_)) != 0)
        return Fail(std::strerror(errno));
    if (!keep_open) {
        const int closed = std::fclose(stream_);
        stream_ = nullptr;
        if (closed != 0)
            return Fail(std::strerror(errno));
    }
    if (!temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0)
        return Fail(std::strerror(errno));
    placed_ = true;
    return true;
}

FILE *ReplacementFile::Release() {
    FILE *stream = placed_ ? stream_ : nullptr;
    if (stream != nullptr)
        stream_ = nullptr;
    return stream;
}

} // namespace internal
} // namespace Kel
} // namespace Orv
