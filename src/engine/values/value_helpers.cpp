// Helpers shared by the value types: the variable writer, sizes, element
// names and the persistent-pointer check.
#include <climits>
#include <cstring>
#include <exception>
#include <string>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/journal/emitter.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/emitter.h"

namespace {
constexpr int kInvalidPointerCode = 3520022;
} // namespace

void print_in_var(const Argument &arg) {
    // An argument without a declared variable has no journal text, so this is reported as an
    // internal error and nothing is written.
    if (arg.text == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "print_in_var called with arg with no variable declared");
        return;
    }
    kel_write_journal_texts(kel_piece(arg.text));
}

int kel_value_size(int element_size, int count) {
    // An empty count or element size gives 0 without an error.
    if (count <= 0 || element_size <= 0)
        return 0;
    // Dividing before multiplying keeps the test itself from overflowing: with 16-byte elements,
    // any count above INT_MAX / 16 gives 0.
    if (count > INT_MAX / element_size) {
        ERROR_internal(__FILE__, __LINE__, "value of %d elements of %d bytes is too large", count,
                       element_size);
        return 0;
    }
    return element_size * count;
}

char *kel_element_name(const char *text, int index) {
    // A null text gives a name that is just the bracketed index, for example the open token, 2 and
    // the close token for index 2.
    std::string name = text != nullptr ? text : "";
    name += kel_token(Orv::Kel::kTokenIndexOpen);
    name += std::to_string(index);
    name += kel_token(Orv::Kel::kTokenIndexClose);
    return SM_string_copy_persistent(name.c_str());
}

void kel_check_persistent_pointer(const void *pointer) {
    try {
        // The persistence check runs only after validation passes, so it is asked only about
        // memory the SM allocator recognizes.
        if (SM_validate(pointer) != 0)
            ERROR_raise(__FILE__, __LINE__, kInvalidPointerCode, "Non-SM ptr");
        if (SM_ask_type(pointer) != SM_TYPE_PERSISTENT)
            ERROR_raise(__FILE__, __LINE__, kInvalidPointerCode, "Non-persistent ptr");
    } catch (const std::exception &caught) {
        // Any std::exception is caught; one that is not already an Orv::Error::Exception is
        // converted, so that both kinds are handled alike.
        auto *raised = dynamic_cast<const Orv::Error::Exception *>(&caught);
        Orv::Error::Exception error =
            raised != nullptr ? *raised : Orv::Error::Exception(Orv::Error::Severe::Convert(caught));
        error.startHandling(__FILE__, __LINE__, 0);
        // At a checking level above 0 the error propagates to the caller; otherwise it is logged
        // as a warning, reported and closed, and execution continues.
        if (MACH__checking_level > 0)
            error.reThrow();
        ERROR_lprintf("Warning - non-persistent KEL pointer\n");
        error.report();
        error.endHandling(0);
    }
}
