// The object a call made or returned, read from its result argument.
#include "engine/call/call_results.hpp"

#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/values/value_types.hpp"

Orv::OM::Object *kel_call_result_object(const Orv::Kel::Call &call, bool check_tag) {
    // A negative or too-large result_index, a non-scalar result, a missing value, or any other
    // type all give nullptr.
    if (call.result_index < 0 || call.result_index >= call.ArgumentCount())
        return nullptr;
    const Argument &result = call.args[static_cast<size_t>(call.result_index)];
    if (!result.IsScalar() || result.value == nullptr)
        return nullptr;
    if (result.type == Orv::Kel::kel_object_ptr_type())
        return *static_cast<Orv::OM::Object *const *>(result.value);
    if (result.type == Orv::Kel::kel_tag_type()) {
        const unsigned tag = *static_cast<const unsigned *>(result.value);
        // Tag 0 stands for no object, so there is no tag lookup.
        if (tag == 0)
            return nullptr;
        // A mismatching class is only reported; the pointer is still returned.
        if (check_tag && MACH__checking_level > 0)
            kel_report_tag_class_mismatch(tag, Orv::OM::MethodicObjectClassId);
        return static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
    }
    return nullptr;
}
