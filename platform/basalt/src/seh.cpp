// Structured-exception guards over POSIX signals. The signal handler only
// records the fault and jumps to the innermost guard of its thread; filters,
// hold release and the on-fault callback all run back in normal context.
#include "basalt/seh.hpp"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <mutex>

#include "basalt/threading.hpp"

namespace basalt {
namespace seh {
namespace {

// Initial-exec TLS: read from the signal handler, where a lazily allocated
// thread-local would not be safe.
__thread detail::GuardFrame *t_top __attribute__((tls_model("initial-exec"))) = nullptr;

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[NSIG];

unsigned code_of(int sig, const siginfo_t *info) {
    switch (sig) {
    case SIGFPE:
        if (info && info->si_code == FPE_INTDIV)
            return kIntegerDivideByZero;
        if (info && info->si_code == FPE_INTOVF)
            return kIntegerOverflow;
        return kFloatInvalidOperation;
    case SIGILL:
        return kIllegalInstruction;
    default:
        return kAccessViolation;
    }
}

int signal_of(unsigned code) {
    if (code == kAccessViolation)
        return SIGSEGV;
    if (code >= 0xC000008Du && code <= 0xC0000095u)
        return SIGFPE;
    if (code == kIllegalInstruction)
        return SIGILL;
    return SIGABRT;
}

void unblock(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// A fault with no guard on this thread goes to whatever handled the signal
// before us; with nothing there the default action ends the process.
void pass_on(int sig, siginfo_t *info, void *context) {
    const struct sigaction &previous = g_previous[sig];
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    // A fault re-executes its instruction on return and dies then; a signal
    // sent by kill or raise must be sent again.
    if (info == nullptr || info->si_code <= 0)
        raise(sig);
}

// The report of an exception raised inside Unguarded, written with
// nothing but write(2): it may come from the signal handler.
void report_unguarded(unsigned code, const char *what) {
    char hex[8];
    for (int i = 7; i >= 0; --i, code >>= 4)
        hex[i] = "0123456789abcdef"[code & 0xFu];
    const char *parts[] = {"unhandled structured exception ", nullptr, " while ", what, "\n"};
    for (const char *part : parts) {
        const char *text = part != nullptr ? part : hex;
        const size_t length = part != nullptr ? strlen(part) : sizeof hex;
        ssize_t written = write(STDERR_FILENO, text, length);
        (void)written;
    }
}

void on_signal(int sig, siginfo_t *info, void *context) {
    detail::GuardFrame *frame = t_top;
    // Only faults the kernel raised for an instruction are structured
    // exceptions; a signal sent with kill or raise is not.
    if (!frame || info == nullptr || info->si_code <= 0) {
        pass_on(sig, info, context);
        return;
    }
    if (frame->unguarded != nullptr) {
        report_unguarded(code_of(sig, info), frame->unguarded);
        pass_on(sig, info, context);
        return;
    }
    frame->decided = false;
    frame->info.code = code_of(sig, info);
    frame->info.address = info ? info->si_addr : nullptr;
    frame->info.signal = sig;
    frame->info.synthetic = false;
    siglongjmp(frame->jump, 1);
}

void install_handlers() {
    for (int sig : kSignals) {
        struct sigaction action {};
        action.sa_sigaction = on_signal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &g_previous[sig]);
    }
}

// Nothing handled the exception: the process fails as it would with an
// unhandled fault.
[[noreturn]] void unhandled(const ExceptionInformation &info, const char *unguarded = nullptr) {
    int sig = info.signal ? info.signal : signal_of(info.code);
    if (unguarded != nullptr) {
        fflush(stderr);
        report_unguarded(info.code, unguarded);
    } else {
        fprintf(stderr, "unhandled structured exception %08x\n", info.code);
        fflush(stderr);
    }
    bool ours = false;
    for (int s : kSignals)
        ours = ours || s == sig;
    if (ours)
        sigaction(sig, &g_previous[sig], nullptr);
    unblock(sig);
    raise(sig);
    // The previous handler returned: end with the default action.
    signal(sig, SIG_DFL);
    raise(sig);
    abort();
}

[[noreturn]] void pass_outward(const ExceptionInformation &info) {
    detail::GuardFrame *outer = t_top;
    if (!outer)
        unhandled(info);
    if (outer->unguarded != nullptr)
        unhandled(info, outer->unguarded);
    outer->decided = false;
    outer->info = info;
    siglongjmp(outer->jump, 1);
}

} // namespace

void RaiseException(unsigned code) {
    ExceptionInformation info;
    info.code = code;
    info.synthetic = true;
    // Filters run while every guard is still in place; the chosen guard is
    // then landed on directly.
    for (detail::GuardFrame *frame = t_top; frame; frame = frame->outer) {
        if (frame->unguarded != nullptr)
            unhandled(info, frame->unguarded);
        int decision = frame->filter ? frame->filter(static_cast<int>(code), &info) : 1;
        if (decision == -1)
            return;
        if (decision == 1) {
            frame->decided = true;
            frame->info = info;
            siglongjmp(frame->jump, 1);
        }
    }
    unhandled(info);
}

namespace detail {

void Enter(GuardFrame *frame) {
    // Installed once, by the first guard of any thread; a function-local
    // static costs a later guard one test (std::call_once would set thread
    // variables on every entry).
    static const bool installed = (install_handlers(), true);
    (void)installed;
    frame->holds = Orv::System::Threading::detail::HoldCount();
    frame->outer = t_top;
    t_top = frame;
}

void Leave(GuardFrame *frame) noexcept {
    t_top = frame->outer;
}

void Land(GuardFrame *frame) {
    // The jump skipped the Leave of this guard and of every guard inside it.
    t_top = frame->outer;
    // The handler left the fault's signal blocked (the jump keeps the mask).
    if (frame->info.signal)
        unblock(frame->info.signal);
    if (!frame->decided) {
        int decision =
            frame->filter ? frame->filter(static_cast<int>(frame->info.code), &frame->info) : 1;
        if (decision != 1)
            pass_outward(frame->info);
    }
    Orv::System::Threading::detail::ReleaseHoldsAbove(frame->holds);
    if (frame->on_fault)
        frame->on_fault(frame->on_fault_data);
}

} // namespace detail
} // namespace seh
} // namespace basalt
