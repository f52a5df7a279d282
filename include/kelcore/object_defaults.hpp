/* Object defaults: a class's initialisation function sets an object's
 * attributes by name and text; the host runs it with or without journaling,
 * or only collects the values it would set. Creator methods are the methods
 * whose result is initialised after a successful call. */
#ifndef KELCORE_OBJECT_DEFAULTS_HPP
#define KELCORE_OBJECT_DEFAULTS_HPP

#include <map>
#include <string>

#include "kelcore/export.h"

namespace Orv {
namespace OM {
class Object;
class MethodicObject;
} // namespace OM
} // namespace Orv

/* Attribute name to value text, in name order. */
typedef std::map<std::string, std::string> KEL_default_values_t;

/* Sets the attribute from its text through the library's property
 * framework; while default values are being collected, the value is only
 * collected. An object without the attribute is left alone. */
KEL_API void KEL_set_named_attribute_value(Orv::OM::Object *object, const char *name,
                                           const char *value);
/* Runs the initialisation function of the object's journal class; with
 * journal false nothing it does is journaled. An error it raises reaches the
 * caller after recording is back as it was. */
KEL_API void KEL_initialise_object(Orv::OM::MethodicObject *object, bool journal);
/* The values the initialisation function would set, without setting them
 * and without journaling; the caller deletes the map. */
KEL_API KEL_default_values_t *KEL_get_default_values(Orv::OM::MethodicObject *object);
/* After every successful call of the method, the object it returns (which
 * must be a builder) is initialised without journaling. Both names are
 * copied. */
KEL_API void KEL_register_creator_method_name(const char *class_name, const char *method_name);

#endif
