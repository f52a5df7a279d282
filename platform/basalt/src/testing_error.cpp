// Test hooks of the error family.
#include "basalt/testing_error.h"

#include "error_state.hpp"
#include "syslog.hpp"

namespace basalt_test {

// Each hook in this file forwards its arguments unchanged to the matching function in
// basalt::syslog or basalt::error_state and returns that function's result, so tests reach the
// shared log, report and error state without including the internal headers.
std::string SyslogText() { return basalt::syslog::Text(); }
void ClearSyslog() { basalt::syslog::Clear(); }
// Reopen reads the environment as it stands when it is called, so a test sets the variable first
// and then calls this.
void ReopenSyslog() { basalt::syslog::Reopen(); }
void SetSyslogEcho(bool on) { basalt::syslog::SetEcho(on); }

std::vector<Report> Reports() { return basalt::syslog::Reports(); }
void ClearReports() { basalt::syslog::ClearReports(); }

void SetInternalErrorMode(ErrorMode mode) { basalt::error_state::SetInternalErrorMode(mode); }
void SetAssertionMode(ErrorMode mode) { basalt::error_state::SetAssertionMode(mode); }

// The decision and the recorded calls stay in error_state until ClearFilterCalls or a new
// SetFilterDecision.
void SetFilterDecision(int decision) { basalt::error_state::SetFilterDecision(decision); }
std::vector<unsigned> FilterCalls() { return basalt::error_state::FilterCalls(); }
void ClearFilterCalls() { basalt::error_state::ClearFilterCalls(); }

void SetTimestamp(const char *text) { basalt::error_state::SetTimestamp(text); }

std::vector<HandlingRecord> HandlingEvents() { return basalt::syslog::HandlingEvents(); }
void ClearHandlingEvents() { basalt::syslog::ClearHandlingEvents(); }

}  // namespace basalt_test
