// The type registry of automation classes and interfaces: creation by name,
// lazy definition through the binding files, lookup and resolution, and what
// bindings declare about their classes.
#ifndef KELCORE_REGISTRY_HPP
#define KELCORE_REGISTRY_HPP

#include "kelcore/export.h"
#include "kelcore/records.hpp"
#include "kelcore/registry.h"

namespace Orv {
namespace OM {
class Object;
}
} // namespace Orv

/* Creation and clearing. */
KEL_API KEL_type_class_s *KEL_create_class(const char *full_name, const char *parent_name);
KEL_API KEL_type_class_s *KEL_create_interface(const char *full_name, const char *parent_name);
// Clears the record (it stays registered and may be created again).
KEL_API void KEL_destroy_class(const char *full_name, const char *unused);
KEL_API void KEL_destroy_interface(const char *full_name, const char *unused);

/* Lookup. A class not yet defined is defined through the binding file named
 * by its short name. */
KEL_API KEL_type_class_s *KEL_lookup_class(const char *name);
KEL_API KEL_type_class_s *KEL_lookup_or_create_class(const char *name);
KEL_API KEL_type_class_s *KEL_lookup_or_create_template_class(const char *instance_name,
                                                              const char *template_name,
                                                              const char *template_arg_name);
KEL_API KEL_type_class_s *KEL_lookup_or_create_template_class(const char *instance_name,
                                                              const char *template_name);

/* Declarations of bindings. */
KEL_API const char *KEL_get_class_name(KEL_type_class_s *klass);
KEL_API void KEL_set_class_attribute(KEL_type_class_s *klass, KEL_class_attribute_t bits);
// The member name is copied.
KEL_API void KEL_declare_ownership(KEL_type_class_s *owner, KEL_type_class_s *owned,
                                   const char *member_name);
KEL_API void KEL_declare_this_accessor(KEL_type_class_s *klass, KEL_this_accessor_fn_t accessor);
KEL_API void KEL_declare_find_object_fn(KEL_type_class_s *klass, KEL_find_object_fn_t fn);
// The property name is kept as given (a literal of the binding).
KEL_API void KEL_declare_tag_property_accessor(KEL_type_class_s *klass, const char *property,
                                               KEL_replay_fn_t accessor, bool subobject);
KEL_API void KEL_declare_ptr_property_accessor(KEL_type_class_s *klass, const char *property,
                                               KEL_replay_fn_t accessor, bool subobject);
KEL_API void KEL_add_interface(KEL_type_class_s *klass, const char *interface_name);

/* Queries. */
// The class reached from klass through a dotted path of member names.
KEL_API KEL_type_class_s *KEL_get_owned_class(KEL_type_class_s *klass, const char *path);
KEL_API KEL_find_object_fn_t KEL_get_find_object_fn(KEL_type_class_s *klass);
KEL_API bool KEL_is_subobject(const char *class_name, const char *property);
KEL_API unsigned KEL_lookup_singleton_tag(const char *class_name);

/* Objects. */
// The journal class name of the tag's object, a storage-manager string the
// caller frees (null when the object has none). Raises 3615013 for tag 0
// and 3615009 for a tag without an object.
KEL_API char *KEL_ask_object_class_name(unsigned tag);
// The class's short name and namespace (null without one) as new strings.
// Raises 1 when the object's class is not registered.
KEL_API void KEL_ask_object_class_and_namespace(unsigned tag, char **short_name,
                                                char **name_space);
KEL_API void KEL_AssociateTemplateTypeClass(Orv::OM::Object *object, KEL_type_class_s *klass);
KEL_API KEL_type_class_s *KEL_GetTemplateType(Orv::OM::Object *object);

/* Print, initialisation and substitution functions. */
KEL_API void KEL_test_register_print_fn(const char *class_name, KEL_test_print_fn_t fn);
KEL_API void KEL_test_register_custom_print_fn(const char *class_name, KEL_test_print_fn_t fn,
                                               KEL_custom_print_option_t option);
KEL_API KEL_test_print_fn_t KEL_test_get_custom_print_fn(const char *class_name);
KEL_API KEL_custom_print_option_t KEL_test_get_custom_print_option(const char *class_name);
KEL_API void KEL_register_initialisation_function(const char *class_name,
                                                  KEL_initialisation_fn_t fn);
KEL_API void KEL_register_substitution_fn(const char *class_name, KEL_substitution_fn_t fn);

#endif
