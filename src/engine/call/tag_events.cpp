// Tag events: the library's own bookkeeping of created, deleted and restored
// tags, then the handlers others registered, newest first. Handlers and the
// managed event-loop functions may be registered from any thread; both
// lists are guarded by the module mutex. Handlers and event-loop functions
// are called without it, and an unregistration made on another thread than
// the one calling the handler waits for that call to end: once it returns,
// the handler is not running and is not called again, so its code may be
// unloaded. No code the library calls runs under the mutex, so an
// unregistration never waits while holding it. A thread that the end of the
// process stops for good inside a handler or a function never ends its
// calls: they are taken off as it stops, so that an unregistration made
// during that exit (an add-in's clean-up) does not wait for them.
#include "engine/call/tag_events.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/threading.hpp"
#include "basalt/seh.hpp"
#include "engine/call/c_entry_guard.hpp"
#include "engine/call/fault_guard.hpp"
#include "kelcore/redo_journal.hpp"
#include "engine/call/module_mutex.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/naming/tag_event_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"

using Orv::System::Threading::MutexHolder;

namespace {

struct Handler {
    KEL_tag_event_handler_t native;
    KEL_tag_event_handler_t managed;
    int id;
    bool active;
};

struct Registry {
    // Oldest first; called from the back.
    std::vector<Handler> handlers;
    int last_id = 0;
    std::vector<void (*)()> event_loop_fns;
    // The handler calls under way, with the thread making each; entered
    // under the module mutex as well, so that an unregistration sees every
    // call that found its handler active.
    std::mutex calls_lock;
    std::condition_variable call_ended;
    std::vector<std::pair<int, std::thread::id>> calls;
    // The event-loop function calls under way, kept the same way.
    std::vector<std::pair<void (*)(), std::thread::id>> loop_calls;
};

// Made on first use, from whichever thread comes first, and never freed.
Registry &registry() {
    static auto *state = new Registry;
    return *state;
}

// One call of a handler, entered only while the handler is active (an
// earlier handler of the same event may have unregistered it); it ends
// when the handler returns or throws.
class HandlerCall {
public:
    explicit HandlerCall(int id) : m_id(id) {
        MutexHolder hold(kel_module_mutex());
        Registry &state = registry();
        const auto found = std::find_if(state.handlers.begin(), state.handlers.end(),
                                        [id](const Handler &h) { return h.id == id; });
        if (found == state.handlers.end() || !found->active)
            return;
        std::lock_guard<std::mutex> calls(state.calls_lock);
        state.calls.emplace_back(id, std::this_thread::get_id());
        m_entered = true;
    }
    ~HandlerCall() {
        if (!m_entered)
            return;
        Registry &state = registry();
        {
            std::lock_guard<std::mutex> calls(state.calls_lock);
            const auto mine = std::find(state.calls.begin(), state.calls.end(),
                                        std::make_pair(m_id, std::this_thread::get_id()));
            if (mine != state.calls.end())
                state.calls.erase(mine);
        }
        state.call_ended.notify_all();
    }
    HandlerCall(const HandlerCall &) = delete;
    HandlerCall &operator=(const HandlerCall &) = delete;
    bool Entered() const { return m_entered; }

private:
    int m_id;
    bool m_entered = false;
};

// Waits until no other thread is calling the handler. A call on this thread
// is not waited for: it is the caller's own (a handler unregistering itself
// or another one), and waiting would never end.
void wait_for_calls_of(int id) {
    Registry &state = registry();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> calls(state.calls_lock);
    state.call_ended.wait(calls, [&] {
        return std::none_of(state.calls.begin(), state.calls.end(), [&](const auto &call) {
            return call.first == id && call.second != self;
        });
    });
}

// Under the mutex: drops the inactive handlers and copies the active ones,
// newest first. The handlers are then called from the copy without the
// mutex, so a handler may register, unregister or cause nested events.
std::vector<Handler> active_handlers() {
    MutexHolder hold(kel_module_mutex());
    std::vector<Handler> &handlers = registry().handlers;
    std::vector<Handler> kept;
    kept.reserve(handlers.size());
    for (const Handler &handler : handlers) {
        if (handler.active)
            kept.push_back(handler);
    }
    handlers = kept;
    return std::vector<Handler>(kept.rbegin(), kept.rend());
}

void handle_event(TAG_event_t event, unsigned tag) {
    switch (event) {
    case TAG_EVENT_CREATED:
        // A tag number given anew must not inherit the old object's variable
        // or class.
        kel_forget_tag(tag, false);
        kel_forget_class_of_tag(tag);
        break;
    case TAG_EVENT_DELETED:
        Orv::Kel::RedoJournal::TagDeleted(tag);
        // Forgetting comes first: it still follows the tag's own sub-object
        // list, which leaving the relation maps then removes.
        kel_forget_tag(tag, true);
        kel_remove_tag_relations(tag);
        kel_drop_pending_property_call(tag);
        kel_forget_class_of_tag(tag);
        break;
    case TAG_EVENT_RESTORED:
        kel_restore_saved_binding(tag);
        break;
    case TAG_EVENT_PURGED:
        kel_forget_saved_bindings(tag);
        break;
    default:
        break;
    }
}

} // namespace

namespace {

// Calls the active handlers, newest first, until one faults; answers the
// fault's code, or 0. A fault in a handler would otherwise jump past the
// end of its call, and an unregistration waiting for that call would wait
// forever.
unsigned call_handlers(TAG_event_t event, unsigned tag) {
    for (const Handler &handler : active_handlers()) {
        const HandlerCall call(handler.id);
        if (!call.Entered())
            continue;
        const unsigned fault = Orv::Kel::internal::RunFaultGuarded([&] {
            if (handler.native != nullptr)
                handler.native(event, tag);
            else if (handler.managed != nullptr)
                handler.managed(event, tag);
        });
        if (fault != 0)
            return fault;
    }
    return 0;
}

} // namespace

void kel_tag_event_callback(TAG_event_t event, unsigned tag, void *) {
    handle_event(event, tag);
    // Once the handler's call has ended, its fault goes on to the guard it
    // would have reached.
    if (const unsigned fault = call_handlers(event, tag))
        basalt::seh::RaiseException(fault);
}

int kel_register_tag_event_handler(KEL_tag_event_handler_t native, KEL_tag_event_handler_t managed,
                                   int *id) {
    if (MACH__checking_level != 0) {
        if (native == nullptr && managed == nullptr)
            ERROR_assertion_failed(__FILE__, __LINE__,
                                   "handler != NULL || managed_handler != NULL");
        if (native != nullptr && managed != nullptr)
            ERROR_assertion_failed(__FILE__, __LINE__,
                                   "handler == NULL || managed_handler == NULL");
    }
    // A handler with no function could only be called through a null
    // pointer: it is refused.
    if (native == nullptr && managed == nullptr)
        return -1;
    MutexHolder hold(kel_module_mutex());
    Registry &state = registry();
    const int new_id = ++state.last_id;
    state.handlers.push_back({native, managed, new_id, true});
    if (id != nullptr)
        *id = new_id;
    return 0;
}

int kel_tag_event_handler_nodes() {
    MutexHolder hold(kel_module_mutex());
    return static_cast<int>(registry().handlers.size());
}

int KEL_register_tag_event_handler(KEL_tag_event_handler_t handler, int *id) {
    return kel_register_tag_event_handler(handler, nullptr, id);
}

int KEL_register_managed_tag_event_handler(KEL_tag_event_handler_t handler, int *id) {
    return kel_c_entry(
        "KEL_register_managed_tag_event_handler",
        [&]() -> int {
            return kel_register_tag_event_handler(nullptr, handler, id);
        },
        [](int code) -> int { return code; });
}

int KEL_unregister_tag_event_handler(int id) {
    return kel_c_entry(
        "KEL_unregister_tag_event_handler",
        [&]() -> int {
            {
                MutexHolder hold(kel_module_mutex());
                for (Handler &handler : registry().handlers) {
                    if (handler.id == id) {
                        handler.active = false;
                        break;
                    }
                }
            }
            // Without the mutex: the call being waited for may need it.
            wait_for_calls_of(id);
            return 0;
        },
        [](int code) -> int { return code; });
}

void KEL_register_managed_event_loop_fn(void (*fn)(void)) {
    if (fn == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "null managed event-loop function");
        return;
    }
    MutexHolder hold(kel_module_mutex());
    registry().event_loop_fns.push_back(fn);
}

void KEL_unregister_managed_event_loop_fns(void) {
    Registry &state = registry();
    std::vector<void (*)()> removed;
    {
        MutexHolder hold(kel_module_mutex());
        removed.swap(state.event_loop_fns);
    }
    // As for a handler: the calls of the removed functions under way on
    // other threads end before this returns (without the mutex, which they
    // may need); a call on this thread is the caller's own.
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> calls(state.calls_lock);
    state.call_ended.wait(calls, [&] {
        return std::none_of(state.loop_calls.begin(), state.loop_calls.end(),
                            [&](const auto &call) {
                                return call.second != self &&
                                       std::find(removed.begin(), removed.end(), call.first) !=
                                           removed.end();
                            });
    });
}

void kel_end_calls_of_stopped_thread() {
    Registry &state = registry();
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> calls(state.calls_lock);
        const auto on_this_thread = [self](const auto &call) { return call.second == self; };
        state.calls.erase(
            std::remove_if(state.calls.begin(), state.calls.end(), on_this_thread),
            state.calls.end());
        state.loop_calls.erase(
            std::remove_if(state.loop_calls.begin(), state.loop_calls.end(), on_this_thread),
            state.loop_calls.end());
    }
    state.call_ended.notify_all();
}

namespace {

// One call of an event-loop function, entered under the module mutex while
// the function is still registered, so that an unregistration sees it.
class EventLoopCall {
public:
    explicit EventLoopCall(void (*fn)()) : m_fn(fn) {
        Registry &state = registry();
        std::lock_guard<std::mutex> calls(state.calls_lock);
        state.loop_calls.emplace_back(fn, std::this_thread::get_id());
    }
    ~EventLoopCall() {
        Registry &state = registry();
        {
            std::lock_guard<std::mutex> calls(state.calls_lock);
            const auto mine =
                std::find(state.loop_calls.begin(), state.loop_calls.end(),
                          std::make_pair(m_fn, std::this_thread::get_id()));
            if (mine != state.loop_calls.end())
                state.loop_calls.erase(mine);
        }
        state.call_ended.notify_all();
    }
    EventLoopCall(const EventLoopCall &) = delete;
    EventLoopCall &operator=(const EventLoopCall &) = delete;

private:
    void (*m_fn)();
};

} // namespace

bool kel_ui_event_callback(void *) {
    Registry &state = registry();
    // Each function is called without the mutex: one may unregister a
    // handler that another thread is calling, and that call may need the
    // mutex before it can end. The count is read again after each call, so
    // that a function may register more or unregister all.
    for (size_t i = 0;; ++i) {
        std::optional<EventLoopCall> call;
        void (*fn)() = nullptr;
        {
            MutexHolder hold(kel_module_mutex());
            if (i >= state.event_loop_fns.size())
                break;
            fn = state.event_loop_fns[i];
            call.emplace(fn);
        }
        // A fault would jump past the call's end, and an unregistration
        // waiting for it would wait for ever: it goes on to the guard it
        // would have reached once the call has ended.
        const unsigned fault = Orv::Kel::internal::RunFaultGuarded(fn);
        if (fault != 0) {
            call.reset();
            basalt::seh::RaiseException(fault);
        }
    }
    return false;
}
