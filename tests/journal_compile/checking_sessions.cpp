/*
 * Records journal scenarios by driving bound calls against the fake host, and each binding call is
 * preceded by KEL_start_wrapped_call. Some scenarios prepare host state first: widgets listed
 * under sids in the session or in another widget, long arrays, strings asked for long before,
 * enums, special doubles and structs. The mid-statement scenarios arm replacement modelling hooks
 * that make a call, comment or pause while a widget is being created. They share file-level state,
 * g_mid_statement, g_asked, g_gear, g_made and g_paused_from, which each run of make_widgets sets.
 */
#include "checking_sessions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "basalt/sm.h"
#include "basalt/testing_om.h"
#include "bindings/wj_iomname_kel.hpp"
#include "bindings/wj_kel_session_kel.hpp"
#include "bindings/wj_kel_test_kel.hpp"
#include "bindings/wj_omschema_kel.hpp"
#include "call_log.hpp"
#include "demo_classes.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.h"
#include "kelcore/call.hpp"
#include "kelcore/emitter.h"
#include "kelcore/host_hooks.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"

// The sids that ExistingObjectsTable lists for Demo.Widget.
const char *const kExistingWidgetSid = "WIDGET 7";
const char *const kHolderWidgetSid = "HOLDER 1";

// Exercises a comment line, a blank line, a tab, leading spaces and a CRLF ending, with two
// Demo.Widget rows under the two sids.
std::string ExistingObjectsTable() {
    // Any white space parts the class from the sid; the sid keeps its own.
    return std::string("# journal class, sid\n\n  Demo.Widget\t  ") + kExistingWidgetSid +
           " \r\nDemo.Widget " + kHolderWidgetSid + "\n";
}

// The widget is a session child under kExistingWidgetSid only while its two calls are recorded;
// afterwards the entry is removed so later scenarios do not find it.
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

// The widget can be reached only through the holder, which is itself listed in the session; only
// the holder's session entry is removed afterwards.
void RecordWidgetFoundInAnother() {
    auto *session =
        static_cast<basalt_test::SidObject *>(fake_host::ObjectOf(fake_host::SessionTag()));
    const unsigned holder = fake_host::NewObject("Demo.Widget");
    const unsigned widget = fake_host::NewObject("Demo.Widget");
    auto *holder_object = static_cast<basalt_test::SidObject *>(fake_host::ObjectOf(holder));
    auto *object = static_cast<basalt_test::SidObject *>(fake_host::ObjectOf(widget));
    holder_object->config().context = session;
    session->config().children.push_back({holder_object, kHolderWidgetSid});
    object->config().context = holder_object;
    holder_object->config().children.push_back({object, kExistingWidgetSid});

    KEL_start_wrapped_call();
    EXPECT_EQ(demo::WJ_Widget_SetSize(widget, 5), 0);

    session->config().children.pop_back();
}

// The class list must hold more than eight tags, and asking for the name of the last one makes the
// journal index past the eighth place.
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

// Gear's name is answered once, then 600 widgets are each made and named, 1200 calls in all,
// before "Gear" is passed again.
void RecordStringAnsweredLongAgo() {
    const unsigned session = fake_host::SessionTag();
    const char *name = nullptr;
    unsigned gear = 0;
    KEL_start_wrapped_call();
    ASSERT_EQ(demo::WJ_Session_CreateWidget(session, "Gear", 1, &gear), 0);
    KEL_start_wrapped_call();
    ASSERT_EQ(demo::WJ_Widget_GetName(gear, &name), 0);
    for (int i = 0; i < 600; ++i) {
        const std::string wheel_name = "Wheel " + std::to_string(i);
        unsigned wheel = 0;
        KEL_start_wrapped_call();
        ASSERT_EQ(demo::WJ_Session_CreateWidget(session, wheel_name.c_str(), 2, &wheel), 0);
        KEL_start_wrapped_call();
        ASSERT_EQ(demo::WJ_Widget_GetName(wheel, &name), 0);
    }
    unsigned copy = 0;
    KEL_start_wrapped_call();
    ASSERT_EQ(demo::WJ_Session_CreateWidget(session, "Gear", 3, &copy), 0);
}

// With numbers false, only named enum values are recorded; with numbers true, a value cast from 7
// is added, both alone and inside an array.
void RecordEnums(bool numbers) {
    WJ_KELTEST_s *fixture = nullptr;
    KEL_start_wrapped_call();
    ASSERT_EQ(XWJ_KEL_SESSION_new_kel_test(&fixture), 0);
    WJ_KELTEST_ENUM2 answer{};
    KEL_start_wrapped_call();
    EXPECT_EQ(XWJ_KELTEST_ret_enum(fixture, WJ_KELTEST_ENUM1_Val2, &answer), 0);
    bool flag = false;
    KEL_start_wrapped_call();
    EXPECT_EQ(XWJ_KELTEST_out_enum_2(fixture, WJ_KELTEST_ENUM1_Val1, &flag, &answer), 0);
    if (!numbers)
        return;
    KEL_start_wrapped_call();
    EXPECT_EQ(XWJ_KELTEST_ret_enum(fixture, static_cast<WJ_KELTEST_ENUM1>(7), &answer), 0);
    // The fixture refuses this array: the journal expects the failure.
    const WJ_KELTEST_ENUM1 values[] = {WJ_KELTEST_ENUM1_Val2, static_cast<WJ_KELTEST_ENUM1>(7)};
    KEL_start_wrapped_call();
    EXPECT_NE(XWJ_KELTEST_in_enum_array(fixture, 2, values), 0);
}

// Each value is sent through its own ret_double call: a NaN built from raw bits, both infinities,
// -0.0, the smallest denormal, the largest double, 0.1 + 0.2 and 1e22.
void RecordDoubles() {
    WJ_KELTEST_s *fixture = nullptr;
    KEL_start_wrapped_call();
    ASSERT_EQ(XWJ_KEL_SESSION_new_kel_test(&fixture), 0);
    const std::uint64_t nan_bits = 0xfff8000000000001ull;
    double nan = 0;
    std::memcpy(&nan, &nan_bits, sizeof nan);
    for (double value :
         {nan, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          -0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
          0.1 + 0.2, 1e22}) {
        double answer = 0;
        KEL_start_wrapped_call();
        EXPECT_EQ(XWJ_KELTEST_ret_double(fixture, value, &answer), 0);
    }
}

// Sends a struct with an int, a double, a string and a null member, then a second struct both in
// and out.
void RecordStructs() {
    WJ_KELTEST_s *fixture = nullptr;
    KEL_start_wrapped_call();
    ASSERT_EQ(XWJ_KEL_SESSION_new_kel_test(&fixture), 0);
    char quack[] = "Quack";
    WJ_KELTEST_struct1 first{99, 12.34, quack, nullptr};
    KEL_start_wrapped_call();
    EXPECT_EQ(XWJ_KELTEST_in_struct1(fixture, &first), 0);
    WJ_KELTEST_struct2 second{1.5, 2.5};
    KEL_start_wrapped_call();
    EXPECT_EQ(XWJ_KELTEST_in_struct2(fixture, &second), 0);
    KEL_start_wrapped_call();
    EXPECT_EQ(XWJ_KELTEST_out_struct2(fixture, &second), 0);
}

namespace {

// What the misbehaving hook does, once, when armed.
enum class MidStatement { None, RecordCall, ArrayCall, CallOnNewObject, PausedCall, Comment, Pause };
// Holds the armed action; misbehave clears it before acting, so the action runs once even if a
// hook is reached again during it.
MidStatement g_mid_statement = MidStatement::None;
// Chooses which hook, or the implementation, runs the action.
AskedMidStatement g_asked = AskedMidStatement::IsPart;
unsigned g_gear = 0;
// Points at the variable given to make_widgets that receives the new widget.
unsigned *g_made = nullptr; // the widget being made
// The state returned by the Pause action; RecordPausedMidStatement passes it back to
// KEL_unpause_recording.
Orv::Kel::JournalState g_paused_from;

// Arranges the gear together with a null tag (0), with one offset for each.
void arrange_gear_and_none() {
    const unsigned widgets[] = {g_gear, 0};
    const double offsets[] = {1.5, -2.25};
    KEL_start_wrapped_call();
    EXPECT_EQ(demo::WJ_Session_Arrange(fake_host::SessionTag(), 2, widgets, offsets), 0);
}

void misbehave() {
    const MidStatement what = g_mid_statement;
    g_mid_statement = MidStatement::None;
    switch (what) {
    case MidStatement::None:
        return;
    case MidStatement::RecordCall:
        KEL_start_wrapped_call();
        EXPECT_EQ(demo::WJ_Widget_SetSize(g_gear, 7), 0);
        return;
    case MidStatement::ArrayCall:
        arrange_gear_and_none();
        return;
    case MidStatement::CallOnNewObject:
        // The SetSize ends before the creation does, so the log is told to hold it until the
        // creating call's line is written.
        ActiveCallLog()->PutNextAfterItsMaker();
        KEL_start_wrapped_call();
        EXPECT_EQ(demo::WJ_Widget_SetSize(*g_made, 9), 0);
        return;
    // The Arrange call runs between a pause and the unpause that restores the saved state.
    case MidStatement::PausedCall: {
        const Orv::Kel::JournalState saved = KEL_pause_recording();
        arrange_gear_and_none();
        KEL_unpause_recording(saved);
        return;
    }
    case MidStatement::Comment:
        KEL_comment("The host: %s", "a note");
        return;
    case MidStatement::Pause:
        // Recording is left paused, and the state is kept for a later unpause.
        g_paused_from = KEL_pause_recording();
        return;
    }
}

// Acts only when IsPart is the hook asked, and answers true only when IsHistoryModeDependent is
// the one asked.
bool misbehaving_is_part(const void *) {
    if (g_asked == AskedMidStatement::IsPart)
        misbehave();
    // Asked about the session: a part only when the dependence is asked.
    return g_asked == AskedMidStatement::IsHistoryModeDependent;
}

// Acts whatever g_asked says and always answers false; when IsPart was armed, misbehaving_is_part
// will already have cleared the action.
bool misbehaving_is_dependent(const void *) {
    misbehave();
    return false;
}

// Session.CreateWidget as its binding reports it, with an implementation
// that runs the host code once the widget is made (the demo's makes it and
// nothing else).
int create_widget_running_host_code(unsigned session, const char *name, int size,
                                    unsigned *widget) {
    KEL_start_call(KEL_lookup_class("Session"), "CreateWidget", nullptr);
    KEL_this(session);
    KEL_in_string(name, "name");
    KEL_in_int(&size, "size");
    KEL_result_tag(KEL_lookup_class("Demo.Widget"), widget, "widget");
    KEL_end_of_arguments();
    *widget = fake_host::NewObject("Demo.Widget");
    misbehave();
    KEL_end_call(0);
    return 0;
}

// Both hooks are installed every time; g_asked decides which of them acts.
void arm(AskedMidStatement where, MidStatement what) {
    g_asked = where;
    g_mid_statement = what;
    Orv::Kel::Modeling::InitIsPartFunction(misbehaving_is_part);
    Orv::Kel::Modeling::InitIsHistoryModeDependentFunction(misbehaving_is_dependent);
}

// Makes the first widget, then another while the hook does what is asked.
// (A name asked for before is written as the variable that holds it,
// which a stub does not know: each shaft has a name of its own.)
void make_widgets(AskedMidStatement where, MidStatement what, unsigned &made) {
    // The name carries the action's enum value, so each shaft differs; Comment, for example, gives
    // "Shaft 5".
    const std::string shaft = "Shaft " + std::to_string(static_cast<int>(what));
    const unsigned session = fake_host::SessionTag();
    KEL_start_wrapped_call();
    EXPECT_EQ(demo::WJ_Session_CreateWidget(session, "Gear", 12, &g_gear), 0);
    arm(where, what);
    g_made = &made;
    KEL_start_wrapped_call();
    // The Implementation case goes through the hand-reported binding, which runs the action from
    // inside the call.
    if (where == AskedMidStatement::Implementation)
        EXPECT_EQ(create_widget_running_host_code(session, shaft.c_str(), 40, &made), 0);
    else
        EXPECT_EQ(demo::WJ_Session_CreateWidget(session, shaft.c_str(), 40, &made), 0);
    // The action clears g_mid_statement, so a value still set means no hook ran it.
    EXPECT_EQ(g_mid_statement, MidStatement::None) << "the hook was not asked";
    // Reinstalls the fake host's hooks after the creation.
    fake_host::InstallHooks();
}

} // namespace

// Each of the five actions gets its own gear and shaft, followed by a GetName on the shaft; Pause
// is not among them because it leaves recording paused.
void RecordCallsMadeMidStatement(AskedMidStatement where) {
    for (MidStatement what : {MidStatement::RecordCall, MidStatement::ArrayCall,
                              MidStatement::CallOnNewObject, MidStatement::PausedCall,
                              MidStatement::Comment}) {
        unsigned shaft = 0;
        make_widgets(where, what, shaft);
        const char *name = nullptr;
        KEL_start_wrapped_call();
        EXPECT_EQ(demo::WJ_Widget_GetName(shaft, &name), 0);
    }
}

// Unpauses with the saved state, then records a call on the gear.
void RecordPausedMidStatement() {
    unsigned shaft = 0;
    make_widgets(AskedMidStatement::IsPart, MidStatement::Pause, shaft);
    KEL_unpause_recording(g_paused_from);
    const char *name = nullptr;
    KEL_start_wrapped_call();
    EXPECT_EQ(demo::WJ_Widget_GetName(g_gear, &name), 0);
}
