// Test hooks of the threads and UI family.
#include "basalt/testing_threading.h"

#include "sys_state.hpp"

namespace basalt_test {

void ForceIsMainThread(std::optional<bool> answer) {
    basalt::sys_state::ForceIsMainThread(answer ? (*answer ? 1 : 0) : -1);
}

int FireUiEvent() { return basalt::sys_state::FireUiEvent(); }
int UiCallbackCount() { return basalt::sys_state::UiCallbackCount(); }
void SetWakeFunction(void (*fn)()) { basalt::sys_state::SetWakeFunction(fn); }
int WakeCount() { return basalt::sys_state::WakeCount(); }

}  // namespace basalt_test
