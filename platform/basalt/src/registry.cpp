// The registry of the current user as a small text file.
//
// File layout (UTF-8 or any bytes, one item a line):
//   # comment lines (kept when the file is rewritten)
//   [key]
//   name=value
// Keys and names are written with the bytes '%', '[', ']', '=', '#' and the
// control characters as %XX, so that any text survives a round trip; a
// key's backslashes stay as they are. A line that cannot be read is skipped
// with a note in the system log, and a file holding such a line is never
// rewritten (a store into it fails): it may be no registry at all, and
// nothing a user wrote by hand is changed; comment lines keep their bytes. A
// store through a symbolic link writes the link's target. The store is
// written to a file made exclusively beside it and renamed over it, or in
// place where a new file would change who may read or write it; the lock
// file beside it is never opened through a link, since anyone who can write
// the folder could plant one there.
#include "basalt/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/testing_settings.h"

namespace {

constexpr const char *kHeader = "# basalt registry: [key] lines, then name=value lines";

using Values = std::map<std::string, int>;

struct Store {
    std::map<std::string, Values> keys;
    std::vector<std::string> comments;
};

struct RegistryState {
    std::mutex mutex;
    // Test overrides: a file path, or an in-memory store.
    std::optional<std::string> fixed_path;
    bool in_memory = false;
    Store memory;
    // The user has no home folder, and that was said.
    bool homeless_told = false;
};

RegistryState &state() {
    static RegistryState *s = new RegistryState;
    return *s;
}

bool must_escape(unsigned char c) {
    return c < 0x20 || c == 0x7f || c == '%' || c == '[' || c == ']' || c == '=' || c == '#';
}

std::string escape(const std::string &text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (must_escape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> unescape(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        int hi = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::optional<int> parse_value(const std::string &text) {
    if (text.empty())
        return std::nullopt;
    errno = 0;
    char *end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return static_cast<int>(v);
}

// The home folder of the process's user: HOME when it names one, otherwise
// the password database's (services and cron jobs often run without HOME).
// Nothing when neither has one: a relative name would be the current folder,
// where anyone could have planted a store.
std::optional<std::string> home_folder() {
    const char *home = getenv("HOME");
    if (home != nullptr && *home == '/')
        return std::string(home);
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return std::string(found->pw_dir);
    return std::nullopt;
}

std::optional<std::string> default_path() {
    const char *xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return std::string(xdg) + "/basalt/registry";
    std::optional<std::string> home = home_folder();
    if (!home)
        return std::nullopt;
    return *home + "/.config/basalt/registry";
}

// The file in use, or nothing for the in-memory store: chosen by a test,
// or the user has no home folder (said once).
std::optional<std::string> current_path(RegistryState &s, bool *is_default) {
    *is_default = false;
    if (s.in_memory)
        return std::nullopt;
    if (s.fixed_path)
        return s.fixed_path;
    const char *env = getenv("BASALT_REGISTRY_FILE");
    if (env && *env)
        return std::string(env);
    std::optional<std::string> path = default_path();
    if (!path) {
        if (!s.homeless_told)
            ERROR_note(__FILE__, __LINE__,
                       "registry: user %u has no home folder; values are kept in memory for "
                       "this process only",
                       static_cast<unsigned>(geteuid()));
        s.homeless_told = true;
        return std::nullopt;
    }
    *is_default = true;
    return path;
}

// mkdir -p of the directory that holds path, private to the user.
void make_parent_dirs(const std::string &path) {
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string dir = path.substr(0, pos);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

// Reads the store file. A missing file is an empty store; a file that
// exists but cannot be read answers false (so that nobody overwrites it).
// *all_read tells whether every line was a registry line.
bool read_store(const std::string &path, Store *store, bool *all_read = nullptr) {
    if (all_read != nullptr)
        *all_read = true;
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    FILE *f = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!f) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        return error == ENOENT;
    }
    std::string line;
    const std::string *key = nullptr;
    int number = 0;
    auto bad_line = [&](const std::string &) {
        ERROR_note(__FILE__, __LINE__, "registry file %s: line %d cannot be read; skipped",
                   path.c_str(), number);
        if (all_read != nullptr)
            *all_read = false;
    };
    auto handle_line = [&](std::string text) {
        ++number;
        if (!text.empty() && text[0] == '#') {
            if (text != kHeader)
                store->comments.push_back(text);
            return;
        }
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty())
            return;
        if (text[0] == '[') {
            std::optional<std::string> k;
            if (text.back() == ']')
                k = unescape(text.substr(1, text.size() - 2));
            if (!k) {
                key = nullptr;
                bad_line(text);
                return;
            }
            key = &store->keys.emplace(*k, Values()).first->first;
            return;
        }
        size_t eq = text.find('=');
        std::optional<std::string> name;
        std::optional<int> value;
        if (eq != std::string::npos) {
            name = unescape(text.substr(0, eq));
            value = parse_value(text.substr(eq + 1));
        }
        if (!key || !name || !value) {
            bad_line(text);
            return;
        }
        store->keys[*key][*name] = *value;
    };
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n') {
            handle_line(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    bool ok = !ferror(f);
    fclose(f);
    if (!line.empty())
        handle_line(line);
    return ok;
}

std::string render(const Store &store) {
    std::string out = std::string(kHeader) + "\n";
    for (const std::string &c : store.comments)
        out += c + "\n";
    for (const auto &[key, values] : store.keys) {
        if (values.empty())
            continue;
        out += "[" + escape(key) + "]\n";
        for (const auto &[name, value] : values)
            out += escape(name) + "=" + std::to_string(value) + "\n";
    }
    return out;
}

bool write_all(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Room for the new text from the file's start, so that a full disk or
// quota leaves the earlier text whole: 0, or why not. A file system that
// cannot reserve room is written without.
int reserve_room(int fd, size_t size) {
    const int error = size == 0 ? 0 : posix_fallocate(fd, 0, static_cast<off_t>(size));
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL ? 0 : error;
}

// Writes the store into the earlier file itself, which keeps its owner,
// group, mode, other names and extended attributes; it is opened without
// following a link, and written over once the new text has its room.
bool write_in_place(const std::string &path, const struct stat &earlier, const Store &store) {
    const std::string text = render(store);
    // Read and write: where the file system cannot reserve room, the C library
    // does it by reading and writing the file.
    const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat now;
    const char *failure = nullptr;
    int error = 0;
    if (fd < 0)
        failure = strerror(errno);
    else if (fstat(fd, &now) != 0 || now.st_dev != earlier.st_dev || now.st_ino != earlier.st_ino)
        failure = "the file was replaced while it was opened";
    else if ((error = reserve_room(fd, text.size())) != 0)
        failure = strerror(error);
    if (failure != nullptr) {
        ERROR_note(__FILE__, __LINE__, "registry file %s could not be %s (%s); nothing is stored",
                   path.c_str(), error != 0 ? "written" : "opened", failure);
        if (fd >= 0)
            close(fd);
        return false;
    }
    bool ok = write_all(fd, text) && ftruncate(fd, static_cast<off_t>(text.size())) == 0 &&
              fsync(fd) == 0;
    error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok)
        ERROR_note(__FILE__, __LINE__, "registry file %s could not be written (%s)", path.c_str(),
                   strerror(error));
    return ok;
}

// Writes the whole store to a new file beside it and renames that over it;
// a failure is noted with its reason and leaves the store as it was. Where
// a new file would change who may read or write the store (another user's
// store, as in a folder a team shares, or one with other names), or the
// folder takes no new file, or it has extended attributes (an access
// list) a new file would not, the store is written in place instead.
bool write_store(const std::string &path, const Store &store) {
    struct stat earlier;
    const bool exists = lstat(path.c_str(), &earlier) == 0;
    if (exists && !S_ISREG(earlier.st_mode)) {
        ERROR_note(__FILE__, __LINE__, "registry file %s is not a file; nothing is stored",
                   path.c_str());
        return false;
    }
    // Renaming over the store needs only its folder's permission: a store
    // its owner keeps from being written (no write bit at all, even for
    // root) or that the user may not write is left as it is.
    if (exists && ((earlier.st_mode & 0222) == 0 ||
                   faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)) {
        ERROR_note(__FILE__, __LINE__,
                   "registry file %s may not be written (%s); nothing is stored", path.c_str(),
                   (earlier.st_mode & 0222) == 0 ? "the file is read-only" : strerror(errno));
        return false;
    }
    // A short name of its own beside the store, so that a store of any name
    // the folder takes can be replaced.
    const size_t slash = path.rfind('/');
    std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                       ".registry-XXXXXX";
    // A store with an access list or other extended attributes keeps them.
    if (exists && (earlier.st_uid != geteuid() || earlier.st_nlink > 1 ||
                   llistxattr(path.c_str(), nullptr, 0) > 0))
        return write_in_place(path, earlier, store);
    int fd = mkostemp(&temp[0], O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && exists && (errno == EACCES || errno == EPERM))
        return write_in_place(path, earlier, store);
    // The new store keeps the group of the old one where it can; it is the
    // user's alone (0600) either way.
    if (fd >= 0 && exists && fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
    }
    const char *step = "could not be made";
    bool ok = fd >= 0;
    if (ok) {
        step = "could not be written";
        ok = write_all(fd, render(store)) && fsync(fd) == 0;
        ok = close(fd) == 0 && ok;
    }
    if (ok) {
        step = "could not replace the store";
        ok = rename(temp.c_str(), path.c_str()) == 0;
    }
    if (ok)
        return true;
    const int error = errno;
    if (fd >= 0)
        unlink(temp.c_str());
    ERROR_note(__FILE__, __LINE__, "registry file %s: its new copy %s (%s); nothing is stored",
               path.c_str(), step, strerror(error));
    return false;
}

// Holds an exclusive lock on "<path>.lock" for a read-modify-write.
class FileLock {
public:
    explicit FileLock(const std::string &path) {
        const std::string name = path + ".lock";
        // Its group may open it too (a team sharing a store in its folder);
        // it holds nothing.
        fd_ = open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0660);
        // Another user's lock file (a team member stored before) is locked
        // as well through a descriptor that only reads it.
        if (fd_ < 0 && errno == EACCES) {
            fd_ = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0)
                errno = EACCES;
        }
        if (fd_ < 0)
            ERROR_note(__FILE__, __LINE__, "registry lock file %s could not be opened (%s); "
                       "nothing is stored", name.c_str(), strerror(errno));
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0)
            close(fd_); // releases the lock
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The file a path names: a symbolic link is followed (also to a target that
// does not exist yet), so that the rename of a store lands on the target
// and the link stays.
std::string resolve_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        ssize_t n = readlink(path.c_str(), target.data(), target.size() - 1);
        if (n < 0)
            return path;
        std::string next(target.data(), static_cast<size_t>(n));
        if (next.empty() || next[0] != '/') {
            const size_t slash = path.rfind('/');
            next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
        }
        path = next;
    }
    return path;
}

// Runs change over the current store and saves it; answers change's result,
// or REG_STORE_FAILED when the store could not be read or written, or the
// file holds lines that are not registry lines.
template <typename Change> int modify_store(Change change) {
    RegistryState &s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    bool is_default = false;
    std::optional<std::string> path = current_path(s, &is_default);
    if (!path)
        return change(s.memory);
    if (is_default)
        make_parent_dirs(*path);
    const std::string file = resolve_links(*path);
    FileLock lock(file);
    if (!lock.held())
        return REG_STORE_FAILED;
    Store store;
    bool all_read = true;
    if (!read_store(file, &store, &all_read))
        return REG_STORE_FAILED;
    if (!all_read) {
        ERROR_note(__FILE__, __LINE__,
                   "registry file %s holds lines that are not registry lines; it is left as it "
                   "is and nothing is stored",
                   file.c_str());
        return REG_STORE_FAILED;
    }
    int result = change(store);
    if (result != REG_OK)
        return result;
    return write_store(file, store) ? REG_OK : REG_STORE_FAILED;
}

std::optional<int> lookup(const char *key, const char *name) {
    RegistryState &s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    bool is_default = false;
    std::optional<std::string> path = current_path(s, &is_default);
    Store file_store;
    const Store *store = &s.memory;
    if (path) {
        if (!read_store(*path, &file_store))
            return std::nullopt;
        store = &file_store;
    }
    auto k = store->keys.find(key);
    if (k == store->keys.end())
        return std::nullopt;
    auto v = k->second.find(name);
    if (v == k->second.end())
        return std::nullopt;
    return v->second;
}

} // namespace

int REG_ask_int(const char *key, const char *name, int *value, int default_value) {
    if (!value || !key || !name) {
        ERROR_internal(__FILE__, __LINE__, "REG_ask_int: null key, name or value");
        if (value)
            *value = default_value;
        return REG_BAD_ARGUMENT;
    }
    std::optional<int> found = lookup(key, name);
    *value = found ? *found : default_value;
    return found ? REG_OK : REG_NOT_FOUND;
}

int REG_store_int(const char *key, const char *name, int value) {
    if (!key || !name) {
        ERROR_internal(__FILE__, __LINE__, "REG_store_int: null key or name");
        return REG_BAD_ARGUMENT;
    }
    return modify_store([&](Store &store) {
        store.keys[key][name] = value;
        return REG_OK;
    });
}

int REG_delete_value(const char *key, const char *name) {
    if (!key || !name) {
        ERROR_internal(__FILE__, __LINE__, "REG_delete_value: null key or name");
        return REG_BAD_ARGUMENT;
    }
    return modify_store([&](Store &store) {
        auto k = store.keys.find(key);
        if (k == store.keys.end() || k->second.erase(name) == 0)
            return static_cast<int>(REG_NOT_FOUND);
        if (k->second.empty())
            store.keys.erase(k);
        return static_cast<int>(REG_OK);
    });
}

namespace basalt_test {

void SetRegistryFile(const char *path) {
    RegistryState &s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.in_memory = path == nullptr;
    s.memory = Store();
    if (path && *path)
        s.fixed_path = path;
    else
        s.fixed_path.reset();
}

std::optional<int> RegistryValue(const char *key, const char *name) {
    if (!key || !name)
        return std::nullopt;
    return lookup(key, name);
}

} // namespace basalt_test
