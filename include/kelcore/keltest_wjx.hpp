// Implementations behind the bindings of the KELTEST test classes. Each
// returns 0; a dead object or tag, or one of another class, raises the
// object manager's error (OM_ERROR_NO_OBJECT, OM_ERROR_WRONG_CLASS), which
// the binding turns into the call's status.
#ifndef KELCORE_KELTEST_WJX_HPP
#define KELCORE_KELTEST_WJX_HPP

#include "kelcore/export.h"
#include "kelcore/keltest_classes.hpp"

KEL_EXTERN_C_BEGIN

KEL_API int WJX_KELTEST_OMPPSubobject_get_id(Orv::KELTEST_subobject_ompp *object, int *id);
KEL_API int WJX_KELTEST_SUBOBJECT_get_id(Orv::KELTEST_subobject *object, int *id);

KEL_API int WJX_KELTEST_OMPP_TAGGED_get_id(Orv::KELTEST_tagged_ompp_object *object, int *id);
KEL_API int WJX_KELTEST_OMPP_TAGGED_get_subobject(Orv::KELTEST_tagged_ompp_object *object,
                                                  Orv::KELTEST_subobject_ompp **out);
/* A new storage-manager array of n copies of the sub-object pointer, which
 * the caller frees; a negative n gives an empty array. */
KEL_API int WJX_KELTEST_OMPP_TAGGED_get_subobjects(Orv::KELTEST_tagged_ompp_object *object, int n,
                                                   Orv::KELTEST_subobject_ompp ***out);
KEL_API int WJX_KELTEST_OMPP_TAGGED_owns_subobject(Orv::KELTEST_tagged_ompp_object *object,
                                                   Orv::KELTEST_subobject_ompp *subobject,
                                                   bool *result);
/* -1, or the first position of the object's sub-object in the list. */
KEL_API int WJX_KELTEST_OMPP_TAGGED_owns_one_of(Orv::KELTEST_tagged_ompp_object *object, int n,
                                                const Orv::KELTEST_subobject_ompp **list,
                                                int *index);
/* -1, or the first position of the sub-object's special tag among the tags. */
KEL_API int WJX_KELTEST_OMPP_TAGGED_owns_one_of2(Orv::KELTEST_tagged_ompp_object *object, int n,
                                                 const unsigned *tags, int *index);
KEL_API int WJX_KELTEST_OMPP_TAGGED_get_subobject_id(Orv::KELTEST_tagged_ompp_object *object,
                                                     int *id);
KEL_API int WJX_KELTEST_OMPP_TAGGED_new_subobject(Orv::KELTEST_tagged_ompp_object *object);

/* By tag: the tag must name a live Orv::KELTEST_tagged_object (or subclass). */
KEL_API int WJX_KELTEST_TAGGED_get_subobject(unsigned tag, Orv::KELTEST_subobject **out);
KEL_API int WJX_KELTEST_TAGGED_get_subobjects(unsigned tag, int n, Orv::KELTEST_subobject ***out);
KEL_API int WJX_KELTEST_TAGGED_owns_subobject(unsigned tag, Orv::KELTEST_subobject *subobject,
                                              bool *result);
KEL_API int WJX_KELTEST_TAGGED_owns_one_of(unsigned tag, int n, Orv::KELTEST_subobject *const *list,
                                           int *index);
KEL_API int WJX_KELTEST_TAGGED_get_id(unsigned tag, int *id);
KEL_API int WJX_KELTEST_TAGGED_get_subobject_id(unsigned tag, int *id);
KEL_API int WJX_KELTEST_TAGGED_new_subobject(unsigned tag);

KEL_EXTERN_C_END

#endif
