/* Comparing a new XML test log with its master log.
 *
 * The comparison walks both logs side by side and writes every difference,
 * with line numbers into both logs, to the system log. Handles, identities,
 * generated ids and small numeric differences are tolerated. It reads the
 * logs where they are and writes no file, so nothing is left behind however
 * it ends. */
#ifndef KELCORE_TEST_COMPARE_HPP
#define KELCORE_TEST_COMPARE_HPP

#include "kelcore/export.h"

/* Returns when the logs agree (extra objects in the new log are reported but
 * tolerated). Raises 3520033 when they differ ("XML comparison failed"),
 * when master objects are missing from the new log, and when the logs
 * cannot be compared at all (a log that cannot be read, malformed XML, a
 * node without an attribute the rules need). The report in the system log
 * ends in its verdict, on the line before the closing rule: the message
 * raised, or "No differences found" when the comparison returns. */
KEL_API void KEL_test_compare_output(const char *master, const char *newlog);

#endif
