// The implementations behind the test bindings: most accept their arguments
// and answer 0; a few fail on purpose.
#include <stdexcept>

#include "basalt/error.h"
#include "basalt/seh.hpp"
#include "basalt/sm.h"
#include "bindings/bg_color.hpp"
#include "bindings/bg_fixture.hpp"
#include "bindings/bg_name.hpp"
#include "bindings/bg_painter.hpp"
#include "bindings/bg_session.hpp"
#include "bindings/bg_tagged.hpp"
#include "engine/call/call_frames.hpp"
#include "fake_host/fake_host.hpp"

namespace {

class BgColorCreator : public Orv::Kel::IdClassObjectCreator {
public:
    const char *GetCreatorMethod() override { return "Colors.Find"; }
    char *GetCreatorMethodArgs(int value) override { return SM_sprintf("%d", value); }
    unsigned GetCreatorOwningObject() override { return bg_session_tag(); }
    const char *GetCreatorClassName() override { return "BgSession"; }
};

} // namespace

Orv::Kel::IdClassObjectCreator *bg_color_creator() {
    static BgColorCreator creator;
    return &creator;
}

unsigned bg_session_tag() { return 0; }

unsigned bg_painter_tag() {
    static unsigned painter = 0;
    if (painter == 0)
        painter = fake_host::NewObject("BgPainter");
    return painter;
}

BgSeen &bg_seen() {
    static BgSeen seen;
    return seen;
}

int WJX_BG_dispose(BgHandle *subject) {
    subject->disposed = true;
    return 0;
}

int WJX_BG_status(BgHandle *, int code) {
    bg_seen().depth_in_impl = kel_call_depth();
    return code;
}

int WJX_BG_raise(BgHandle *, int code) {
    ERROR_raise(__FILE__, __LINE__, code, "raised %d", code);
}

int WJX_BG_throw_std(BgHandle *) { throw std::runtime_error("not a basalt error"); }

int WJX_BG_throw_other(BgHandle *) { throw 42; }

int WJX_BG_seg_violation(BgHandle *) {
    basalt::seh::RaiseException(basalt::seh::kAccessViolation);
    return 0;
}

int WJX_BG_in_callback(BgHandle *, const QXOpen::Callback1<int, int> &cb, int x, int *y) {
    bg_seen().replay = kel_current_call()->callback;
    *y = cb.invoke(x);
    return 0;
}

int WJX_BG_in_callbacks(BgHandle *, const QXOpen::Callback0<void> &cb1,
                        const QXOpen::Callback3<bool, bool, double, WJ_BG_MODE> &cb2) {
    cb1.invoke();
    return cb2.invoke(true, 2.5, WJ_BG_MODE_On) ? 0 : 1;
}

int WJX_BG_in_simple(BgHandle *, int, double, const char *, bool, const TEXT_s *, WJ_BG_MODE,
                     KEL_variant_s) {
    return 0;
}

int WJX_BG_out_simple(BgHandle *, int *i1, double *d1, bool *l1, WJ_BG_MODE *e1,
                      KEL_variant_s *, TEXT_s **t1, char **s1) {
    *i1 = 1;
    *d1 = 2;
    *l1 = true;
    *e1 = WJ_BG_MODE_On;
    *t1 = nullptr;
    *s1 = SM_string_copy("out");
    return 0;
}

int WJX_BG_in_arrays(BgHandle *, int i1_count, const int *, const double *, const bool *, int,
                     const char **, int, const TEXT_s **, int, const KEL_variant_s *) {
    bg_seen().in_arrays_count = i1_count;
    return 0;
}

int WJX_BG_out_arrays(BgHandle *, int *i1_count, int **i1, double **d1, int *s1_count, char ***s1,
                      int *t1_count, TEXT_s ***t1, int *v1_count, KEL_variant_s **v1) {
    *i1_count = *s1_count = *t1_count = *v1_count = 0;
    *i1 = nullptr;
    *d1 = nullptr;
    *s1 = nullptr;
    *t1 = nullptr;
    *v1 = nullptr;
    return 0;
}

int WJX_BG_out_enum_array(BgHandle *, int c, WJ_BG_MODE **e) {
    *e = static_cast<WJ_BG_MODE *>(SM_alloc(c * static_cast<int>(sizeof(WJ_BG_MODE))));
    for (int i = 0; i < c; ++i)
        (*e)[i] = WJ_BG_MODE_Off;
    return 0;
}

int WJX_BG_get_ids(BgHandle *, int objs_count, BgHandle *const *objs, int **ids) {
    *ids = static_cast<int *>(SM_alloc(objs_count * static_cast<int>(sizeof(int))));
    for (int i = 0; i < objs_count; ++i)
        (*ids)[i] = objs[i]->level;
    return 0;
}

int WJX_BG_in_struct(BgHandle *, WJ_BG_record *, const WJ_BG_point *, int, const WJ_BG_point *) {
    return 0;
}

int WJX_BG_out_struct(BgHandle *, WJ_BG_point *p, int *ps_count, WJ_BG_point **ps) {
    *p = WJ_BG_point{1, 2};
    *ps_count = 0;
    *ps = nullptr;
    return 0;
}

int WJX_BG_objects(BgHandle *, unsigned, int, const unsigned *, BgHandle *, int *tout_count,
                   unsigned **tout, BgHandle **pout, int *pres_count, BgHandle ***pres) {
    *tout_count = *pres_count = 0;
    *tout = nullptr;
    *pout = nullptr;
    *pres = nullptr;
    return 0;
}

int WJX_BG_colors(BgHandle *, int, int, const int *, int *cout, int *cres_count, int **cres) {
    *cout = 0;
    *cres_count = 0;
    *cres = nullptr;
    return 0;
}

int WJX_BG_return_variant(BgHandle *, double, KEL_variant_s *) { return 0; }
int WJX_BG_return_variant(BgHandle *, unsigned, KEL_variant_s *) { return 0; }

int WJX_BG_get_level(BgHandle *subject, int *levelValue) {
    *levelValue = subject->level;
    return 0;
}

int WJX_BG_set_level(BgHandle *subject, int level) {
    subject->level = level;
    return 0;
}

int WJX_BG_get_name(BgHandle *subject, char **name) {
    if (subject->level < 0)
        ERROR_raise(__FILE__, __LINE__, 3520012, "Object no longer exists");
    *name = SM_sprintf("fixture %d", subject->level);
    return 0;
}

int WJX_BG_get_mode(BgHandle *subject, WJ_BG_MODE *mode) {
    *mode = static_cast<WJ_BG_MODE>(subject->level);
    return 0;
}

int WJX_BG_get_next(BgHandle *, BgHandle **next) {
    *next = nullptr;
    return 0;
}

int WJX_BG_make(BgHandle **made) {
    *made = nullptr;
    return 0;
}

int WJX_BGPAINTER_paint(WJ_BG_MODE) { return 0; }

int WJX_BG_get_kind(BgHandle *subject, char **kind) {
    *kind = SM_string_copy(subject->disposed ? "disposed" : "live");
    return 0;
}

int WJX_BGNAME_get_name(unsigned, char **name) {
    *name = nullptr;
    return 1;
}

int WJX_BGSESSION_get_count(int *count) {
    *count = 0;
    return 0;
}

int WJX_BGCOLOR_get_red(int subject, int *red) {
    *red = subject;
    return 0;
}

int WJX_BGTAGGED_get_parent(unsigned, unsigned *parent) {
    *parent = 0;
    return 0;
}

int WJX_BGTAGGED_touch(Orv::OM::TaggedObject *, const WJ_BG_point *, bool *done) {
    *done = true;
    return 0;
}
