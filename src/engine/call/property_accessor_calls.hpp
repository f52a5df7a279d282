// Property accessors of a class run through one-off frames that are never
// pushed on the call stack: they write no statement and run no callback.
#ifndef KELCORE_ENGINE_CALL_PROPERTY_ACCESSOR_CALLS_HPP
#define KELCORE_ENGINE_CALL_PROPERTY_ACCESSOR_CALLS_HPP

#include "kelcore/call.hpp"
#include "kelcore/export.h"
#include "kelcore/records.hpp"

// Runs the tag-property accessor named property (searched on the class, then
// up its superclass chain; the name compared exactly) for the object of tag;
// the accessor stores the result tag in *slot, which is 0 first. 0 whatever
// the accessor did; 3615006 when no accessor has that name.
KEL_INTERNAL int kel_call_tag_property_accessor(KEL_type_class_s *klass, unsigned tag,
                                                const char *property, unsigned *slot);

// Fill a fresh frame for an accessor: the subject (unless the class has a
// this-accessor), the class, one output "result" pointing at slot, the
// accessor as replay callback and its property name as method name.
KEL_INTERNAL void kel_prepare_tag_property_call(unsigned tag, KEL_type_class_s *klass,
                                                const KEL_property_accessor_s *accessor,
                                                Orv::Kel::Call &frame, unsigned *slot);
KEL_INTERNAL void kel_prepare_ptr_property_call(unsigned tag, KEL_type_class_s *klass,
                                                const KEL_property_accessor_s *accessor,
                                                Orv::Kel::Call &frame, void **slot);

#endif
