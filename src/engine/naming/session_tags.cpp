// The canned session tags, their setters, and the part and sketch callbacks
// that follow the host's work part, displayed part and active sketch.
#include "engine/naming/session_tags.hpp"

#include "basalt/callback.h"
#include "basalt/error.h"
#include "basalt/om.h"
#include "engine/call/c_entry_guard.hpp"
#include "engine/naming/property_variables.hpp"
#include "kelcore/session_tags.h"

namespace {

// Plain statics: the undo system saves and restores their bytes.
unsigned g_canned[kel_canned_count] = {};

// The callbacks receive a pointer to the new tag.
unsigned new_tag_of(const void *data) {
    // Null data reads as tag 0, which clears the property.
    return data != nullptr ? *static_cast<const unsigned *>(data) : 0;
}

void change_canned(int index, unsigned tag) {
    // The bytes are saved before the write so that undo can restore the tag. The direct setters
    // below save nothing.
    UNDO_save_bytes(&g_canned[index], static_cast<int>(sizeof g_canned[index]));
    g_canned[index] = tag;
}

void on_work_part_change(int, const void *data, void *) {
    const unsigned tag = new_tag_of(data);
    change_canned(kel_canned_work_part, tag);
    // Both work rows are noted with kind 3 and the table's ranks, so best_node can pick by the
    // part's class when the line is written.
    kel_note_property_value("theSession.Parts.Work", "Part", 3, tag, 3);
    kel_note_property_value("theSession.Parts.BaseWork", "BasePart", 3, tag, 1);
}

void on_display_part_change(int, const void *data, void *) {
    const unsigned tag = new_tag_of(data);
    change_canned(kel_canned_display_part, tag);
    // Display rows use kind 4 and ranks 2 and 0, the same as the session table.
    kel_note_property_value("theSession.Parts.Display", "Part", 4, tag, 2);
    kel_note_property_value("theSession.Parts.BaseDisplay", "BasePart", 4, tag, 0);
}

void on_active_sketch_change(int, const void *data, void *) {
    const unsigned tag = new_tag_of(data);
    change_canned(kel_canned_active_sketch, tag);
    kel_note_property_value("theSession.ActiveSketch", "Sketch", 0, tag, 0);
}

// A reason the host has not created cannot take the function; that is the
// host's set-up fault, reported and skipped.
void add_to_reason(const char *reason_name, CALLBACK_fn_t fn) {
    // Reason number 0 means the host has no reason of that name.
    const int reason = CALLBACK_ask_reason_number(reason_name);
    if (reason == 0) {
        ERROR_internal(__FILE__, __LINE__, "no callback reason \"%s\"", reason_name);
        return;
    }
    CALLBACK_add_function(reason, fn, nullptr);
}

} // namespace

unsigned kel_canned_tag(int index) {
    // An index outside 0..kel_canned_count-1 answers 0 instead of reading past the table.
    return index >= 0 && index < kel_canned_count ? g_canned[index] : 0;
}

void KEL_set_static_session_tags(unsigned session, unsigned part_collection,
                                 unsigned remote_utilities, unsigned debug_session,
                                 unsigned library_session) {
    // Stored without an undo save or a note. The properties see these tags at the next
    // kel_note_session_properties.
    g_canned[kel_canned_session] = session;
    g_canned[kel_canned_part_collection] = part_collection;
    g_canned[kel_canned_remote_utilities] = remote_utilities;
    g_canned[kel_canned_debug_session] = debug_session;
    g_canned[kel_canned_library_session] = library_session;
}

void KEL_set_ui_session_tag(unsigned tag) {
    kel_c_entry(
        "KEL_set_ui_session_tag",
        [&] {
            // The UI tag is stored and noted together, so "theUI" holds the tag without waiting
            // for the session properties to be noted again.
            g_canned[kel_canned_ui] = tag;
            kel_note_property_value("theUI", "UI", 0, tag, 0);
        },
        [](int) {});
}

void KEL_register_part_callbacks() {
    kel_c_entry(
        "KEL_register_part_callbacks",
        [&] {
            // A missing reason is reported and skipped, so the other registration still runs.
            add_to_reason("ZYII: pre change work part", on_work_part_change);
            add_to_reason("ZYII: pre change root part", on_display_part_change);
        },
        [](int) {});
}

void KEL_register_sket_callbacks() {
    kel_c_entry(
        "KEL_register_sket_callbacks",
        [&] {
            add_to_reason("SKET set active sketch", on_active_sketch_change);
        },
        [](int) {});
}

unsigned KEL_get_canned_tag(KEL_canned_tag_t which) {
    // Only these five canned tags are reachable here. Any other value falls through to the report
    // and answers 0.
    switch (which) {
    case KEL_CANNED_SESSION:
        return g_canned[kel_canned_session];
    case KEL_CANNED_PART_COLLECTION:
        return g_canned[kel_canned_part_collection];
    case KEL_CANNED_WORK_PART:
        return g_canned[kel_canned_work_part];
    case KEL_CANNED_DISPLAY_PART:
        return g_canned[kel_canned_display_part];
    case KEL_CANNED_ACTIVE_SKETCH:
        return g_canned[kel_canned_active_sketch];
    }
    ERROR_internal(__FILE__, __LINE__, "request for unknown tag %d", static_cast<int>(which));
    return 0;
}
