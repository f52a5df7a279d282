// Tag events: the library's own bookkeeping of created, deleted and restored
// tags, then the handlers others registered, newest first. Handlers and the
// managed event-loop functions may be registered from any thread; both
// lists are guarded by the module mutex.
#include "engine/call/tag_events.hpp"

#include <vector>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/threading.hpp"
#include "engine/call/c_entry_guard.hpp"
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
};

// Made on first use, from whichever thread comes first, and never freed.
Registry &registry() {
    static auto *state = new Registry;
    return *state;
}

bool is_active(int id) {
    MutexHolder hold(kel_module_mutex());
    for (const Handler &handler : registry().handlers) {
        if (handler.id == id)
            return handler.active;
    }
    return false;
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
    default:
        break;
    }
}

} // namespace

void kel_tag_event_callback(TAG_event_t event, unsigned tag, void *) {
    handle_event(event, tag);
    for (const Handler &handler : active_handlers()) {
        // One unregistered by an earlier handler of this event is skipped.
        if (!is_active(handler.id))
            continue;
        if (handler.native != nullptr)
            handler.native(event, tag);
        else if (handler.managed != nullptr)
            handler.managed(event, tag);
    }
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
            MutexHolder hold(kel_module_mutex());
            for (Handler &handler : registry().handlers) {
                if (handler.id == id) {
                    handler.active = false;
                    break;
                }
            }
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
    MutexHolder hold(kel_module_mutex());
    registry().event_loop_fns.clear();
}

bool kel_ui_event_callback(void *) {
    Registry &state = registry();
    MutexHolder hold(kel_module_mutex());
    // The size is read again after each call: a function may unregister all.
    for (size_t i = 0; i < state.event_loop_fns.size(); ++i)
        state.event_loop_fns[i]();
    return false;
}
