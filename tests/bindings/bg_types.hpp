// The C types behind the test bindings of this suite.
#ifndef KELCORE_TESTS_BINDINGS_BG_TYPES_HPP
#define KELCORE_TESTS_BINDINGS_BG_TYPES_HPP

#include "kelcore/types.hpp"

// A handle of the transient test class "BgFixture".
struct BgHandle {
    int level = 0;
    bool disposed = false;
};

// The creator of "BgColor" values.
Orv::Kel::IdClassObjectCreator *bg_color_creator();
// The tag of the test session (0: none).
unsigned bg_session_tag();
// The host's one painter, made at its first call.
unsigned bg_painter_tag();

// What the test implementations saw last.
struct BgSeen {
    int depth_in_impl = -1;  // frames open while the implementation ran
    int callback_result = 0; // what the int callback answered
    int in_arrays_count = -1;
    KEL_replay_fn_t replay = nullptr; // the replay callback of the last callback call
};
BgSeen &bg_seen();

#endif
