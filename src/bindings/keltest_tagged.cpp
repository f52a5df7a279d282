// The tagged classes of the two KELTEST families, their roots and counters,
// and their factories.
#include <new>

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "kelcore/keltest_classes.hpp"

namespace Orv {

namespace {

// "Invalid pointer in internal object" of the library's message table.
constexpr int kInvalidPointerCode = 3520022;

// One set per family, main thread only: the root made on the family's first
// object, the last object id and the last sub-object id handed out.
struct Family {
    // Created by family_root on the family's first init_make_one and reused for every later object
    // of that family.
    OM::RootObject *root = nullptr;
    // Last object id handed out. init_make_one pre-increments it, so the first object of a family
    // gets id 1.
    int objects = 0;
    // Last sub-object id handed out. It is pre-incremented before use, so the first sub-object of
    // a family gets 1001.
    int subobjects = 1000;
};
// Plain and OM++ objects each update only their own set, so their ids and roots advance
// independently.
Family plain_family;
Family ompp_family;

// Makes the root only when none exists yet. file_name selects the tag file the root is created in,
// and the two families pass different names.
OM::RootObject *family_root(Family &family, const char *file_name) {
    if (!family.root) {
        int dm = OM_ask_tag_data_manager_id();
        int file = TAG_establish_file(dm, file_name);
        family.root = OM_create_root_object(nullptr, file);
    }
    return family.root;
}

void log_unless_logged(OM::Object *object) {
    if (!object->is_logged())
        OM::OM__log(object);
}

} // namespace

// ---- Orv::KELTEST_tagged_object -------------------------------------------------

KELTEST_tagged_object::KELTEST_tagged_object(int memory_kind, void *data)
    : TaggedObject(memory_kind, data), my_subobject(nullptr), id(0) {}
KELTEST_tagged_object::~KELTEST_tagged_object() = default;

char *KELTEST_tagged_object::ask_journal_class_name() const {
    return SM_string_copy("KelTestNamespace.Tagged");
}

void KELTEST_tagged_object::log() {
    log_unless_logged(this);
}

// Writes id without logging. Callers such as the tagged2 init_make_one call log() first.
void KELTEST_tagged_object::set_id_member(int value) {
    id = value;
}

// init_object must attach the object to its family root before it is logged and given an id. The
// argument is ignored here. Example: if the counters are still at their start values, the third
// plain object gets id 3 and sub-object id 1003.
void KELTEST_tagged_object::init_make_one(int) {
    init_object(family_root(plain_family, "KELTEST module root"));
    log();
    id = ++plain_family.objects;
    new_subobject();
}

int KELTEST_tagged_object::get_id() {
    return id;
}

int KELTEST_tagged_object::get_subobject_id() {
    // A failed creation in new_subobject leaves the object without one.
    if (!my_subobject)
        ERROR_raise(__FILE__, __LINE__, kInvalidPointerCode, "%s",
                    "Invalid pointer in internal object");
    // Reached only with a sub-object, because the check above raises when the pointer is null.
    return my_subobject->get_id();
}

KELTEST_subobject *KELTEST_tagged_object::get_subobject() {
    return my_subobject;
}

// The attribute is cleared before the old sub-object is deleted, so it never points at a deleted
// object.
void KELTEST_tagged_object::new_subobject() {
    KELTEST_subobject *old = my_subobject;
    OM_set_pointer(this, my_subobjectAttId, nullptr);
    OM_delete_object(old);
    // OM_create_object may yield null. The null is still stored, and get_subobject_id then raises
    // for it.
    auto *sub = static_cast<KELTEST_subobject *>(OM_create_object(KELTEST_subobjectClassId));
    OM_set_pointer(this, my_subobjectAttId, sub);
    // The counter advances even when creation failed. Example: at 1002, a failed create uses up
    // 1003 and the next success gets 1004.
    ++plain_family.subobjects;
    if (sub)
        sub->set_id(plain_family.subobjects);
}

// Constructs in place in the supplied memory; a null block yields null.
OM::Object *KELTEST_tagged_object::CreateKELTEST_tagged_objectCallback(void *memory, int kind,
                                                                       void *data) {
    return memory ? new (memory) KELTEST_tagged_object(kind, data) : nullptr;
}

std::size_t KELTEST_tagged_object::SizeOfKELTEST_tagged_objectCallback(void *) {
    return sizeof(KELTEST_tagged_object);
}

// A null result from CreateObject is returned as is. Only a created object gets its root, id and
// first sub-object.
KELTEST_tagged_object *KELTEST_tagged_objectFactory::make_one(int n) {
    auto *object = static_cast<KELTEST_tagged_object *>(
        OM::ObjectFactory::CreateObject(KELTEST_tagged_object::ThisClassId, 1, nullptr));
    if (object)
        object->init_make_one(n);
    return object;
}

// ---- Orv::KELTEST_tagged_ompp_object --------------------------------------------

KELTEST_tagged_ompp_object::KELTEST_tagged_ompp_object(int memory_kind, void *data)
    : TaggedObject(memory_kind, data), my_subobject(nullptr), id(0) {}
KELTEST_tagged_ompp_object::~KELTEST_tagged_ompp_object() = default;

char *KELTEST_tagged_ompp_object::ask_journal_class_name() const {
    return SM_string_copy("KelTestNamespace.OMPPTagged");
}

void KELTEST_tagged_ompp_object::log() {
    log_unless_logged(this);
}

void KELTEST_tagged_ompp_object::set_id_member(int value) {
    id = value;
}

// Same steps as the plain family, but against ompp_family and its own root file.
void KELTEST_tagged_ompp_object::init_make_one(int) {
    init_object(family_root(ompp_family, "KELTEST module root OM++"));
    log();
    id = ++ompp_family.objects;
    new_subobject();
}

int KELTEST_tagged_ompp_object::get_id() {
    return id;
}

int KELTEST_tagged_ompp_object::get_subobject_id() {
    if (!my_subobject)
        ERROR_raise(__FILE__, __LINE__, kInvalidPointerCode, "%s",
                    "Invalid pointer in internal object");
    return my_subobject->get_id();
}

KELTEST_subobject_ompp *KELTEST_tagged_ompp_object::get_subobject() {
    return my_subobject;
}

// Same replace-and-number sequence as the plain family, advancing only ompp_family.subobjects.
void KELTEST_tagged_ompp_object::new_subobject() {
    KELTEST_subobject_ompp *old = my_subobject;
    OM_set_pointer(this, my_subobjectAttId, nullptr);
    OM_delete_object(old);
    auto *sub =
        static_cast<KELTEST_subobject_ompp *>(OM_create_object(KELTEST_subobject_omppClassId));
    OM_set_pointer(this, my_subobjectAttId, sub);
    ++ompp_family.subobjects;
    if (sub)
        sub->set_id(ompp_family.subobjects);
}

OM::Object *KELTEST_tagged_ompp_object::CreateKELTEST_tagged_ompp_objectCallback(void *memory,
                                                                                 int kind,
                                                                                 void *data) {
    return memory ? new (memory) KELTEST_tagged_ompp_object(kind, data) : nullptr;
}

std::size_t KELTEST_tagged_ompp_object::SizeOfKELTEST_tagged_ompp_objectCallback(void *) {
    return sizeof(KELTEST_tagged_ompp_object);
}

// A null result from CreateObject is returned without initialisation.
KELTEST_tagged_ompp_object *KELTEST_tagged_ompp_objectFactory::make_one(int n) {
    auto *object = static_cast<KELTEST_tagged_ompp_object *>(
        OM::ObjectFactory::CreateObject(KELTEST_tagged_ompp_object::ThisClassId, 1, nullptr));
    if (object)
        object->init_make_one(n);
    return object;
}

} // namespace Orv
