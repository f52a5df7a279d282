// The implementations of the object-manager reflection classes "IOMName",
// "OMSchema", "OMClass" and "OMAttribute": names, classes of a schema,
// superclasses and attribute descriptions, read from the object manager's
// meta-objects. Outputs are storage-manager blocks the caller frees; they are
// assigned only when the whole answer is ready.
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "bindings/wj_iomname_kel.hpp"
#include "bindings/wj_omattribute_kel.hpp"
#include "bindings/wj_omclass_kel.hpp"
#include "bindings/wj_omschema_kel.hpp"

using Orv::OM::Attribute;
using Orv::OM::AttributeId;
using Orv::OM::Class;
using Orv::OM::Object;
using Orv::OM::Schema;

namespace {

constexpr int kNullObjectCode = 3520011;
constexpr int kObjectGoneCode = 3520012;

// The live object of a tag, of class_id or a subclass. Dead tags and tag 0
// raise "Object no longer exists"; an object of another class raises the
// object manager's wrong-class error, whatever the checking level, since its
// data would be read as the wrong kind of meta-object.
Object *kel_object_of_tag(unsigned tag, int class_id) {
    if (MACH__checking_level > 0)
        OM_check_tag_class(__FILE__, __LINE__, tag, class_id);
    auto *object = static_cast<Object *>(TAG_ask_pointer_of_tag(tag));
    if (object == nullptr)
        ERROR_raise(__FILE__, __LINE__, kObjectGoneCode, "Object no longer exists");
    if (!Orv::OM::IsSubClass(object->ask_class_id(), class_id))
        OM_check_tag_class(__FILE__, __LINE__, tag, class_id);
    return object;
}

void kel_require(const void *pointer, const char *name) {
    if (pointer == nullptr)
        ERROR_raise(__FILE__, __LINE__, kNullObjectCode, "Parameter %s cannot be null", name);
}

// A meta-object handed over by pointer: not null, live, of the class.
template <class T> T *kel_checked_object(T *object, int class_id, const char *name) {
    kel_require(object, name);
    OM_check_object_class(__FILE__, __LINE__, object, class_id);
    return object;
}

// The attribute id of an attribute object: the null attribute with the
// object's first id word.
AttributeId kel_attribute_id(const Attribute *attribute) {
    AttributeId id = OM_null_attribute;
    id.index = attribute->ask_id().index;
    return id;
}

bool kel_is_of(const Object *object, const char *short_class_name) {
    const int class_id = OM_lookup_class(short_class_name);
    return class_id >= 0 && Orv::OM::IsSubClass(object->ask_class_id(), class_id);
}

struct SmFree {
    void operator()(void *block) const { SM_free(block); }
};
template <class T> using SmBlock = std::unique_ptr<T, SmFree>;

// All attribute ids of a class, inherited ones included.
std::vector<AttributeId> kel_class_attributes(int class_id) {
    int n = 0;
    AttributeId *raw = nullptr;
    OM_ask_class_attributes(class_id, &n, &raw);
    SmBlock<AttributeId> ids(raw);
    return std::vector<AttributeId>(raw, raw + (raw != nullptr && n > 0 ? n : 0));
}

// A new storage-manager block holding the values (null when there are none).
// std::bad_alloc when the block's size does not fit its int or it cannot be
// had.
template <class T> T *kel_sm_copy(const std::vector<T> &values) {
    if (values.empty())
        return nullptr;
    if (values.size() > static_cast<std::size_t>(INT_MAX) / sizeof(T))
        throw std::bad_alloc();
    auto *block = static_cast<T *>(SM_alloc(static_cast<int>(values.size() * sizeof(T))));
    if (block == nullptr)
        throw std::bad_alloc();
    for (std::size_t i = 0; i < values.size(); ++i)
        block[i] = values[i];
    return block;
}

} // namespace

/* ---- IOMName ---- */

int WJX_OM_get_object_name(unsigned subject, char **name) {
    kel_require(name, "name");
    *name = nullptr;
    if (MACH__checking_level > 0)
        OM_check_tag_class(__FILE__, __LINE__, subject, Orv::OM::ObjectClassId);
    // A dead tag, like any object that is no meta-object, has no name.
    const auto *object = static_cast<const Object *>(TAG_ask_pointer_of_tag(subject));
    if (object == nullptr)
        return 1;
    const char *found = nullptr;
    if (kel_is_of(object, "OM_schema"))
        found = static_cast<const Schema *>(object)->ask_name();
    else if (kel_is_of(object, "OM_class"))
        found = OM_ask_class_name(static_cast<const Class *>(object)->ask_id());
    else if (kel_is_of(object, "OM_attribute"))
        found = OM_ask_attribute_name(kel_attribute_id(static_cast<const Attribute *>(object)));
    if (found == nullptr)
        return 1;
    *name = SM_string_copy(found);
    return 0;
}

int WJX_OM_compare_with(unsigned subject, unsigned other, bool *res) {
    kel_require(res, "res");
    *res = subject == other;
    return 0;
}

/* ---- OMSchema ---- */

int WJX_OMSCHEMA_get_classes(unsigned subject, int *classes_count, unsigned **classes) {
    kel_require(classes_count, "classes");
    kel_require(classes, "classes");
    auto *schema = static_cast<Schema *>(kel_object_of_tag(subject, Orv::OM::SchemaClassId));
    int n = 0;
    SmBlock<int> ids(OM_ask_classes_in_schema(schema, &n));
    std::vector<unsigned> tags;
    for (int i = 0; ids && i < n; ++i)
        tags.push_back(OM_ask_object_tag(OM_ask_class_of_class_id(ids.get()[i])));
    *classes = kel_sm_copy(tags);
    *classes_count = static_cast<int>(tags.size());
    return 0;
}

/* ---- OMClass ---- */

int WJX_OMCLASS_get_superclass(unsigned subject, unsigned *superclazz) {
    kel_require(superclazz, "superclazz");
    const auto *klass = static_cast<Class *>(kel_object_of_tag(subject, Orv::OM::ClassClassId));
    const int parent = OM_ask_superclass(klass->ask_id());
    *superclazz = parent == -1 ? 0u : OM_ask_object_tag(OM_ask_class_of_class_id(parent));
    return 0;
}

int WJX_OMCLASS_get_attributes(Class *subject, int *attributes_count, unsigned **attributes) {
    kel_checked_object(subject, Orv::OM::ClassClassId, "this");
    kel_require(attributes_count, "attributes");
    kel_require(attributes, "attributes");
    const int number = subject->ask_id();
    std::vector<unsigned> tags;
    for (const AttributeId &id : kel_class_attributes(number)) {
        if (OM_ask_defining_class_of_att(number, id) == number)
            tags.push_back(OM_ask_object_tag(OM_ask_attribute_p(number, id)));
    }
    *attributes = kel_sm_copy(tags);
    *attributes_count = static_cast<int>(tags.size());
    return 0;
}

int WJX_OMCLASS_is_defining_class_for(Class *subject, Attribute *attribute, bool *result) {
    kel_checked_object(subject, Orv::OM::ClassClassId, "this");
    kel_checked_object(attribute, Orv::OM::AttributeClassId, "attribute");
    kel_require(result, "result");
    *result = attribute->ask_defining_class() == subject;
    return 0;
}

int WJX_OMCLASS_get_all_attribute_info(unsigned subject, int *info_count,
                                       WJ_OMATTRIBUTE_info **info) {
    kel_require(info_count, "info");
    kel_require(info, "info");
    const auto *klass = static_cast<Class *>(kel_object_of_tag(subject, Orv::OM::ClassClassId));
    const int number = klass->ask_id();
    const std::vector<AttributeId> ids = kel_class_attributes(number);
    std::vector<WJ_OMATTRIBUTE_info> records(ids.size(), WJ_OMATTRIBUTE_info{});
    // The names copied so far are freed when a record cannot be made.
    auto free_names = [&records] {
        for (WJ_OMATTRIBUTE_info &record : records)
            SM_free(record.Name);
    };
    try {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const Attribute *attribute = OM_ask_attribute_p(number, ids[i]);
            if (attribute == nullptr)
                ERROR_raise(__FILE__, __LINE__, kObjectGoneCode, "Object no longer exists");
            WJX_OMATTRIBUTE_get_info(OM_ask_object_tag(attribute), &records[i]);
        }
    } catch (...) {
        free_names();
        throw;
    }
    *info = kel_sm_copy(records);
    *info_count = static_cast<int>(records.size());
    return 0;
}

/* ---- OMAttribute ---- */

int WJX_OMATTRIBUTE_get_info(unsigned subject, WJ_OMATTRIBUTE_info *info) {
    kel_require(info, "info");
    const auto *attribute =
        static_cast<Attribute *>(kel_object_of_tag(subject, Orv::OM::AttributeClassId));
    const Class *defining = attribute->ask_defining_class();
    const int number = defining != nullptr ? defining->ask_id() : -1;
    const int type = OM_ask_attribute_type(number, kel_attribute_id(attribute));
    WJ_OMATTRIBUTE_info result{};
    result.DefiningClass = OM_ask_object_tag(defining);
    result.DefiningSchema = defining != nullptr ? OM_ask_object_tag(OM_ask_class_schema(number)) : 0;
    result.Type = type == Orv::OM::OM_ATTR_TAG ? WJ_OMATTRIBUTE_TYPE_Tag : WJ_OMATTRIBUTE_TYPE_Int;
    result.Name = SM_string_copy(attribute->ask_name());
    *info = result;
    return 0;
}
