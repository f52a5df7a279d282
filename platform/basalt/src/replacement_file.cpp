#include "basalt/replacement_file.hpp"

#include <fcntl.h>
#include <stdio_ext.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace Orv {
namespace System {

namespace {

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

// The user's name and number, or the number alone.
std::string user_named(uid_t uid) {
    struct passwd entry;
    struct passwd *found = nullptr;
    std::vector<char> buffer(4096);
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return std::string(entry.pw_name) + " (uid " + std::to_string(uid) + ")";
    return "uid " + std::to_string(uid);
}

// In a sticky folder anyone may write (/tmp), a file that is neither the
// user's nor the folder's owner's was put there by someone else, who may
// read and change whatever is written into it: the kernel refuses such a
// file to a creating open, and it is refused here too. "" when it may be
// written in place, otherwise why not.
std::string why_planted(const std::string &path, const struct stat &file) {
    if (file.st_uid == geteuid())
        return "";
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
        return std::strerror(errno);
    if ((status.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) ||
        file.st_uid == status.st_uid)
        return "";
    return "it belongs to " + user_named(file.st_uid) + " in a sticky folder anyone may write";
}

// The names of a file's extended attributes; an empty list on a file system
// without them. False when they cannot be read.
bool attribute_names(const std::string &path, int fd, std::vector<std::string> *names) {
    names->clear();
    const auto list = [&](char *into, size_t size) {
        return fd >= 0 ? flistxattr(fd, into, size) : llistxattr(path.c_str(), into, size);
    };
    const ssize_t size = list(nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    std::vector<char> text(static_cast<size_t>(size));
    const ssize_t got = list(text.data(), text.size());
    if (got < 0)
        return false;
    for (const char *name = text.data(); name < text.data() + got; name += std::strlen(name) + 1)
        names->emplace_back(name);
    return true;
}

// Gives the new file exactly the earlier file's extended attributes, its
// access control list among them: false when that cannot be done.
bool copy_extended_attributes(const std::string &from, int to) {
    std::vector<std::string> names, new_names;
    if (!attribute_names(from, -1, &names) || !attribute_names("", to, &new_names))
        return false;
    // What the new file took from its folder (a default access list) and
    // the earlier one did not have.
    for (const std::string &name : new_names)
        if (std::find(names.begin(), names.end(), name) == names.end() &&
            fremovexattr(to, name.c_str()) != 0)
            return false;
    for (const std::string &name : names) {
        const ssize_t size = lgetxattr(from.c_str(), name.c_str(), nullptr, 0);
        std::vector<char> value(static_cast<size_t>(std::max<ssize_t>(size, 0)));
        if (size < 0 || lgetxattr(from.c_str(), name.c_str(), value.data(), value.size()) != size ||
            fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// Room for size bytes from the file's start, so that its rewriting cannot
// run out of disk or quota half-way: 0, or why not. On a file system that
// cannot reserve room the file is written without.
int reserve_room(int fd, std::size_t size) {
    if (size == 0)
        return 0;
    const int error = posix_fallocate(fd, 0, static_cast<off_t>(size));
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL ? 0 : error;
}

} // namespace

ReplacementFile::ReplacementFile(const char *target, std::size_t size)
    : target_(target != nullptr ? target : "") {
    if (target_.empty()) {
        Fail("the file has no name");
        return;
    }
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
        } else if (!S_ISLNK(earlier.st_mode)) {
            Fail("the name is held by something that is not a file");
            return;
        } else {
            // Someone else's link in a sticky folder anyone may write is
            // refused as their file is.
            const std::string refused = why_planted(target_, earlier);
            if (!refused.empty()) {
                Fail(refused.c_str());
                return;
            }
        }
    }
    // A new file would be the writer's own: another user's file (a team
    // member's, in the team's folder) is written where it is, as is a file
    // with other names, which a new file would part from.
    if (earlier_file && (earlier.st_uid != geteuid() || earlier.st_nlink > 1)) {
        OpenInPlace(earlier, size);
        return;
    }
    // In place of an earlier file, the new one is the user's alone until it
    // has the earlier one's access; otherwise it is made as any new file.
    const int fd = MakeTemporary(earlier_file ? 0600 : 0666);
    if (fd < 0) {
        const int error = errno;
        // A folder shared by several users may hold one writable file for
        // each and take no new ones: such a file is written where it is.
        if (earlier_file && (error == EACCES || error == EPERM))
            OpenInPlace(earlier, size);
        else
            Fail(std::strerror(error));
        return;
    }
    // The earlier file's group (one an administrator gave it, which the
    // user may not give), access list, other extended attributes and mode
    // go with its text: where the new file cannot have them, the earlier
    // file is written in place.
    if (earlier_file && (fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) != 0 ||
                         !copy_extended_attributes(target_, fd) ||
                         fchmod(fd, earlier.st_mode & 0777) != 0)) {
        close(fd);
        unlink(temporary_.c_str());
        temporary_.clear();
        OpenInPlace(earlier, size);
        return;
    }
    stream_ = fdopen(fd, "w+b");
    if (stream_ == nullptr) {
        Fail(std::strerror(errno));
        close(fd);
    }
}

// "<folder>/.kel-XXXXXX": as short as it can be, so that any name the folder
// takes can be replaced. Made exclusively (never through a link planted
// there), with the mode given, so that the folder's default access list or
// the file-creation mask applies as to any file made in it.
int ReplacementFile::MakeTemporary(mode_t mode) {
    static const char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string::size_type slash = target_.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        std::string name = folder + ".kel-";
        for (unsigned char r : random)
            name += kLetters[r % (sizeof kLetters - 1)];
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0) {
            temporary_ = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

void ReplacementFile::OpenInPlace(const struct stat &earlier, std::size_t size) {
    const int fd = open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        Fail(std::strerror(errno));
        return;
    }
    struct stat now;
    std::string refused;
    if (fstat(fd, &now) != 0 || now.st_dev != earlier.st_dev || now.st_ino != earlier.st_ino)
        refused = "the file was replaced while it was opened";
    else
        refused = why_planted(target_, now);
    if (!refused.empty()) {
        Fail(refused.c_str());
        close(fd);
        return;
    }
    // Readers that take the file's shared lock wait until the new text is
    // whole.
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            Fail(std::strerror(errno));
            close(fd);
            return;
        }
    }
    in_place_ = true;
    // A text of known size is written over the earlier one once its room
    // is there; a streamed one cannot wait for that.
    const int error =
        size == kStreamed ? (ftruncate(fd, 0) == 0 ? 0 : errno) : reserve_room(fd, size);
    if (error != 0) {
        Fail(std::strerror(error));
        close(fd);
        return;
    }
    emptied_ = size == kStreamed;
    written_over_ = !emptied_;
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
    // Written over, the earlier text is spoilt by any failure from now on.
    emptied_ = emptied_ || written_over_;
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
    if (written_over_ && ftruncate(fileno(stream_), ftello(stream_)) != 0)
        return Fail(std::strerror(errno));
    if (fsync(fileno(stream_)) != 0)
        return Fail(std::strerror(errno));
    // The text is whole: its readers need wait no longer (the close lets
    // the lock go otherwise).
    if (in_place_ && keep_open)
        flock(fileno(stream_), LOCK_UN);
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

bool LeaveAsKilled(FILE *stream, off_t length) {
    __fpurge(stream);
    const int fd = fileno(stream);
    const bool cut = ftruncate(fd, length) == 0;
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool detached = nowhere >= 0 && dup2(nowhere, fd) == fd;
    if (nowhere >= 0)
        close(nowhere);
    return cut && detached;
}

} // namespace System
} // namespace Orv
