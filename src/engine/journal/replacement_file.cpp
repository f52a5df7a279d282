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

} // namespace

ReplacementFile::ReplacementFile(const char *target) : target_(target != nullptr ? target : "") {
    if (target_.empty()) {
        Fail("the file has no name");
        return;
    }
    mode_t mode = 0666 & ~creation_mask();
    struct stat earlier;
    if (lstat(target_.c_str(), &earlier) == 0) {
        // An earlier file of the process's own user keeps its permissions; one
        // a neighbour left gets none of its (a world-writable file planted at
        // the name would otherwise let the neighbour rewrite the new one).
        if (S_ISREG(earlier.st_mode)) {
            if (earlier.st_uid == geteuid())
                mode = earlier.st_mode & 0777;
        } else if (!S_ISLNK(earlier.st_mode)) {
            Fail("the name is held by something that is not a file");
            return;
        }
    }
    temporary_ = target_ + ".XXXXXX";
    const int fd = mkostemp(&temporary_[0], O_CLOEXEC);
    if (fd < 0) {
        temporary_.clear();
        Fail(std::strerror(errno));
        return;
    }
    stream_ = fdopen(fd, "w+b");
    if (stream_ == nullptr) {
        Fail(std::strerror(errno));
        close(fd);
        return;
    }
    if (fchmod(fd, mode) != 0)
        Fail(std::strerror(errno));
}

ReplacementFile::~ReplacementFile() {
    if (stream_ != nullptr)
        std::fclose(stream_);
    if (!in_place_ && !temporary_.empty())
        unlink(temporary_.c_str());
}

bool ReplacementFile::Fail(const char *reason) {
    if (failure_.empty())
        failure_ = reason;
    return false;
}

bool ReplacementFile::Write(const std::string &bytes) {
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
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        return Fail(std::strerror(errno));
    in_place_ = true;
    return true;
}

FILE *ReplacementFile::Release() {
    FILE *stream = in_place_ ? stream_ : nullptr;
    if (stream != nullptr)
        stream_ = nullptr;
    return stream;
}

} // namespace internal
} // namespace Kel
} // namespace Orv
