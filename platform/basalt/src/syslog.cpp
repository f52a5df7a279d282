// The system log: a file a person can open, kept open for the process. Its
// path is BASALT_SYSLOG_FILE when that is set, otherwise a file of its own
// in the temporary folder named after the program and the process. The
// stream handed out by ERROR_ask_system_log_stream never changes, and tests
// read back everything written to it, also by callers that write to the
// stream directly.
#include "syslog.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <mutex>

namespace basalt {
namespace syslog {
namespace {

// Records kept for tests are bounded, so that a long session does not grow
// without end; the oldest are dropped first.
constexpr size_t kKeptRecords = 10000;

template <class T> void keep(std::vector<T> &records, const T &record) {
    if (records.size() >= kKeptRecords)
        records.erase(records.begin(), records.begin() + kKeptRecords / 2);
    records.push_back(record);
}

struct State {
    std::mutex mutex;
    FILE *stream = nullptr;
    // The log's path, or null while it goes to standard error. Every path
    // the log had stays here, so that a name once told stays readable.
    const char *path = nullptr;
    std::deque<std::string> paths;
    // Where the text read back by tests begins: the log may be a file that
    // other processes append to as well.
    off_t start = 0;
    bool failure_told = false;
    bool echo = false;
    std::vector<basalt_test::Report> reports;
    std::vector<basalt_test::HandlingRecord> handling;
};

const char *label(basalt_test::ReportKind kind) {
    switch (kind) {
    case basalt_test::ReportKind::Internal:
        return "Internal error";
    case basalt_test::ReportKind::Assertion:
        return "Assertion failed";
    case basalt_test::ReportKind::Note:
        return "Note";
    case basalt_test::ReportKind::Error:
        return "Error";
    }
    return "Report";
}

std::string report_line(basalt_test::ReportKind kind, const std::string &where, int line,
                        const std::string &body) {
    return std::string(label(kind)) + ": " + body + " (" + where + ":" + std::to_string(line) +
           ")\n";
}

bool write_all(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The chosen file, appended to, when it is a file of the process's own
// user: a link at its name is not followed, since anyone who can write the
// folder could point it at another file; a FIFO or a device is not opened
// to wait on or written to, and a file another user planted in a shared
// folder is not handed the log. -1 with why in reason otherwise.
int open_chosen(const char *path, std::string *reason) {
    const int fd = open(
        path, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        *reason = strerror(errno);
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0)
        *reason = strerror(errno);
    else if (!S_ISREG(info.st_mode))
        *reason = "it is not a file";
    else if (info.st_uid != geteuid())
        *reason = "it is another user's file";
    else
        return fd;
    close(fd);
    return -1;
}

// A new file in the temporary folder, "<program>.<pid>.XXXXXX.syslog",
// made exclusively (so never through a link planted there). A long program
// name is cut so that the file's name fits the folder.
int open_in_temporary_folder(std::string *path, std::string *folder_used) {
    const char *folder = getenv("TMPDIR");
    if (folder == nullptr || *folder != '/')
        folder = "/tmp";
    *folder_used = folder;
    const char *program = program_invocation_short_name;
    std::string name = program != nullptr && *program ? program : "basalt";
    const std::string rest = "." + std::to_string(getpid()) + ".XXXXXX.syslog";
    if (name.size() + rest.size() > NAME_MAX)
        name.resize(NAME_MAX - rest.size());
    *path = std::string(folder) + "/" + name + rest;
    int fd = mkostemps(&(*path)[0], 7, O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        path->clear();
    return fd;
}

// Opens the log as its first use finds the environment. A chosen file that
// cannot be opened is said on standard error and as the first line of the
// log written instead.
void open_log(State &s) {
    std::string path;
    std::string refused;
    int fd = -1;
    const char *chosen = getenv("BASALT_SYSLOG_FILE");
    if (chosen != nullptr && *chosen != '\0') {
        std::string reason;
        fd = open_chosen(chosen, &reason);
        if (fd >= 0)
            path = chosen;
        else
            refused = std::string("system log ") + chosen + " could not be opened: " + reason;
    }
    std::string folder;
    if (fd < 0) {
        fd = open_in_temporary_folder(&path, &folder);
        // Said once for each opening: every line then goes to standard error.
        if (fd < 0 && refused.empty())
            fprintf(stderr,
                    "basalt: no system log file could be made in %s (%s); the system log is "
                    "standard error\n",
                    folder.c_str(), strerror(errno));
    }
    FILE *stream = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (stream == nullptr && fd >= 0)
        close(fd);
    if (stream != nullptr) {
        // Text written straight to the stream reaches the file by the line.
        setvbuf(stream, nullptr, _IOLBF, 0);
        s.paths.push_back(path);
        s.path = s.paths.back().c_str();
        s.start = lseek(fd, 0, SEEK_END);
    } else {
        path.clear();
        s.path = nullptr;
        s.start = 0;
    }
    if (s.stream == nullptr || s.stream == stderr) {
        s.stream = stream != nullptr ? stream : stderr;
    } else {
        // Reopened: the stream handed out keeps its address and now writes
        // the new file, or standard error when there is none.
        fflush(s.stream);
        dup3(stream != nullptr ? fileno(stream) : STDERR_FILENO, fileno(s.stream), O_CLOEXEC);
        if (stream != nullptr)
            fclose(stream);
    }
    s.failure_told = false;
    if (!refused.empty()) {
        std::string line = report_line(basalt_test::ReportKind::Note, __FILE__, __LINE__,
                                       refused + "; this log is written instead");
        fprintf(stderr, "basalt: %s; the system log is %s\n", refused.c_str(),
                path.empty() ? "standard error" : path.c_str());
        if (stream != nullptr)
            write_all(fileno(s.stream), line);
        keep(s.reports, basalt_test::Report{basalt_test::ReportKind::Note, __FILE__, __LINE__,
                                            refused + "; this log is written instead"});
    }
}

// Made on first use and never destroyed: other libraries' static
// initialisers and exit handlers may report at any time.
State &state() {
    static State *s = [] {
        State *made = new State;
        open_log(*made);
        return made;
    }();
    return *s;
}

// A line that cannot be written to the log file goes to standard error, so
// that it is not lost without a word.
int write_locked(State &s, const std::string &text) {
    FILE *stream = s.stream;
    bool written;
    if (stream == stderr) {
        written = fputs(text.c_str(), stderr) >= 0;
    } else {
        // Text written straight to the stream comes first.
        written = fflush(stream) == 0 && write_all(fileno(stream), text);
        if (!written) {
            const int error = errno;
            clearerr(stream);
            if (!s.failure_told)
                fprintf(stderr,
                        "basalt: the system log %s could not be written (%s); what it cannot "
                        "take is written here\n",
                        s.path, strerror(error));
            s.failure_told = true;
            fputs(text.c_str(), stderr);
        }
    }
    if (s.echo && written && stream != stderr)
        fputs(text.c_str(), stderr);
    return written ? static_cast<int>(text.size()) : -1;
}

} // namespace

std::string VFormat(const char *fmt, va_list args) {
    if (!fmt)
        return std::string();
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&out[0], out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

FILE *Stream() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.stream;
}

const char *Path() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.path;
}

void Reopen() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    open_log(s);
}

int Write(const char *text) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return write_locked(s, text ? text : "");
}

int VPrintf(const char *fmt, va_list args) {
    std::string text = VFormat(fmt, args);
    return Write(text.c_str());
}

void AddReport(basalt_test::ReportKind kind, const char *file, int line, const std::string &text) {
    std::string body = text;
    if (!body.empty() && body.back() == '\n')
        body.pop_back();
    std::string where = file ? file : "";
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    write_locked(s, report_line(kind, where, line, body));
    keep(s.reports, basalt_test::Report{kind, where, line, body});
}

std::string Text() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.path == nullptr)
        return std::string();
    fflush(s.stream);
    int fd = fileno(s.stream);
    std::string out;
    char buffer[4096];
    off_t offset = s.start;
    for (;;) {
        ssize_t n = pread(fd, buffer, sizeof buffer, offset);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return out;
}

void Clear() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.path == nullptr)
        return;
    // The file is not cut: other processes may be writing it too.
    fflush(s.stream);
    struct stat info;
    if (fstat(fileno(s.stream), &info) == 0)
        s.start = info.st_size;
}

void SetEcho(bool on) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.echo = on;
}

std::vector<basalt_test::Report> Reports() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.reports;
}

void ClearReports() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.reports.clear();
}

void RecordHandling(const basalt_test::HandlingRecord &record) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    keep(s.handling, record);
}

std::vector<basalt_test::HandlingRecord> HandlingEvents() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.handling;
}

void ClearHandlingEvents() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.handling.clear();
}

} // namespace syslog
} // namespace basalt
