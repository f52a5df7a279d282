// Test hooks of the error family: the system log, reports, the mode of
// internal errors and assertions, the structured-exception filter decision
// and the time stamp. Not for production callers.
#ifndef BASALT_TESTING_ERROR_H
#define BASALT_TESTING_ERROR_H

#include <string>
#include <vector>

#include "basalt/export.h"

namespace basalt_test {

enum class ReportKind { Internal, Assertion, Note, Error };

// One report written to the system log through ERROR_internal,
// ERROR_assertion_failed, ERROR_note or Exception::report.
struct Report {
    ReportKind kind;
    std::string file;
    int line;
    std::string text; // formatted text, without a trailing newline
};

// The system log as this process wrote it so far (also text written straight
// to ERROR_ask_system_log_stream()), from its opening or the last ClearSyslog.
BASALT_API std::string SyslogText();
// Starts the text SyslogText reads back afresh; the file keeps what it holds
// and the stream stays the same.
BASALT_API void ClearSyslog();
// Opens the system log again as its first use does, from the environment
// as it is now (BASALT_SYSLOG_FILE, TMPDIR); the stream keeps its address.
BASALT_API void ReopenSyslog();
// Also copy every line the error functions write to stderr (off by default).
BASALT_API void SetSyslogEcho(bool on);

// Reports, handling steps and filter calls are kept up to the last 10000 or so.
BASALT_API std::vector<Report> Reports();
BASALT_API void ClearReports();

enum class ErrorMode { Return, Throw };
// Codes of the Orv::Error::Severe thrown in Throw mode.
constexpr int kInternalErrorCode = 2002;
constexpr int kAssertionCode = 2003;
// Return (the default): report and return. Throw: report, then throw.
BASALT_API void SetInternalErrorMode(ErrorMode mode);
BASALT_API void SetAssertionMode(ErrorMode mode);

// Decision ERROR_filter_exception answers (1 by default) and the codes it
// was called with, in order.
BASALT_API void SetFilterDecision(int decision);
BASALT_API std::vector<unsigned> FilterCalls();
BASALT_API void ClearFilterCalls();

// Fixed text for ERROR_timestamp; null goes back to the clock.
BASALT_API void SetTimestamp(const char *text);

// Every handling step of every error (Exception::startHandling/endHandling)
// in the order they happened.
struct HandlingRecord {
    int code;
    bool started;
    std::string file;
    int line;
    int mode;
};
BASALT_API std::vector<HandlingRecord> HandlingEvents();
BASALT_API void ClearHandlingEvents();

} // namespace basalt_test

#endif
