// One-off frames for the property accessors of a class.
#include "engine/call/property_accessor_calls.hpp"

#include <cstring>

#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/values/value_types.hpp"

namespace {

// Returned when the property is null, when no class in the chain has an accessor of that name, or
// when the accessor found has no function.
constexpr int kPropertyNotFound = 3615006;
// Deeper superclass chains than this are taken for a loop.
constexpr int kMaxClassDepth = 64;

// The first match wins, so a subclass's accessor hides a superclass's of the same name. Nodes with
// a null name are skipped, and a chain longer than 64 classes yields nullptr.
const KEL_property_accessor_s *find_tag_property_accessor(KEL_type_class_s *klass,
                                                          const char *property) {
    int steps = 0;
    for (KEL_type_class_s *current = klass; current != nullptr && steps < kMaxClassDepth;
         current = current->superclass, ++steps) {
        kel_resolve_class(current);
        for (const KEL_property_accessor_s *node = current->tag_property_accessors;
             node != nullptr; node = node->next) {
            if (node->name != nullptr && std::strcmp(node->name, property) == 0)
                return node;
        }
    }
    return nullptr;
}

void prepare_property_call(unsigned tag, KEL_type_class_s *klass,
                           const KEL_property_accessor_s *accessor, Orv::Kel::Call &frame,
                           Orv::Kel::ArgType *type, void *slot) {
    // The subject tag and pointer are filled only for a class without a this-accessor. With a null
    // class or a this-accessor, they keep whatever the frame held.
    if (klass != nullptr && klass->this_accessor == nullptr) {
        // With checking on, the tag is checked against the methodic object class before its
        // pointer is taken.
        if (MACH__checking_level > 0)
            OM_check_tag_class(__FILE__, __LINE__, tag, Orv::OM::MethodicObjectClassId);
        frame.subject_tag = tag;
        frame.subject_ptr = TAG_ask_pointer_of_tag(tag);
    }
    frame.klass = klass;
    // This is the only argument added here: an output whose value is the caller's slot, so the
    // accessor writes straight into it.
    Argument result;
    result.mode = ARG_OUT;
    result.type = type;
    result.name = "result";
    result.value = slot;
    frame.args.push_back(std::move(result));
    frame.callback = accessor->accessor;
    frame.method_name = accessor->name;
}

} // namespace

void kel_prepare_tag_property_call(unsigned tag, KEL_type_class_s *klass,
                                   const KEL_property_accessor_s *accessor,
                                   Orv::Kel::Call &frame, unsigned *slot) {
    // The two preparers differ only in the result's type: a tag here, an object pointer in the
    // other.
    prepare_property_call(tag, klass, accessor, frame, Orv::Kel::kel_tag_type(), slot);
}

void kel_prepare_ptr_property_call(unsigned tag, KEL_type_class_s *klass,
                                   const KEL_property_accessor_s *accessor,
                                   Orv::Kel::Call &frame, void **slot) {
    prepare_property_call(tag, klass, accessor, frame, Orv::Kel::kel_object_ptr_type(), slot);
}

// An accessor that fails without storing its result must not leave a stale
// tag behind, which the caller would take for the object found.
int kel_call_tag_property_accessor(KEL_type_class_s *klass, unsigned tag, const char *property,
                                   unsigned *slot) {
    const KEL_property_accessor_s *accessor =
        property != nullptr ? find_tag_property_accessor(klass, property) : nullptr;
    // The slot is cleared only after the lookup succeeds, so on not-found *slot keeps its previous
    // value.
    if (accessor == nullptr || accessor->accessor == nullptr)
        return kPropertyNotFound;
    *slot = 0;
    Orv::Kel::Call frame;
    kel_prepare_tag_property_call(tag, klass, accessor, frame, slot);
    // Invoke's outcome is not examined, so 0 is returned even when the accessor stores nothing and
    // *slot stays 0.
    frame.Invoke();
    return 0;
}
