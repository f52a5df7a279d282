// Settings of the error module that the test hooks steer. Internal to basalt.
#ifndef BASALT_SRC_ERROR_STATE_HPP
#define BASALT_SRC_ERROR_STATE_HPP

#include <string>
#include <vector>

#include "basalt/testing_error.h"

namespace basalt {
namespace error_state {

void SetInternalErrorMode(basalt_test::ErrorMode mode);
void SetAssertionMode(basalt_test::ErrorMode mode);
void SetFilterDecision(int decision);
std::vector<unsigned> FilterCalls();
void ClearFilterCalls();
void SetTimestamp(const char *text);

} // namespace error_state
} // namespace basalt

#endif
