// State that lives as long as the process: made on first use and never
// destroyed, so that exit handlers and late callers still find it. Once
// made it is reached with one load, not a call through a guarded static:
// the recorded call reaches such state dozens of times.
#ifndef KELCORE_ENGINE_PROCESS_STATE_HPP
#define KELCORE_ENGINE_PROCESS_STATE_HPP

#include <atomic>

// One object per type T: it is made by T's default constructor. Declare it
// at namespace scope, where its constant initialisation leaves no order to
// depend on.
template <typename T> class ProcessState {
public:
    constexpr ProcessState() = default;
    ProcessState(const ProcessState &) = delete;
    ProcessState &operator=(const ProcessState &) = delete;

    T &operator*() {
        T *const made = m_made.load(std::memory_order_acquire);
        return made != nullptr ? *made : Make();
    }
    T *operator->() { return &**this; }

private:
    __attribute__((noinline, cold)) T &Make() {
        static T *const made = new T; // made once, whichever thread is first
        m_made.store(made, std::memory_order_release);
        return *made;
    }

    std::atomic<T *> m_made{nullptr};
};

#endif
