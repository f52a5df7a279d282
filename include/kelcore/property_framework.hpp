// Property owners by journal class name, the library's property framework,
// and the property services for C callers.
#ifndef KELCORE_PROPERTY_FRAMEWORK_HPP
#define KELCORE_PROPERTY_FRAMEWORK_HPP

#include "basalt/property.hpp"
#include "kelcore/export.h"

// Finds an object's owner by its journal class name.
class KEL_API KelPropertyFramework : public Orv::Property::Framework {
public:
    Orv::Property::Owner *GetPropertyOwner(const char *class_name) override;
    Orv::Property::Owner *GetPropertyOwner(Orv::OM::Object *object) override;
    using Orv::Property::Framework::GetProperties;
};

namespace Orv {
namespace Kel {

// The owners of the library's tagged objects (and the base of every
// generated owner): they find and change nothing by default.
class KEL_API TaggedObjectPropertyOwner : public Orv::Property::Owner {
public:
    TaggedObjectPropertyOwner() = default;
    TaggedObjectPropertyOwner(const TaggedObjectPropertyOwner &other) = default;
    TaggedObjectPropertyOwner &operator=(const TaggedObjectPropertyOwner &other);
    ~TaggedObjectPropertyOwner() override;
    void GetProperties(Orv::OM::Object *object, Orv::Property::List *list) const override;
    void SetProperties(Orv::OM::Object *object, const Orv::Property::List *list) override;
    Orv::Property::Value *GetProperty(Orv::OM::Object *object, const char *name) const override;
    void SetProperty(Orv::OM::Object *object, const char *name,
                     const Orv::Property::Value *value) override;

protected:
    // Generated owners register themselves; this base registers nothing.
    explicit TaggedObjectPropertyOwner(const char *class_name);
};

// The same for the owners of collection classes.
class KEL_API TaggedObjectCollectionPropertyOwner : public Orv::Property::Owner {
public:
    TaggedObjectCollectionPropertyOwner() = default;
    TaggedObjectCollectionPropertyOwner(const TaggedObjectCollectionPropertyOwner &other) = default;
    TaggedObjectCollectionPropertyOwner &operator=(const TaggedObjectCollectionPropertyOwner &other);
    ~TaggedObjectCollectionPropertyOwner() override;
    void GetProperties(Orv::OM::Object *object, Orv::Property::List *list) const override;
    void SetProperties(Orv::OM::Object *object, const Orv::Property::List *list) override;
    Orv::Property::Value *GetProperty(Orv::OM::Object *object, const char *name) const override;
    void SetProperty(Orv::OM::Object *object, const char *name,
                     const Orv::Property::Value *value) override;

protected:
    explicit TaggedObjectCollectionPropertyOwner(const char *class_name);
};

// Owners by journal class name. The names are kept as the registering
// caller's pointers.
class KEL_API PropertyMapper {
public:
    static void RegisterPropertyOwner(const char *name, Orv::Property::Owner *owner);
    // The registered owner, or (with a note) the shared default owner, which
    // finds nothing and must not be deleted.
    static Orv::Property::Owner *GetPropertyOwner(const char *name);
    // The registered names in map order: a new storage-manager array of new
    // strings (0 and null when nothing was registered).
    static void GetClasses(int *count, char ***names);
};

} // namespace Kel
} // namespace Orv

KEL_API KelPropertyFramework *KEL_get_property_framework();
// The property's value as text in *out (a new string; "" when the object has
// no such property).
KEL_API void KEL_ask_named_attribute_value(Orv::OM::Object *object, const char *name, char **out);
// Always null and 0.
KEL_API void KEL_ask_attribute_names(Orv::OM::Object *object, char ***names, int *count);
KEL_API void KEL_get_classes(int *count, char ***names);
// Calls callback(tag, builder, data) for the builder's objects of the class
// (or a subclass), descending through sub-objects of other classes.
KEL_API void KEL_for_all_object_properties_in_builder(unsigned builder, int class_id, void *data,
                                                      void (*callback)(unsigned tag,
                                                                       unsigned builder,
                                                                       void *data));

#endif
