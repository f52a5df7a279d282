// Implementations of the bound methods of the KELTEST sub-object and tagged
// classes (by pointer for the OM++ family, by tag for the plain one).
//
// Every subject is verified before use, at every checking level: a tag or
// pointer from a caller or a journal that names no live object of the class
// would otherwise run a virtual operation on the wrong memory. A dead object
// or tag, or one of another class, raises the object manager's error
// (OM_ERROR_NO_OBJECT, OM_ERROR_WRONG_CLASS), which the binding turns into
// the call's status; a null output raises 3520011.
#include <climits>
#include <new>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "bindings/keltest_checks.hpp"
#include "bindings/wj_kel_test_namespace_omppsubobject_kel.hpp"
#include "bindings/wj_kel_test_namespace_ompptagged_kel.hpp"
#include "bindings/wj_kel_test_namespace_subobject_kel.hpp"
#include "bindings/wj_kel_test_namespace_tagged_kel.hpp"

using Orv::KELTEST_subobject;
using Orv::KELTEST_subobject_ompp;
using Orv::KELTEST_tagged_object;
using Orv::KELTEST_tagged_ompp_object;
using Orv::Kel::KelTestChecks::Checked;
using Orv::Kel::KelTestChecks::ObjectOfTag;
using Orv::Kel::KelTestChecks::Require;

namespace {

KELTEST_tagged_object *tagged_of(unsigned tag) {
    return ObjectOfTag<KELTEST_tagged_object>(tag, Orv::KELTEST_tagged_objectClassId);
}

KELTEST_tagged_ompp_object *checked(KELTEST_tagged_ompp_object *object) {
    return Checked(object, Orv::KELTEST_tagged_ompp_objectClassId);
}

// A block of n copies of the sub-object pointer (none for n <= 0).
template <class S> S **copies(S *subobject, int n) {
    if (n < 0)
        n = 0;
    if (static_cast<long long>(n) * static_cast<long long>(sizeof(S *)) > INT_MAX)
        throw std::bad_alloc();
    auto **block = static_cast<S **>(SM_alloc(n * static_cast<int>(sizeof(S *))));
    if (!block)
        throw std::bad_alloc();
    for (int i = 0; i < n; ++i)
        block[i] = subobject;
    return block;
}

// The first position of value among the n entries of list, or -1 (also for
// a null list or a negative n).
template <class V, class L> int position_in(V value, int n, L list) {
    for (int i = 0; list && i < n; ++i)
        if (list[i] == value)
            return i;
    return -1;
}

template <class S> int sub_get_id(S *object, int class_id, int *id) {
    Require(id, "id");
    *id = Checked(object, class_id)->get_id();
    return 0;
}

} // namespace

int WJX_KELTEST_OMPPSubobject_get_id(KELTEST_subobject_ompp *object, int *id) {
    return sub_get_id(object, Orv::KELTEST_subobject_omppClassId, id);
}

int WJX_KELTEST_SUBOBJECT_get_id(KELTEST_subobject *object, int *id) {
    return sub_get_id(object, Orv::KELTEST_subobjectClassId, id);
}

// ---- by pointer ---------------------------------------------------------------

int WJX_KELTEST_OMPP_TAGGED_get_id(KELTEST_tagged_ompp_object *object, int *id) {
    Require(id, "id");
    *id = checked(object)->get_id();
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_get_subobject(KELTEST_tagged_ompp_object *object,
                                          KELTEST_subobject_ompp **out) {
    Require(out, "obj");
    *out = checked(object)->get_subobject();
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_get_subobjects(KELTEST_tagged_ompp_object *object, int n,
                                           KELTEST_subobject_ompp ***out) {
    Require(out, "obj");
    *out = copies(checked(object)->get_subobject(), n);
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_owns_subobject(KELTEST_tagged_ompp_object *object,
                                           KELTEST_subobject_ompp *subobject, bool *result) {
    Require(result, "result");
    *result = subobject == checked(object)->get_subobject();
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_owns_one_of(KELTEST_tagged_ompp_object *object, int n,
                                        const KELTEST_subobject_ompp *const *list, int *index) {
    Require(index, "index");
    *index = -1;
    *index = position_in(checked(object)->get_subobject(), n, list);
    return 0;
}

// The tags are compared with the special tag of the object's sub-object.
int WJX_KELTEST_OMPP_TAGGED_owns_one_of2(KELTEST_tagged_ompp_object *object, int n,
                                         const unsigned *tags, int *index) {
    Require(index, "index");
    *index = -1;
    unsigned special = OM_ask_special_tag(checked(object)->get_subobject());
    if (special != 0)
        *index = position_in(special, n, tags);
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_get_subobject_id(KELTEST_tagged_ompp_object *object, int *id) {
    Require(id, "id");
    *id = checked(object)->get_subobject_id();
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_new_subobject(KELTEST_tagged_ompp_object *object) {
    checked(object)->new_subobject();
    return 0;
}

// ---- by tag ---------------------------------------------------------------------

int WJX_KELTEST_TAGGED_get_subobject(unsigned tag, KELTEST_subobject **out) {
    Require(out, "obj");
    *out = tagged_of(tag)->get_subobject();
    return 0;
}

int WJX_KELTEST_TAGGED_get_subobjects(unsigned tag, int n, KELTEST_subobject ***out) {
    Require(out, "obj");
    *out = copies(tagged_of(tag)->get_subobject(), n);
    return 0;
}

int WJX_KELTEST_TAGGED_owns_subobject(unsigned tag, KELTEST_subobject *subobject, bool *result) {
    Require(result, "result");
    *result = subobject == tagged_of(tag)->get_subobject();
    return 0;
}

int WJX_KELTEST_TAGGED_owns_one_of(unsigned tag, int n, KELTEST_subobject *const *list,
                                   int *index) {
    Require(index, "index");
    *index = -1;
    *index = position_in(tagged_of(tag)->get_subobject(), n, list);
    return 0;
}

int WJX_KELTEST_TAGGED_get_id(unsigned tag, int *id) {
    Require(id, "id");
    *id = tagged_of(tag)->get_id();
    return 0;
}

int WJX_KELTEST_TAGGED_get_subobject_id(unsigned tag, int *id) {
    Require(id, "id");
    *id = tagged_of(tag)->get_subobject_id();
    return 0;
}

int WJX_KELTEST_TAGGED_new_subobject(unsigned tag) {
    tagged_of(tag)->new_subobject();
    return 0;
}
