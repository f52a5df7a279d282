// The test fixture's methods that take callbacks. Each calls its callbacks
// in order and checks each answer right after the call; a wrong answer is
// reported as an internal error and the call goes on. An error the
// callback reports (or a callback that is missing, as in a replayed call)
// comes out of the call, and the wrapper makes it the status.
#include <memory>

#include "basalt/error.h"
#include "basalt/sm.h"
#include "bindings/wj_kel_test_kel.hpp"
#include "kelcore/callback_adapters.hpp"
#include "keltest_fixture.hpp"

using Orv::Kel::KelTest::TransientClass;

namespace {

void check_answer(int answer, int expected) {
    wjx_keltest_log("Callback returned %d\n", answer);
    if (answer != expected)
        ERROR_internal(__FILE__, __LINE__, "cb returned wrong value %d", answer);
}

} // namespace

int WJX_KELTEST_in_callback(WJ_KELTEST_s *, const QXOpen::Callback1<int, int> &cb) {
    check_answer(cb.invoke(12345), 112345);
    return 0;
}

int WJX_KELTEST_in_member_callback(WJ_KELTEST_s *, const QXOpen::Callback1<int, int> &cb) {
    check_answer(cb.invoke(12345), 62345);
    check_answer(cb.invoke(12345), 112345);
    return 0;
}

int WJX_KELTEST_in_callback2(WJ_KELTEST_s *, const QXOpen::Callback0<void> &cb1,
                             const QXOpen::Callback2<double, const char *, unsigned> &cb2) {
    cb1.invoke();
    wjx_keltest_log("Callback returned %g\n", cb2.invoke("Hello", 0));
    return 0;
}

// cb5 hands over a storage-manager string, freed here.
int WJX_KELTEST_in_callback3(WJ_KELTEST_s *,
                             const QXOpen::Callback3<bool, bool, double, WJ_KELTEST_ENUM1> &cb3,
                             const QXOpen::Callback0<WJ_KELTEST_ENUM1> &cb4,
                             const QXOpen::Callback1<char *, const char *> &cb5) {
    const bool first = cb3.invoke(true, 1.1, WJ_KELTEST_ENUM1_Val1);
    if (first)
        ERROR_internal(__FILE__, __LINE__, "cb3 returned bad value %d", 1);
    const bool second = cb3.invoke(false, 2.1, WJ_KELTEST_ENUM1_Val2);
    if (!second)
        ERROR_internal(__FILE__, __LINE__, "cb3 returned bad value %d", 0);
    const WJ_KELTEST_ENUM1 fourth = cb4.invoke();
    if (fourth != WJ_KELTEST_ENUM1_Val2)
        ERROR_internal(__FILE__, __LINE__, "cb4 returned wrong value %d", static_cast<int>(fourth));
    char *text = cb5.invoke("A string");
    wjx_keltest_log("Callback5: %s\n", wjx_keltest_text(text));
    SM_free(text);
    return 0;
}

int WJX_KELTEST_in_callback_error(WJ_KELTEST_s *, const QXOpen::Callback0<void> &cb) {
    cb.invoke();
    return 0;
}

// The new object is the callback's to keep from the moment it is called,
// whatever it reports afterwards: it may have disposed of the object
// already. Only a replayed call, whose adapter has no function (no callback
// was recorded), raises before anything could take the object; it is
// deleted again there, so that no object is left that nobody holds.
int WJX_KELTEST_in_callback_transient(WJ_KELTEST_s *,
                                      const QXOpen::Callback1<int, TransientClass *> &cb) {
    auto object = std::make_unique<TransientClass>();
    object->id = 4;
    object->value = 3.5;
    TransientClass *handed = object.get();
    if (Orv::Kel::Bind::CallsSomething(cb))
        static_cast<void>(object.release());
    const int answer = cb.invoke(handed);
    wjx_keltest_log("CallbackTransient: %d\n", answer);
    return 0;
}
