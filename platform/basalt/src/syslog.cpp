// The system log: one temporary file kept open for the process, so that the
// stream handed out by ERROR_ask_system_log_stream never changes and tests can
// read back everything written to it, also by callers that write to the
// stream directly.
#include "syslog.hpp"

#include <unistd.h>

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
    bool owns_file = false;
    bool echo = false;
    std::vector<basalt_test::Report> reports;
    std::vector<basalt_test::HandlingRecord> handling;
};

// Made on first use and never destroyed: other libraries' static
// initialisers and exit handlers may report at any time.
State &state() {
    static State *s = [] {
        State *st = new State;
        st->stream = tmpfile();
        st->owns_file = st->stream != nullptr;
        if (!st->stream)
            st->stream = stderr;
        return st;
    }();
    return *s;
}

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

int write_locked(State &s, const std::string &text) {
    int written = fputs(text.c_str(), s.stream) < 0 ? -1 : static_cast<int>(text.size());
    fflush(s.stream);
    if (s.echo && s.stream != stderr)
        fputs(text.c_str(), stderr);
    return written;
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
    return state().stream;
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
    std::string out =
        std::string(label(kind)) + ": " + body + " (" + where + ":" + std::to_string(line) + ")\n";
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    write_locked(s, out);
    keep(s.reports, basalt_test::Report{kind, where, line, body});
}

std::string Text() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.owns_file)
        return std::string();
    fflush(s.stream);
    int fd = fileno(s.stream);
    std::string out;
    char buffer[4096];
    off_t offset = 0;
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
    if (!s.owns_file)
        return;
    fflush(s.stream);
    if (ftruncate(fileno(s.stream), 0) == 0)
        rewind(s.stream);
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
