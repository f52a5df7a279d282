// Recursive mutex with per-thread hold lists, the main-thread test, UI event
// callbacks and the event-loop wake function.
#include "basalt/threading.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "basalt/error.h"
#include "basalt/thread_storage.hpp"
#include "basalt/sys.h"
#include "sys_state.hpp"

namespace Orv {
namespace System {
namespace Threading {
namespace {

// The holds of the calling thread, oldest first; a recursive lock appears
// once per lock. Add-ins lock and unlock from exit handlers and static
// destructors, after exit() has destroyed the thread_local objects of the
// thread that ends the process.
std::vector<Mutex *> &holds() {
    static ThreadStorage<std::vector<Mutex *>> lists;
    return lists.Get();
}

// The length of the calling thread's hold list, read by every structured-
// exception guard: a plain thread variable, so reading it costs no call.
__thread std::size_t t_hold_count __attribute__((tls_model("initial-exec"))) = 0;

std::atomic<int> g_forced_main{-1};

} // namespace

Mutex::Mutex() = default;
Mutex::~Mutex() = default;

void Mutex::lock() {
    m_mutex.lock();
    holds().push_back(this);
    ++t_hold_count;
}

bool Mutex::try_lock() {
    if (!m_mutex.try_lock())
        return false;
    holds().push_back(this);
    ++t_hold_count;
    return true;
}

void Mutex::unlock() {
    std::vector<Mutex *> &list = holds();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == this) {
            list.erase(std::next(it).base());
            --t_hold_count;
            m_mutex.unlock();
            return;
        }
    }
    ERROR_internal(__FILE__, __LINE__, "mutex %p unlocked by a thread that does not hold it",
                   static_cast<void *>(this));
}

MutexHolder::MutexHolder(Mutex &mutex) : m_mutex(mutex) {
    m_mutex.lock();
}
MutexHolder::~MutexHolder() {
    m_mutex.unlock();
}

bool Thread::IsMainThread() {
    int forced = g_forced_main.load();
    if (forced >= 0)
        return forced != 0;
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

namespace detail {

std::size_t HoldCount() {
    return t_hold_count;
}

void ReleaseHoldsAbove(std::size_t count) {
    std::vector<Mutex *> &list = holds();
    while (list.size() > count)
        list.back()->unlock();
}

} // namespace detail
} // namespace Threading
} // namespace System
} // namespace Orv

namespace basalt {
namespace sys_state {
namespace {

struct UiCallback {
    SYS_ui_event_fn_t fn;
    void *user_data;
};

struct UiState {
    std::mutex mutex;
    std::vector<UiCallback> callbacks;
};

UiState &ui_state() {
    static UiState *s = new UiState;
    return *s;
}

std::atomic<void (*)()> g_wake_fn{nullptr};
std::atomic<bool> g_wake_set{false};
std::atomic<int> g_wake_count{0};

void counting_wake() {
    g_wake_count.fetch_add(1);
    if (void (*fn)() = g_wake_fn.load())
        fn();
}

SYS_wake_fn_t wake_function() {
    return g_wake_set.load() ? counting_wake : nullptr;
}

} // namespace

void ForceIsMainThread(int answer) {
    Orv::System::Threading::g_forced_main.store(answer);
}

int FireUiEvent() {
    std::vector<UiCallback> snapshot;
    {
        std::lock_guard<std::mutex> lock(ui_state().mutex);
        snapshot = ui_state().callbacks;
    }
    for (const UiCallback &cb : snapshot)
        cb.fn(cb.user_data);
    return static_cast<int>(snapshot.size());
}

int UiCallbackCount() {
    std::lock_guard<std::mutex> lock(ui_state().mutex);
    return static_cast<int>(ui_state().callbacks.size());
}

void SetWakeFunction(void (*fn)()) {
    g_wake_fn.store(fn);
    g_wake_count.store(0);
    g_wake_set.store(fn != nullptr);
}

int WakeCount() {
    return g_wake_count.load();
}

} // namespace sys_state
} // namespace basalt

extern "C" {

void SYS_add_ui_event_callback(SYS_ui_event_fn_t fn, void *user_data) {
    if (!fn) {
        ERROR_internal(__FILE__, __LINE__, "null UI event callback ignored");
        return;
    }
    auto &s = basalt::sys_state::ui_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.callbacks.push_back({fn, user_data});
}

SYS_wake_fn_t SYS_ask_wake_evt_loop_fn(void) {
    return basalt::sys_state::wake_function();
}

} // extern "C"
