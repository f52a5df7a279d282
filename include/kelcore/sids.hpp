/* Finding objects through their owners: sid paths (the sids from an
 * ancestor context down to an object, joined by "|"), handle sids, orderings
 * by sid, and naming contexts, with which a sub-object is named by one of
 * its owner's properties. Strings handed out are storage-manager blocks the
 * caller frees. */
#ifndef KELCORE_SIDS_HPP
#define KELCORE_SIDS_HPP

#include "basalt/om.hpp"
#include "kelcore/export.h"

namespace Orv {

struct KEL_naming_context_registration;

/* A sub-object's name within its owner: its sid is the property (a dot and
 * the member name), its sid context the owner. */
class KEL_API KEL_naming_context : public OM::MethodicObject {
public:
    static OM::AttributeId propertyAttId;
    static OM::AttributeId property_ownerAttId;

    ~KEL_naming_context() override;
    OM::MethodicObject *ask_sid_context() const override;
    char *ask_sid() const override;

    const char *ask_property() const { return property; }

protected:
    friend class KEL_naming_contextFactory;
    friend struct KEL_naming_context_registration;
    KEL_naming_context(int memory_kind, void *data);
    void initialise(const char *property_text, OM::MethodicObject *owner);

private:
    static OM::Object *CreateCallback(void *memory, int memory_kind, void *data);
    static std::size_t SizeCallback(void *data);

    char *property;
    OM::MethodicObject *property_owner;
};

class KEL_API KEL_naming_contextFactory {
public:
    /* A new naming context, or null when the object manager cannot make one. */
    static KEL_naming_context *context(const char *property, OM::MethodicObject *parent);
};

/* Class id of the naming context, filled when the class is registered. */
KEL_API extern int KEL_naming_contextClassId;

} // namespace Orv

extern "C" {

/* The sid path of object relative to root, or null. The tolerant form does
 * not report an object without a sid. */
KEL_API char *KEL_get_sid_path(Orv::OM::MethodicObject *root, Orv::OM::MethodicObject *object);
KEL_API char *KEL_get_sid_path_tolerant(Orv::OM::MethodicObject *root,
                                        Orv::OM::MethodicObject *object);
/* The object the path names from root, or null. */
KEL_API Orv::OM::MethodicObject *KEL_find_object_from_sid(Orv::OM::MethodicObject *root,
                                                          const char *path);

/* "HANDLE <last word of the part-file name>-<sub-file id>", or null. */
KEL_API char *KEL_ask_sid_by_handle(Orv::OM::MethodicObject *object);
KEL_API Orv::OM::MethodicObject *KEL_ask_object_of_sid_by_handle(Orv::OM::MethodicObject *context,
                                                                 const char *sid);
KEL_API bool KEL_can_use_handle_sid(Orv::OM::MethodicObject *object);

/* "Less than" by sid: an object without a sid is less than any other, also
 * than another without one, so this is not a strict weak ordering and must
 * not be given to std::sort or ordered containers. */
KEL_API bool KEL_compare_objects_by_sid(Orv::OM::MethodicObject *a, Orv::OM::MethodicObject *b);
KEL_API bool KEL_compare_tags_by_sid(unsigned a, unsigned b);
KEL_API bool KEL_compare_tags_by_handle(unsigned a, unsigned b);

/* A naming context for property (".Member") of parent; releasing deletes a
 * naming context and leaves any other object alone. */
KEL_API Orv::OM::MethodicObject *KEL_create_naming_context(Orv::OM::MethodicObject *parent,
                                                           const char *property);
KEL_API void KEL_release_naming_context(Orv::OM::MethodicObject *object);

} /* extern "C" */

#endif
