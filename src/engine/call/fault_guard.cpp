// The filter of the guards that restore state after a structured exception.
#include "engine/call/fault_guard.hpp"

#include <cstdlib>

#include "basalt/error.h"
#include "kelcore/exception_filters.h"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

thread_local unsigned t_lastFault = 0;

} // namespace

int FaultGuardFilter(int code, void *information) {
    const int decision = KEL_wnt_exception(code, information);
    if (static_cast<unsigned>(code) == KEL_CXX_EXCEPTION_CODE)
        return decision;
    const auto *info = static_cast<const basalt::seh::ExceptionInformation *>(information);
    if (decision == -1 && info != nullptr && info->synthetic)
        return -1;
    t_lastFault = static_cast<unsigned>(code);
    return 1;
}

unsigned LastGuardedFault() { return t_lastFault; }

void RaiseHostFault(const char *what, unsigned fault) {
    ERROR_raise(__FILE__, __LINE__, Bind::kFaultStatus, "host code %s failed with exception %08x",
                what, fault);
    // ERROR_raise throws; this is never reached.
    std::abort();
}

} // namespace internal
} // namespace Kel
} // namespace Orv
