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
// place where a new file would change who may read or write it; either way a
// reader sees the earlier store or the new one, whole. Writers of different
// processes take turns through the lock file beside the store, which is
// never opened through a link, since anyone who can write the folder could
// plant one there.
#include "basalt/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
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
#include "basalt/replacement_file.hpp"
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
    // A store written in place is written under its exclusive lock: its
    // readers wait for the whole text.
    while (fd >= 0 && flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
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

// Writes the whole store through a replacement file: made beside it and
// renamed over it with the earlier store's group, mode and extended
// attributes, or written in place, under the store's own lock, where a new
// file would change who may read or write it. A failure is noted with its
// reason and leaves the store as it was.
bool write_store(const std::string &path, const Store &store) {
    const std::string text = render(store);
    Orv::System::ReplacementFile file(path.c_str(), text.size());
    if (file.Write(text) && file.Commit())
        return true;
    ERROR_note(__FILE__, __LINE__, "registry file %s could not be written (%s); %s", path.c_str(),
               file.Failure().c_str(),
               file.EarlierTextLost() ? "its earlier text is lost" : "nothing is stored");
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
