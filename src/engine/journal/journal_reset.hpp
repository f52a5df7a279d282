// The per-journal tables of the other stages are emptied at every start of
// recording by reset steps that those stages add themselves, in a fixed
// order.
#ifndef KELCORE_ENGINE_JOURNAL_JOURNAL_RESET_HPP
#define KELCORE_ENGINE_JOURNAL_JOURNAL_RESET_HPP

#include "kelcore/export.h"

namespace Orv {
namespace Kel {
namespace internal {
constexpr int kJournalResetSteps = 8;
} // namespace internal
} // namespace Kel
} // namespace Orv

// Adds an emptying function to one of the eight ordered reset steps.
KEL_INTERNAL void kel_add_journal_reset_step(int step, void (*fn)());
// Runs the reset steps in order (at every start of recording).
KEL_INTERNAL void kel_reset_journal();

#endif
