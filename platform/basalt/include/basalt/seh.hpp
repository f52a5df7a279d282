// Structured exceptions on a platform that has none.
//
// Guarded(filter, fault_status, body) runs body. A structured exception raised
// below it on the same thread, either a hardware fault (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL) or a synthetic RaiseException, is offered to the filter of
// the innermost guard with a Windows-style code:
//   0xC0000005 access violation (SIGSEGV, SIGBUS), 0xC0000094 integer divide
//   by zero, 0xC0000095 integer overflow, 0xC0000090 other arithmetic faults
//   (SIGFPE), 0xC000001D illegal instruction (SIGILL).
// The filter answers 1 to handle it (Guarded returns fault_status), 0 to
// pass it to the next outer guard, -1 to resume (honoured for synthetic
// raises only: a faulting instruction cannot be resumed, so -1 counts as 0
// there). With no guard left the process dies as an unhandled fault would.
// C++ exceptions are not touched: they pass through Guarded unchanged.
//
// Unguarded(what, body) runs body with no guard in force: a structured
// exception raised inside it is not resumed from, whatever guards lie
// further out, but ends the process with a report naming `what`, as one
// that no guard handles. For code that must never be left by a jump, such
// as the dynamic loader, which holds its own lock while a library's
// initialisers run: jumping out would leave that lock held for good. Guards
// entered inside body work as usual for what they handle themselves.
//
// Landing from a fault skips the destructors between the fault and the
// guard. Holds of Orv::System::Threading::Mutex taken inside the guard are
// released when it handles a fault, and an optional on-fault callback lets
// the caller put its own state right.
#ifndef BASALT_SEH_HPP
#define BASALT_SEH_HPP

#include <setjmp.h>

#include <cstddef>
#include <type_traits>
#include <utility>

#include "basalt/export.h"

namespace basalt {
namespace seh {

constexpr unsigned kAccessViolation = 0xC0000005u;
constexpr unsigned kIntegerDivideByZero = 0xC0000094u;
constexpr unsigned kIntegerOverflow = 0xC0000095u;
constexpr unsigned kFloatInvalidOperation = 0xC0000090u;
constexpr unsigned kIllegalInstruction = 0xC000001Du;

// What a filter's information pointer points at.
struct ExceptionInformation {
    unsigned code = 0;
    void *address = nullptr; // faulting address, or null for a synthetic raise
    int signal = 0;          // the signal of a hardware fault; 0 when synthetic
    bool synthetic = false;
};

// A filter: 1 handle, 0 search outward, -1 resume.
using Filter = int (*)(int code, void *information);

// Raises a structured exception with the code in normal context: the filters
// of the guards run from the innermost outward. Returns only when a filter
// answers -1 (resume).
BASALT_API void RaiseException(unsigned code);

namespace detail {

struct GuardFrame {
    sigjmp_buf jump;
    Filter filter = nullptr;
    void (*on_fault)(void *) = nullptr;
    void *on_fault_data = nullptr;
    GuardFrame *outer = nullptr;
    std::size_t holds = 0;
    int fault_status = 0; // kept here, in memory, across the jump
    bool decided = false; // the filter already chose this guard (synthetic raise)
    ExceptionInformation info;
    // Set on the frame of Unguarded: no exception is passed beyond it.
    const char *unguarded = nullptr;
};

BASALT_API void Enter(GuardFrame *frame);
BASALT_API void Leave(GuardFrame *frame) noexcept;
// Called in Guarded after landing from a fault. Returns when this guard
// handles it; otherwise jumps on to the next outer guard or ends the process.
BASALT_API void Land(GuardFrame *frame);

struct NoHook {
    void operator()() const {}
};

template <class Hook> void call_hook(void *hook) {
    (*static_cast<Hook *>(hook))();
}

// Leaves the frame however the body of Unguarded ends.
class UnguardedScope {
public:
    explicit UnguardedScope(const char *what) {
        m_frame.unguarded = what != nullptr ? what : "";
        Enter(&m_frame);
    }
    ~UnguardedScope() { Leave(&m_frame); }
    UnguardedScope(const UnguardedScope &) = delete;
    UnguardedScope &operator=(const UnguardedScope &) = delete;

private:
    GuardFrame m_frame;
};

} // namespace detail

template <class F> auto Unguarded(const char *what, F &&body) -> std::invoke_result_t<F &> {
    detail::UnguardedScope scope(what);
    return body();
}

template <class F, class Hook = detail::NoHook>
auto Guarded(Filter filter, int fault_status, F &&body, Hook &&on_fault = Hook())
    -> std::invoke_result_t<F &> {
    using Result = std::invoke_result_t<F &>;
    static_assert(std::is_convertible_v<int, Result>,
                  "the fault status must be convertible to the body's result");
    using HookType = std::remove_reference_t<Hook>;
    detail::GuardFrame frame;
    frame.filter = filter;
    frame.fault_status = fault_status;
    frame.on_fault = &detail::call_hook<HookType>;
    frame.on_fault_data = const_cast<void *>(static_cast<const void *>(&on_fault));
    if (sigsetjmp(frame.jump, 0) != 0) {
        detail::Land(&frame);
        return static_cast<Result>(frame.fault_status);
    }
    detail::Enter(&frame);
    try {
        Result result = body();
        detail::Leave(&frame);
        return result;
    } catch (...) {
        detail::Leave(&frame);
        throw;
    }
}

} // namespace seh
} // namespace basalt

#endif
