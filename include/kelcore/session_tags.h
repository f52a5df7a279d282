/* The host's canned session objects and the callbacks that follow its work
 * part, displayed part and active sketch. */
#ifndef KELCORE_SESSION_TAGS_H
#define KELCORE_SESSION_TAGS_H

#include "kelcore/export.h"

KEL_EXTERN_C_BEGIN

typedef enum KEL_canned_tag_e {
    KEL_CANNED_SESSION = 1,
    KEL_CANNED_PART_COLLECTION = 2,
    KEL_CANNED_WORK_PART = 3,
    KEL_CANNED_DISPLAY_PART = 4,
    KEL_CANNED_ACTIVE_SKETCH = 5
} KEL_canned_tag_t;

KEL_API void KEL_set_static_session_tags(unsigned session, unsigned part_collection,
                                         unsigned remote_utilities, unsigned debug_session,
                                         unsigned library_session);
KEL_API void KEL_set_ui_session_tag(unsigned tag);
/* Adds the library's functions to the reasons "ZYII: pre change work part"
 * and "ZYII: pre change root part". */
KEL_API void KEL_register_part_callbacks(void);
/* Adds the library's function to the reason "SKET set active sketch". */
KEL_API void KEL_register_sket_callbacks(void);
/* The tag of a canned object; 0 (and an internal error) for another value. */
KEL_API unsigned KEL_get_canned_tag(KEL_canned_tag_t which);

KEL_EXTERN_C_END

#endif
