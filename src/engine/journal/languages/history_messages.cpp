/*
 * Picks the exception text of the history-mode check: the recorded mode is named first, then the
 * playback mode it conflicts with.
 */
#include "engine/journal/languages/history_messages.hpp"

const char *kel_history_check_message(bool history_mode) {
    return history_mode ? "Create or edit of a Feature was recorded in History Mode but playback "
                          "is in History-Free Mode."
                        : "Create or edit of a Feature was recorded in History-Free Mode but "
                          "playback is in History Mode.";
}
