// The stack of eight call frames and the steps that push, pop and notify.
// Engine-internal: the wrapped-call entries (call.hpp) are built on it, and
// the journal writers ask it whether the current call records.
#ifndef KELCORE_ENGINE_CALL_FRAMES_HPP
#define KELCORE_ENGINE_CALL_FRAMES_HPP

#include <cstddef>
#include <cstdint>

#include "kelcore/call.hpp"
#include "kelcore/export.h"

namespace Orv {
namespace Kel {
namespace internal {

constexpr int kMaxCallDepth = 8;

// What every entry of a call asks first, kept up to date by the stack
// steps below and read without a call.
struct FrameTop {
    // The frame in use, or null when no call is open.
    Call *current = nullptr;
    // Number of open frames, 0 to 8.
    int depth = 0;
    // Starts refused for depth whose end has not come yet.
    int overflow = 0;
};
KEL_INTERNAL extern FrameTop g_frame_top;

// Room in each frame for the texts of its call that live as long as the
// call (its subject expression, the journal texts of its arguments), so
// that a recorded call needs no storage-manager block for them.
constexpr std::size_t kCallTextRoom = 240;
struct CallTexts {
    char room[kMaxCallDepth][kCallTextRoom];
    // Bytes of each frame's room in use; a frame's room is emptied when
    // the frame is pushed.
    std::size_t used[kMaxCallDepth];
};
KEL_INTERNAL extern CallTexts g_call_texts;

} // namespace internal
} // namespace Kel
} // namespace Orv

// A copy of text in the current frame's room: valid until the end of the
// call, not a storage-manager block. A text that does not fit, or one made
// while no frame is open, is a persistent storage-manager copy instead.
// Either is given up with kel_free_call_text.
KEL_INTERNAL char *kel_call_text(const char *text);
// The same for a text whose length is known (a zero follows it).
KEL_INTERNAL char *kel_call_text(const char *text, std::size_t length);
// Space for a text of size bytes (its terminating zero counted) in the
// current frame's room, as kel_call_text gives; null when none is left.
// The caller fills all size - 1 bytes before the zero: the byte before the
// space holds that length, so that the text is never measured again.
KEL_INTERNAL char *kel_call_text_space(std::size_t size);
// True for a text in a frame's room (which is not freed).
inline bool kel_is_call_text(const char *text) {
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    const auto room = reinterpret_cast<std::uintptr_t>(&Orv::Kel::internal::g_call_texts.room);
    return at >= room && at < room + sizeof Orv::Kel::internal::g_call_texts.room;
}

// The frame in use, or null when no call is open.
inline Orv::Kel::Call *kel_current_call() { return Orv::Kel::internal::g_frame_top.current; }
// Number of open frames, 0 to 8 (calls refused for depth are not counted).
inline int kel_call_depth() { return Orv::Kel::internal::g_frame_top.depth; }
// Frame i of the stack (0 the outermost); null outside 0..7.
KEL_INTERNAL Orv::Kel::Call *kel_call_frame(int index);
// Starts refused because eight frames were open and not yet ended.
inline int kel_call_overflow() { return Orv::Kel::internal::g_frame_top.overflow; }
// True when no frame is open or the current frame records; part of the
// text gate and of KEL_is_recording.
inline bool kel_current_call_records() {
    const Orv::Kel::Call *call = kel_current_call();
    return call == nullptr || call->record != 0;
}
// The automation-language word itself (not the frame's copy).
KEL_INTERNAL KEL_journal_language_t kel_automation_language_word();
// Stores the language into the current frame (the word when none is open)
// and answers the previous value.
KEL_INTERNAL KEL_journal_language_t kel_swap_automation_language(KEL_journal_language_t language);
KEL_INTERNAL void kel_set_automation_language_word(KEL_journal_language_t language);

// Stack steps. Push answers false (after reporting "Call depth too deep")
// when eight frames are open; the refused call is then counted as overflow
// and its entries and its end touch no frame.
KEL_INTERNAL bool kel_push_call();
KEL_INTERNAL void kel_pop_call();
// The end of a refused call: lowers the overflow count.
KEL_INTERNAL void kel_pop_refused_call();
// The common body of the start entries; false when the call was refused.
KEL_INTERNAL bool kel_start_call_frame(KEL_type_class_s *klass, const char *method,
                                       KEL_replay_fn_t replay);

// Callback steps.
KEL_INTERNAL void kel_notify_start_call();
KEL_INTERNAL void kel_notify_call_error(int code, bool exception);
KEL_INTERNAL void kel_notify_end_call();

// The end-of-call processing of the current frame: redo hand-over, the
// statement, callbacks, the class's end-of-call hook, freeing the texts,
// the pop and the disposer drain.
KEL_INTERNAL void kel_finish_call(int code);

#endif
