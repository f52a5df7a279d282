// Property variables: the fixed expressions by which a journal names the
// session's canned objects ("theSession", "theSession.Parts.Work", ...),
// the singletons declared once per journal, and the work-part and
// display-part variable lines written after a part changes.
#ifndef KELCORE_ENGINE_PROPERTY_VARIABLES_HPP
#define KELCORE_ENGINE_PROPERTY_VARIABLES_HPP

#include <string>

#include "kelcore/export.h"
#include "kelcore/records.hpp"

namespace Orv {
namespace Kel {
namespace internal {

// Kinds of property variables.
enum PropertyKind { kPlainProperty = 0, kSessionObject = 1, kPartCollection = 2, kWorkPart = 3,
                    kDisplayPart = 4 };

struct PropertyVariable {
    int rank = 0;
    std::string expression;
    // For work and display parts the declared variable (empty until
    // declared); for every other property the expression itself.
    std::string variable;
    unsigned current_tag = 0;
    unsigned variable_tag = 0;
    int kind = kPlainProperty;
    bool changed = false;
    KEL_type_class_s *klass = nullptr;
    KEL_type_class_s *variable_class = nullptr;
};

// The node of an expression, or null.
KEL_INTERNAL PropertyVariable *find_property_variable(const char *expression);

} // namespace internal
} // namespace Kel
} // namespace Orv

// Notes all session properties with the current canned tags. With force the
// properties are noted even while recording is paused (at the start of a
// journal that starts paused).
KEL_INTERNAL void kel_note_session_properties(bool force = false);
// Only while KEL_is_recording() (or forced).
KEL_INTERNAL void kel_note_property_value(const char *expression, const char *class_name, int kind,
                                          unsigned tag, int rank, bool force = false);
// The journal expression of a property holding the tag (persistent), or
// null; klass receives the property's class.
KEL_INTERNAL char *kel_property_variable_of_tag(unsigned tag, KEL_type_class_s **klass);
KEL_INTERNAL bool kel_is_declared_singleton_name(const char *name);
KEL_INTERNAL void kel_declare_singleton_once(const char *class_name, const char *variable);
// Undoes the declaration of a singleton whose statement was dropped.
KEL_INTERNAL void kel_forget_declared_singleton(const char *class_name);
// Whether the singleton of the class was declared in this journal.
KEL_INTERNAL bool kel_is_singleton_class_declared(const char *class_name);
// After every statement and at the start of recording, while the text gate
// is open: the caller has asked it (a statement's writer asked it once for
// the whole statement).
KEL_INTERNAL void kel_write_changed_part_variables();
// The first property variable holding the tag loses it (a deleted tag).
KEL_INTERNAL void kel_clear_property_tag(unsigned tag);
// Removes every property variable.
KEL_INTERNAL void kel_remove_property_variables();

#endif
