// Checking level, debug flags, environment, machine and version texts and
// command-line switches.
#include "basalt/settings.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/testing_settings.h"

int MACH__checking_level = 0;

namespace {

// The version of this stand-in, shown wherever the host's version goes.
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionPatch = 0;
constexpr const char *kVersionText = "basalt 1.0.0";

// Every field is read and written only under mutex. An empty optional means the real value or the
// built-in default is used.
struct Settings {
    std::mutex mutex;
    // Every text handed out stays here for the process's life, so that a
    // later change (by a test) never leaves a caller with a dangling text.
    std::set<std::string> kept_texts;
    std::vector<std::string> tokens;
    std::set<std::string> flags_on;
    std::map<std::string, int> switches;
    std::optional<std::vector<std::string>> command_line;
    std::optional<std::string> user, node, os_name, os_version;
    std::optional<std::string> version_text, version_string, patch_text;
};

// Built on first use and never destroyed: other libraries may ask for
// settings from their static initialisers and exit handlers.
Settings &settings() {
    static Settings *s = new Settings;
    return *s;
}

// std::set keeps one copy of equal texts, and its nodes never move, so the pointer stays valid for
// the process's life.
const char *keep(Settings &s, const std::string &text) {
    return s.kept_texts.insert(text).first->c_str();
}

std::string real_user_name() {
    // sysconf may return -1 when there is no fixed limit, and then 16384 bytes is used.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd *found = nullptr;
    // The name comes from the password entry of the effective user, then from USER or LOGNAME, and
    // "unknown" is used when all of them fail.
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    for (const char *var : {"USER", "LOGNAME"}) {
        const char *v = getenv(var);
        if (v && *v)
            return v;
    }
    return "unknown";
}

enum class UnameField { Node, System, Release };

std::string real_uname(UnameField field) {
    struct utsname u;
    // If uname fails, every field reads "unknown".
    if (uname(&u) != 0)
        return "unknown";
    switch (field) {
    case UnameField::Node:
        return u.nodename;
    case UnameField::System:
        return u.sysname;
    case UnameField::Release:
        return u.release;
    }
    return "unknown";
}

// A fixed text when a test set one, else the real value (computed once).
const char *machine_text(std::optional<std::string> Settings::*slot, std::string (*real)()) {
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The real value is looked up only while the slot is empty. A test's text replaces it, and
    // clearing the slot makes the next call look it up again.
    if (!(s.*slot))
        s.*slot = real();
    return keep(s, *(s.*slot));
}

const std::vector<std::string> &command_line(Settings &s) {
    if (!s.command_line) {
        std::vector<std::string> args;
        // The arguments are NUL-separated and read once. A missing file gives an empty list, and
        // later changes are never seen.
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string arg;
        while (std::getline(in, arg, '\0'))
            args.push_back(arg);
        if (!args.empty())
            args.erase(args.begin()); // the program itself is no switch
        s.command_line = std::move(args);
    }
    return *s.command_line;
}

bool parse_int(const std::string &text, int *out) {
    if (text.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    // strtol skips leading spaces, so " 7" is accepted, while "7x" fails on the end check and
    // values beyond int fail the range test.
    long v = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// "-name=N", "--name=N", or "-name"/"--name" alone (1). The last one wins.
std::optional<int> switch_from_command_line(const std::vector<std::string> &args,
                                            const std::string &name, bool *malformed) {
    std::optional<int> result;
    for (const std::string &arg : args) {
        // "--" is tested first, so "--n" counts two dashes and not one.
        size_t dashes = arg.compare(0, 2, "--") == 0 ? 2 : (arg.compare(0, 1, "-") == 0 ? 1 : 0);
        // This is a prefix match, but "-debugger" is ignored for the name "debug", because its
        // rest "ger" is neither empty nor "=".
        if (dashes == 0 || arg.compare(dashes, name.size(), name) != 0)
            continue;
        std::string rest = arg.substr(dashes + name.size());
        if (rest.empty()) {
            result = 1;
        } else if (rest[0] == '=') {
            int v = 0;
            // A bad value sets malformed but keeps any earlier good result.
            if (parse_int(rest.substr(1), &v)) {
                result = v;
            } else {
                *malformed = true;
            }
        }
    }
    return result;
}

} // namespace

void RDEBUG_register_token(const char *name) {
    if (!name) {
        ERROR_internal(__FILE__, __LINE__, "RDEBUG_register_token: null token name");
        return;
    }
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A duplicate name is ignored, and the first registration keeps its place.
    for (const std::string &t : s.tokens)
        if (t == name)
            return;
    s.tokens.emplace_back(name);
}

int RDEBUG_ask_flag(const char *name, int level) {
    // Any level above 1 answers 0. Otherwise the flag is on only if SetDebugFlag turned it on.
    if (!name || level > 1)
        return 0;
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.flags_on.count(name) ? 1 : 0;
}

const char *ENV_translate_variable(const char *name) {
    if (!name)
        return nullptr;
    // The returned pointer belongs to the environment and changes when it does.
    return getenv(name);
}

int ENV_ask_version(ENV_version_t *version) {
    if (!version) {
        ERROR_internal(__FILE__, __LINE__, "ENV_ask_version: null version record");
        return 1;
    }
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    version->major = kVersionMajor;
    version->minor = kVersionMinor;
    version->patch = kVersionPatch;
    const std::string text = s.version_text ? *s.version_text : kVersionText;
    // snprintf cuts a text that is too long to the size of the field.
    snprintf(version->text, sizeof version->text, "%s", text.c_str());
    return 0;
}

const char *ENV_ask_version_string(void) {
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return keep(s, s.version_string ? *s.version_string : kVersionText);
}

const char *ZY_ask_patch_text(void) {
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return keep(s, s.patch_text ? *s.patch_text : "");
}

const char *MACH_ask_username(void) {
    return machine_text(&Settings::user, real_user_name);
}

const char *MACH_ask_nodename(void) {
    // Lambdas with no captures convert to the plain function pointer that machine_text takes.
    return machine_text(&Settings::node, [] { return real_uname(UnameField::Node); });
}

const char *MACH_ask_os_name(void) {
    return machine_text(&Settings::os_name, [] { return real_uname(UnameField::System); });
}

const char *MACH_ask_os_version(void) {
    return machine_text(&Settings::os_version, [] { return real_uname(UnameField::Release); });
}

unsigned MACH_hash_address_unbounded(const void *address) {
    // The finaliser of splitmix64: neighbouring addresses (which differ only
    // in a few low bits, usually aligned) spread over all 32 result bits.
    uint64_t x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    // The upper 32 bits are folded into the lower ones before the value is truncated, so they
    // still count.
    return static_cast<unsigned>(x ^ (x >> 32));
}

int ARG_get_switch(const char *name, int type, int *value) {
    if (!name || !value) {
        ERROR_internal(__FILE__, __LINE__, "ARG_get_switch: null switch name or value");
        return 1;
    }
    if (type != ARG_SWITCH_INT) {
        ERROR_internal(__FILE__, __LINE__, "ARG_get_switch: switch type %d is not supported", type);
        return 1;
    }
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A switch fixed by SetSwitch wins over the command line, and then the command line is not
    // parsed at all.
    auto fixed = s.switches.find(name);
    if (fixed != s.switches.end()) {
        *value = fixed->second;
        return 0;
    }
    bool malformed = false;
    std::optional<int> found = switch_from_command_line(command_line(s), name, &malformed);
    // With "-n=5 -n=x" the result is still 5, with a note.
    if (malformed)
        ERROR_note(__FILE__, __LINE__, "switch -%s has a value that is not an integer", name);
    // A switch that is absent returns 1 and leaves *value unchanged.
    if (!found)
        return 1;
    *value = *found;
    return 0;
}

namespace basalt_test {

void SetDebugFlag(const char *name, bool on) {
    if (!name)
        return;
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (on)
        s.flags_on.insert(name);
    else
        s.flags_on.erase(name);
}

std::vector<std::string> RegisteredTokens() {
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A copy is returned, so the caller holds no lock while using it.
    return s.tokens;
}

void SetSwitch(const char *name, int value) {
    if (!name)
        return;
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.switches[name] = value;
}

void ClearSwitches() {
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.switches.clear();
}

namespace {
void set_text(std::optional<std::string> Settings::*slot, const char *text) {
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A null text resets the slot, which brings back the real value or the default.
    if (text)
        s.*slot = text;
    else
        (s.*slot).reset();
}
} // namespace

void SetUserName(const char *name) {
    set_text(&Settings::user, name);
}
void SetNodeName(const char *name) {
    set_text(&Settings::node, name);
}
// Each text is set on its own, so a null version resets only the version.
void SetOs(const char *name, const char *version) {
    set_text(&Settings::os_name, name);
    set_text(&Settings::os_version, version);
}
void SetVersionText(const char *text) {
    set_text(&Settings::version_text, text);
}
void SetVersionString(const char *text) {
    set_text(&Settings::version_string, text);
}
void SetPatchText(const char *text) {
    set_text(&Settings::patch_text, text);
}

} // namespace basalt_test
