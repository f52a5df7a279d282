// The shared value types, one per kind of scalar value, made in a fixed
// order and kept for the process.
#include <string>

#include "engine/process_state.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/values/value_types.hpp"

namespace Orv {
namespace Kel {

namespace {

// The members are made in this order.
struct SharedTypes {
    ArgTypeTag *tag = new ArgTypeTag;
    ArgTypeDouble *double_type = new ArgTypeDouble;
    ArgTypeInt *int_type = new ArgTypeInt;
    ArgTypeBoolean *boolean = new ArgTypeBoolean;
    ArgTypeString *string = new ArgTypeString;
    ArgTypeUtf8String *utf8_string = new ArgTypeUtf8String;
    ArgTypeTransientPtr *transient_ptr = new ArgTypeTransientPtr;
    ArgTypeObjectPtr *object_ptr = new ArgTypeObjectPtr;
    ArgTypeVariant *variant = new ArgTypeVariant;
};

// Made on first need (normally by the module initialisation), so that no
// caller ever finds a missing type.
ProcessState<SharedTypes> g_shared;

inline const SharedTypes &shared() { return *g_shared; }

} // namespace

void kel_create_value_type_singletons() { shared(); }
ArgTypeTag *kel_tag_type() { return shared().tag; }
ArgTypeDouble *kel_double_type() { return shared().double_type; }
ArgTypeInt *kel_int_type() { return shared().int_type; }
ArgTypeBoolean *kel_boolean_type() { return shared().boolean; }
ArgTypeString *kel_string_type() { return shared().string; }
ArgTypeUtf8String *kel_utf8_string_type() { return shared().utf8_string; }
ArgTypeTransientPtr *kel_transient_ptr_type() { return shared().transient_ptr; }
ArgTypeObjectPtr *kel_object_ptr_type() { return shared().object_ptr; }
ArgTypeVariant *kel_variant_type() { return shared().variant; }

} // namespace Kel
} // namespace Orv

Orv::Kel::ArgType *kel_lookup_or_create_arg_type(const char *name) {
    const std::string wanted = name != nullptr ? name : "";
    for (Orv::Kel::ArgType *type = Orv::Kel::ArgType::Head(); type != nullptr; type = type->next) {
        if (type->journal_class_name == wanted)
            return type;
    }
    return new Orv::Kel::ArgTypeStruct(wanted.c_str(), nullptr);
}

Orv::Kel::ArgType *kel_pointer_arg_type(KEL_type_class_s *klass) {
    kel_resolve_class(klass);
    if (klass != nullptr && klass->transient)
        return Orv::Kel::kel_transient_ptr_type();
    return Orv::Kel::kel_object_ptr_type();
}
