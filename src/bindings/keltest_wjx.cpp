// Implementations of the KELTEST test classes' bound methods.
//
// Every subject is verified before use, at every checking level: a tag or
// pointer from a caller or a journal that names no live object of the class
// would otherwise run a virtual operation on the wrong memory.
#include <climits>
#include <new>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "kelcore/keltest_wjx.hpp"

namespace {

using Orv::KELTEST_subobject;
using Orv::KELTEST_subobject_ompp;
using Orv::KELTEST_tagged_object;
using Orv::KELTEST_tagged_ompp_object;

KELTEST_tagged_object *tagged_of(unsigned tag) {
    OM_check_tag_class(__FILE__, __LINE__, tag, Orv::KELTEST_tagged_objectClassId);
    return static_cast<KELTEST_tagged_object *>(
        static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag)));
}

template <class T> T *checked(T *object, int class_id) {
    OM_check_object_class(__FILE__, __LINE__, object, class_id);
    return object;
}

KELTEST_tagged_ompp_object *checked(KELTEST_tagged_ompp_object *object) {
    return checked(object, Orv::KELTEST_tagged_ompp_objectClassId);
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
    *id = checked(object, class_id)->get_id();
    return 0;
}

} // namespace

extern "C" {

int WJX_KELTEST_OMPPSubobject_get_id(KELTEST_subobject_ompp *object, int *id) {
    return sub_get_id(object, Orv::KELTEST_subobject_omppClassId, id);
}

int WJX_KELTEST_SUBOBJECT_get_id(KELTEST_subobject *object, int *id) {
    return sub_get_id(object, Orv::KELTEST_subobjectClassId, id);
}

// ---- by pointer ---------------------------------------------------------------

int WJX_KELTEST_OMPP_TAGGED_get_id(KELTEST_tagged_ompp_object *object, int *id) {
    *id = checked(object)->get_id();
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_get_subobject(KELTEST_tagged_ompp_object *object,
                                          KELTEST_subobject_ompp **out) {
    *out = checked(object)->get_subobject();
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_get_subobjects(KELTEST_tagged_ompp_object *object, int n,
                                           KELTEST_subobject_ompp ***out) {
    *out = copies(checked(object)->get_subobject(), n);
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_owns_subobject(KELTEST_tagged_ompp_object *object,
                                           KELTEST_subobject_ompp *subobject, bool *result) {
    *result = subobject == checked(object)->get_subobject();
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_owns_one_of(KELTEST_tagged_ompp_object *object, int n,
                                        const KELTEST_subobject_ompp **list, int *index) {
    *index = -1;
    *index = position_in(checked(object)->get_subobject(), n, list);
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_owns_one_of2(KELTEST_tagged_ompp_object *object, int n,
                                         const unsigned *tags, int *index) {
    *index = -1;
    unsigned special = OM_ask_special_tag(checked(object)->get_subobject());
    if (special != 0)
        *index = position_in(special, n, tags);
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_get_subobject_id(KELTEST_tagged_ompp_object *object, int *id) {
    *id = checked(object)->get_subobject_id();
    return 0;
}

int WJX_KELTEST_OMPP_TAGGED_new_subobject(KELTEST_tagged_ompp_object *object) {
    checked(object)->new_subobject();
    return 0;
}

// ---- by tag ---------------------------------------------------------------------

int WJX_KELTEST_TAGGED_get_subobject(unsigned tag, KELTEST_subobject **out) {
    *out = tagged_of(tag)->get_subobject();
    return 0;
}

int WJX_KELTEST_TAGGED_get_subobjects(unsigned tag, int n, KELTEST_subobject ***out) {
    *out = copies(tagged_of(tag)->get_subobject(), n);
    return 0;
}

int WJX_KELTEST_TAGGED_owns_subobject(unsigned tag, KELTEST_subobject *subobject, bool *result) {
    *result = subobject == tagged_of(tag)->get_subobject();
    return 0;
}

int WJX_KELTEST_TAGGED_owns_one_of(unsigned tag, int n, KELTEST_subobject *const *list,
                                   int *index) {
    *index = -1;
    *index = position_in(tagged_of(tag)->get_subobject(), n, list);
    return 0;
}

int WJX_KELTEST_TAGGED_get_id(unsigned tag, int *id) {
    *id = tagged_of(tag)->get_id();
    return 0;
}

int WJX_KELTEST_TAGGED_get_subobject_id(unsigned tag, int *id) {
    *id = tagged_of(tag)->get_subobject_id();
    return 0;
}

int WJX_KELTEST_TAGGED_new_subobject(unsigned tag) {
    tagged_of(tag)->new_subobject();
    return 0;
}

} // extern "C"
