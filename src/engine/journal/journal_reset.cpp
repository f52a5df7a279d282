#include "engine/journal/journal_reset.hpp"

#include <vector>

#include "basalt/error.h"

namespace {

// Built on first use and never destroyed: static initialisers of other files
// may add their steps before this file's statics exist.
std::vector<void (*)()> *reset_steps() {
    static auto *steps = new std::vector<void (*)()>[Orv::Kel::internal::kJournalResetSteps];
    return steps;
}

} // namespace

void kel_add_journal_reset_step(int step, void (*fn)()) {
    if (step < 1 || step > Orv::Kel::internal::kJournalResetSteps || fn == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "bad journal reset step %d", step);
        return;
    }
    reset_steps()[step - 1].push_back(fn);
}

void kel_reset_journal() {
    std::vector<void (*)()> *steps = reset_steps();
    for (int step = 0; step < Orv::Kel::internal::kJournalResetSteps; ++step) {
        for (void (*fn)() : steps[step])
            fn();
    }
}
