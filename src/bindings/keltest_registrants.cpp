// Registration of the KELTEST classes with the object manager: class-id
// variables, attribute ids, attribute tables and one registrant per class,
// built at load in this file's order.
//
// The class-id variables and attribute ids have constant initialisers: the
// object manager may process a registrant (and write them) before this
// file's own dynamic initialisers run, and nothing may overwrite its values.
#include <new>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "kelcore/keltest_classes.hpp"

namespace Orv {

// Each class-id variable starts at 0 and its address reaches the object manager through entry and
// build_registrant. The property owners in the bindings read these same variables when they call
// CheckedAs, so a class id is known there only after its class has been registered.
int KELTEST_subobjectClassId = 0;
int KELTEST_subobject_omppClassId = 0;
int KELTEST_tagged_objectClassId = 0;
int KELTEST_tagged_ompp_objectClassId = 0;
int KELTEST_tagged2_objectClassId = 0;
int KELTEST_tagged2_ompp_objectClassId = 0;
int KELTEST_tagged2b_objectClassId = 0;
int KELTEST_tagged2b_ompp_objectClassId = 0;
int KELTEST_tagged2c_ompp_objectClassId = 0;

// Each ThisClassId is a reference bound to the variable above it, so &ThisClassId in a
// make_registrant method is the address of that variable, and both names always read the same
// value.
int &KELTEST_subobject::ThisClassId = KELTEST_subobjectClassId;
int &KELTEST_subobject_ompp::ThisClassId = KELTEST_subobject_omppClassId;
int &KELTEST_tagged_object::ThisClassId = KELTEST_tagged_objectClassId;
int &KELTEST_tagged_ompp_object::ThisClassId = KELTEST_tagged_ompp_objectClassId;
int &KELTEST_tagged2_object::ThisClassId = KELTEST_tagged2_objectClassId;
int &KELTEST_tagged2_ompp_object::ThisClassId = KELTEST_tagged2_ompp_objectClassId;
int &KELTEST_tagged2b_object::ThisClassId = KELTEST_tagged2b_objectClassId;
int &KELTEST_tagged2b_ompp_object::ThisClassId = KELTEST_tagged2b_ompp_objectClassId;
int &KELTEST_tagged2c_ompp_object::ThisClassId = KELTEST_tagged2c_ompp_objectClassId;

// Each attribute id starts as {0, -1, -1}, and its address goes into the table entry for that
// attribute, so whatever the object manager stores there is seen through the class member.
OM::AttributeId KELTEST_tagged_ompp_object::idAttId = {0, -1, -1};
OM::AttributeId KELTEST_tagged_ompp_object::my_subobjectAttId = {0, -1, -1};
OM::AttributeId KELTEST_subobject_ompp::idAttId = {0, -1, -1};
OM::AttributeId KELTEST_tagged_object::my_subobjectAttId = {0, -1, -1};
OM::AttributeId KELTEST_tagged_object::idAttId = {0, -1, -1};
OM::AttributeId KELTEST_subobject::idAttId = {0, -1, -1};
OM::AttributeId KELTEST_tagged2_object::iAttId = {0, -1, -1};
OM::AttributeId KELTEST_tagged2_object::dAttId = {0, -1, -1};
OM::AttributeId KELTEST_tagged2_ompp_object::iAttId = {0, -1, -1};
OM::AttributeId KELTEST_tagged2_ompp_object::dAttId = {0, -1, -1};

namespace {

// These are passed unchanged into registrants and entries. kTagged goes with classes under
// Orv::OM::TaggedObject or a KELTEST tagged class, kSubObject with classes under
// Orv::OM::SubObject, and kOwnedOne only with the my_subobject pointers.
enum { kTagged = 0x1000, kSubObject = 0x1200 };
enum { kInt = 3, kSubObjectPointer = 4, kDouble = 6 };
enum { kOne = 1, kOwnedOne = 0x10001 };

// Every registrant gets this two-name list with count 2 from build_registrant. Each target list
// holds one class name, which matches the n_targets of 1 that entry sets.
const char *const kSchemaNames[] = {"KELTEST", "Orv::KELTEST"};
const char *const kSubobjectTargets[] = {"Orv::KELTEST_subobject"};
const char *const kSubobjectOmppTargets[] = {"Orv::KELTEST_subobject_ompp"};

// The entry starts zeroed, so any field not set here stays zero. class_id and attribute are stored
// as pointers rather than values, so they must point at the static variables above.
OM::ClassAttributeStruct entry(int *class_id, OM::AttributeId *attribute, const char *name,
                               unsigned number, int type, int count, int offset,
                               const char *const *targets) {
    OM::ClassAttributeStruct e = {};
    e.class_id = class_id;
    e.attribute_id = attribute;
    e.null_id = OM_null_attribute;
    e.name = name;
    e.number = number;
    e.type = type;
    e.count = count;
    e.offset = offset;
    // n_targets is 1 for any non-null list, so only one target name is counted; the id, i and d
    // attributes pass nullptr and get 0.
    e.n_targets = targets ? 1 : 0;
    e.targets = targets;
    return e;
}

// The registrants live for the process; their holders never free them.
OM::ClassRegistrant *build_registrant(const char *full_name, const char *short_name, int *class_id,
                                      unsigned class_number, int flags, int n_attributes,
                                      const OM::ClassAttributeStruct *attributes,
                                      const char *parent, OM::CreateCallback create,
                                      OM::SizeCallback size) {
    // The registrant is built by placement new in CppMemory storage, so it must not be released
    // with delete. If allocation fails, the null result is stored as the class's registrant.
    void *memory = Memory::CppMemory::allocate(sizeof(OM::ClassRegistrant));
    if (!memory)
        return nullptr;
    // The count 1 passed just before this list matches its single short name.
    const char *short_names[] = {short_name};
    return new (memory) OM::ClassRegistrant(
        full_name, 1, short_names, class_id, static_cast<int>(class_number), flags, n_attributes,
        attributes, parent, "Orv::KELTEST", 2, kSchemaNames, 0, create, size, nullptr, nullptr);
}

} // namespace

// The table is static so the pointer handed to build_registrant stays valid after this returns.
// filled stops a second call from refilling the table, but each call still builds a new
// registrant.
OM::ClassRegistrant *KELTEST_tagged_ompp_object::make_registrant() {
    static OM::ClassAttributeStruct table[2];
    static bool filled = false;
    if (!filled) {
        // The sub-object pointer may target only KELTEST_subobject_ompp, whose registrant is built
        // right after this one.
        table[0] =
            entry(&ThisClassId, &my_subobjectAttId, "my_subobject", 0x80000001, kSubObjectPointer,
                  kOwnedOne, BASALT_OM_OFFSETOF(KELTEST_tagged_ompp_object, my_subobject),
                  kSubobjectOmppTargets);
        table[1] = entry(&ThisClassId, &idAttId, "id", 0x80000000, kInt, kOne,
                         BASALT_OM_OFFSETOF(KELTEST_tagged_ompp_object, id), nullptr);
        filled = true;
    }
    // The 2 here must match the size of table; the class is registered under Orv::OM::TaggedObject
    // with the kTagged flag.
    return build_registrant("Orv::KELTEST_tagged_ompp_object", "KELTEST_tagged_ompp_object",
                            &ThisClassId, 0x8000000A, kTagged, 2, table, "Orv::OM::TaggedObject",
                            CreateKELTEST_tagged_ompp_objectCallback,
                            SizeOfKELTEST_tagged_ompp_objectCallback);
}

// One int attribute, id, under Orv::OM::SubObject with the kSubObject flag.
OM::ClassRegistrant *KELTEST_subobject_ompp::make_registrant() {
    static OM::ClassAttributeStruct table[1];
    static bool filled = false;
    if (!filled) {
        table[0] = entry(&ThisClassId, &idAttId, "id", 0x80000002, kInt, kOne,
                         BASALT_OM_OFFSETOF(KELTEST_subobject_ompp, id), nullptr);
        filled = true;
    }
    return build_registrant("Orv::KELTEST_subobject_ompp", "KELTEST_subobject_ompp", &ThisClassId,
                            0x8000000B, kSubObject, 1, table, "Orv::OM::SubObject",
                            CreateKELTEST_subobject_omppCallback,
                            SizeOfKELTEST_subobject_omppCallback);
}

// Same shape as KELTEST_tagged_ompp_object, but its sub-object pointer targets the plain
// KELTEST_subobject.
OM::ClassRegistrant *KELTEST_tagged_object::make_registrant() {
    static OM::ClassAttributeStruct table[2];
    static bool filled = false;
    if (!filled) {
        table[0] = entry(
            &ThisClassId, &my_subobjectAttId, "my_subobject", 0x80000003, kSubObjectPointer,
            kOwnedOne, BASALT_OM_OFFSETOF(KELTEST_tagged_object, my_subobject), kSubobjectTargets);
        table[1] = entry(&ThisClassId, &idAttId, "id", 0x80000004, kInt, kOne,
                         BASALT_OM_OFFSETOF(KELTEST_tagged_object, id), nullptr);
        filled = true;
    }
    return build_registrant("Orv::KELTEST_tagged_object", "KELTEST_tagged_object", &ThisClassId,
                            0x8000000C, kTagged, 2, table, "Orv::OM::TaggedObject",
                            CreateKELTEST_tagged_objectCallback,
                            SizeOfKELTEST_tagged_objectCallback);
}

// The plain counterpart of KELTEST_subobject_ompp, with one int attribute, id.
OM::ClassRegistrant *KELTEST_subobject::make_registrant() {
    static OM::ClassAttributeStruct table[1];
    static bool filled = false;
    if (!filled) {
        table[0] = entry(&ThisClassId, &idAttId, "id", 0x80000005, kInt, kOne,
                         BASALT_OM_OFFSETOF(KELTEST_subobject, id), nullptr);
        filled = true;
    }
    return build_registrant("Orv::KELTEST_subobject", "KELTEST_subobject", &ThisClassId, 0x8000000D,
                            kSubObject, 1, table, "Orv::OM::SubObject",
                            CreateKELTEST_subobjectCallback, SizeOfKELTEST_subobjectCallback);
}

// The parent is KELTEST_tagged_object, so d and i add to the parent's my_subobject and id. In the
// table, d comes before i.
OM::ClassRegistrant *KELTEST_tagged2_object::make_registrant() {
    static OM::ClassAttributeStruct table[2];
    static bool filled = false;
    if (!filled) {
        table[0] = entry(&ThisClassId, &dAttId, "d", 0x80000007, kDouble, kOne,
                         BASALT_OM_OFFSETOF(KELTEST_tagged2_object, d), nullptr);
        table[1] = entry(&ThisClassId, &iAttId, "i", 0x80000006, kInt, kOne,
                         BASALT_OM_OFFSETOF(KELTEST_tagged2_object, i), nullptr);
        filled = true;
    }
    return build_registrant("Orv::KELTEST_tagged2_object", "KELTEST_tagged2_object", &ThisClassId,
                            0x8000000E, kTagged, 2, table, "Orv::KELTEST_tagged_object",
                            CreateKELTEST_tagged2_objectCallback,
                            SizeOfKELTEST_tagged2_objectCallback);
}

// Mirrors KELTEST_tagged2_object, with KELTEST_tagged_ompp_object as the parent.
OM::ClassRegistrant *KELTEST_tagged2_ompp_object::make_registrant() {
    static OM::ClassAttributeStruct table[2];
    static bool filled = false;
    if (!filled) {
        table[0] = entry(&ThisClassId, &dAttId, "d", 0x80000009, kDouble, kOne,
                         BASALT_OM_OFFSETOF(KELTEST_tagged2_ompp_object, d), nullptr);
        table[1] = entry(&ThisClassId, &iAttId, "i", 0x80000008, kInt, kOne,
                         BASALT_OM_OFFSETOF(KELTEST_tagged2_ompp_object, i), nullptr);
        filled = true;
    }
    return build_registrant(
        "Orv::KELTEST_tagged2_ompp_object", "KELTEST_tagged2_ompp_object", &ThisClassId, 0x8000000F,
        kTagged, 2, table, "Orv::KELTEST_tagged_ompp_object",
        CreateKELTEST_tagged2_ompp_objectCallback, SizeOfKELTEST_tagged2_ompp_objectCallback);
}

// No attributes of its own: a count of 0 with a null table, so the class has only what it inherits
// from KELTEST_tagged2_ompp_object.
OM::ClassRegistrant *KELTEST_tagged2b_ompp_object::make_registrant() {
    return build_registrant(
        "Orv::KELTEST_tagged2b_ompp_object", "KELTEST_tagged2b_ompp_object", &ThisClassId,
        0x80000010, kTagged, 0, nullptr, "Orv::KELTEST_tagged2_ompp_object",
        CreateKELTEST_tagged2b_ompp_objectCallback, SizeOfKELTEST_tagged2b_ompp_objectCallback);
}

// Adds no attributes to KELTEST_tagged2_object.
OM::ClassRegistrant *KELTEST_tagged2b_object::make_registrant() {
    return build_registrant("Orv::KELTEST_tagged2b_object", "KELTEST_tagged2b_object", &ThisClassId,
                            0x80000011, kTagged, 0, nullptr, "Orv::KELTEST_tagged2_object",
                            CreateKELTEST_tagged2b_objectCallback,
                            SizeOfKELTEST_tagged2b_objectCallback);
}

// A second attribute-less child of KELTEST_tagged2_ompp_object, beside tagged2b.
OM::ClassRegistrant *KELTEST_tagged2c_ompp_object::make_registrant() {
    return build_registrant(
        "Orv::KELTEST_tagged2c_ompp_object", "KELTEST_tagged2c_ompp_object", &ThisClassId,
        0x80000012, kTagged, 0, nullptr, "Orv::KELTEST_tagged2_ompp_object",
        CreateKELTEST_tagged2c_ompp_objectCallback, SizeOfKELTEST_tagged2c_ompp_objectCallback);
}

// Built at load in this order, so the class numbers follow registration.
OM::ClassRegistrant *const KELTEST_tagged_ompp_object::registrant = make_registrant();
// In this list every registrant comes after its parent's. tagged2_object (540) follows
// tagged_object (538), and the 2b and 2c classes follow their tagged2 parents. Each sub-object
// target comes right after the tagged class that names it.
OM::ClassRegistrant *const KELTEST_subobject_ompp::registrant = make_registrant();
OM::ClassRegistrant *const KELTEST_tagged_object::registrant = make_registrant();
OM::ClassRegistrant *const KELTEST_subobject::registrant = make_registrant();
OM::ClassRegistrant *const KELTEST_tagged2_object::registrant = make_registrant();
OM::ClassRegistrant *const KELTEST_tagged2_ompp_object::registrant = make_registrant();
OM::ClassRegistrant *const KELTEST_tagged2b_ompp_object::registrant = make_registrant();
OM::ClassRegistrant *const KELTEST_tagged2b_object::registrant = make_registrant();
OM::ClassRegistrant *const KELTEST_tagged2c_ompp_object::registrant = make_registrant();

} // namespace Orv
