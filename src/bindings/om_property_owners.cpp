// The property owners of the object-manager reflection classes, one global
// instance each, registered at load.
#include "bindings/om_property_owners.hpp"

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/str.h"
#include "bindings/wj_omclass_kel.hpp"

namespace Orv {
namespace Kel {

namespace {

bool kel_is_superclass(const char *name) {
    return name != nullptr && STR_compare_i(name, "Superclass") == 0;
}

// The superclass tag of a class object; 0 for a null object.
unsigned kel_superclass_of(Orv::OM::Object *object) {
    if (object == nullptr)
        return 0;
    unsigned superclass = 0;
    const int status = WJX_OMCLASS_get_superclass(OM_ask_object_tag(object), &superclass);
    if (status != 0) {
        // The decoded message is text, never a format.
        const char *message = ERROR_decode(status);
        ERROR_raise(__FILE__, __LINE__, status, "%s", message != nullptr ? message : "");
    }
    return superclass;
}

} // namespace

OMAttributePropertyOwner::OMAttributePropertyOwner(const char *class_name) {
    PropertyMapper::RegisterPropertyOwner(class_name, this);
}

OMClassPropertyOwner::OMClassPropertyOwner(const char *class_name) {
    PropertyMapper::RegisterPropertyOwner(class_name, this);
}

void OMClassPropertyOwner::GetProperties(Orv::OM::Object *object,
                                         Orv::Property::List *list) const {
    const unsigned superclass = kel_superclass_of(object);
    list->SetValue("Superclass", new Orv::Property::Tag(superclass));
}

Orv::Property::Value *OMClassPropertyOwner::GetProperty(Orv::OM::Object *object,
                                                        const char *name) const {
    if (!kel_is_superclass(name))
        return nullptr;
    const unsigned superclass = kel_superclass_of(object);
    auto *value = new Orv::Property::Tag();
    value->SetTag(superclass);
    return value;
}

void OMClassPropertyOwner::SetProperty(Orv::OM::Object *, const char *name,
                                       const Orv::Property::Value *) {
    // Superclass is read-only; other names are not this owner's.
    (void)kel_is_superclass(name);
}

OMSchemaPropertyOwner::OMSchemaPropertyOwner(const char *class_name) {
    PropertyMapper::RegisterPropertyOwner(class_name, this);
}

namespace {

// Made at load in this order, destroyed at unload.
OMAttributePropertyOwner s_om_attribute_owner("OMAttribute");
OMClassPropertyOwner s_om_class_owner("OMClass");
OMSchemaPropertyOwner s_om_schema_owner("OMSchema");

} // namespace

} // namespace Kel
} // namespace Orv
