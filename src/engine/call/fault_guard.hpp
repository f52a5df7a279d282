// A guard for work whose state the library must put right itself when a
// structured exception (a real fault among them) ends it. The jump from a
// fault to its guard skips every destructor in between, so a scope that
// pauses the journal, marks a redo or holds a loaded library would stay as
// the fault left it. Under this guard only what the guarded body itself
// opened is skipped; the caller reports the fault as an error.
#ifndef KELCORE_ENGINE_CALL_FAULT_GUARD_HPP
#define KELCORE_ENGINE_CALL_FAULT_GUARD_HPP

#include <type_traits>

#include "basalt/seh.hpp"
#include "engine/journal/emitter.hpp"
#include "kelcore/bindings.hpp"
#include "kelcore/export.h"

namespace Orv {
namespace Kel {
namespace internal {

// The filter of these guards. The exception is logged as the guards of the
// C entries log it; a raised one that the platform's filter resumes is
// resumed; every other is handled here, since no guard further out could
// put the state right.
KEL_INTERNAL int FaultGuardFilter(int code, void *information);
// The code of the exception FaultGuardFilter last handled on this thread.
KEL_INTERNAL unsigned LastGuardedFault();

// Runs body under the platform's structured-exception guard and answers 0
// when it returns. When a structured exception that no guard inside it
// handled reaches the guard, the call frames opened inside are popped and
// the exception's code is answered: the caller then raises an error, so
// that its own scopes restore their state as they do for any error. C++
// exceptions pass through untouched.
template <class Body> unsigned RunFaultGuarded(Body &&body) {
    const int depth = Bind::EntryDepth();
    const int faulted = basalt::seh::Guarded(
        &FaultGuardFilter, 1,
        [&body]() -> int {
            body();
            return 0;
        },
        [depth] { Bind::RestoreDepth(depth); });
    return faulted != 0 ? LastGuardedFault() : 0;
}

// Raises the error of host code that faulted: code kFaultStatus, what was
// asked of the host and the exception's code in its message.
[[noreturn]] KEL_INTERNAL void RaiseHostFault(const char *what, unsigned fault);

// Host code the library calls inside one of its scopes (a statement, a
// capture, a printing pass): under the fault guard, so that a fault in it
// is raised as an error naming what was asked, and the scope ends as it
// does for any error instead of being jumped over.
// A pause it leaves behind in the middle of a statement (the journal was
// written before it) is noted for that statement.
template <class Body> auto RunHostCode(const char *what, Body &&body) -> decltype(body()) {
    const bool writing = Orv::Kel::internal::g_statement_open && kel_should_write_journal();
    if constexpr (std::is_void_v<decltype(body())>) {
        if (const unsigned fault = RunFaultGuarded(body))
            RaiseHostFault(what, fault);
        if (writing)
            kel_emitter_after_host_code();
    } else {
        decltype(body()) result{};
        if (const unsigned fault = RunFaultGuarded([&] { result = body(); }))
            RaiseHostFault(what, fault);
        if (writing)
            kel_emitter_after_host_code();
        return result;
    }
}

} // namespace internal
} // namespace Kel
} // namespace Orv

#endif
