// The names each open transaction binds (see call_transaction.hpp).
#include "engine/journal/call_transaction.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/journal/emitter.hpp"
#include "engine/process_state.hpp"

using Orv::Kel::internal::Binding;

namespace Orv {
namespace Kel {
namespace internal {
std::size_t g_held_bindings = 0;
} // namespace internal
} // namespace Kel
} // namespace Orv

namespace {

// The names of one open transaction, in the order it bound them.
struct HeldNames {
    unsigned transaction = 0;
    std::vector<Binding> bindings;
};

// Every open transaction that holds names, oldest first; few are open at
// once. Entries keep their room for the next transactions.
struct HeldBindings {
    std::vector<HeldNames> held;
    std::size_t used = 0;
};

ProcessState<HeldBindings> g_bindings;

void count_held() {
    std::size_t total = 0;
    const HeldBindings &state = *g_bindings;
    for (std::size_t i = 0; i < state.used; ++i)
        total += state.held[i].bindings.size();
    Orv::Kel::internal::g_held_bindings = total;
}

HeldNames *find_held(unsigned transaction) {
    HeldBindings &state = *g_bindings;
    for (std::size_t i = 0; i < state.used; ++i) {
        if (state.held[i].transaction == transaction)
            return &state.held[i];
    }
    return nullptr;
}

HeldNames &held_of(unsigned transaction) {
    if (HeldNames *names = find_held(transaction))
        return *names;
    HeldBindings &state = *g_bindings;
    if (state.used == state.held.size())
        state.held.emplace_back();
    HeldNames &names = state.held[state.used++];
    names.transaction = transaction;
    names.bindings.clear();
    return names;
}

// Takes the names of a transaction out of the held ones (the room stays
// for the next), answering them.
std::vector<Binding> take_held(unsigned transaction) {
    HeldBindings &state = *g_bindings;
    std::vector<Binding> taken;
    for (std::size_t i = 0; i < state.used; ++i) {
        if (state.held[i].transaction != transaction)
            continue;
        taken.swap(state.held[i].bindings);
        // The others keep their order (the newest binding of a key wins).
        std::rotate(state.held.begin() + static_cast<std::ptrdiff_t>(i),
                    state.held.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    state.held.begin() + static_cast<std::ptrdiff_t>(state.used));
        state.held[--state.used].transaction = 0;
        break;
    }
    count_held();
    return taken;
}

bool same_key(const Binding &binding, Binding::Kind kind, std::uintptr_t key,
              const char *singleton) {
    if (binding.kind != kind)
        return false;
    if (kind == Binding::kSingleton)
        return singleton != nullptr && binding.name == singleton;
    return binding.key == key;
}

} // namespace

Binding *kel_bind(Binding::Kind kind, std::uintptr_t key, const char *singleton,
                  unsigned transaction) {
    if (transaction == 0)
        transaction = Orv::Kel::internal::g_statement_id;
    if (transaction == 0)
        return nullptr;
    Binding &binding = held_of(transaction).bindings.emplace_back();
    ++Orv::Kel::internal::g_held_bindings;
    binding.kind = kind;
    binding.key = key;
    if (singleton != nullptr)
        binding.name = singleton;
    return &binding;
}

void kel_use_binding(Binding::Kind kind, std::uintptr_t key, const char *singleton) {
    // A call in its argument phase that has written nothing yet: its text
    // begins here, so that it can wait.
    if (Orv::Kel::internal::g_statement_id == 0)
        kel_begin_call_text();
    const unsigned current = Orv::Kel::internal::g_statement_id;
    if (current == 0)
        return;
    const HeldBindings &state = *g_bindings;
    // The newest binding of the key is the one the name comes from.
    for (std::size_t i = state.used; i-- > 0;) {
        const HeldNames &names = state.held[i];
        for (auto it = names.bindings.rbegin(); it != names.bindings.rend(); ++it) {
            if (!same_key(*it, kind, key, singleton))
                continue;
            if (names.transaction != current)
                kel_statement_follows(names.transaction);
            return;
        }
    }
}

void kel_commit_bindings(unsigned transaction) { take_held(transaction); }

void kel_drop_bindings(unsigned transaction) {
    std::vector<Binding> bindings = take_held(transaction);
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
        kel_undo_binding(*it);
}

void kel_hand_bindings(unsigned transaction, unsigned follows) {
    std::vector<Binding> bindings = take_held(transaction);
    if (bindings.empty())
        return;
    std::vector<Binding> &into = held_of(follows).bindings;
    for (Binding &binding : bindings)
        into.push_back(std::move(binding));
    count_held();
}

void kel_forget_held_bindings() {
    HeldBindings &state = *g_bindings;
    for (std::size_t i = 0; i < state.used; ++i) {
        state.held[i].bindings.clear();
        state.held[i].transaction = 0;
    }
    state.used = 0;
    Orv::Kel::internal::g_held_bindings = 0;
}
