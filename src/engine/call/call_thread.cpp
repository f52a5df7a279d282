/*
 * Records the main thread the first time a call arrives on it, and otherwise logs one note per
 * other thread; the header's inline check calls in here only when the caller's thread differs from
 * the stored one.
 */
#include "engine/call/call_thread.hpp"

#include "basalt/error.h"
#include "basalt/threading.hpp"

namespace Orv {
namespace Kel {
namespace internal {

std::atomic<pthread_t> g_main_call_thread{0};

namespace {
// Kept per thread, so each thread other than the main one writes the note at most once.
thread_local bool t_noted = false;
} // namespace

void CallOffKnownThread(const KEL_type_class_s *klass, const char *method) {
    if (Orv::System::Threading::Thread::IsMainThread()) {
        g_main_call_thread.store(pthread_self(), std::memory_order_relaxed);
        return;
    }
    if (t_noted)
        return;
    t_noted = true;
    ERROR_note(__FILE__, __LINE__,
               "KEL - %s.%s called on a thread that is not the main thread: it is run and "
               "recorded as on the main thread, without a lock, so it must not overlap the "
               "main thread's use of the library (said once for each thread)",
               klass != nullptr && klass->full_name != nullptr ? klass->full_name : "<no class>",
               method != nullptr ? method : "<no method>");
}

} // namespace internal
} // namespace Kel
} // namespace Orv
