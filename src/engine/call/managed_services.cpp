// Services for the managed layer: each passes its request on to basalt. The
// few decisions of their own are the error-code ranges of the data manager,
// the rule for the tag of an object, the life of a callback exception
// message and the cached autotest display switch.
#include "kelcore/managed_services.h"

#include <cstdint>
#include <cstring>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "engine/call/c_entry_guard.hpp"

namespace {

// The codes of the data manager, decoded by its own decoder.
constexpr std::int64_t kNegativeCodeBase = 1020000;
constexpr int kDataManagerFirst = 940101;
constexpr int kDataManagerLast = 942073;
constexpr int kDataManagerWideFirst = 100000000;
constexpr int kDataManagerWideLast = 100999999;
constexpr int kCallbackExceptionCode = 999;

char *(*g_data_manager_decoder)(int code, const char *text) = nullptr;
char *g_callback_exception = nullptr;
int g_display_autotest = -1;

bool is_data_manager_code(std::int64_t code) {
    return (code >= kDataManagerFirst && code <= kDataManagerLast) ||
           (code >= kDataManagerWideFirst && code <= kDataManagerWideLast);
}

} // namespace

int KEL_sm_length(const void *block) { return SM_length(block); }

void *KEL_sm_alloc(int size) {
    return kel_c_entry(
        "KEL_sm_alloc",
        [&]() -> void * {
            return SM_alloc(size);
        },
        [](int) -> void * { return nullptr; });
}

void KEL_sm_free(void *block) { SM_free(block); }

TEXT_s *KEL_text_create_string(const char *utf8) {
    return kel_c_entry(
        "KEL_text_create_string",
        [&]() -> TEXT_s * {
            return TEXT_create_string(utf8);
        },
        [](int) -> TEXT_s * { return nullptr; });
}

void KEL_text_free(TEXT_s *text) { TEXT_free(text); }

int KEL_lprintf(const char *text) { return ERROR_lprintf("%s", text != nullptr ? text : ""); }

const char *KEL_env_translate_variable(const char *name) {
    return name != nullptr ? ENV_translate_variable(name) : nullptr;
}

void *KEL_lookup_tag(unsigned tag) {
    return kel_c_entry(
        "KEL_lookup_tag",
        [&]() -> void * {
            return TAG_ask_pointer_of_tag(tag);
        },
        [](int) -> void * { return nullptr; });
}

void KEL_register_zymgr_error_decoder_fn(char *(*decoder)(int code, const char *text)) {
    g_data_manager_decoder = decoder;
}

char *KEL_decode_error(int code, char **text) {
    return kel_c_entry(
        "KEL_decode_error",
        [&]() -> char * {
            // Computed wide: 1020000 - INT_MIN does not fit an int.
            std::int64_t wide = code < 0 ? kNegativeCodeBase - static_cast<std::int64_t>(code) : code;
            char *result = nullptr;
            if (is_data_manager_code(wide)) {
                if (g_data_manager_decoder != nullptr)
                    result = g_data_manager_decoder(static_cast<int>(wide), nullptr);
            } else if (wide <= INT32_MAX) {
                // The error module's texts belong to its tables; the managed side
                // only reads them.
                result = const_cast<char *>(ERROR_decode(static_cast<int>(wide)));
            }
            if (text != nullptr)
                *text = result;
            return result;
        },
        [](int) -> char * { return nullptr; });
}

unsigned KEL_ask_object_tag(const void *object) {
    return kel_c_entry(
        "KEL_ask_object_tag",
        [&]() -> unsigned {
            if (object == nullptr)
                return 0;
            const auto *om_object = static_cast<const Orv::OM::Object *>(object);
            const int class_id = om_object->ask_class_id();
            if (Orv::OM::IsSubClass(class_id, Orv::OM::TaggedObjectClassId))
                return OM_ask_object_tag(om_object);
            if (Orv::OM::IsSubClass(class_id, Orv::OM::SubObjectClassId))
                return OM_ask_special_tag(om_object);
            // Looked up on every call: the class may be registered late.
            const int node_class = OM_lookup_class("Orv::ZYTL_node");
            if (node_class >= 0 && Orv::OM::IsSubClass(class_id, node_class))
                return OM_ask_special_tag(om_object);
            return 0;
        },
        [](int) -> unsigned { return 0u; });
}

const char *KEL_set_callback_exception(const char *message) {
    return kel_c_entry(
        "KEL_set_callback_exception",
        [&]() -> const char * {
            // Copied before the old one is freed: the caller may pass back the
            // pointer an earlier call answered.
            char *copy = message != nullptr ? SM_string_copy_persistent(message) : nullptr;
            SM_free(g_callback_exception);
            g_callback_exception = copy;
            return g_callback_exception;
        },
        [](int) -> const char * { return nullptr; });
}

void KEL_clear_callback_exception(void) {
    SM_free(g_callback_exception);
    g_callback_exception = nullptr;
}

void KEL_check_for_exception() {
    if (g_callback_exception != nullptr)
        ERROR_raise(__FILE__, __LINE__, kCallbackExceptionCode, "Exception in callback: %s",
                    g_callback_exception);
}

int KEL_DisplayAutotest(void) {
    if (g_display_autotest < 0) {
        const char *value = ENV_translate_variable("QX_DISPLAY_AUTOTEST");
        g_display_autotest = value != nullptr && std::strcmp(value, "2") == 0 ? 1 : 0;
    }
    return g_display_autotest;
}
