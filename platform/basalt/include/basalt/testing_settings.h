/* Test hooks of the settings, callback, clock and XML families: everything a
 * test must read or steer there. Not for production callers. */
#ifndef BASALT_TESTING_SETTINGS_H
#define BASALT_TESTING_SETTINGS_H

#include <optional>
#include <string>
#include <vector>

#include "basalt/export.h"
#include "basalt/settings.h"

namespace basalt_test {

/* Sets MACH__checking_level for the scope and puts the old value back. */
class ScopedCheckingLevel {
public:
    explicit ScopedCheckingLevel(int level) : saved_(MACH__checking_level) {
        MACH__checking_level = level;
    }
    ~ScopedCheckingLevel() { MACH__checking_level = saved_; }
    ScopedCheckingLevel(const ScopedCheckingLevel &) = delete;
    ScopedCheckingLevel &operator=(const ScopedCheckingLevel &) = delete;

private:
    int saved_;
};

/* Debug flags: switch one on or off; the tokens registered so far, in the
 * order of their first registration. */
BASALT_API void SetDebugFlag(const char *name, bool on);
BASALT_API std::vector<std::string> RegisteredTokens();

/* Sets (value non-null) or unsets (null) an environment variable for the
 * scope and restores the earlier state. */
class BASALT_API ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

/* Registry: use this store file from now on (null: an in-memory store that
 * is never written to disk; empty: back to the environment/default file);
 * the value under key/name in the current store, if any. */
BASALT_API void SetRegistryFile(const char *path);
BASALT_API std::optional<int> RegistryValue(const char *key, const char *name);

/* Command-line switches seen by ARG_get_switch, over the real command line. */
BASALT_API void SetSwitch(const char *name, int value);
BASALT_API void ClearSwitches();

/* Fixed machine and version texts; null goes back to the real value. */
BASALT_API void SetUserName(const char *name);
BASALT_API void SetNodeName(const char *name);
BASALT_API void SetOs(const char *name, const char *version);
BASALT_API void SetVersionText(const char *text);   /* ENV_ask_version's text */
BASALT_API void SetVersionString(const char *text); /* ENV_ask_version_string */
BASALT_API void SetPatchText(const char *text);     /* ZY_ask_patch_text */
BASALT_API void SetDateString(const char *text);    /* CLOCK_get_date_string */

/* Clock: after UseFakeClock, timers read a fake clock that starts at 0 and
 * moves only by AdvanceClock (seconds of CPU and elapsed time). */
BASALT_API void UseFakeClock();
BASALT_API void AdvanceClock(double cpu, double elapsed);

/* Callbacks: the number of a reason (made when missing), calling a reason's
 * list by name (nothing when the reason does not exist), and the number of
 * functions a reason holds. */
BASALT_API int EnsureReason(const char *name);
BASALT_API void CallReason(const char *name, const void *data);
BASALT_API int FunctionCount(int reason);

/* XML: make ZYXML_init or parser creation fail with this status (0: work). */
BASALT_API void SetZyxmlInitStatus(int status);
BASALT_API void SetParserCreateStatus(int status);

} // namespace basalt_test

#endif
