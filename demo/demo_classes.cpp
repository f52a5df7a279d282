/*
 * Binds two journaled classes, Session and Demo.Widget, whose widget state lives in a map keyed by
 * widget tag. Each WJ_ wrapper opens a call with the recorder, giving the class, the method and an
 * optional replay callback. Inside run_wrapped it then reports the subject, each argument in order
 * and the end of the arguments, and runs the matching WJX_ implementation. DefineClasses must run
 * first, because every wrapper passes the class handles it sets. The replay callbacks rebuild a
 * wrapper call from a recorded call's stored arguments.
 */
#include "demo_classes.hpp"

#include <map>
#include <string>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"

namespace demo {

namespace {

// The error a widget answers when it cannot be welded.
constexpr int kInvalidObjectType = 3520027;

// Null until DefineClasses runs; DefineClasses tests g_session to run only once.
KEL_type_class_s *g_session = nullptr;
KEL_type_class_s *g_widget = nullptr;

// What the host keeps about its widgets.
struct WidgetData {
    std::string name;
    int size = 0;
};
// Keyed by widget tag, and no entry is ever erased. GetName, SetSize and Duplicate index with
// operator[], which adds an empty entry for an unknown tag.
std::map<unsigned, WidgetData> g_widgets;

/* ---- implementations: they know nothing of the recorder ---- */

int WJX_Session_CreateWidget(unsigned, const char *name, int size, unsigned *widget) {
    *widget = fake_host::NewObject("Demo.Widget");
    // A null name is stored as the empty string.
    g_widgets[*widget] = {name != nullptr ? name : "", size};
    return 0;
}

int WJX_Session_Connect(unsigned, unsigned a, unsigned b) {
    // Raises 3520012 unless both tags are known widgets; run_wrapped turns the error into the
    // status.
    if (g_widgets.count(a) == 0 || g_widgets.count(b) == 0)
        ERROR_raise(__FILE__, __LINE__, 3520012, "Object no longer exists");
    return 0;
}

int WJX_Session_Arrange(unsigned, int, const unsigned *, const double *) { return 0; }

// For example, original "Shaft" of size 40 gives a widget named "Shaft (copy)" of size 40.
int WJX_Session_Duplicate(unsigned session, unsigned original, unsigned *copy) {
    const WidgetData data = g_widgets[original];
    // The copy is made through the bound method: a nested, recorded call.
    return WJ_Session_CreateWidget(session, (data.name + " (copy)").c_str(), data.size, copy);
}

int WJX_Widget_GetName(unsigned widget, const char **name) {
    *name = g_widgets[widget].name.c_str();
    return 0;
}

int WJX_Widget_SetSize(unsigned widget, int size) {
    g_widgets[widget].size = size;
    return 0;
}

// Always raises, so this never returns normally.
int WJX_Widget_Weld(unsigned) {
    ERROR_raise(__FILE__, __LINE__, kInvalidObjectType, "a widget cannot be welded");
}

// Step 3 of every wrapper: a raised error becomes the status, unless the
// recorder says the caller must see it (then the call is already ended).
template <typename Body>
int run_wrapped(Body body) {
    // The status stays 0 unless the body returns or raises something else.
    int status = 0;
    try {
        status = body();
    } catch (const Orv::Error::Exception &error) {
        // When the recorder wants the caller to see the error, it is rethrown without reaching
        // KEL_end_call.
        if (KEL_had_exception(error.askCode()))
            throw;
        status = error.askCode();
    }
    // The call ends with the same status the wrapper answers, whether it came from the body or
    // from an error code.
    KEL_end_call(status);
    return status;
}

/* ---- replay callbacks: redo runs a recorded call again through them ---- */

void replay_create_widget(Orv::Kel::Call &call) {
    // Argument indices follow the wrapper's report order (0 name, 1 size, 2 widget); the session
    // comes from subject_tag, not from args.
    call.return_code = WJ_Session_CreateWidget(
        call.subject_tag, static_cast<const char *>(call.args.at(0).value),
        *static_cast<const int *>(call.args.at(1).value),
        static_cast<unsigned *>(call.args.at(2).value));
}

// args[0] is the size, the only argument SetSize reports besides the subject.
void replay_set_size(Orv::Kel::Call &call) {
    call.return_code =
        WJ_Widget_SetSize(call.subject_tag, *static_cast<const int *>(call.args.at(0).value));
}

} // namespace

// Uses find rather than operator[], so asking about a non-widget adds no entry and answers -1.
int WidgetSize(unsigned widget) {
    auto found = g_widgets.find(widget);
    return found != g_widgets.end() ? found->second.size : -1;
}

void DefineClasses() {
    if (g_session != nullptr)
        return;
    g_session = KEL_create_class("Session", "TaggedObject");
    g_widget = KEL_create_class("Demo.Widget", "TaggedObject");
}

int WJ_Session_CreateWidget(unsigned session, const char *name, int size, unsigned *widget) {
    // Must be called before run_wrapped, which ends this call.
    KEL_start_call(g_session, "CreateWidget", replay_create_widget);
    return run_wrapped([&] {
        KEL_this(session);
        KEL_in_string(name, "name");
        // The report order here fixes the indices replay_create_widget reads.
        KEL_in_int(&size, "size");
        KEL_result_tag(g_widget, widget, "widget");
        KEL_end_of_arguments();
        return WJX_Session_CreateWidget(session, name, size, widget);
    });
}

int WJ_Session_Connect(unsigned session, unsigned a, unsigned b) {
    KEL_start_call(g_session, "Connect", nullptr);
    return run_wrapped([&] {
        KEL_this(session);
        KEL_in_tag(g_widget, &a, "a");
        KEL_in_tag(g_widget, &b, "b");
        KEL_end_of_arguments();
        return WJX_Session_Connect(session, a, b);
    });
}

int WJ_Session_Arrange(unsigned session, int count, const unsigned *widgets,
                       const double *offsets) {
    KEL_start_call(g_session, "Arrange", nullptr);
    return run_wrapped([&] {
        KEL_this(session);
        // One count covers both arrays, which must each hold count entries.
        KEL_in_tag_array(g_widget, count, widgets, "widgets");
        KEL_in_double_array(count, offsets, "offsets");
        KEL_end_of_arguments();
        return WJX_Session_Arrange(session, count, widgets, offsets);
    });
}

int WJ_Session_Duplicate(unsigned session, unsigned original, unsigned *copy) {
    KEL_start_call(g_session, "Duplicate", nullptr);
    return run_wrapped([&] {
        KEL_this(session);
        KEL_in_tag(g_widget, &original, "original");
        KEL_result_tag(g_widget, copy, "copy");
        KEL_end_of_arguments();
        return WJX_Session_Duplicate(session, original, copy);
    });
}

int WJ_Widget_GetName(unsigned widget, const char **name) {
    // No replay callback, so redo cannot rerun a Name read.
    KEL_start_property_call(g_widget, KEL_METHOD_PROPERTY_GET, "Name", nullptr);
    return run_wrapped([&] {
        KEL_this(widget);
        KEL_result_string(name, "name");
        KEL_end_of_arguments();
        return WJX_Widget_GetName(widget, name);
    });
}

int WJ_Widget_SetSize(unsigned widget, int size) {
    KEL_start_property_call(g_widget, KEL_METHOD_PROPERTY_SET, "Size", replay_set_size);
    return run_wrapped([&] {
        KEL_this(widget);
        KEL_in_int(&size, "size");
        KEL_end_of_arguments();
        return WJX_Widget_SetSize(widget, size);
    });
}

int WJ_Widget_Weld(unsigned widget) {
    KEL_start_call(g_widget, "Weld", nullptr);
    return run_wrapped([&] {
        KEL_this(widget);
        KEL_end_of_arguments();
        return WJX_Widget_Weld(widget);
    });
}

} // namespace demo
