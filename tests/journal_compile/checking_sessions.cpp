#include "checking_sessions.hpp"

#include <gtest/gtest.h>

#include "basalt/sm.h"
#include "basalt/testing_om.h"
#include "bindings/wj_iomname_kel.hpp"
#include "bindings/wj_kel_session_kel.hpp"
#include "bindings/wj_omschema_kel.hpp"
#include "demo_classes.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.h"
#include "kelcore/host_hooks.hpp"
#include "kelcore/journal_state.h"

const char *const kExistingWidgetSid = "WIDGET 7";

std::string ExistingObjectsTable() {
    return std::string("# journal class, sid\nDemo.Widget ") + kExistingWidgetSid + "\n";
}

void RecordExistingWidget() {
    auto *session =
        static_cast<basalt_test::SidObject *>(fake_host::ObjectOf(fake_host::SessionTag()));
    const unsigned widget = fake_host::NewObject("Demo.Widget");
    auto *object = static_cast<basalt_test::SidObject *>(fake_host::ObjectOf(widget));
    object->config().context = session;
    session->config().children.push_back({object, kExistingWidgetSid});

    KEL_start_wrapped_call();
    EXPECT_EQ(demo::WJ_Widget_SetSize(widget, 3), 0);
    const char *name = nullptr;
    KEL_start_wrapped_call();
    EXPECT_EQ(demo::WJ_Widget_GetName(widget, &name), 0);

    session->config().children.pop_back();
}

void RecordLongArray() {
    unsigned schema = 0;
    KEL_start_wrapped_call();
    ASSERT_EQ(XWJ_KEL_SESSION_get_o_m_schema("KELTEST", &schema), 0);
    int count = 0;
    unsigned *classes = nullptr;
    KEL_start_wrapped_call();
    ASSERT_EQ(XWJ_OMSCHEMA_get_classes(schema, &count, &classes), 0);
    EXPECT_GT(count, 8) << "the array must reach past the eighth place";
    if (count > 0) {
        char *name = nullptr;
        KEL_start_wrapped_call();
        EXPECT_EQ(XWJ_OM_get_object_name(classes[count - 1], &name), 0);
        SM_free(name);
    }
    SM_free(classes);
}

namespace {

// What the misbehaving IsPart hook does, once, when armed.
enum class MidStatement { None, RecordCall, Pause };
MidStatement g_mid_statement = MidStatement::None;
unsigned g_mid_statement_widget = 0;
Orv::Kel::JournalState g_paused_from;

bool misbehaving_is_part(const void *) {
    const MidStatement what = g_mid_statement;
    g_mid_statement = MidStatement::None;
    if (what == MidStatement::RecordCall) {
        KEL_start_wrapped_call();
        EXPECT_EQ(demo::WJ_Widget_SetSize(g_mid_statement_widget, 7), 0);
    } else if (what == MidStatement::Pause) {
        g_paused_from = KEL_pause_recording();
    }
    return false;
}

// Records two widgets, the second while the hook does what is asked, then
// a call on the first.
void record_with_hook(MidStatement what) {
    const unsigned session = fake_host::SessionTag();
    unsigned gear = 0;
    unsigned shaft = 0;
    KEL_start_wrapped_call();
    EXPECT_EQ(demo::WJ_Session_CreateWidget(session, "Gear", 12, &gear), 0);
    Orv::Kel::Modeling::InitIsPartFunction(misbehaving_is_part);
    g_mid_statement = what;
    g_mid_statement_widget = gear;
    KEL_start_wrapped_call();
    EXPECT_EQ(demo::WJ_Session_CreateWidget(session, "Shaft", 40, &shaft), 0);
    EXPECT_EQ(g_mid_statement, MidStatement::None) << "the hook was not asked";
    if (what == MidStatement::Pause)
        KEL_unpause_recording(g_paused_from);
    fake_host::InstallHooks();
    const char *name = nullptr;
    KEL_start_wrapped_call();
    EXPECT_EQ(demo::WJ_Widget_GetName(gear, &name), 0);
}

} // namespace

void RecordCallMadeMidStatement() {
    record_with_hook(MidStatement::RecordCall);
}

void RecordPausedMidStatement() {
    record_with_hook(MidStatement::Pause);
}
