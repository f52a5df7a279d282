// The error module: raising errors, reports to the system log, message
// decoders, the structured-exception filter decision and the time stamp.
#include "basalt/error.h"

#include <time.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/thread_storage.hpp"
#include "error_state.hpp"
#include "syslog.hpp"

namespace basalt {
namespace error_state {
namespace {

// A decoder covers codes from first up to, but not including, end. end is kept as 64 bits so first
// plus count cannot overflow an int: first 2147483600 with count 100 gives end 2147483700.
struct Decoder {
    int64_t first;
    int64_t end; // one past the last code
    ERROR_decoder_fn_t fn;
    const void *table;
};

// All error-module settings under one mutex. Both modes start as Return, so an internal error or a
// failed assertion is only reported. filter_decision starts at 1 and is what every filter call
// answers.
struct State {
    std::mutex mutex;
    std::vector<Decoder> decoders;
    basalt_test::ErrorMode internal_mode = basalt_test::ErrorMode::Return;
    basalt_test::ErrorMode assertion_mode = basalt_test::ErrorMode::Return;
    int filter_decision = 1;
    std::vector<unsigned> filter_calls;
    bool fixed_timestamp = false;
    std::string timestamp;
};

// Never destroyed: usable from other libraries' initialisers and exit handlers.
State &state() {
    static State *s = new State;
    return *s;
}

} // namespace

void SetInternalErrorMode(basalt_test::ErrorMode mode) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().internal_mode = mode;
}

void SetAssertionMode(basalt_test::ErrorMode mode) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().assertion_mode = mode;
}

void SetFilterDecision(int decision) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().filter_decision = decision;
}

// Answers a copy, so the caller reads it without the lock.
std::vector<unsigned> FilterCalls() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().filter_calls;
}

void ClearFilterCalls() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().filter_calls.clear();
}

// Null returns ERROR_timestamp to the real clock; any other text, even an empty one, is then
// answered as it is.
void SetTimestamp(const char *text) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().fixed_timestamp = text != nullptr;
    state().timestamp = text ? text : "";
}

namespace {

basalt_test::ErrorMode internal_mode() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().internal_mode;
}

basalt_test::ErrorMode assertion_mode() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().assertion_mode;
}

} // namespace
} // namespace error_state
} // namespace basalt

using basalt::error_state::state;

extern "C" {

// Always throws: the formatted message, the code and the location go into an
// Orv::Error::Exception, and a null file becomes empty.
void ERROR_raise(const char *file, int line, int code, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string message = basalt::syslog::VFormat(fmt, args);
    va_end(args);
    throw Orv::Error::Exception(code, message.c_str(), file ? file : "", line);
}

// Works as ERROR_raise but throws Severe, whose kind reThrow keeps.
void ERROR_severe(const char *file, int line, int code, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string message = basalt::syslog::VFormat(fmt, args);
    va_end(args);
    throw Orv::Error::Severe(code, message.c_str(), file ? file : "", line);
}

void ERROR_exception(const char *file, int line, int code) {
    throw Orv::Error::Exception(code, "", file ? file : "", line);
}

// Reports to the system log first, then throws Severe with kInternalErrorCode only in throw mode.
// In return mode it returns, and the caller goes on to its own failure answer, as the callers in
// these files do.
void ERROR_internal(const char *file, int line, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = basalt::syslog::VFormat(fmt, args);
    va_end(args);
    basalt::syslog::AddReport(basalt_test::ReportKind::Internal, file, line, text);
    if (basalt::error_state::internal_mode() == basalt_test::ErrorMode::Throw)
        throw Orv::Error::Severe(basalt_test::kInternalErrorCode, text.c_str(), file ? file : "",
                                 line);
}

// Works as ERROR_internal for a failed assertion: a null text is recorded as empty, and
// kAssertionCode is used when it throws.
void ERROR_assertion_failed(const char *file, int line, const char *text) {
    std::string body = text ? text : "";
    basalt::syslog::AddReport(basalt_test::ReportKind::Assertion, file, line, body);
    if (basalt::error_state::assertion_mode() == basalt_test::ErrorMode::Throw)
        throw Orv::Error::Severe(basalt_test::kAssertionCode, body.c_str(), file ? file : "", line);
}

void ERROR_note(const char *file, int line, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = basalt::syslog::VFormat(fmt, args);
    va_end(args);
    basalt::syslog::AddReport(basalt_test::ReportKind::Note, file, line, text);
}

int ERROR_lprintf(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int written = basalt::syslog::VPrintf(fmt, args);
    va_end(args);
    return written;
}

FILE *ERROR_ask_system_log_stream(void) {
    return basalt::syslog::Stream();
}

const char *ERROR_ask_system_log_name(void) {
    return basalt::syslog::Path();
}

// Answers the fixed test text when one is set. Otherwise it answers the local time, formatted by
// strftime as weekday, month, day, hh:mm:ss and year; the text is empty if localtime_r fails.
const char *ERROR_timestamp(void) {
    // Each thread gets its own buffer; the text stays valid until the same
    // thread asks again. A journal opened by an exit handler asks too.
    static Orv::System::Threading::ThreadStorage<std::string> texts;
    std::string &text = texts.Get();
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (state().fixed_timestamp) {
            text = state().timestamp;
            return text.c_str();
        }
    }
    time_t now = time(nullptr);
    struct tm local {};
    char buffer[64] = "";
    if (localtime_r(&now, &local))
        strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S %Y", &local);
    text = buffer;
    return text.c_str();
}

// Registering exactly the same range again replaces its function and table in place, keeping its
// position; any other range, overlapping or not, is appended. A null function, or a count of 0 or
// less, is refused with an internal report.
void ERROR_register_decoder_fn(int first, int count, ERROR_decoder_fn_t fn, const void *table) {
    if (!fn || count <= 0) {
        ERROR_internal(__FILE__, __LINE__, "decoder for %d (+%d) refused: %s", first, count,
                       fn ? "empty range" : "no function");
        return;
    }
    basalt::error_state::Decoder entry{first, static_cast<int64_t>(first) + count, fn, table};
    std::lock_guard<std::mutex> lock(state().mutex);
    for (auto &d : state().decoders) {
        if (d.first == entry.first && d.end == entry.end) {
            d = entry;
            return;
        }
    }
    state().decoders.push_back(entry);
}

// Scans rows until one with code 0 and a null message; a row with code 0 and a message is still
// checked, so code 0 can have a message. A code with no row, or a null table, answers null.
const char *ERROR_decode_in_table(int code, const void *table) {
    if (!table)
        return nullptr;
    for (const auto *row = static_cast<const ERROR_message_t *>(table);
         row->code != 0 || row->message != nullptr; ++row) {
        if (row->code == code && row->message)
            return row->message;
    }
    return nullptr;
}

// Null when no registered range holds the code.
const char *ERROR_decode(int code) {
    ERROR_decoder_fn_t fn = nullptr;
    const void *table = nullptr;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // The latest registration wins where ranges overlap.
        const auto &decoders = state().decoders;
        for (auto it = decoders.rbegin(); it != decoders.rend(); ++it) {
            if (code >= it->first && code < it->end) {
                fn = it->fn;
                table = it->table;
                break;
            }
        }
    }
    // Called without the lock: a decoder may itself report or decode.
    return fn ? fn(code, table) : nullptr;
}

// Records each code and answers the decision set for tests, 1 until it is changed; information is
// not looked at.
int ERROR_filter_exception(int code, void *information) {
    (void)information;
    std::lock_guard<std::mutex> lock(state().mutex);
    // Kept for tests; bounded so that a long session does not grow without end.
    auto &calls = state().filter_calls;
    // At 10000 entries the oldest 5000 are dropped, so the list never holds more than 10000 codes.
    if (calls.size() >= 10000)
        calls.erase(calls.begin(), calls.begin() + 5000);
    calls.push_back(static_cast<unsigned>(code));
    return state().filter_decision;
}

} // extern "C"
