// State of the redo journal that the host does not see: the undo-callback
// state, the name of the call whose inputs were collected last, and the
// trace switch; and the helpers every file of the journal shares.
#ifndef KELCORE_REDO_REDO_STATE_HPP
#define KELCORE_REDO_REDO_STATE_HPP

#include <exception>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "kelcore/export.h"
#include "kelcore/redo_journal.hpp"

namespace Orv {
namespace Kel {
namespace internal {

struct RedoUnitState {
    RedoJournal::UndoCallbackState undoCallbackState = RedoJournal::NotInCallback;
    // A copy of the method name BeforeCall accepted last; null after every
    // AddCall.
    const char *nameInProgress = nullptr;
    // Recomputed at every SetMark: checking level above 0 and the debug
    // flag "REDO" on.
    bool trace = false;
    // Managed journal runs under way that a call kept for redo made: the
    // calls of such a run are not kept, since the redo of the call runs
    // the journal again and so makes them again.
    int runsInsideKeptCall = 0;
};

KEL_INTERNAL RedoUnitState &redo_state();

// Nothing has ever been recorded for redo and recording is switched off:
// the journal has nothing to do with a call (no record context exists before
// the first mark, so nothing can be collected, traced or replayed). The
// wrapped-call road tests this before it hands a call over.
inline bool redo_idle() {
    return RedoJournal::m_recordContext == nullptr && !RedoJournal::m_enabled;
}
KEL_INTERNAL void redo_set_name_in_progress(const char *name);
// The trace name of an undo-callback state ("Unknown callback state" for a
// value outside the enum).
KEL_INTERNAL const char *redo_callback_state_name(RedoJournal::UndoCallbackState state);

// A caught exception as a basalt error (converted unless it is one), given
// the location of its handler.
KEL_INTERNAL Orv::Error::Severe redo_held_error(const std::exception &caught, const char *file,
                                               int line);
// The same for the exception being handled, called inside a catch block;
// one outside the standard hierarchy becomes a severe error of its own, so
// that whatever a replayed call throws still reaches the recovery.
KEL_INTERNAL Orv::Error::Severe redo_current_error(const char *file, int line);

// Methods whose names carry meaning for the journal.
KEL_INTERNAL bool redo_name_is(const char *name, const char *expected);
KEL_INTERNAL bool redo_name_contains(const char *name, const char *part);

} // namespace internal
} // namespace Kel
} // namespace Orv

// A trace line of the journal: written while the trace switch is on.
#define KEL_REDO_TRACE(...)                                                                        \
    do {                                                                                           \
        if (::Orv::Kel::internal::redo_state().trace)                                              \
            ERROR_lprintf(__VA_ARGS__);                                                            \
    } while (0)

#endif
