// Property owners of the object-manager reflection classes. Only "OMClass"
// has a property: its read-only "Superclass", a tag.
#ifndef KELCORE_BINDINGS_OM_PROPERTY_OWNERS_HPP
#define KELCORE_BINDINGS_OM_PROPERTY_OWNERS_HPP

#include "kelcore/property_framework.hpp"

namespace Orv {
namespace Kel {

class OMAttributePropertyOwner : public TaggedObjectPropertyOwner {
public:
    // Registers the owner under the class name.
    explicit OMAttributePropertyOwner(const char *class_name);
    OMAttributePropertyOwner(const OMAttributePropertyOwner &other) = default;

protected:
    OMAttributePropertyOwner() = default;
};

class OMClassPropertyOwner : public TaggedObjectPropertyOwner {
public:
    explicit OMClassPropertyOwner(const char *class_name);
    OMClassPropertyOwner(const OMClassPropertyOwner &other) = default;

    // "Superclass" as a new tag value; a null object has superclass 0.
    void GetProperties(Orv::OM::Object *object, Orv::Property::List *list) const override;
    // "Superclass" in any case: a new tag value the caller deletes; any
    // other name: null.
    Orv::Property::Value *GetProperty(Orv::OM::Object *object, const char *name) const override;
    // The property is read-only: nothing changes.
    void SetProperty(Orv::OM::Object *object, const char *name,
                     const Orv::Property::Value *value) override;

protected:
    OMClassPropertyOwner() = default;
};

class OMSchemaPropertyOwner : public TaggedObjectPropertyOwner {
public:
    explicit OMSchemaPropertyOwner(const char *class_name);
    OMSchemaPropertyOwner(const OMSchemaPropertyOwner &other) = default;

protected:
    OMSchemaPropertyOwner() = default;
};

} // namespace Kel
} // namespace Orv

#endif
