// The thread of a bound call. Everything of the library but disposal and
// the handler and event-loop registrations belongs to the main thread; a
// bound call made on another one runs all the same (the library cannot
// move it), and the system log says so once for each such thread.
#ifndef KELCORE_ENGINE_CALL_CALL_THREAD_HPP
#define KELCORE_ENGINE_CALL_CALL_THREAD_HPP

#include <pthread.h>

#include <atomic>

#include "kelcore/export.h"
#include "kelcore/records.hpp"

namespace Orv {
namespace Kel {
namespace internal {

// The main thread once a call has been seen on it (0 before).
KEL_INTERNAL extern std::atomic<pthread_t> g_main_call_thread;

// A call on a thread not (yet) known as the main one: notes the main thread
// when it is, otherwise says in the system log, the first time on this
// thread, which call was made there.
KEL_INTERNAL void CallOffKnownThread(const KEL_type_class_s *klass, const char *method);

} // namespace internal
} // namespace Kel
} // namespace Orv

inline void kel_check_call_thread(const KEL_type_class_s *klass, const char *method) {
    using namespace Orv::Kel::internal;
    if (__builtin_expect(pthread_self() != g_main_call_thread.load(std::memory_order_relaxed), 0))
        CallOffKnownThread(klass, method);
}

#endif
