// The messages of the history-mode check that the C++ and Java journals
// throw when replay runs in the other modelling mode.
#ifndef KELCORE_ENGINE_LANGUAGES_HISTORY_MESSAGES_HPP
#define KELCORE_ENGINE_LANGUAGES_HISTORY_MESSAGES_HPP

#include "kelcore/export.h"

// history_mode: the part was recorded in history mode.
KEL_INTERNAL const char *kel_history_check_message(bool history_mode);

#endif
