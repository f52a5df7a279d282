// Disposals that other threads ask for: queued under the module mutex and
// run later on the main thread, in queue order.
#ifndef KELCORE_ENGINE_DEFERRED_DISPOSERS_HPP
#define KELCORE_ENGINE_DEFERRED_DISPOSERS_HPP

#include "kelcore/export.h"
#include "kelcore/language.h"
#include "kelcore/module.h"

// One queued disposal and the automation language of the caller that
// queued it.
struct kel_deferred_disposer_s {
    KEL_disposer_fn_t disposer;
    void *data;
    KEL_journal_language_t language;
};

// Runs every queued disposer (main thread): recording is paused meanwhile,
// each runs with the automation language it was queued with, and the word
// and the paused flag are put back afterwards. A disposer that throws stops
// the drain; the ones after it stay queued, ahead of newer ones, and the
// error is raised again.
KEL_INTERNAL void kel_run_deferred_disposers();

// Queue size and capacity, for tests.
KEL_INTERNAL int kel_deferred_disposer_count();
KEL_INTERNAL int kel_deferred_disposer_capacity();

#endif
