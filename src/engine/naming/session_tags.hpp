// The canned tags of the host's session objects, kept for the process.
#ifndef KELCORE_ENGINE_SESSION_TAGS_HPP
#define KELCORE_ENGINE_SESSION_TAGS_HPP

#include "kelcore/export.h"

// Indexes of the canned tags.
enum {
    kel_canned_session = 0,
    kel_canned_part_collection,
    kel_canned_work_part,
    kel_canned_display_part,
    kel_canned_active_sketch,
    kel_canned_ui,
    kel_canned_remote_utilities,
    kel_canned_debug_session,
    kel_canned_library_session,
    kel_canned_count
};

KEL_INTERNAL unsigned kel_canned_tag(int index);

#endif
