// The readable text of a variant, for logs and test output.
#include <cstdio>
#include <exception>
#include <string>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/sm.h"
#include "bindings/wj_iomname_kel.hpp"
#include "engine/call/c_entry_guard.hpp"
#include "engine/values/variant_internal.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/variant.hpp"

namespace {

void append_format(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));

void append_format(std::string &out, const char *format, ...) {
    char buffer[64];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0)
        out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n)
                                                                  : sizeof buffer - 1);
}

// The journal class name of a tag's object as a new storage-manager string;
// null for tag 0, a dead tag or an object without one.
char *object_class_name(unsigned tag) {
    if (tag == 0)
        return nullptr;
    // A dead tag raises (and is reported); its description is simply empty.
    return kel_c_entry(
        "KEL_ask_string_of_variant", [tag] { return KEL_ask_object_class_name(tag); },
        [](int) -> char * { return nullptr; });
}

// The name of a tag's object as a new storage-manager string, or null.
char *object_name_of(unsigned tag) {
    // A dead tag has no object to ask.
    if (tag == 0 || !TAG_allocated_tag(tag))
        return nullptr;
    char *name = nullptr;
    try {
        if (WJX_OM_get_object_name(tag, &name) != 0) {
            SM_free(name);
            return nullptr;
        }
    } catch (const std::exception &) {
        SM_free(name);
        return nullptr;
    }
    return name;
}

// "[class, name]" of a tag, its class whole whatever its length (a change of
// class is what a comparison of two logs looks for). Tag 0 and dead tags
// have neither.
std::string tag_description(unsigned tag) {
    char *class_name = object_class_name(tag);
    char *object_name = tag != 0 ? object_name_of(tag) : nullptr;
    std::string text = "[";
    if (class_name != nullptr)
        text += class_name;
    text += ", ";
    if (object_name != nullptr)
        text += object_name;
    text += "]";
    SM_free(class_name);
    SM_free(object_name);
    return text;
}

const char *string_or_null(const char *s) { return s != nullptr ? s : "(null)"; }

// A double with the digits that read back to the same double: a test log
// compares it with its tolerance, which six digits would swamp.
void append_double(std::string &out, double value) {
    append_format(out, "%.17g", value);
}

bool append_text(std::string &out, const KEL_variant_s &variant);

bool append_array(std::string &out, const KEL_variant_s &variant) {
    const int type = variant.type & KEL_variant_element_mask;
    const int n = variant.value.array != nullptr ? kel_variant_count(variant) : 0;
    switch (type) {
    case KEL_variant_int:
        out += "int array: ";
        for (int i = 0; i < n; ++i)
            append_format(out, " %d", variant.value.ints[i]);
        return true;
    case KEL_variant_double:
        out += "double array: ";
        for (int i = 0; i < n; ++i)
            append_double(out += " ", variant.value.doubles[i]);
        return true;
    case KEL_variant_logical:
        out += "logical array: ";
        for (int i = 0; i < n; ++i)
            (out += " ") += kel_string_of_logical(variant.value.logicals[i] != 0);
        return true;
    case KEL_variant_string:
        out += "string array: ";
        for (int i = 0; i < n; ++i)
            (out += " ") += string_or_null(variant.value.strings[i]);
        return true;
    case KEL_variant_tag:
        out += "tag array: ";
        for (int i = 0; i < n; ++i)
            (out += " ") += tag_description(variant.value.tags[i]);
        return true;
    case KEL_variant_variant:
        out += "variant array: ";
        for (int i = 0; i < n; ++i) {
            out += " ";
            if (!append_text(out, variant.value.variants[i]))
                return false;
        }
        return true;
    default:
        ERROR_internal(__FILE__, __LINE__, "bad variant type %d", variant.type);
        return false;
    }
}

bool append_text(std::string &out, const KEL_variant_s &variant) {
    if ((variant.type & KEL_variant_array) != 0)
        return append_array(out, variant);
    switch (variant.type) {
    case KEL_variant_int:
        append_format(out, "int: %d", variant.value.int_value);
        return true;
    case KEL_variant_double:
        append_double(out += "double: ", variant.value.double_value);
        return true;
    case KEL_variant_logical:
        (out += "logical: ") += kel_string_of_logical(variant.value.logical_value != 0);
        return true;
    case KEL_variant_string:
        (out += "string: ") += string_or_null(variant.value.string_value);
        return true;
    case KEL_variant_tag:
        (out += "tag: ") += tag_description(variant.value.tag_value);
        return true;
    case KEL_variant_null:
        out += "null";
        return true;
    case KEL_variant_variant:
        ERROR_internal(__FILE__, __LINE__, "KEL_variant_variant can only be used with arrays");
        return false;
    default:
        ERROR_internal(__FILE__, __LINE__, "bad variant type %d", variant.type);
        return false;
    }
}

} // namespace

char *KEL_ask_string_of_variant(const KEL_variant_s *variant) {
    if (variant == nullptr)
        return SM_string_copy("NULL");
    std::string text;
    if (!append_text(text, *variant))
        return nullptr;
    return SM_string_copy(text.c_str());
}
