// The C types behind the test bindings of this suite.
#ifndef KELCORE_TESTS_BINDINGS_BG_TYPES_HPP
#define KELCORE_TESTS_BINDINGS_BG_TYPES_HPP

#include <string>
#include <vector>

#include "kelcore/types.hpp"

// A handle of the transient test class "BgFixture".
struct BgHandle {
    int level = 0;
    bool disposed = false;
};

// An object of the transient test class "BgGauge": what its getters answer.
struct BgGauge {
    double length = 12.5;
    double ratio = 0.5;
    double width = 3.25;
    bool visible = true;
    std::vector<int> counts{1, 2, 3};
    std::vector<double> lengths{1.5, 2.5};
    std::vector<bool> flags{true, false};
    std::vector<std::string> labels{"left", "right"};
    std::vector<unsigned> owners;
    std::vector<BgHandle *> parts;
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
