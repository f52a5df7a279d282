// Callback reasons and their ordered lists of functions.
#include "basalt/callback.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "basalt/error.h"
#include "basalt/testing_settings.h"

// One registration. It is shared between the reason's list, the registrations index and any
// call-list snapshot, so it stays alive while a snapshot running outside the lock still holds it,
// even after it is removed.
struct CALLBACK_registered_fn_s {
    int reason;
    CALLBACK_fn_t fn;
    void *user_data;
    // Set under the lock when the registration goes; read by a running call
    // list outside the lock, so that a removed function is not run again.
    std::atomic<bool> removed{false};
};

namespace {

using Registration = std::shared_ptr<CALLBACK_registered_fn_s>;

// A named reason and its functions in the order they were added, which is the order a call list
// runs them.
struct Reason {
    std::string name;
    std::vector<Registration> functions;
};

// All callback state, guarded by mutex. last_reason numbers reasons from 1 and is never lowered,
// so a removed reason's number is not reused. numbers maps a name to its number. registrations
// maps each handle given out to its owning pointer, so a remove can check the handle.
struct Callbacks {
    std::mutex mutex;
    int last_reason = 0;
    std::map<int, Reason> reasons;
    std::unordered_map<std::string, int> numbers;
    std::unordered_map<const CALLBACK_registered_fn_s *, Registration> registrations;
};

// Allocated on first use and never deleted, so no destruction order at exit can leave the lists
// gone.
Callbacks &callbacks() {
    static Callbacks *c = new Callbacks;
    return *c;
}

// The function counts of the first reasons, kept beside the lists (changed
// under the lock) where a call of a list reads them without it: calling an
// empty list, such as a list whose only function was removed again, costs
// one test. Zero before any initialiser runs.
constexpr int kCountedReasons = 1024;
std::atomic<int> g_function_counts[kCountedReasons];

// Reason 0, negative reasons and reasons from kCountedReasons up are not counted, so a call list
// for them always takes the lock.
void count_functions(int reason, int change) {
    if (reason > 0 && reason < kCountedReasons)
        g_function_counts[reason].fetch_add(change, std::memory_order_release);
}

// Marks the registration removed before dropping it from the index, so a snapshot still holding it
// skips it. The caller holds the lock and takes it out of the reason's list itself.
void forget(Callbacks &c, const Registration &r) {
    r->removed = true;
    c.registrations.erase(r.get());
}

} // namespace

// Adding a name that is already known answers its existing number, not a new one: adding "save"
// twice gives the same number both times.
int CALLBACK_add_reason(const char *name) {
    if (!name) {
        ERROR_internal(__FILE__, __LINE__, "CALLBACK_add_reason: null reason name");
        return 0;
    }
    Callbacks &c = callbacks();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto found = c.numbers.find(name);
    if (found != c.numbers.end())
        return found->second;
    // Numbers start at 1, so 0 stays free to mean no reason, as CALLBACK_ask_reason_number answers
    // for an unknown name.
    int number = ++c.last_reason;
    c.numbers.emplace(name, number);
    c.reasons[number].name = name;
    return number;
}

int CALLBACK_ask_reason_number(const char *name) {
    if (!name)
        return 0;
    Callbacks &c = callbacks();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto found = c.numbers.find(name);
    return found == c.numbers.end() ? 0 : found->second;
}

// Answers the handle for CALLBACK_remove_function, or null after an internal report for a null
// function or an unknown reason. The same function may be added more than once, and each addition
// is run and removed on its own.
CALLBACK_registered_fn_s *CALLBACK_add_function(int reason, CALLBACK_fn_t fn, void *user_data) {
    if (!fn) {
        ERROR_internal(__FILE__, __LINE__, "CALLBACK_add_function: null function for reason %d",
                       reason);
        return nullptr;
    }
    Callbacks &c = callbacks();
    std::unique_lock<std::mutex> lock(c.mutex);
    auto found = c.reasons.find(reason);
    if (found == c.reasons.end()) {
        // Unlocked first, so the lock is not held while ERROR_internal reports and, in throw mode,
        // throws.
        lock.unlock();
        ERROR_internal(__FILE__, __LINE__, "CALLBACK_add_function: unknown reason %d", reason);
        return nullptr;
    }
    auto r = std::make_shared<CALLBACK_registered_fn_s>();
    r->reason = reason;
    r->fn = fn;
    r->user_data = user_data;
    found->second.functions.push_back(r);
    c.registrations.emplace(r.get(), r);
    count_functions(reason, 1);
    return r.get();
}

// Runs each function of the reason in added order with (reason, data, user_data). They run on a
// copy of the list taken under the lock and with the lock released, so a function may add or
// remove registrations. One added during the run is not called this time; one removed before its
// turn is skipped through its removed flag.
void CALLBACK_call_list(int reason, const void *data) {
    if (reason <= 0)
        return;
    // Fast path: a counted reason with no functions returns without taking the lock.
    if (reason < kCountedReasons &&
        g_function_counts[reason].load(std::memory_order_acquire) == 0)
        return;
    std::vector<Registration> snapshot;
    {
        Callbacks &c = callbacks();
        std::lock_guard<std::mutex> lock(c.mutex);
        auto found = c.reasons.find(reason);
        if (found == c.reasons.end())
            return;
        snapshot = found->second.functions;
    }
    for (const Registration &r : snapshot)
        if (!r->removed)
            r->fn(reason, data, r->user_data);
}

// Answers 0 when removed, and 1 for null or for a handle that is not, or no longer, registered. A
// second remove of the same handle therefore reports and answers 1.
int CALLBACK_remove_function(CALLBACK_registered_fn_s *registration) {
    if (!registration)
        return 1;
    Callbacks &c = callbacks();
    std::unique_lock<std::mutex> lock(c.mutex);
    auto found = c.registrations.find(registration);
    if (found == c.registrations.end()) {
        lock.unlock();
        ERROR_internal(__FILE__, __LINE__,
                       "CALLBACK_remove_function: %p is not a registered function",
                       static_cast<void *>(registration));
        return 1;
    }
    // The owning pointer is copied first because forget erases the index entry that found refers
    // to.
    Registration r = found->second;
    forget(c, r);
    auto reason = c.reasons.find(r->reason);
    if (reason != c.reasons.end()) {
        auto &list = reason->second.functions;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == r) {
                list.erase(it);
                count_functions(r->reason, -1);
                break;
            }
        }
    }
    return 0;
}

// Drops the reason, its name and all its functions; an unknown reason answers 1. Its number is not
// handed out again, so a later add of the same name gets a new number.
int CALLBACK_remove_reason(int reason) {
    Callbacks &c = callbacks();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto found = c.reasons.find(reason);
    if (found == c.reasons.end())
        return 1;
    for (const Registration &r : found->second.functions)
        forget(c, r);
    // The whole list is subtracted at once, so the count of a counted reason goes back to 0.
    count_functions(reason, -static_cast<int>(found->second.functions.size()));
    c.numbers.erase(found->second.name);
    c.reasons.erase(found);
    return 0;
}

namespace basalt_test {

// The current length of a reason's list, or 0 for an unknown reason.
int FunctionCount(int reason) {
    Callbacks &c = callbacks();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto found = c.reasons.find(reason);
    return found == c.reasons.end() ? 0 : static_cast<int>(found->second.functions.size());
}

} // namespace basalt_test
