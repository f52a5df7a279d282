// The checks every implementation of the test classes runs on what it is
// handed: a subject named by tag or pointer must be a live object of the
// class its binding names, at every checking level (a virtual operation on
// an object of another class would run on the wrong memory), and pointers
// the implementation reads or writes through must not be null.
#ifndef KELCORE_BINDINGS_KELTEST_CHECKS_HPP
#define KELCORE_BINDINGS_KELTEST_CHECKS_HPP

#include "basalt/error.h"
#include "basalt/om.hpp"

namespace Orv {
namespace Kel {
namespace KelTestChecks {

// "Null object not allowed".
constexpr int kNullCode = 3520011;

// Raises kNullCode when a pointer the caller must give is null.
inline void Require(const void *pointer, const char *name) {
    if (pointer == nullptr)
        ERROR_raise(__FILE__, __LINE__, kNullCode, "Parameter %s cannot be null", name);
}

// The object of a live tag of the class (or a subclass); the object
// manager's error otherwise.
template <class T> T *ObjectOfTag(unsigned tag, int class_id) {
    OM_check_tag_class(__FILE__, __LINE__, tag, class_id);
    return static_cast<T *>(static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag)));
}

// The object itself when it is live and of the class (or a subclass); the
// object manager's error otherwise.
template <class T> T *Checked(T *object, int class_id) {
    OM_check_object_class(__FILE__, __LINE__, object, class_id);
    return object;
}

// An object of the framework's base type as one of the class, checked
// before the cast.
template <class T> T *CheckedAs(Orv::OM::Object *object, int class_id) {
    return static_cast<T *>(OM_check_object_class(__FILE__, __LINE__, object, class_id));
}

} // namespace KelTestChecks
} // namespace Kel
} // namespace Orv

#endif
