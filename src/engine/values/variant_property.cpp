// Variants and property values. The conversion between the two is not
// available: the entries give null variants and empty values and say so in
// the system log, so that callers get defined results rather than stale
// data.
#include "basalt/error.h"
#include "basalt/property.hpp"
#include "kelcore/variant.hpp"

void KEL_ask_variant_of_value(const Orv::Property::Value *, KEL_variant_s *variant) {
    // The variant is an output: what it held before is not ours to free.
    if (variant != nullptr)
        KEL_init_variant(variant);
    ERROR_note(__FILE__, __LINE__, "KEL_ask_variant_of_value not yet implemented");
}

Orv::Property::Value *KEL_create_value_for_variant(const KEL_variant_s *variant) {
    // A null variant is exactly the empty value; anything else is lost.
    if (variant != nullptr && variant->type != KEL_variant_null)
        ERROR_note(__FILE__, __LINE__, "KEL_create_value_for_variant not yet implemented");
    return new Orv::Property::Value;
}

void KEL_ask_variant_of_list(const Orv::Property::List *list, const char *name,
                             KEL_variant_s *variant) {
    const Orv::Property::Value *value =
        list != nullptr && name != nullptr ? list->GetProperty(name) : nullptr;
    KEL_ask_variant_of_value(value, variant);
}

void KEL_add_variant_to_list(Orv::Property::List *list, const char *name,
                             const KEL_variant_s *variant) {
    if (list == nullptr || name == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "variant added to %s",
                       list == nullptr ? "no property list" : "a property without a name");
        return;
    }
    list->SetValue(name, KEL_create_value_for_variant(variant));
}
