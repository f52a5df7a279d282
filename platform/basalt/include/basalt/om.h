/* Object manager, the part a C caller can use: tags, tag events, files and
 * data managers, class lookup, the object manager's error codes, string
 * hashes and undo byte saving. Objects, classes, registrants and reflection
 * over them are in basalt/om.hpp.
 *
 * Tags are unsigned 32-bit handles; 0 is no object. A tagged object has its
 * own tag. Any other object is given a "special tag" the first time it is
 * asked for one (OM_ask_special_tag); the special tag leads back to it like
 * an ordinary tag; handing it out fires no event, but the sub-object's
 * deletion fires event 2 and its restoring event 3 for it. The object
 * manager runs on the host's main thread only. */
#ifndef BASALT_OM_H
#define BASALT_OM_H

#include <stdbool.h>

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

/* Codes the object manager raises (an Orv::Error::Exception through
 * ERROR_raise), with the messages ERROR_decode gives for them. */
enum {
    /* "Object manager: no live object" (tag 0, a deleted or an unknown tag,
     * a null or deleted object pointer) */
    OM_ERROR_NO_OBJECT = 1500001,
    /* "Object manager: object of the wrong class" */
    OM_ERROR_WRONG_CLASS = 1500002
};

/* ---- tags ---------------------------------------------------------------- */

/* The object of a live tag (a special tag gives its sub-object); null for
 * tag 0, a deleted tag and a tag never handed out. */
BASALT_API void *TAG_ask_pointer_of_tag(unsigned tag);
/* True while the tag belongs to a live object (ordinary or special tag). */
BASALT_API bool TAG_allocated_tag(unsigned tag);
/* Returns the tag when its object is of class_id or a subclass of it. A dead
 * tag raises OM_ERROR_NO_OBJECT, a tag of another class OM_ERROR_WRONG_CLASS;
 * the error carries file and line. */
BASALT_API unsigned OM_check_tag_class(const char *file, int line, unsigned tag, int class_id);

/* ---- tag events ---------------------------------------------------------- */

typedef enum TAG_event_e {
    TAG_EVENT_CREATED = 1,  /* a tagged object was created */
    TAG_EVENT_DELETED = 2,  /* a tag's object is being deleted (it still exists) */
    TAG_EVENT_RESTORED = 3, /* a deleted object came back with its old tag */
    TAG_EVENT_PURGED = 4,   /* a deleted object is gone for good (its tag may be given again) */
    /* Other values are the object manager's own and only reach the
     * handlers; these two make every int a valid value of the type. */
    TAG_EVENT_RANGE_MIN_ = -2147483647 - 1,
    TAG_EVENT_RANGE_MAX_ = 2147483647
} TAG_event_t;
typedef void (*TAG_event_cb_t)(TAG_event_t event, unsigned tag, void *user_data);
/* Every registered callback runs, in registration order, for every event,
 * synchronously inside the call that causes it. */
BASALT_API void TAG_register_event_cb(TAG_event_cb_t fn, void *user_data);

/* ---- classes ------------------------------------------------------------- */

/* Class id of a class by full name ("Orv::OM::TaggedObject") or short name
 * ("OM_class"); -1 when no such class is registered. */
BASALT_API int OM_lookup_class(const char *name);
/* Full name of a class; null for an unknown id. The text belongs to the
 * object manager. */
BASALT_API const char *OM_ask_class_name(int class_id);
/* Parent class id; -1 for the root class Orv::OM::Object and unknown ids. */
BASALT_API int OM_ask_superclass(int class_id);

/* ---- data managers, files and handles ------------------------------------- */

/* Data managers are small ints; "RM" holds part files and is the data
 * manager of OM_ask_tag_data_manager_id. 0 is no data manager. */
BASALT_API int TAG_ask_dm_of_name(const char *name);
BASALT_API int OM_ask_tag_data_manager_id(void);
/* The file of that name in the data manager, made on first use; 0 for an
 * unknown data manager or a null name. */
BASALT_API int TAG_establish_file(int dm, const char *name);
/* The file of that name, or 0 when there is none. */
BASALT_API int TAG_ask_file_id_of_filename_tol(int dm, const char *name);
/* Name of a file; null for an unknown file. Belongs to the object manager. */
BASALT_API const char *TAG_ask_filename_of_file_id(int file);
/* File and sub-file id of a live tag; 0 when the tag has none. */
BASALT_API int TAG_ask_file_id_of_tag(unsigned tag);
BASALT_API int TAG_ask_sub_file_id_of_tag(unsigned tag);
/* The live tag with that sub-file id in the file, or 0. The third argument
 * is unused (pass 0). */
BASALT_API unsigned TAG_ask_tag_of_handle_info_tol(int file, int sub_file_id, int reserved);

/* ---- helpers -------------------------------------------------------------- */

/* 32-bit FNV-1a of the bytes of s (0x811c9dc5 for null or ""); the _i form
 * folds ASCII upper case to lower case first. */
BASALT_API unsigned OM_hash_string(const char *s);
BASALT_API unsigned OM_hash_string_i(const char *s);

/* Saves n bytes at address for undo (the stand-in records them for tests). */
BASALT_API void UNDO_save_bytes(void *address, int n);

BASALT_EXTERN_C_END

#endif
