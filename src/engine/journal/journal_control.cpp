/*
 * Keeps the process-wide settings that KEL_ entry points get and set: the error mode, whether UI
 * comments are inserted, a selection list of tags, UI presence, the exception undo mark, the
 * post-replay flag and a stack of journals being executed. All of it lives in one ControlState
 * reached through control(). Once a selection block is set, it is the library's to free, either
 * when another block replaces it or when kel_free_sel_list runs. Entry points that call out or
 * allocate run inside kel_c_entry.
 */
#include "engine/journal/journal_control.hpp"

#include "basalt/callback.h"
#include "basalt/cfi.h"
#include "basalt/error.h"
#include "basalt/sm.h"
#include "basalt/sys.h"
#include "engine/call/c_entry_guard.hpp"
#include "kelcore/autotest.hpp"
#include "engine/process_state.hpp"

int KEL_om_write_checking_enable_cb_reason = 0;
int KEL_om_write_checking_disable_cb_reason = 0;

namespace {

// A node of the executing-journal stack; its path is a persistent copy that is freed when the node
// is popped.
struct ExecutingJournal {
    char *path; // persistent
    ExecutingJournal *next;
};

struct ControlState {
    int error_mode = 1;
    bool insert_ui_comments = true;
    int sel_count = 0;
    unsigned *sel_tags = nullptr; // storage-manager block owned by the library
    bool ui_present = false;
    int exception_undo_mark = 0;
    bool post_replay = false;
    ExecutingJournal *executing = nullptr; // newest first
};

ProcessState<ControlState> g_control;

inline ControlState &control() { return *g_control; }

} // namespace

int KEL_get_error_mode() { return control().error_mode; }

// Returns the mode that was set before, so a caller can restore it.
int KEL_set_error_mode(int mode) {
    int previous = control().error_mode;
    control().error_mode = mode;
    return previous;
}

bool KEL_get_insert_ui_comments() { return control().insert_ui_comments; }

void KEL_set_insert_ui_comments(bool insert) { control().insert_ui_comments = insert; }

void KEL_set_sel_list(int count, unsigned *tags) {
    ControlState &state = control();
    // A list still set is the library's to free; replacing it must not leak.
    if (state.sel_tags != nullptr && state.sel_tags != tags)
        SM_free(state.sel_tags);
    // The lookup reads no more tags than the block holds, whatever count says.
    const int length = tags != nullptr ? SM_length(tags) : 0;
    // The block length is divided by sizeof(unsigned) to count whole tags: a 12-byte block with
    // 4-byte unsigned holds 3, so a count of 5 is reported and cut to 3.
    const int held = length > 0 ? length / static_cast<int>(sizeof(unsigned)) : 0;
    if (tags != nullptr && length >= 0 && count > held) {
        ERROR_internal(__FILE__, __LINE__,
                       "KEL_set_sel_list: %d tags given in a block of %d; only those are used",
                       count, held);
        count = held;
    }
    // A non-positive count or a null list leaves no tags to read, although the pointer is still
    // stored.
    state.sel_count = count > 0 && tags != nullptr ? count : 0;
    state.sel_tags = tags;
}

int kel_sel_list_count() { return control().sel_count; }

const unsigned *kel_sel_list() { return control().sel_tags; }

void kel_free_sel_list() {
    ControlState &state = control();
    SM_free(state.sel_tags);
    state.sel_tags = nullptr;
    state.sel_count = 0;
}

bool KEL_signal_event_loop() {
    return kel_c_entry(
        "KEL_signal_event_loop",
        [&]() -> bool {
            SYS_wake_fn_t wake = SYS_ask_wake_evt_loop_fn();
            // When no wake function is registered, nothing is signalled and the answer is false.
            if (wake == nullptr)
                return false;
            wake();
            return true;
        },
        [](int) -> bool { return false; });
}

int KEL_is_ui_present() { return control().ui_present ? 1 : 0; }

void KEL_set_ui_present() { control().ui_present = true; }

bool KEL_is_watching_update() { return Orv::Kel::Autotest::IsMonitoringUpdate(); }

void KEL_set_exception_undo_mark(int mark) { control().exception_undo_mark = mark; }

int KEL_get_exception_undo_mark() { return control().exception_undo_mark; }

void KEL_set_is_post_replay(bool post_replay) { control().post_replay = post_replay; }

bool KEL_is_post_replay() { return control().post_replay; }

void KEL_set_executing_journal(const char *path) {
    kel_c_entry(
        "KEL_set_executing_journal",
        [&] {
            ControlState &state = control();
            // A null path pops the newest entry; popping an empty stack does nothing.
            if (path == nullptr) {
                ExecutingJournal *top = state.executing;
                if (top == nullptr)
                    return;
                state.executing = top->next;
                SM_free(top->path);
                delete top;
                return;
            }
            char *resolved = nullptr;
            int failed = CFI_resolve_link(path, -1, &resolved);
            // A path that cannot be resolved is kept as given.
            const char *kept = failed == 0 && resolved != nullptr ? resolved : path;
            // The path is copied persistently before resolved is freed, so the node never points
            // into the freed buffer.
            state.executing = new ExecutingJournal{SM_string_copy_persistent(kept), state.executing};
            SM_free(resolved);
        },
        [](int) {});
}

// Returns the newest path, which the stack owns until it is popped, or null when no journal is
// set.
const char *KEL_get_executing_journal() {
    ExecutingJournal *top = control().executing;
    return top != nullptr ? top->path : nullptr;
}

void KEL_init_om_write_checking_cb() {
    kel_c_entry(
        "KEL_init_om_write_checking_cb",
        [&] {
            // A reason of 0 means it is not registered, so calling this again adds no second
            // reason.
            if (KEL_om_write_checking_enable_cb_reason == 0)
                KEL_om_write_checking_enable_cb_reason = CALLBACK_add_reason("KEL_om_write_checking_enable");
            if (KEL_om_write_checking_disable_cb_reason == 0)
                KEL_om_write_checking_disable_cb_reason =
                    CALLBACK_add_reason("KEL_om_write_checking_disable");
        },
        [](int) {});
}

void KEL_remove_om_write_checking_cb() {
    kel_c_entry(
        "KEL_remove_om_write_checking_cb",
        [&] {
            // Resetting to 0 lets a later init register the reason again.
            if (KEL_om_write_checking_enable_cb_reason != 0) {
                CALLBACK_remove_reason(KEL_om_write_checking_enable_cb_reason);
                KEL_om_write_checking_enable_cb_reason = 0;
            }
        },
        [](int) {});
}
