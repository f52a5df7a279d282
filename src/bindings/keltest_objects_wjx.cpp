// The test fixture's methods of objects: pointer objects, the object
// manager's test objects (tagged, tagged2, OM++) and transient objects.
//
// Only the pointer-object methods look at the handle. Every object handed
// in is checked before it is used, at every checking level: a tag or
// pointer of another class, or of no live object, raises the object
// manager's error (or 3520011 for a null pointer, 3520012 for a pointer
// object that is gone), which becomes the call's status.
#include <new>

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "bindings/wj_kel_test_kel.hpp"
#include "keltest_fixture.hpp"

using Orv::KELTEST_tagged2_object;
using Orv::KELTEST_tagged2_ompp_object;
using Orv::KELTEST_tagged_object;
using Orv::KELTEST_tagged_ompp_object;
using Orv::Kel::KelTest::TransientClass;
using Orv::Kel::KelTest::TransientClassB;
using Orv::Kel::KelTestChecks::Checked;
using Orv::Kel::KelTestChecks::ObjectOfTag;
using Orv::Kel::KelTestChecks::Require;

namespace {

// "Object no longer exists".
constexpr int kObjectGoneCode = 3520012;
// The status of an OM++ object type that makes no object.
constexpr int kNoSuchType = -1;

// A pointer object that is a live record of its kind.
const WJ_KELTEST_pointer_object_s *pointer_object(const WJ_KELTEST_pointer_object_s *object) {
    Require(object, "object");
    // Both the storage manager's check and the length must pass before any field is read. A freed
    // block, a block of another size or an address that is no block raises 3520012 here, so a
    // disposed pointer object never reaches its id.
    if (SM_validate(object) != 0 ||
        SM_length(object) != static_cast<int>(sizeof(WJ_KELTEST_pointer_object_s)))
        ERROR_raise(__FILE__, __LINE__, kObjectGoneCode, "Object no longer exists");
    return object;
}

// Turns a null from a factory into std::bad_alloc, so no caller ever hands out a null object as a
// success.
template <class T> T *made(T *object) {
    if (object == nullptr)
        throw std::bad_alloc();
    return object;
}

// Type 0 makes a tagged2 object, any other type a tagged2b object.
KELTEST_tagged2_object *make_tagged2(int id, WJ_KELTEST_TAGGED2_obj_type type) {
    // Only TypeTwo picks the tagged2 factory, and every other value picks the tagged2b factory. So
    // no type is refused here, unlike the OM++ rule below.
    if (type == WJ_KELTEST_TAGGED2_obj_type_TypeTwo)
        return made(Orv::KELTEST_tagged2_objectFactory::make_one(id));
    return made(Orv::KELTEST_tagged2b_objectFactory::make_one(id));
}

// Types 0, 1 and 2 make the three OM++ classes; any other type none.
KELTEST_tagged2_ompp_object *make_ompp_tagged2(int id, WJ_KELTEST_OMPPTAGGED2_obj_type type) {
    // The switch has no default. A value outside the three cases falls through to the null return,
    // which callers report as -1 rather than raise.
    switch (type) {
    case WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwo:
        return made(Orv::KELTEST_tagged2_ompp_objectFactory::make_one(id));
    case WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoB:
        return made(Orv::KELTEST_tagged2b_ompp_objectFactory::make_one(id));
    case WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoC:
        return made(Orv::KELTEST_tagged2c_ompp_objectFactory::make_one(id));
    }
    return nullptr;
}

// The object of the OM++ rule in *result, or -1 and no object.
int ompp_result(int id, WJ_KELTEST_OMPPTAGGED2_obj_type type,
                KELTEST_tagged2_ompp_object **result) {
    // The output is checked before any object is made, so a null result makes nothing.
    Require(result, "result");
    KELTEST_tagged2_ompp_object *object = make_ompp_tagged2(id, type);
    // On -1 nothing is written, so *result keeps whatever the caller left in it.
    if (object == nullptr)
        return kNoSuchType;
    *result = object;
    return 0;
}

// Checked raises for a pointer that is not a live object of this class (or a derived one) and
// gives back the same pointer, so it can be chained or called just for its check.
KELTEST_tagged2_object *tagged2(KELTEST_tagged2_object *object) {
    return Checked(object, Orv::KELTEST_tagged2_objectClassId);
}

KELTEST_tagged2_ompp_object *ompp_tagged2(KELTEST_tagged2_ompp_object *object) {
    return Checked(object, Orv::KELTEST_tagged2_ompp_objectClassId);
}

// Only null is refused; nothing here looks at the class or the liveness of a transient object.
TransientClass *transient(TransientClass *object) {
    Require(object, "obj");
    return object;
}

// A new transient object: a TransientClassB for any type but 0.
TransientClass *make_transient(WJ_KELTEST_TRANSIENT_OBJ_obj_type type) {
    // Every value but Zero, including values outside the enum, gives the subclass.
    if (type != WJ_KELTEST_TRANSIENT_OBJ_obj_type_Zero)
        return new TransientClassB;
    return new TransientClass;
}

// n objects made by make(i) in a new array; every object is made before
// the array is handed out.
template <class T, class Make> T **make_objects(int n, Make make) {
    // A negative n, or n times the pointer size above INT_MAX, raises std::bad_alloc before any
    // object is made. An n of zero asks for a block of zero bytes, and the loop makes nothing.
    T **objects = wjx_keltest_new_array<T *>(n);
    for (int i = 0; i < n; ++i)
        objects[i] = make(i);
    return objects;
}

// The OM++ objects of the types and ids; a type that makes no object
// leaves its element null and the status -1.
int make_ompp_objects(int n, const int *ids, const WJ_KELTEST_OMPPTAGGED2_obj_type *type,
                      int *created, KELTEST_tagged2_ompp_object ***result) {
    // Once any element's type makes nothing, the status stays -1; later elements are still made
    // and do not reset it. For example, three types with a bad one in the middle give an array of
    // object, null, object, a count of 2 and a status of -1.
    int status = 0;
    int count = 0;
    *result = make_objects<KELTEST_tagged2_ompp_object>(n, [&](int i) {
        KELTEST_tagged2_ompp_object *object = make_ompp_tagged2(ids[i], type[i]);
        if (object == nullptr)
            status = kNoSuchType;
        else
            ++count;
        return object;
    });
    // The count is optional, and the overloads that take ids first pass null.
    if (created != nullptr)
        *created = count;
    return status;
}

} // namespace

// ---- pointer objects -----------------------------------------------------------------

int WJX_KELTEST_out_pointer_object(WJ_KELTEST_s *handle, WJ_KELTEST_pointer_object_s **object) {
    wjx_keltest_check_handle(handle);
    // Checked before the object is made, so a null output makes and counts no object.
    Require(object, "object");
    *object = wjx_keltest_new_pointer_object(false);
    return 0;
}

int WJX_KELTEST_out_pointer_subclass_object(WJ_KELTEST_s *handle, bool returnSubclass,
                                            WJ_KELTEST_pointer_object_s **object) {
    // returnSubclass is stored in the new record's subclass flag, which get_subclass_name reads
    // later. The id comes from the same counter as every other pointer object.
    wjx_keltest_check_handle(handle);
    Require(object, "object");
    *object = wjx_keltest_new_pointer_object(returnSubclass);
    return 0;
}

int WJX_KELTEST_in_pointer_object(WJ_KELTEST_s *handle, WJ_KELTEST_pointer_object_s *object) {
    wjx_keltest_check_handle(handle);
    // pointer_object raises before the id is read, so a stale or foreign pointer writes no log
    // line.
    wjx_keltest_log("InPointerObject: %d\n", pointer_object(object)->id);
    return 0;
}

int WJX_KELTEST_out_pointer_object_array(WJ_KELTEST_s *handle, int *objects_count,
                                         WJ_KELTEST_pointer_object_s ***objects) {
    wjx_keltest_check_handle(handle);
    // Both outputs are checked before any of the five objects is made. The count is written only
    // after the array is filled.
    Require(objects_count, "objects");
    Require(objects, "objects");
    // The five ids are consecutive from the shared counter; if the next id is 99, they are 99 to
    // 103.
    const int n = 5;
    *objects = make_objects<WJ_KELTEST_pointer_object_s>(
        n, [](int) { return wjx_keltest_new_pointer_object(false); });
    *objects_count = n;
    return 0;
}

int WJX_KELTEST_in_pointer_object_array(WJ_KELTEST_s *handle, int object_count,
                                        WJ_KELTEST_pointer_object_s *const *object) {
    wjx_keltest_check_handle(handle);
    // A count of zero or less reads no element. A positive count with a null array raises 3520011.
    const int n = wjx_keltest_elements(object_count, object, "object");
    // Every element is checked before the first line is logged, so a bad element in any position
    // raises with nothing written.
    for (int i = 0; i < n; ++i)
        pointer_object(object[i]);
    // The count is logged as passed in, so a negative count logs that number and no Object lines.
    wjx_keltest_log("InPointerObjectArray: %d objects\n", object_count);
    for (int i = 0; i < n; ++i)
        wjx_keltest_log("Object: id %d\n", object[i]->id);
    return 0;
}

// ---- tagged and OM++ test objects --------------------------------------------------------

int WJX_KELTEST_create_ompp_tagged_object(WJ_KELTEST_s *, KELTEST_tagged_ompp_object **result) {
    // The handle is ignored here and in all the object-manager methods below; only the output is
    // checked.
    Require(result, "result");
    *result = made(Orv::KELTEST_tagged_ompp_objectFactory::make_one(0));
    return 0;
}

// The caller gets the new object's tag, not its pointer.
int WJX_KELTEST_create_tagged_object(WJ_KELTEST_s *, unsigned *result) {
    Require(result, "result");
    *result = OM_ask_object_tag(made(Orv::KELTEST_tagged_objectFactory::make_one(0)));
    return 0;
}

// Only a live tagged test object (or one of a derived class) is deleted.
int WJX_KELTEST_delete_tagged_object(WJ_KELTEST_s *, unsigned object) {
    // The tag is turned into its object and its class checked before deletion. A tag of no live
    // object, or of another class, raises instead of deleting.
    OM_delete_object(ObjectOfTag<KELTEST_tagged_object>(object, Orv::KELTEST_tagged_objectClassId));
    return 0;
}

int WJX_KELTEST_delete_ompp_tagged_object(WJ_KELTEST_s *, KELTEST_tagged_ompp_object *object) {
    OM_delete_object(Checked(object, Orv::KELTEST_tagged_ompp_objectClassId));
    return 0;
}

int WJX_KELTEST_print_object(WJ_KELTEST_s *, unsigned object) {
    auto *printed = static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(object));
    OM_print_object(printed);
    OM_error_print_object(printed);
    return 0;
}

// ---- tagged2 objects ----------------------------------------------------------------------

int WJX_KELTEST_create_tagged2_object(WJ_KELTEST_s *, int id, WJ_KELTEST_TAGGED2_obj_type type,
                                      unsigned *result) {
    // make_tagged2 never gives null, so a tag is always written.
    Require(result, "result");
    *result = OM_ask_object_tag(make_tagged2(id, type));
    return 0;
}

int WJX_KELTEST_create_ompp_tagged2_object(WJ_KELTEST_s *, int id,
                                           WJ_KELTEST_OMPPTAGGED2_obj_type type,
                                           KELTEST_tagged2_ompp_object **result) {
    // Same as ompp_result: a type outside the three OM++ cases gives -1 and leaves *result
    // untouched.
    return ompp_result(id, type, result);
}

int WJX_KELTEST_create_tagged2_object_2(WJ_KELTEST_s *, int id, WJ_KELTEST_TAGGED2_obj_type type,
                                        KELTEST_tagged2_object **result) {
    Require(result, "result");
    *result = make_tagged2(id, type);
    return 0;
}

int WJX_KELTEST_create_ompp_tagged2_object_2(WJ_KELTEST_s *, int id,
                                             WJ_KELTEST_OMPPTAGGED2_obj_type type,
                                             KELTEST_tagged2_ompp_object **result) {
    return ompp_result(id, type, result);
}

int WJX_KELTEST_create_tagged2_object_2(WJ_KELTEST_s *, WJ_KELTEST_TAGGED2_obj_type type, int id,
                                        int *theid, KELTEST_tagged2_object **result) {
    // Both outputs are checked before theid is written, so a null result leaves theid unchanged.
    Require(theid, "theid");
    Require(result, "result");
    *theid = id;
    *result = make_tagged2(id, type);
    return 0;
}

// The id is handed back also when the type makes no object.
int WJX_KELTEST_create_ompp_tagged2_object_2(WJ_KELTEST_s *, WJ_KELTEST_OMPPTAGGED2_obj_type type,
                                             int id, int *theid,
                                             KELTEST_tagged2_ompp_object **result) {
    Require(theid, "theid");
    Require(result, "result");
    *theid = id;
    return ompp_result(id, type, result);
}

int WJX_KELTEST_set_struct(WJ_KELTEST_s *, unsigned obj, const WJ_KELTEST_TAGGED2_struct1 *data) {
    Require(data, "data");
    ObjectOfTag<KELTEST_tagged2_object>(obj, Orv::KELTEST_tagged2_objectClassId)
        ->set_attributes(data->I, data->D);
    return 0;
}

int WJX_KELTEST_set_struct(WJ_KELTEST_s *, KELTEST_tagged2_ompp_object *obj,
                           const WJ_KELTEST_OMPPTAGGED2_struct1 *data) {
    Require(data, "data");
    ompp_tagged2(obj)->set_attributes(data->I, data->D);
    return 0;
}

int WJX_KELTEST_get_struct(WJ_KELTEST_s *, KELTEST_tagged2_object *obj,
                           WJ_KELTEST_TAGGED2_struct1 *data) {
    Require(data, "data");
    tagged2(obj)->get_attributes(&data->I, &data->D);
    return 0;
}

int WJX_KELTEST_get_struct(WJ_KELTEST_s *, KELTEST_tagged2_ompp_object *obj,
                           WJ_KELTEST_OMPPTAGGED2_struct1 *data) {
    Require(data, "data");
    ompp_tagged2(obj)->get_attributes(&data->I, &data->D);
    return 0;
}

int WJX_KELTEST_get_data(WJ_KELTEST_s *, KELTEST_tagged2_object *obj,
                         WJ_KELTEST_struct_with_types_from_nested_namespace *data) {
    Require(data, "data");
    // Called only for its check, which raises for a bad object. The same pointer is then used
    // directly for the reads below.
    tagged2(obj);
    // The object's type number is cast straight to the enum, with no range check here.
    data->Type = static_cast<WJ_KELTEST_TAGGED2_obj_type>(obj->get_type());
    obj->get_attributes(&data->Data.I, &data->Data.D);
    // Obj is the tag of the same object whose pointer was passed in.
    data->Obj = OM_ask_object_tag(obj);
    return 0;
}

int WJX_KELTEST_get_ompp_data(WJ_KELTEST_s *, KELTEST_tagged2_ompp_object *obj,
                              WJ_KELTEST_struct_with_types_from_nested_namespace_ompp *data) {
    Require(data, "data");
    ompp_tagged2(obj);
    data->Type = static_cast<WJ_KELTEST_OMPPTAGGED2_obj_type>(obj->get_type());
    obj->get_attributes(&data->Data.I, &data->Data.D);
    data->Obj = OM_ask_object_tag(obj);
    return 0;
}

int WJX_KELTEST_get_ids_of_tagged2_objects(WJ_KELTEST_s *, int objs_count,
                                           KELTEST_tagged2_object *const *objs, int **ids) {
    const int n = wjx_keltest_elements(objs_count, objs, "objs");
    Require(ids, "ids");
    // All elements are checked before the id array is allocated, so a bad element raises without
    // allocating.
    for (int i = 0; i < n; ++i)
        tagged2(objs[i]);
    // An n of zero gives a zero-byte block, which is still handed back in *ids.
    int *out = wjx_keltest_new_array<int>(n);
    for (int i = 0; i < n; ++i)
        out[i] = objs[i]->get_id();
    *ids = out;
    return 0;
}

int WJX_KELTEST_get_ids_of_ompp_tagged2_objects(WJ_KELTEST_s *, int objs_count,
                                                KELTEST_tagged2_ompp_object *const *objs,
                                                int **ids) {
    const int n = wjx_keltest_elements(objs_count, objs, "objs");
    Require(ids, "ids");
    for (int i = 0; i < n; ++i)
        ompp_tagged2(objs[i]);
    int *out = wjx_keltest_new_array<int>(n);
    for (int i = 0; i < n; ++i)
        out[i] = objs[i]->get_id();
    *ids = out;
    return 0;
}

int WJX_KELTEST_create_tagged2_objects(WJ_KELTEST_s *, int type_count,
                                       const WJ_KELTEST_TAGGED2_obj_type *type, const int *ids,
                                       int *numCreated, KELTEST_tagged2_object ***result) {
    // The ids array is checked with the same count, so when the count is positive both arrays must
    // be non-null. Each array is read for type_count elements.
    const int n = wjx_keltest_elements(type_count, type, "type");
    wjx_keltest_elements(type_count, ids, "ids");
    Require(numCreated, "numCreated");
    Require(result, "result");
    *result = make_objects<KELTEST_tagged2_object>(
        n, [&](int i) { return make_tagged2(ids[i], type[i]); });
    *numCreated = n;
    // The count equals n because make_tagged2 either makes an object or raises.
    return 0;
}

int WJX_KELTEST_create_ompp_tagged2_objects(WJ_KELTEST_s *, int type_count,
                                            const WJ_KELTEST_OMPPTAGGED2_obj_type *type,
                                            const int *ids, int *numCreated,
                                            KELTEST_tagged2_ompp_object ***result) {
    const int n = wjx_keltest_elements(type_count, type, "type");
    wjx_keltest_elements(type_count, ids, "ids");
    Require(numCreated, "numCreated");
    Require(result, "result");
    // numCreated counts only the objects actually made, and may be less than n when the status is
    // -1.
    return make_ompp_objects(n, ids, type, numCreated, result);
}

int WJX_KELTEST_create_tagged2_objects(WJ_KELTEST_s *, int ids_count, const int *ids,
                                       const WJ_KELTEST_TAGGED2_obj_type *type,
                                       KELTEST_tagged2_object ***result) {
    const int n = wjx_keltest_elements(ids_count, ids, "ids");
    // The type array takes the ids count, so the two arrays must be as long as each other.
    wjx_keltest_elements(ids_count, type, "type");
    Require(result, "result");
    *result = make_objects<KELTEST_tagged2_object>(
        n, [&](int i) { return make_tagged2(ids[i], type[i]); });
    return 0;
}

int WJX_KELTEST_create_ompp_tagged2_objects(WJ_KELTEST_s *, int ids_count, const int *ids,
                                            const WJ_KELTEST_OMPPTAGGED2_obj_type *type,
                                            KELTEST_tagged2_ompp_object ***result) {
    const int n = wjx_keltest_elements(ids_count, ids, "ids");
    wjx_keltest_elements(ids_count, type, "type");
    Require(result, "result");
    // No count is wanted here, so make_ompp_objects skips writing one.
    return make_ompp_objects(n, ids, type, nullptr, result);
}

// ---- transient objects ---------------------------------------------------------------

int WJX_KELTEST_create_subspace_transient_obj(WJ_KELTEST_s *,
                                              WJ_KELTEST_TRANSIENT_OBJ_obj_type type,
                                              TransientClass **result) {
    Require(result, "result");
    *result = make_transient(type);
    return 0;
}

int WJX_KELTEST_create_subspace_transient_obj(WJ_KELTEST_s *, int dum,
                                              WJ_KELTEST_TRANSIENT_OBJ_obj_type type, int *dumout,
                                              TransientClass **result) {
    Require(dumout, "dumout");
    Require(result, "result");
    // make_transient's default id and value are overwritten: the id becomes dum and the value 0.0.
    TransientClass *object = make_transient(type);
    object->id = dum;
    object->value = 0.0;
    *dumout = dum;
    *result = object;
    return 0;
}

int WJX_KELTEST_create_subspace_transient_objs(WJ_KELTEST_s *, int type_count,
                                               const WJ_KELTEST_TRANSIENT_OBJ_obj_type *type,
                                               TransientClass ***result) {
    // Each element is made by make_transient, so any value other than Zero gives a
    // TransientClassB.
    const int n = wjx_keltest_elements(type_count, type, "type");
    Require(result, "result");
    *result = make_objects<TransientClass>(n, [&](int i) { return make_transient(type[i]); });
    return 0;
}

int WJX_KELTEST_create_subspace_transient_objs(WJ_KELTEST_s *, int dum, int type_count,
                                               const WJ_KELTEST_TRANSIENT_OBJ_obj_type *type,
                                               int *dumout, TransientClass ***result) {
    // dumout is written only after every object has been made.
    const int n = wjx_keltest_elements(type_count, type, "type");
    Require(dumout, "dumout");
    Require(result, "result");
    *result = make_objects<TransientClass>(n, [&](int i) { return make_transient(type[i]); });
    *dumout = dum;
    return 0;
}

// Reports the class's live_count as it stands, whichever method made the objects.
int WJX_KELTEST_get_number_of_subspace_transient_objs(WJ_KELTEST_s *, int *numObjs) {
    Require(numObjs, "numObjs");
    *numObjs = TransientClass::live_count;
    return 0;
}

int WJX_KELTEST_set_struct(WJ_KELTEST_s *, TransientClass *obj,
                           const WJ_KELTEST_TRANSIENT_OBJ_struct1 *data) {
    Require(data, "data");
    // transient raises for null before the id is written. The value is then written through the
    // same pointer.
    transient(obj)->id = data->I;
    obj->value = data->D;
    return 0;
}

int WJX_KELTEST_get_struct(WJ_KELTEST_s *, TransientClass *obj,
                           WJ_KELTEST_TRANSIENT_OBJ_struct1 *data) {
    Require(data, "data");
    data->I = transient(obj)->id;
    data->D = obj->value;
    return 0;
}

int WJX_KELTEST_get_structs_of_subspace_transient_objs(WJ_KELTEST_s *, int objs_count,
                                                       TransientClass *const *objs,
                                                       int *structs_count,
                                                       WJ_KELTEST_TRANSIENT_OBJ_struct1 **structs) {
    const int n = wjx_keltest_elements(objs_count, objs, "objs");
    // Both outputs are checked under the one name "structs".
    Require(structs_count, "structs");
    Require(structs, "structs");
    // Every element is checked for null before the struct array is allocated.
    for (int i = 0; i < n; ++i)
        transient(objs[i]);
    auto *out = wjx_keltest_new_array<WJ_KELTEST_TRANSIENT_OBJ_struct1>(n);
    for (int i = 0; i < n; ++i)
        out[i] = {objs[i]->id, objs[i]->value};
    *structs = out;
    *structs_count = n;
    return 0;
}
