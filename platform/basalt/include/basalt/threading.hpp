// Threads: a recursive mutex with a scoped holder, and the main-thread test.
#ifndef BASALT_THREADING_HPP
#define BASALT_THREADING_HPP

#include <cstddef>
#include <mutex>

#include "basalt/export.h"

namespace Orv {
namespace System {
namespace Threading {

// Recursive: the thread that holds it may take it again; it is free once
// every lock is matched by an unlock. Each thread keeps a list of the holds
// it has, so that a structured-exception guard landing from a fault can
// release the holds taken inside it (see basalt/seh.hpp).
class BASALT_API Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    void lock();
    bool try_lock();
    // Unlocking a mutex the calling thread does not hold is reported as an
    // internal error and ignored.
    void unlock();

private:
    std::recursive_mutex m_mutex;
};

// Holds a mutex from construction to the end of its scope, whichever way the
// scope is left.
class BASALT_API MutexHolder {
public:
    explicit MutexHolder(Mutex &mutex);
    ~MutexHolder();
    MutexHolder(const MutexHolder &) = delete;
    MutexHolder &operator=(const MutexHolder &) = delete;

private:
    Mutex &m_mutex;
};

class BASALT_API Thread {
public:
    // True on the process's main thread (the thread whose id is the process
    // id); tests may force the answer (basalt/testing_threading.h).
    static bool IsMainThread();
};

// Hold bookkeeping used by the structured-exception guard; not for callers.
namespace detail {
// Number of holds the calling thread has now.
BASALT_API std::size_t HoldCount();
// Releases, newest first, every hold the calling thread took after it had
// `count` holds.
BASALT_API void ReleaseHoldsAbove(std::size_t count);
} // namespace detail

} // namespace Threading
} // namespace System
} // namespace Orv

#endif
