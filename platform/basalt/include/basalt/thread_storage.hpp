// An object for each thread that code run by exit handlers and static
// destructors still finds. exit(), and a return from main, destroy the
// calling thread's C++ thread_local objects before the exit handlers run,
// on whichever thread ends the process; an object kept here is the
// thread's thread-specific data instead: it is made on the thread's first
// need, freed when the thread itself ends, and never destroyed by the
// process's exit.
#ifndef BASALT_THREAD_STORAGE_HPP
#define BASALT_THREAD_STORAGE_HPP

#include <pthread.h>

#include <system_error>

namespace Orv {
namespace System {
namespace Threading {

// Declare one as a function-local static: it has no destructor, so no exit
// handler destroys it either.
template <typename T> class ThreadStorage {
public:
    ThreadStorage() {
        if (const int error = pthread_key_create(&m_key, &Free))
            throw std::system_error(error, std::generic_category(), "pthread_key_create");
    }
    ThreadStorage(const ThreadStorage &) = delete;
    ThreadStorage &operator=(const ThreadStorage &) = delete;

    // The calling thread's object, made by T's default constructor.
    T &Get() {
        if (void *kept = pthread_getspecific(m_key))
            return *static_cast<T *>(kept);
        T *made = new T();
        if (const int error = pthread_setspecific(m_key, made)) {
            delete made;
            throw std::system_error(error, std::generic_category(), "pthread_setspecific");
        }
        return *made;
    }

private:
    static void Free(void *kept) { delete static_cast<T *>(kept); }

    pthread_key_t m_key;
};

} // namespace Threading
} // namespace System
} // namespace Orv

#endif
