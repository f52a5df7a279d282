// Ints, doubles and logicals.
#include <cmath>

#include "basalt/error.h"
#include "engine/journal/emitter.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/values/debug_print.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/emitter.h"

namespace Orv {
namespace Kel {

namespace {

// Writes int, double and logical arguments into the journal, prints them for debugging, and
// reports 4, 8 and 1 bytes per element. Null values write nothing.
constexpr double kDegreesPerRadian = 57.29577951308232;


// Logicals are read as bytes: callers may hand any non-zero byte for true.
bool logical_at(const void *value) { return *static_cast<const unsigned char *>(value) != 0; }

} // namespace

void ArgTypeInt::WriteValue(const Argument &arg) {
    if (arg.value != nullptr)
        KEL_printf("%d", *static_cast<const int *>(arg.value));
}

void ArgTypeInt::DebugPrint(const Argument &arg, const MapPair *) {
    kel_debug_print_values<int>(arg, [](int v) { ERROR_lprintf("%d", v); });
}

int ArgTypeInt::ValueSize(const Argument &arg) { return kel_value_size(4, kel_value_count(arg)); }

void ArgTypeDouble::WriteValue(const Argument &arg) {
    if (arg.value == nullptr)
        return;
    const double x = *static_cast<const double *>(arg.value);
    // Written this way round so that a NaN angle takes the angle form.
    if ((arg.attribute & KEL_PARAMETER_ANGLE) != 0 && !(std::fabs(x) <= 1e-10)) {
        KEL_printf("( ");
        kel_write_double(x * kDegreesPerRadian);
        KEL_printf(" * %s )", kel_token(kTokenDegreesToRadians));
        return;
    }
    kel_write_double(x);
}

void ArgTypeDouble::DebugPrint(const Argument &arg, const MapPair *) {
    kel_debug_print_values<double>(arg, [](double v) { ERROR_lprintf("%g", v); });
}

int ArgTypeDouble::ValueSize(const Argument &arg) {
    return kel_value_size(8, kel_value_count(arg));
}

void ArgTypeBoolean::WriteValue(const Argument &arg) {
    // The language's true and false tokens are used, unlike the debug print, which always prints
    // literal true or false.
    if (arg.value != nullptr)
        KEL_printf("%s", kel_token(logical_at(arg.value) ? kTokenTrue : kTokenFalse));
}

void ArgTypeBoolean::DebugPrint(const Argument &arg, const MapPair *) {
    kel_debug_print_values<unsigned char>(
        arg, [](unsigned char v) { ERROR_lprintf("%s", v != 0 ? "true" : "false"); });
}

int ArgTypeBoolean::ValueSize(const Argument &arg) {
    return kel_value_size(1, kel_value_count(arg));
}

} // namespace Kel
} // namespace Orv
