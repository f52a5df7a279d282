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

#include <mutex>
#include <system_error>

namespace Orv {
namespace System {
namespace Threading {

// Declare one as a function-local static: it has no destructor, so no exit
// handler destroys it either. The objects of live threads are also linked
// from it, so that a leak checker run at exit finds them reachable.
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
            return static_cast<Node *>(kept)->value;
        return Make();
    }

private:
    struct Node {
        T value{};
        ThreadStorage *owner = nullptr;
        Node *previous = nullptr;
        Node *next = nullptr;
    };

    T &Make() {
        Node *made = new Node;
        made->owner = this;
        if (const int error = pthread_setspecific(m_key, made)) {
            delete made;
            throw std::system_error(error, std::generic_category(), "pthread_setspecific");
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        made->next = m_first;
        if (m_first != nullptr)
            m_first->previous = made;
        m_first = made;
        return made->value;
    }

    // When a thread ends.
    static void Free(void *kept) {
        Node *node = static_cast<Node *>(kept);
        {
            const std::lock_guard<std::mutex> lock(node->owner->m_mutex);
            if (node->previous != nullptr)
                node->previous->next = node->next;
            else
                node->owner->m_first = node->next;
            if (node->next != nullptr)
                node->next->previous = node->previous;
        }
        delete node;
    }

    pthread_key_t m_key;
    std::mutex m_mutex; // guards the links
    Node *m_first = nullptr;
};

} // namespace Threading
} // namespace System
} // namespace Orv

#endif
