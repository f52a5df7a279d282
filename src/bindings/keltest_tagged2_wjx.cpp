// Implementations of the bound methods of the tagged2 classes of the nested
// namespace, plain and OM++. The two families share their operations by
// name: each shared body is one template, exported under the name of each
// class that binds it.
//
// A subject is checked against the class its binding names at every
// checking level, by tag or by pointer, so that no operation runs on an
// object that lacks it; the object manager's error becomes the status. A
// null struct or output raises 3520011.
#include "bindings/keltest_checks.hpp"
#include "bindings/wj_kel_test_namespace_subspace_ompptagged2_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_ompptagged2b_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_ompptagged2c_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_tagged2_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_tagged2b_kel.hpp"

using Orv::KELTEST_tagged2_object;
using Orv::KELTEST_tagged2_ompp_object;
using Orv::KELTEST_tagged2b_object;
using Orv::KELTEST_tagged2b_ompp_object;
using Orv::KELTEST_tagged2c_ompp_object;
using Orv::Kel::KelTestChecks::Checked;
using Orv::Kel::KelTestChecks::ObjectOfTag;
using Orv::Kel::KelTestChecks::Require;

namespace {

// Require raises on a null result before the subject is checked. Checked raises the object
// manager's error for a dead or wrong-class subject, so *result is written only after both pass.
// The int type code is converted to the binding's enum type E.
template <class T, class E> int get_type(T *object, int class_id, E *result) {
    Require(result, "result");
    *result = static_cast<E>(Checked(object, class_id)->get_type());
    return 0;
}

// The sum wraps in 32 bits instead of overflowing, as add_to_id does.
template <class T> int add_to_id(T *object, int class_id, int x, int *result) {
    Require(result, "result");
    *result = Checked(object, class_id)->add_to_id(x);
    return 0;
}

template <class T, class S> int set_struct(T *object, int class_id, const S *input) {
    Require(input, "input");
    Checked(object, class_id)->set_attributes(input->I, input->D);
    return 0;
}

// get_attributes receives two non-null addresses here, so both fields of the result are filled.
template <class T, class S> int get_struct(T *object, int class_id, S *result) {
    Require(result, "result");
    Checked(object, class_id)->get_attributes(&result->I, &result->D);
    return 0;
}

} // namespace

// ---- by tag ---------------------------------------------------------------------

int WJX_KELTEST_TAGGED2_negate_and_add_id(unsigned tag, int input, int *result) {
    // ObjectOfTag resolves the tag to an object of the tagged2 class, or raises, before
    // negate_and_add_id runs.
    Require(result, "result");
    *result = ObjectOfTag<KELTEST_tagged2_object>(tag, Orv::KELTEST_tagged2_objectClassId)
                  ->negate_and_add_id(input);
    return 0;
}

// The tag must name a tagged2b object, because divide_by_10 is defined on that subclass.
int WJX_KELTEST_TAGGED2_divide_by_10(unsigned tag, int input, double *result) {
    Require(result, "result");
    *result = ObjectOfTag<KELTEST_tagged2b_object>(tag, Orv::KELTEST_tagged2b_objectClassId)
                  ->divide_by_10(input);
    return 0;
}

// The tag must resolve to a tagged2c_ompp object, the class that defines divide_by_30.
int WJX_KELTEST_OMPPTAGGED2C_divide_by_30(unsigned tag, int input, double *result) {
    Require(result, "result");
    *result =
        ObjectOfTag<KELTEST_tagged2c_ompp_object>(tag, Orv::KELTEST_tagged2c_ompp_objectClassId)
            ->divide_by_30(input);
    return 0;
}

// ---- by pointer ---------------------------------------------------------------

int WJX_KELTEST_OMPPTAGGED2_divide_by_10(KELTEST_tagged2b_ompp_object *object, int input,
                                         double *result) {
    // The pointer is checked against the tagged2b_ompp class id, the class that defines
    // divide_by_10.
    Require(result, "result");
    *result = Checked(object, Orv::KELTEST_tagged2b_ompp_objectClassId)->divide_by_10(input);
    return 0;
}

int WJX_KELTEST_OMPPTAGGED2_negate_and_add_id(KELTEST_tagged2_ompp_object *object, int input,
                                              int *result) {
    // A wrapped difference is returned, computed as id minus input.
    Require(result, "result");
    *result = Checked(object, Orv::KELTEST_tagged2_ompp_objectClassId)->negate_and_add_id(input);
    return 0;
}

// The class id passed here decides which class Checked demands of the subject.
int WJX_KELTEST_TAGGED2_get_type(KELTEST_tagged2_object *object,
                                 WJ_KELTEST_TAGGED2_obj_type *result) {
    return get_type(object, Orv::KELTEST_tagged2_objectClassId, result);
}

int WJX_KELTEST_OMPPTAGGED2_get_type(KELTEST_tagged2_ompp_object *object,
                                     WJ_KELTEST_OMPPTAGGED2_obj_type *result) {
    return get_type(object, Orv::KELTEST_tagged2_ompp_objectClassId, result);
}

int WJX_KELTEST_TAGGED2_add_to_id(KELTEST_tagged2_object *object, int x, int *result) {
    return add_to_id(object, Orv::KELTEST_tagged2_objectClassId, x, result);
}

int WJX_KELTEST_OMPPTAGGED2_add_to_id(KELTEST_tagged2_ompp_object *object, int x, int *result) {
    return add_to_id(object, Orv::KELTEST_tagged2_ompp_objectClassId, x, result);
}

int WJX_KELTEST_TAGGED2_set_struct(KELTEST_tagged2_object *object,
                                   const WJ_KELTEST_TAGGED2_struct1 *input) {
    return set_struct(object, Orv::KELTEST_tagged2_objectClassId, input);
}

int WJX_KELTEST_OMPPTAGGED2_set_struct(KELTEST_tagged2_ompp_object *object,
                                       const WJ_KELTEST_OMPPTAGGED2_struct1 *input) {
    return set_struct(object, Orv::KELTEST_tagged2_ompp_objectClassId, input);
}

// The subject is checked against the tagged2b class id, so this operation accepts tagged2b objects
// only.
int WJX_KELTEST_TAGGED2_get_struct(KELTEST_tagged2b_object *object,
                                   WJ_KELTEST_TAGGED2_struct1 *result) {
    return get_struct(object, Orv::KELTEST_tagged2b_objectClassId, result);
}

int WJX_KELTEST_OMPPTAGGED2_get_struct(KELTEST_tagged2b_ompp_object *object,
                                       WJ_KELTEST_OMPPTAGGED2_struct1 *result) {
    return get_struct(object, Orv::KELTEST_tagged2b_ompp_objectClassId, result);
}

// A tagged2c_ompp subject fills the OMPPTAGGED2 struct through the shared get_struct template.
int WJX_KELTEST_OMPPTAGGED2C_get_struct2(KELTEST_tagged2c_ompp_object *object,
                                         WJ_KELTEST_OMPPTAGGED2_struct1 *result) {
    return get_struct(object, Orv::KELTEST_tagged2c_ompp_objectClassId, result);
}
