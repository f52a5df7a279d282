// The system log and the report records shared by the error functions, the
// exception classes and the test hooks. Internal to basalt.
#ifndef BASALT_SRC_SYSLOG_HPP
#define BASALT_SRC_SYSLOG_HPP

#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "basalt/testing_error.h"

namespace basalt {
namespace syslog {

// The log stream: created on first use, the same for the process's life.
FILE *Stream();
// The log file's path, or null when the log goes to standard error.
const char *Path();
// Opens the log again from the environment as it is now; the stream keeps
// its address. For tests.
void Reopen();

int Write(const char *text);
int VPrintf(const char *fmt, va_list args);

// Writes "<label>: <text> (<file>:<line>)" as one line and records it.
void AddReport(basalt_test::ReportKind kind, const char *file, int line, const std::string &text);

std::string Text();
void Clear();
void SetEcho(bool on);
std::vector<basalt_test::Report> Reports();
void ClearReports();

void RecordHandling(const basalt_test::HandlingRecord &record);
std::vector<basalt_test::HandlingRecord> HandlingEvents();
void ClearHandlingEvents();

// vsnprintf into a string; a null format gives "".
std::string VFormat(const char *fmt, va_list args);

} // namespace syslog
} // namespace basalt

#endif
