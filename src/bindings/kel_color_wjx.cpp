// Implementations of the colour classes "KelQXColor" and
// "KelQXColorManager", and the creator through which a journal finds a
// colour again. Ids outside the palette are no error: they are named by
// their number and are black.
#include <cstring>

#include "basalt/sm.h"
#include "bindings/keltest_checks.hpp"
#include "bindings/wj_kel_qxcolor_kel.hpp"
#include "bindings/wj_kel_qxcolor_manager_kel.hpp"
#include "kelcore/kel_color.hpp"
#include "kelcore/kel_session.hpp"

using Orv::Kel::KelTestChecks::Require;

namespace {

// "No object found with this name".
constexpr int kNotFoundCode = 3520016;

constexpr int kColors = 4;
const char *const kNames[kColors + 1] = {"BLACK", "RED", "GREEN", "BLUE", nullptr};
const WJ_KEL_COLOR_rgb kRgb[kColors] = {
    {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};

bool in_palette(int id) {
    return static_cast<unsigned>(id) < static_cast<unsigned>(kColors);
}

// Made at load, so that the engine always has it.
[[maybe_unused]] Orv::WJUTL::KelQXColorIdClassCreator *const s_creator =
    Orv::WJUTL::KelQXColorIdClassCreator::Instance();

} // namespace

namespace Orv {
namespace WJUTL {

const char *KelQXColorIdClassCreator::GetCreatorMethod() {
    return "Colors.Find";
}

char *KelQXColorIdClassCreator::GetCreatorMethodArgs(int id) {
    return in_palette(id) ? SM_sprintf("\"%s\"", kNames[id]) : SM_sprintf("%d", id);
}

unsigned KelQXColorIdClassCreator::GetCreatorOwningObject() {
    return wjutl_kel_session_tag();
}

// The class as registered, so that a C++ journal includes its header.
const char *KelQXColorIdClassCreator::GetCreatorClassName() {
    return "KelQXColorManager";
}

KelQXColorIdClassCreator::~KelQXColorIdClassCreator() = default;

KelQXColorIdClassCreator *KelQXColorIdClassCreator::Instance() {
    static KelQXColorIdClassCreator *const instance = new KelQXColorIdClassCreator;
    return instance;
}

} // namespace WJUTL
} // namespace Orv

int WJX_KEL_COLOR_get_id(int id, int *out) {
    Require(out, "id");
    *out = id;
    return 0;
}

int WJX_KEL_COLOR_get_rgb(int id, WJ_KEL_COLOR_rgb *rgb) {
    Require(rgb, "rgb");
    *rgb = kRgb[in_palette(id) ? id : 0];
    return 0;
}

int WJX_KEL_COLOR_get_name(int id, char **name) {
    Require(name, "name");
    *name = in_palette(id) ? SM_string_copy(kNames[id]) : SM_sprintf("Color %d", id);
    return 0;
}

// Exact, case-sensitive, in id order; a null name finds nothing.
int WJX_KEL_COLOR_find(const char *name, int *color) {
    Require(color, "color");
    for (int id = 0; name != nullptr && kNames[id] != nullptr; ++id) {
        if (std::strcmp(name, kNames[id]) == 0) {
            *color = id;
            return 0;
        }
    }
    return kNotFoundCode;
}

int WJX_KEL_COLOR_find(int id, int *color) {
    Require(color, "color");
    *color = id;
    return 0;
}
