// The property owners of the test namespace classes, one static instance
// each, registered by journal class name at load. They answer the readable
// properties of their class from the implementations the bindings call,
// each answer a new value the caller (or the list it is put in) owns; no
// property can be set. A null object answers every property with 0.
//
// An owner of a derived class answers its own properties first and hands
// the rest to the owner of its base class.
#include <cstddef>

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/property.hpp"
#include "basalt/str.h"
#include "bindings/keltest_checks.hpp"
#include "bindings/wj_kel_test_namespace_omppsubobject_kel.hpp"
#include "bindings/wj_kel_test_namespace_ompptagged_kel.hpp"
#include "bindings/wj_kel_test_namespace_subobject_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_ompptagged2_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_tagged2_kel.hpp"
#include "bindings/wj_kel_test_namespace_tagged_kel.hpp"
#include "kelcore/property_framework.hpp"

namespace Orv {
namespace Kel {

namespace {

using KelTestChecks::CheckedAs;
using Orv::OM::Object;
using Orv::Property::Value;

// One readable property: the name lists use, the other name it answers to
// (both without regard to case), and the value of an object (or of none).
struct KelProperty {
    const char *name;
    const char *other_name;
    Value *(*value_of)(Object *object);
};

struct KelPropertyTable {
    const KelProperty *properties;
    std::size_t count;
};

const KelProperty *kel_find(const KelPropertyTable &table, const char *name) {
    if (name == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < table.count; ++i) {
        const KelProperty &p = table.properties[i];
        if (STR_compare_i(name, p.name) == 0 || STR_compare_i(name, p.other_name) == 0)
            return &p;
    }
    return nullptr;
}

// A failing status of an implementation becomes its error.
void kel_check(int status) {
    if (status == 0)
        return;
    const char *message = ERROR_decode(status);
    ERROR_raise(__FILE__, __LINE__, status, "%s", message != nullptr ? message : "");
}

Value *kel_integer(int number) {
    auto *value = new Orv::Property::Integer();
    value->SetValue(number);
    return value;
}

// The special tag of a sub-object (0 for none).
Value *kel_subobject_tag(const Object *subobject) {
    auto *value = new Orv::Property::Tag();
    value->SetTag(OM_ask_special_tag(subobject));
    return value;
}

// The names and map of an enum property, made on first use and kept for the
// life of the process.
struct KelEnumType {
    const Orv::Property::Enum::StringVector *names;
    const Orv::Property::Enum::EnumMap *map;
};

Value *kel_enum(const KelEnumType &type, int number) {
    auto *value = new Orv::Property::Enum(type.map, type.names);
    value->SetValue(number);
    return value;
}

const KelEnumType &kel_omppTagged2_type() {
    static const int values[] = {0, 1, 2};
    static const Orv::Property::Enum::StringVector *names =
        Orv::Property::Enum::CreateStringVector("TypeTwo,TypeTwoB,TypeTwoC");
    static const KelEnumType type{names, Orv::Property::Enum::CreateEnumMap(names, values)};
    return type;
}

const KelEnumType &kel_tagged2_type() {
    static const int values[] = {0, 1};
    static const Orv::Property::Enum::StringVector *names =
        Orv::Property::Enum::CreateStringVector("TypeTwo,TypeTwoB");
    static const KelEnumType type{names, Orv::Property::Enum::CreateEnumMap(names, values)};
    return type;
}

// ---- the values ----

Value *omppSubobject_id(Object *object) {
    int id = 0;
    if (object != nullptr)
        kel_check(WJX_KELTEST_OMPPSubobject_get_id(
            CheckedAs<KELTEST_subobject_ompp>(object, KELTEST_subobject_omppClassId), &id));
    return kel_integer(id);
}

Value *subobject_id(Object *object) {
    int id = 0;
    if (object != nullptr)
        kel_check(WJX_KELTEST_SUBOBJECT_get_id(
            CheckedAs<KELTEST_subobject>(object, KELTEST_subobjectClassId), &id));
    return kel_integer(id);
}

KELTEST_tagged_ompp_object *kel_ompp_tagged(Object *object) {
    return CheckedAs<KELTEST_tagged_ompp_object>(object, KELTEST_tagged_ompp_objectClassId);
}

Value *omppTagged_subobject(Object *object) {
    KELTEST_subobject_ompp *subobject = nullptr;
    if (object != nullptr)
        kel_check(WJX_KELTEST_OMPP_TAGGED_get_subobject(kel_ompp_tagged(object), &subobject));
    return kel_subobject_tag(subobject);
}

Value *omppTagged_id(Object *object) {
    int id = 0;
    if (object != nullptr)
        kel_check(WJX_KELTEST_OMPP_TAGGED_get_id(kel_ompp_tagged(object), &id));
    return kel_integer(id);
}

Value *omppTagged_subobjectId(Object *object) {
    int id = 0;
    if (object != nullptr)
        kel_check(WJX_KELTEST_OMPP_TAGGED_get_subobject_id(kel_ompp_tagged(object), &id));
    return kel_integer(id);
}

// The plain family answers by tag; the tag's class is checked there.
Value *tagged_subobject(Object *object) {
    KELTEST_subobject *subobject = nullptr;
    if (object != nullptr)
        kel_check(WJX_KELTEST_TAGGED_get_subobject(OM_ask_object_tag(object), &subobject));
    return kel_subobject_tag(subobject);
}

Value *tagged_id(Object *object) {
    int id = 0;
    if (object != nullptr)
        kel_check(WJX_KELTEST_TAGGED_get_id(OM_ask_object_tag(object), &id));
    return kel_integer(id);
}

Value *tagged_subobjectId(Object *object) {
    int id = 0;
    if (object != nullptr)
        kel_check(WJX_KELTEST_TAGGED_get_subobject_id(OM_ask_object_tag(object), &id));
    return kel_integer(id);
}

Value *omppTagged2_type(Object *object) {
    WJ_KELTEST_OMPPTAGGED2_obj_type type = WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwo;
    if (object != nullptr)
        kel_check(WJX_KELTEST_OMPPTAGGED2_get_type(
            CheckedAs<KELTEST_tagged2_ompp_object>(object, KELTEST_tagged2_ompp_objectClassId),
            &type));
    return kel_enum(kel_omppTagged2_type(), type);
}

Value *tagged2_type(Object *object) {
    WJ_KELTEST_TAGGED2_obj_type type = WJ_KELTEST_TAGGED2_obj_type_TypeTwo;
    if (object != nullptr)
        kel_check(WJX_KELTEST_TAGGED2_get_type(
            CheckedAs<KELTEST_tagged2_object>(object, KELTEST_tagged2_objectClassId), &type));
    return kel_enum(kel_tagged2_type(), type);
}

const KelProperty kSubobjectOmppProperties[] = {{"Id", "id", omppSubobject_id}};
const KelProperty kSubobjectProperties[] = {{"Id", "id", subobject_id}};
const KelProperty kOmppTaggedProperties[] = {
    {"Subobject", "subobject", omppTagged_subobject},
    {"Id", "id", omppTagged_id},
    {"SubobjectId", "subobject_id", omppTagged_subobjectId},
};
const KelProperty kTaggedProperties[] = {
    {"Subobject", "subobject", tagged_subobject},
    {"Id", "id", tagged_id},
    {"SubobjectId", "subobject_id", tagged_subobjectId},
};
const KelProperty kOmppTagged2Properties[] = {{"Type", "type", omppTagged2_type}};
const KelProperty kTagged2Properties[] = {{"Type", "type", tagged2_type}};

template <std::size_t N> constexpr KelPropertyTable kel_table(const KelProperty (&properties)[N]) {
    return KelPropertyTable{properties, N};
}

} // namespace

// An owner that answers the properties of its table, then hands every other
// name to its base owner (the first-level owners' base answers nothing).
template <class Base, const KelPropertyTable &Table> class KelTablePropertyOwner : public Base {
public:
    void GetProperties(Object *object, Orv::Property::List *list) const override {
        if (list == nullptr)
            return;
        for (std::size_t i = 0; i < Table.count; ++i)
            list->SetValue(Table.properties[i].name, Table.properties[i].value_of(object));
        Base::GetProperties(object, list);
    }
    Value *GetProperty(Object *object, const char *name) const override {
        if (const KelProperty *property = kel_find(Table, name))
            return property->value_of(object);
        return Base::GetProperty(object, name);
    }
    // Every property is read-only: only names not of this owner go on.
    void SetProperty(Object *object, const char *name, const Value *value) override {
        if (kel_find(Table, name) == nullptr)
            Base::SetProperty(object, name, value);
    }

protected:
    KelTablePropertyOwner() = default;
};

namespace {

constexpr KelPropertyTable kSubobjectOmppTable = kel_table(kSubobjectOmppProperties);
constexpr KelPropertyTable kSubobjectTable = kel_table(kSubobjectProperties);
constexpr KelPropertyTable kOmppTaggedTable = kel_table(kOmppTaggedProperties);
constexpr KelPropertyTable kTaggedTable = kel_table(kTaggedProperties);
constexpr KelPropertyTable kOmppTagged2Table = kel_table(kOmppTagged2Properties);
constexpr KelPropertyTable kTagged2Table = kel_table(kTagged2Properties);

} // namespace

// The named owners. The public constructor registers the owner under the
// class name; the protected one (for derived owners) and the copy do not.
#define KEL_OWNER_CONSTRUCTORS(Owner)                                                              \
public:                                                                                            \
    explicit Owner(const char *class_name) {                                                       \
        PropertyMapper::RegisterPropertyOwner(class_name, this);                                   \
    }                                                                                              \
    Owner(const Owner &other) = default;                                                           \
                                                                                                   \
protected:                                                                                         \
    Owner() = default;

class KelTestNamespace_OMPPSubobjectPropertyOwner
    : public KelTablePropertyOwner<TaggedObjectPropertyOwner, kSubobjectOmppTable> {
    KEL_OWNER_CONSTRUCTORS(KelTestNamespace_OMPPSubobjectPropertyOwner)
};

class KelTestNamespace_SubobjectPropertyOwner
    : public KelTablePropertyOwner<TaggedObjectPropertyOwner, kSubobjectTable> {
    KEL_OWNER_CONSTRUCTORS(KelTestNamespace_SubobjectPropertyOwner)
};

class KelTestNamespace_OMPPTaggedPropertyOwner
    : public KelTablePropertyOwner<TaggedObjectPropertyOwner, kOmppTaggedTable> {
    KEL_OWNER_CONSTRUCTORS(KelTestNamespace_OMPPTaggedPropertyOwner)
};

class KelTestNamespace_TaggedPropertyOwner
    : public KelTablePropertyOwner<TaggedObjectPropertyOwner, kTaggedTable> {
    KEL_OWNER_CONSTRUCTORS(KelTestNamespace_TaggedPropertyOwner)
};

class KelTestNamespace_Subspace_OMPPTagged2PropertyOwner
    : public KelTablePropertyOwner<KelTestNamespace_OMPPTaggedPropertyOwner, kOmppTagged2Table> {
    KEL_OWNER_CONSTRUCTORS(KelTestNamespace_Subspace_OMPPTagged2PropertyOwner)
};

class KelTestNamespace_Subspace_OMPPTagged2bPropertyOwner
    : public KelTestNamespace_Subspace_OMPPTagged2PropertyOwner {
    KEL_OWNER_CONSTRUCTORS(KelTestNamespace_Subspace_OMPPTagged2bPropertyOwner)
};

class KelTestNamespace_Subspace_OMPPTagged2cPropertyOwner
    : public KelTestNamespace_Subspace_OMPPTagged2PropertyOwner {
    KEL_OWNER_CONSTRUCTORS(KelTestNamespace_Subspace_OMPPTagged2cPropertyOwner)
};

class KelTestNamespace_Subspace_Tagged2PropertyOwner
    : public KelTablePropertyOwner<KelTestNamespace_TaggedPropertyOwner, kTagged2Table> {
    KEL_OWNER_CONSTRUCTORS(KelTestNamespace_Subspace_Tagged2PropertyOwner)
};

class KelTestNamespace_Subspace_Tagged2bPropertyOwner
    : public KelTestNamespace_Subspace_Tagged2PropertyOwner {
    KEL_OWNER_CONSTRUCTORS(KelTestNamespace_Subspace_Tagged2bPropertyOwner)
};

#undef KEL_OWNER_CONSTRUCTORS

namespace {

// Made at load in this order; never unregistered.
KelTestNamespace_OMPPSubobjectPropertyOwner
    s_ompp_subobject_owner("KelTestNamespace.OMPPSubobject");
KelTestNamespace_OMPPTaggedPropertyOwner s_ompp_tagged_owner("KelTestNamespace.OMPPTagged");
KelTestNamespace_SubobjectPropertyOwner s_subobject_owner("KelTestNamespace.Subobject");
KelTestNamespace_Subspace_OMPPTagged2bPropertyOwner
    s_ompp_tagged2b_owner("KelTestNamespace.Subspace.OMPPTagged2b");
KelTestNamespace_Subspace_OMPPTagged2cPropertyOwner
    s_ompp_tagged2c_owner("KelTestNamespace.Subspace.OMPPTagged2c");
KelTestNamespace_Subspace_OMPPTagged2PropertyOwner
    s_ompp_tagged2_owner("KelTestNamespace.Subspace.OMPPTagged2");
KelTestNamespace_Subspace_Tagged2bPropertyOwner
    s_tagged2b_owner("KelTestNamespace.Subspace.Tagged2b");
KelTestNamespace_Subspace_Tagged2PropertyOwner s_tagged2_owner("KelTestNamespace.Subspace.Tagged2");
KelTestNamespace_TaggedPropertyOwner s_tagged_owner("KelTestNamespace.Tagged");

} // namespace

} // namespace Kel
} // namespace Orv
