// The scoped pause: nested pausers pause once and restore the state the
// outermost one saw when the last of them releases.
#include "kelcore/journal_state.h"

namespace Orv {
namespace Kel {

int JournalPauser::m_refCount = 0;
JournalState JournalPauser::m_prePauseState;

JournalPauser::~JournalPauser() { ReleasePause(); }

void JournalPauser::Pause() {
    if (m_holdingPause)
        return;
    AddPause();
    m_holdingPause = true;
}

void JournalPauser::ReleasePause() {
    if (!m_holdingPause)
        return;
    m_holdingPause = false;
    RemovePause();
}

void JournalPauser::AddPause() {
    if (m_refCount == 0)
        m_prePauseState = KEL_pause_recording();
    ++m_refCount;
}

void JournalPauser::RemovePause() {
    if (m_refCount <= 0)
        return;
    if (m_refCount-- == 1)
        KEL_unpause_recording(m_prePauseState);
}

} // namespace Kel
} // namespace Orv
