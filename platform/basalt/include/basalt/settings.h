/* Debug and settings: checking level, debug flags, environment, machine and
 * version texts, command-line switches, address hashing. The registry store
 * is in basalt/registry.h.
 *
 * Texts answered as `const char *` belong to basalt and stay valid for the
 * life of the process (a test that fixes a text later does not invalidate a
 * text handed out before); callers never free them. */
#ifndef BASALT_SETTINGS_H
#define BASALT_SETTINGS_H

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

/* System checking level: 0 by default; above 0 turns on extra checks, other
 * callers test "not 0" or "0 or below". Writable by the host and by tests. */
BASALT_API extern int MACH__checking_level;

/* Debug flags are named tokens; a flag is on when RDEBUG_ask_flag answers 1.
 * Registering a token makes it known (registering twice is harmless); flags
 * are switched on by the test hooks only, so every flag is off by default. */
BASALT_API void RDEBUG_register_token(const char *name);
/* 1 when the flag is on at the given level or above, 0 otherwise (also for a
 * null or unknown name). The stand-in keeps one level per flag: on means 1. */
BASALT_API int RDEBUG_ask_flag(const char *name, int level);

/* The value of an environment variable, or null when it is unset (or the
 * name is null). The text belongs to the environment. */
BASALT_API const char *ENV_translate_variable(const char *name);

/* Version record of the running system. */
typedef struct ENV_version_s {
    int major;
    int minor;
    int patch;
    /* the version text the host shows, zero-terminated */
    char text[64];
} ENV_version_t;
/* Fills the record; 0 on success, non-zero (and an internal error) for a
 * null record. */
BASALT_API int ENV_ask_version(ENV_version_t *version);
/* The version text of the product. */
BASALT_API const char *ENV_ask_version_string(void);
/* The text describing the installed patch ("" when there is none). */
BASALT_API const char *ZY_ask_patch_text(void);

/* Machine texts: the user running the process, the host name, the operating
 * system's name and release. Real values unless a test fixed them. */
BASALT_API const char *MACH_ask_username(void);
BASALT_API const char *MACH_ask_nodename(void);
BASALT_API const char *MACH_ask_os_name(void);
BASALT_API const char *MACH_ask_os_version(void);

/* A well-mixed hash of an address, not reduced to any table size. */
BASALT_API unsigned MACH_hash_address_unbounded(const void *address);

/* Switch types of ARG_get_switch. */
enum { ARG_SWITCH_INT = 4 };
/* Looks for the switch `name` on the process's command line, written as
 * "-name=N" or "--name=N" ("-name" alone counts as 1); a value set by a test
 * hook takes precedence. Only integer switches (type ARG_SWITCH_INT) exist.
 * Found: stores the value and answers 0. Not found, or a value that is not
 * an integer: leaves *value alone and answers non-zero. */
BASALT_API int ARG_get_switch(const char *name, int type, int *value);

BASALT_EXTERN_C_END

#endif
