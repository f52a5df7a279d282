// The system-log form shared by the value types: a scalar alone, an array
// as "{", its elements separated by ", ", "}".
#ifndef KELCORE_ENGINE_VALUE_TYPES_DEBUG_PRINT_HPP
#define KELCORE_ENGINE_VALUE_TYPES_DEBUG_PRINT_HPP

#include "basalt/error.h"
#include "engine/values/value_types.hpp"

// Inputs print the value or array itself, outputs what the value pointer
// designates. print writes one element of type T.
template <typename T, typename Print>
void kel_debug_print_values(const Argument &arg, Print print) {
    const T *values = static_cast<const T *>(kel_value_data(arg));
    if (values == nullptr) {
        ERROR_lprintf("null");
        return;
    }
    if (arg.IsScalar()) {
        print(values[0]);
        return;
    }
    ERROR_lprintf("{");
    const int n = kel_value_count(arg);
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            ERROR_lprintf(", ");
        print(values[i]);
    }
    ERROR_lprintf("}");
}

#endif
