/* The journal state (recording, replaying, paused, internally paused), the
 * calls that read and change it, the scoped pause, and the small flags and
 * queries the host keeps in the library. */
#ifndef KELCORE_JOURNAL_STATE_H
#define KELCORE_JOURNAL_STATE_H

#include "kelcore/export.h"
#include "kelcore/language.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
namespace Orv {
namespace Kel {

/* Four flags: recording, replaying, paused by a caller, paused by the library. */
class KEL_API JournalState {
public:
    JournalState() : m_recording(false), m_replaying(false), m_paused(false), m_internallyPaused(false) {}
    JournalState(bool recording, bool replaying, bool paused)
        : m_recording(recording), m_replaying(replaying), m_paused(paused),
          m_internallyPaused(false) {}
    JournalState(const JournalState &other) = default;
    JournalState &operator=(const JournalState &other) = default;
    ~JournalState() {}

    bool operator==(const JournalState &other) const {
        return m_recording == other.m_recording && m_replaying == other.m_replaying &&
               m_paused == other.m_paused && m_internallyPaused == other.m_internallyPaused;
    }
    bool operator!=(const JournalState &other) const { return !(*this == other); }

    bool IsRecording() const { return m_recording; }
    bool IsReplaying() const { return m_replaying; }
    bool IsPaused() const { return m_paused; }
    bool IsInternallyPaused() const { return m_internallyPaused; }
    void SetRecording(bool value) { m_recording = value; }
    void SetReplaying(bool value) { m_replaying = value; }
    void SetPaused(bool value) { m_paused = value; }
    void SetInternallyPaused(bool value) { m_internallyPaused = value; }

private:
    bool m_recording;
    bool m_replaying;
    bool m_paused;
    bool m_internallyPaused;
};

/* A scoped pause. Nested pausers pause once; the last one to release restores
 * the state the first one saw. Not copyable: a copy would release twice. */
class KEL_API JournalPauser {
public:
    JournalPauser() : m_holdingPause(false) {}
    ~JournalPauser();
    JournalPauser(const JournalPauser &) = delete;
    JournalPauser &operator=(const JournalPauser &) = delete;

    void Pause();
    void ReleasePause();
    bool IsHoldingPause() const { return m_holdingPause; }

    static int m_refCount;
    static JournalState m_prePauseState;

private:
    static void AddPause();
    static void RemovePause();

    bool m_holdingPause;
};

} // namespace Kel
} // namespace Orv

KEL_API Orv::Kel::JournalState KEL_get_journal_state();
/* Starting recording opens the journal, stopping it closes it. Returns the
 * state before the call. A stop made on another thread than the main one
 * while a journal is open is refused with a note in the system log (the
 * main thread writes it); it answers that recording state and changes
 * nothing. */
KEL_API Orv::Kel::JournalState KEL_set_journal_state(const Orv::Kel::JournalState &state);
/* Pauses recording; returns the state before (the current one when already
 * paused). */
KEL_API Orv::Kel::JournalState KEL_pause_recording();
/* When paused, goes back to the saved state (only its pause flags when
 * recording or replaying changed since the pause). */
KEL_API void KEL_unpause_recording(Orv::Kel::JournalState saved);
#endif

KEL_EXTERN_C_BEGIN

/* Recording, not paused, and no call is open or the current call records. */
KEL_API bool KEL_is_recording(void);
KEL_API bool KEL_is_replaying(void);
/* True while a call frame is open. */
KEL_API bool KEL_is_in_wj_call(void);
KEL_API bool KEL_is_wj_context(void);
/* Kept for the host; does nothing. */
KEL_API void KEL_set_journal_state_compiled(bool compiled);

/* The error mode of failed calls: 0 commented out, 1 try and catch. */
KEL_API int KEL_get_error_mode(void);
KEL_API int KEL_set_error_mode(int mode);
KEL_API bool KEL_get_insert_ui_comments(void);
KEL_API void KEL_set_insert_ui_comments(bool insert);
/* Takes ownership of a storage-manager block of count tags; freed when the
 * journal closes or when another list replaces it. */
KEL_API void KEL_set_sel_list(int count, unsigned *tags);
/* Calls the host's wake function of the event loop; false when there is none. */
KEL_API bool KEL_signal_event_loop(void);
KEL_API int KEL_is_ui_present(void);
KEL_API void KEL_set_ui_present(void);
KEL_API bool KEL_is_watching_update(void);
KEL_API void KEL_set_exception_undo_mark(int mark);
KEL_API int KEL_get_exception_undo_mark(void);
KEL_API void KEL_set_is_post_replay(bool post_replay);
KEL_API bool KEL_is_post_replay(void);
/* Pushes the resolved path of a journal being executed; null pops. */
KEL_API void KEL_set_executing_journal(const char *path);
/* The newest executing journal (owned by the library), or null. */
KEL_API const char *KEL_get_executing_journal(void);
KEL_API void KEL_init_om_write_checking_cb(void);
KEL_API void KEL_remove_om_write_checking_cb(void);

KEL_API extern int KEL_om_write_checking_enable_cb_reason;
KEL_API extern int KEL_om_write_checking_disable_cb_reason;

KEL_EXTERN_C_END

#endif
