// Reports of objects whose class is not what the journal expects: a failed
// class check of a tag, and an object returned by a builder whose journal
// class name is a generic one or names no registered class.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/call/call_frames.hpp"
#include "engine/call/call_results.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/registry.h"
#include "kelcore/registry.hpp"

namespace {

constexpr int kTypeMismatchCode = 3615015;
constexpr int kClassNameSize = 64;
const char kUnknownClass[] = "* Unknown *";

struct SmFree {
    void operator()(char *p) const { SM_free(p); }
};
using SmString = std::unique_ptr<char, SmFree>;

// Journal class names that every object has until its class gives a real
// one.
bool is_generic_class_name(const char *name) {
    static const char *const generic[] = {"Features.BodyFeature", "BodyFeature", "Features.Feature",
                                          "Feature", "QXObject"};
    for (const char *candidate : generic) {
        if (std::strcmp(name, candidate) == 0)
            return true;
    }
    return false;
}

// The class name of the tag's object into buffer, or "* Unknown *" for a
// null tag, a dead object or a name that does not fit.
const char *actual_class_name(unsigned tag, char (&buffer)[kClassNameSize]) {
    try {
        if (tag != 0 && KEL_ask_object_class_name(tag, kClassNameSize, buffer) == 0)
            return buffer;
    } catch (const std::exception &) {
        // An object the registry cannot name is reported as unknown.
    }
    return kUnknownClass;
}

} // namespace

// The class check of a tag reports a mismatch and lets the caller go on.
void kel_report_tag_class_mismatch(unsigned tag, int class_id) {
    try {
        OM_check_tag_class(__FILE__, __LINE__, tag, class_id);
    } catch (const Orv::Error::Exception &error) {
        error.report();
    }
}

void kel_report_type_check_failure(unsigned tag, KEL_type_class_s *expected) {
    char buffer[kClassNameSize];
    const char *actual = actual_class_name(tag, buffer);
    const char *expected_name = expected != nullptr ? expected->full_name : nullptr;
    // Callers whose calls are not recorded get the mismatch as their error.
    if (KEL_ask_automation_language() == KEL_LANGUAGE_UNRECORDED) {
        if (expected_name != nullptr)
            ERROR_raise(__FILE__, __LINE__, kTypeMismatchCode,
                        "Tag %u, expected object of type %s but found %s", tag, expected_name,
                        actual);
        ERROR_raise(__FILE__, __LINE__, kTypeMismatchCode,
                    "Type check failed for Tag %u.  Actual type is %s", tag, actual);
    }
    if (tag != 0 && MACH__checking_level > 0)
        kel_report_tag_class_mismatch(tag, Orv::OM::ObjectClassId);
    OM_error_print_object(static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag)));
    char text[256];
    if (expected_name != nullptr)
        std::snprintf(text, sizeof text,
                      "Journaling class error: Object %u is %s which is not of type %s", tag,
                      actual, expected_name);
    else
        std::snprintf(text, sizeof text,
                      "Journaling class error: Type check failed for Object %u.  Actual type is %s",
                      tag, actual);
    if (MACH__checking_level > 0 || KEL_is_recording())
        ERROR_assertion_failed(__FILE__, __LINE__, text);
    else
        ERROR_note(__FILE__, __LINE__, "%s", text);
}

void kel_check_builder_result_name(int status) {
    if (status != 0)
        return;
    const Orv::Kel::Call *call = kel_current_call();
    if (call == nullptr)
        return;
    auto *object = dynamic_cast<Orv::OM::MethodicObject *>(kel_call_result_object(*call, true));
    if (object == nullptr)
        return;
    SmString name(object->ask_journal_class_name());
    // No name at all is the first fault, not an unknown class.
    if (!name || is_generic_class_name(name.get())) {
        OM_error_print_object(object);
        ERROR_note(__FILE__, __LINE__,
                   "Object created by builder does not have a valid WJ name. Please implement "
                   "ask_journal_class_name()");
    }
    if (name && KEL_lookup_class(name.get()) == nullptr) {
        OM_error_print_object(object);
        ERROR_note(__FILE__, __LINE__, "Object has WJ name %s, but the WJ class does not exist.",
                   name.get());
    }
}
