// State of the threads and UI family that the test hooks steer. Internal to
// basalt.
#ifndef BASALT_SRC_SYS_STATE_HPP
#define BASALT_SRC_SYS_STATE_HPP

namespace basalt {
namespace sys_state {

// -1: the real test; 0 or 1: the forced answer.
void ForceIsMainThread(int answer);
int FireUiEvent();
int UiCallbackCount();
void SetWakeFunction(void (*fn)());
int WakeCount();

} // namespace sys_state
} // namespace basalt

#endif
