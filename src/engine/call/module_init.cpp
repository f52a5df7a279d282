// KEL_init_module: brings the engine up once, in a fixed order, after the
// load-time objects exist. The host calls it on its main thread.
#include "engine/call/module_init.hpp"

#include <cstring>

#include "basalt/om.h"
#include "basalt/settings.h"
#include "basalt/str.h"
#include "basalt/sys.h"
#include "engine/call/c_entry_guard.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/registry/error_tables.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/call/module_mutex.hpp"
#include "engine/call/tag_events.hpp"
#include "engine/values/value_types.hpp"
#include "engine/registry/vh_helper_map.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/language.h"
#include "kelcore/managed_services.h"

namespace {

bool g_initialised = false;
KEL_type_class_s *g_root_class = nullptr;

// The journal language the environment asks for: exactly "C++" or "java",
// or "c#" in any case; anything else selects nothing.
void select_language_from_environment() {
    const char *value = ENV_translate_variable("ZYII_JOURNALING_LANGUAGE");
    if (value == nullptr)
        return;
    if (std::strcmp(value, "C++") == 0)
        KEL_set_journal_language(KEL_LANGUAGE_CPP);
    else if (std::strcmp(value, "java") == 0)
        KEL_set_journal_language(KEL_LANGUAGE_JAVA);
    else if (STR_compare_i(value, "c#") == 0)
        KEL_set_journal_language(KEL_LANGUAGE_CS);
}

} // namespace

bool kel_module_initialised() { return g_initialised; }

KEL_type_class_s *kel_root_class() { return g_root_class; }

void KEL_init_module() {
    if (g_initialised)
        return;
    g_initialised = true;

    RDEBUG_register_token("WJ_calls");
    RDEBUG_register_token("YT_calls");
    select_language_from_environment();
    // Visual Basic when nothing chose a back-end (one the host chose before
    // is kept).
    kel_language();
    kel_create_template_type_table();
    TAG_register_event_cb(kel_tag_event_callback, nullptr);
    Orv::Kel::kel_create_value_type_singletons();
    kel_register_error_tables();
    kel_module_mutex();
    SYS_add_ui_event_callback(kel_ui_event_callback, nullptr);
    kel_set_automation_language_word(KEL_LANGUAGE_NONE);
    kel_bind_vh_helpers();
    // The root class is complete as it is: it never gets a superclass.
    g_root_class = kel_find_class("TaggedObject", true, true);
    if (g_root_class != nullptr)
        g_root_class->resolved = 1;
    if (KEL_DisplayAutotest() == 1)
        Orv::Kel::Autotest::LoadRegistryData();
}

void KELCORE_init_zyytun(void) {
    kel_c_entry(
        "KELCORE_init_zyytun",
        [&] {
            KEL_init_module();
        },
        [](int) {});
}
