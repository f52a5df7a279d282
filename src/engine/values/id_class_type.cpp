// Id-class values: plain 32-bit numbers that the journal re-creates through
// the id class's creator.
#include "basalt/error.h"
#include "engine/journal/language_select.hpp"
#include "engine/values/debug_print.hpp"
#include "engine/values/value_types.hpp"

namespace Orv {
namespace Kel {

IdClassObjectCreator::~IdClassObjectCreator() = default;

ArgTypeIdClass::ArgTypeIdClass(KEL_type_class_s *klass, const char *full_name,
                               IdClassObjectCreator *creator)
    : ArgType(full_name), creator_(creator) {
    type_record = klass;
}

// A null value writes nothing; otherwise the int is handed with creator_ to the language, which
// writes it through the class's creator.
void ArgTypeIdClass::WriteValue(const Argument &arg) {
    if (arg.value != nullptr)
        kel_language().WriteIdClassValue(*static_cast<const int *>(arg.value), creator_);
}

void ArgTypeIdClass::DebugPrint(const Argument &arg, const MapPair *) {
    // Prints null, a single value, or a braced list, in the shared form.
    kel_debug_print_values<int>(arg, [](int v) { ERROR_lprintf("%d", v); });
}

// Id-class values take four bytes per element.
int ArgTypeIdClass::ValueSize(const Argument &arg) {
    return kel_value_size(4, kel_value_count(arg));
}

} // namespace Kel
} // namespace Orv
