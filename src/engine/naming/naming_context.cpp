// The naming-context object class, its registrant in schema "Orv::KEL", and
// creating and releasing naming contexts.
#include <cstring>
#include <new>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/call/c_entry_guard.hpp"
#include "kelcore/sids.hpp"

namespace Orv {

// Constant-initialised: the object manager may register the class (and
// write these) before this file's dynamic initialisers run.
int KEL_naming_contextClassId = 0;
// The attribute ids start unset and are reached through the attribute table below, which holds
// their addresses.
OM::AttributeId KEL_naming_context::propertyAttId = {0, -1, -1};
OM::AttributeId KEL_naming_context::property_ownerAttId = {0, -1, -1};

// Both attribute fields start null until initialise sets them.
KEL_naming_context::KEL_naming_context(int memory_kind, void *data)
    : MethodicObject(memory_kind, data), property(nullptr), property_owner(nullptr) {}

// The property text belongs to the object manager, which frees its string
// attributes when it destroys the object.
KEL_naming_context::~KEL_naming_context() = default;

// The owner passed to initialise is the sid context; null before initialise.
OM::MethodicObject *KEL_naming_context::ask_sid_context() const { return property_owner; }

// Answers a fresh storage-manager copy the caller frees, or null when no property text was set.
char *KEL_naming_context::ask_sid() const {
    return property != nullptr ? SM_string_copy(property) : nullptr;
}

// The text goes through OM_set_string, so the object manager holds it; the object is logged only
// when it is not logged yet, so a second initialise does not log it twice.
void KEL_naming_context::initialise(const char *property_text, OM::MethodicObject *owner) {
    OM_set_string(this, propertyAttId, property_text);
    if (!is_logged())
        OM::OM__log(this);
    property_owner = owner;
}

// Builds the object in memory the object manager supplied; null memory gives null and nothing is
// constructed.
OM::Object *KEL_naming_context::CreateCallback(void *memory, int memory_kind, void *data) {
    if (memory == nullptr)
        return nullptr;
    // The object manager's part of the construction runs in the base
    // constructor (Object::CustomConstructObjectFunction).
    return new (memory) KEL_naming_context(memory_kind, data);
}

// The size the object manager must supply to CreateCallback.
std::size_t KEL_naming_context::SizeCallback(void *) { return sizeof(KEL_naming_context); }

KEL_naming_context *KEL_naming_contextFactory::context(const char *property,
                                                       OM::MethodicObject *parent) {
    // The dynamic_cast answers null both for a failed creation and for an object of another class;
    // in either case nothing is initialised and null is returned.
    OM::Object *made = OM::ObjectFactory::CreateObject(KEL_naming_contextClassId, 1, nullptr);
    auto *context = dynamic_cast<KEL_naming_context *>(made);
    if (context == nullptr)
        return nullptr;
    context->initialise(property, parent);
    return context;
}

namespace {

const char *const kShortNames[] = {"KEL_naming_context"};
const char *const kSchemaNames[] = {"KEL", "Orv::KEL"};
const char *const kOwnerTargets[] = {"Orv::OM::MethodicObject"};

// Describes one attribute of this class; every field not set here stays zero from the
// value-initialisation.
OM::ClassAttributeStruct attribute_entry(OM::AttributeId *id, const char *name, unsigned number,
                                         int type, int count, int offset, int n_targets,
                                         const char *const *targets) {
    OM::ClassAttributeStruct entry = {};
    entry.class_id = &KEL_naming_contextClassId;
    entry.attribute_id = id;
    entry.null_id = OM_null_attribute;
    entry.name = name;
    entry.number = number;
    entry.type = type;
    entry.count = count;
    entry.offset = offset;
    entry.n_targets = n_targets;
    entry.targets = targets;
    return entry;
}

} // namespace

// Built at load; it lives for the process.
struct KEL_naming_context_registration {
    // Function-local statics: the table and the registrant are built on the first call and live
    // for the process.
    static OM::ClassRegistrant *make() {
        // The property entry is a string attribute and property_owner a pointer attribute with one
        // target class; each is tied to its member by its offset.
        static const OM::ClassAttributeStruct attributes[2] = {
            attribute_entry(&KEL_naming_context::propertyAttId, "property", 0x80000000u,
                            OM::OM_ATTR_STRING, 0x201,
                            BASALT_OM_OFFSETOF(KEL_naming_context, property), 0, nullptr),
            attribute_entry(&KEL_naming_context::property_ownerAttId, "property_owner",
                            0x80000001u, OM::OM_ATTR_POINTER, 1,
                            BASALT_OM_OFFSETOF(KEL_naming_context, property_owner), 1,
                            kOwnerTargets),
        };
        // The registrant joins the full and short names, the class-id slot, the two attributes,
        // the parent class, the schema and its names, and the create and size callbacks.
        static OM::ClassRegistrant registrant(
            "Orv::KEL_naming_context", 1, kShortNames, &KEL_naming_contextClassId,
            static_cast<int>(0x80000002u), 0x1000, 2, attributes, "Orv::OM::MethodicObject",
            "Orv::KEL", 2, kSchemaNames, 0, KEL_naming_context::CreateCallback,
            KEL_naming_context::SizeCallback, nullptr, nullptr);
        return &registrant;
    }
};

namespace {
// Calling make in a static initialiser registers the class when the library loads.
OM::ClassRegistrant *const g_registrant = KEL_naming_context_registration::make();
} // namespace

} // namespace Orv

Orv::OM::MethodicObject *KEL_create_naming_context(Orv::OM::MethodicObject *parent,
                                                   const char *property) {
    // kel_c_entry runs the first lambda under the entry's name; the second gives the answer for
    // its error path, here null.
    return kel_c_entry(
        "KEL_create_naming_context",
        [&]() -> Orv::OM::MethodicObject * {
            // With checking enabled, a null property or one not starting with '.' is reported as a
            // failed assertion.
            if (MACH__checking_level > 0 && (property == nullptr || property[0] != '.'))
                ERROR_assertion_failed(__FILE__, __LINE__, "property[0] == '.'");
            return Orv::KEL_naming_contextFactory::context(property, parent);
        },
        [](int) -> Orv::OM::MethodicObject * { return nullptr; });
}

void KEL_release_naming_context(Orv::OM::MethodicObject *object) {
    kel_c_entry(
        "KEL_release_naming_context",
        [&] {
            // Null and objects whose class is neither this class nor a subclass of it are ignored,
            // not deleted.
            if (object == nullptr ||
                !Orv::OM::IsSubClass(object->ask_class_id(), Orv::KEL_naming_contextClassId))
                return;
            OM_delete_object(object);
        },
        [](int) {});
}
