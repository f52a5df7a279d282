// The call's transaction. A recorded call (or a comment of host code) is
// written as one transaction, numbered as it opens: its text (from the
// argument phase on), the calls that follow it (their text goes with its
// own), and the names it binds. Its two ends are commit (the text written
// whole with one write; its names become the journal's, or go to the
// transaction it follows) and drop (the text and its followers left out;
// its names undone, and only its own). A name another open transaction
// holds is not the journal's yet: a transaction that uses it waits for
// that one's text. The statements themselves are opened, set aside and
// ended through JournalStatement (emitter.hpp); this header holds the
// names. Main thread only.
#ifndef KELCORE_ENGINE_CALL_TRANSACTION_HPP
#define KELCORE_ENGINE_CALL_TRANSACTION_HPP

#include <cstddef>
#include <cstdint>
#include <string>

#include "kelcore/export.h"
#include "kelcore/records.hpp"

namespace Orv {
namespace Kel {
namespace internal {

// A name an open transaction bound, and what its key held before.
struct Binding {
    enum Kind : unsigned char { kTag, kPointer, kNullVariable, kSingleton };
    Kind kind = kTag;
    // The tag, the pointer or the class record bound; a singleton is keyed
    // by its class name (in name).
    std::uintptr_t key = 0;
    // The variable bound (empty: the key's variable was taken away), or a
    // singleton's class name.
    std::string name;
    // The key had a variable before, kept here.
    bool had = false;
    std::string before_name;
    KEL_type_class_s *before_class = nullptr;
    const char *before_warning = nullptr;
};

// How many names open transactions hold (so that a lookup asks no more
// while there are none).
KEL_INTERNAL extern std::size_t g_held_bindings;

} // namespace internal
} // namespace Kel
} // namespace Orv

// A binding of the transaction being written (or of the given one), or
// null outside one (the name is the journal's at once). The caller fills
// in what it bound.
KEL_INTERNAL Orv::Kel::internal::Binding *kel_bind(Orv::Kel::internal::Binding::Kind kind,
                                                   std::uintptr_t key,
                                                   const char *singleton = nullptr,
                                                   unsigned transaction = 0);
// The transaction being written uses a name: when another open transaction
// holds it, this one waits for that one's text. Kept apart from the
// lookups that ask it, which seldom need it.
[[gnu::noinline]] KEL_INTERNAL void kel_use_binding(Orv::Kel::internal::Binding::Kind kind,
                                                    std::uintptr_t key,
                                                    const char *singleton = nullptr);
inline void kel_use_name(Orv::Kel::internal::Binding::Kind kind, std::uintptr_t key,
                         const char *singleton = nullptr) {
    if (Orv::Kel::internal::g_held_bindings != 0) [[unlikely]]
        kel_use_binding(kind, key, singleton);
}

// The two ends of a transaction's names: kept (its text was written) or
// undone (it was dropped), each of its own names only.
KEL_INTERNAL void kel_commit_bindings(unsigned transaction);
KEL_INTERNAL void kel_drop_bindings(unsigned transaction);
// A transaction whose text goes with another's (it follows it): its names
// are that one's now, kept or undone with it.
KEL_INTERNAL void kel_hand_bindings(unsigned transaction, unsigned follows);
// Every name held is forgotten (a journal starts).
KEL_INTERNAL void kel_forget_held_bindings();

// Undoes one binding in the tables of names: the key gets back what it
// held before, unless a transaction written since bound it anew. Kept by
// the naming stage.
KEL_INTERNAL void kel_undo_binding(const Orv::Kel::internal::Binding &binding);

#endif
