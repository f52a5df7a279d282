// Test hooks of the threads and UI family. Not for production callers.
#ifndef BASALT_TESTING_THREADING_H
#define BASALT_TESTING_THREADING_H

#include <optional>

#include "basalt/export.h"

namespace basalt_test {

// Forces the answer of Thread::IsMainThread on every thread; nullopt goes
// back to the real test.
BASALT_API void ForceIsMainThread(std::optional<bool> answer);

// Runs every UI event callback once, in the order they were added, over a
// snapshot of the list; gives the number of callbacks run.
BASALT_API int FireUiEvent();
// Number of UI event callbacks added so far.
BASALT_API int UiCallbackCount();

// Makes SYS_ask_wake_evt_loop_fn answer a function that counts its calls and
// then calls fn; null goes back to "no wake function". The count restarts.
BASALT_API void SetWakeFunction(void (*fn)());
BASALT_API int WakeCount();

} // namespace basalt_test

#endif
