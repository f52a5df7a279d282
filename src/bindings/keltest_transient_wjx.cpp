// Implementations of the transient classes "KelTestNamespace.Subspace.
// TransientObj" and "...TransientObjB": heap objects the caller owns until
// their Dispose deletes them. A null object is refused (3520011) by every
// operation but Dispose, which leaves it alone, and a TransientObj handed to
// an operation of TransientObjB is refused (3520027) before its missing
// members are touched. Disposing of an object twice is the caller's error.
#include "basalt/error.h"
#include "basalt/sm.h"
#include "bindings/keltest_checks.hpp"
#include "bindings/wj_kel_test_namespace_subspace_transient_obj_b_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_transient_obj_kel.hpp"

using Orv::Kel::KelTest::TransientClass;
using Orv::Kel::KelTest::TransientClassB;
using Orv::Kel::KelTestChecks::Require;

namespace {

constexpr int kWrongTypeCode = 3520027;

TransientClass *live(TransientClass *object) {
    Require(object, "object");
    return object;
}

TransientClassB *live_b(TransientClassB *object) {
    Require(object, "object");
    auto *b = dynamic_cast<TransientClassB *>(static_cast<TransientClass *>(object));
    if (b == nullptr)
        ERROR_raise(__FILE__, __LINE__, kWrongTypeCode, "Invalid object type for this operation");
    return b;
}

} // namespace

int WJX_KELTEST_TRANSIENT_OBJ_dispose(TransientClass *object) {
    delete object;
    return 0;
}

int WJX_KELTEST_TRANSIENT_OBJ_get_type(TransientClass *object,
                                       WJ_KELTEST_TRANSIENT_OBJ_obj_type *result) {
    Require(result, "result");
    *result = static_cast<WJ_KELTEST_TRANSIENT_OBJ_obj_type>(live(object)->get_type());
    return 0;
}

int WJX_KELTEST_TRANSIENT_OBJ_get_int_id(TransientClass *object, int *result) {
    Require(result, "result");
    *result = live(object)->id;
    return 0;
}

int WJX_KELTEST_TRANSIENT_OBJ_set_int_id(TransientClass *object, int id) {
    live(object)->id = id;
    return 0;
}

int WJX_KELTEST_TRANSIENT_OBJ_set_struct(TransientClass *object,
                                         const WJ_KELTEST_TRANSIENT_OBJ_struct1 *input) {
    Require(input, "input");
    live(object)->id = input->I;
    object->value = input->D;
    return 0;
}

int WJX_KELTEST_TRANSIENT_OBJ_get_struct(TransientClass *object,
                                         WJ_KELTEST_TRANSIENT_OBJ_struct1 *input) {
    Require(input, "input");
    input->I = live(object)->id;
    input->D = object->value;
    return 0;
}

int WJX_KELTEST_TRANSIENT_OBJ_get_typename(void *object, char **name) {
    Require(name, "name");
    *name = SM_string_copy(live(static_cast<TransientClass *>(object))->get_type() != 0
                               ? "KelTestNamespace.Subspace.TransientObjB"
                               : "KelTestNamespace.Subspace.TransientObj");
    return 0;
}

int WJX_KELTEST_TRANSIENT_OBJB_set_struct_b(TransientClassB *object,
                                            const WJ_KELTEST_TRANSIENT_OBJB_struct2 *input) {
    Require(input, "input");
    live_b(object)->set_data(input->B, input->S);
    return 0;
}

// A name never set is handed out as null.
int WJX_KELTEST_TRANSIENT_OBJB_get_struct_b(TransientClassB *object,
                                            WJ_KELTEST_TRANSIENT_OBJB_struct2 *input) {
    Require(input, "input");
    input->B = live_b(object)->flag;
    input->S = SM_string_copy(object->name);
    return 0;
}
