// The two sessions the demo records, shared with the tests that compile the
// journals they give: every top-level call comes from a managed caller, as
// the host's automation interface makes them.
#include "demo_sessions.hpp"

#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "bindings/wj_iomname_kel.hpp"
#include "bindings/wj_kel_session_kel.hpp"
#include "bindings/wj_omattribute_kel.hpp"
#include "bindings/wj_omclass_kel.hpp"
#include "bindings/wj_omschema_kel.hpp"
#include "demo_classes.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.h"
#include "kelcore/journal_state.h"
#include "kelcore/keltest_classes.hpp"

namespace demo {

void RecordDemoSession() {
    const unsigned session = fake_host::SessionTag();
    unsigned gear = 0;
    unsigned shaft = 0;
    KEL_start_wrapped_call();
    WJ_Session_CreateWidget(session, "Gear \"\xC3\x98" "12\" f\xC3\xBCr Welle", 12, &gear);
    KEL_start_wrapped_call();
    WJ_Session_CreateWidget(session, "Shaft", 40, &shaft);
    KEL_start_wrapped_call();
    WJ_Session_Connect(session, gear, shaft);

    const char *name = nullptr;
    KEL_start_wrapped_call();
    WJ_Widget_GetName(gear, &name);
    KEL_start_wrapped_call();
    WJ_Widget_SetSize(shaft, 45);

    const unsigned widgets[] = {gear, shaft};
    const double offsets[] = {0.0, 12.5};
    KEL_start_wrapped_call();
    WJ_Session_Arrange(session, 2, widgets, offsets);

    KEL_set_error_mode(1);
    KEL_start_wrapped_call();
    WJ_Widget_Weld(gear);

    unsigned copy = 0;
    KEL_start_wrapped_call();
    WJ_Session_Duplicate(session, shaft, &copy);
    KEL_start_wrapped_call();
    WJ_Session_Connect(session, copy, gear);
}

// A look at the schema through the reflection classes. Classes and
// attributes come back as arrays, so the journal names the class it goes on
// with by its place in the array (and warns that a replay may find another
// one there).
void RecordReflectionSession() {
    unsigned schema = 0;
    KEL_start_wrapped_call();
    if (XWJ_KEL_SESSION_get_o_m_schema("KELTEST", &schema) != 0 || schema == 0)
        return;

    int n_classes = 0;
    unsigned *classes = nullptr;
    KEL_start_wrapped_call();
    XWJ_OMSCHEMA_get_classes(schema, &n_classes, &classes);
    // The class to look at: the one that inherits from another test class.
    const unsigned wanted =
        OM_ask_object_tag(OM_ask_class_of_class_id(Orv::KELTEST_tagged2_objectClassId));
    unsigned klass = 0;
    for (int i = 0; i < n_classes; ++i) {
        if (classes[i] == wanted)
            klass = classes[i];
    }
    SM_free(classes);
    if (klass == 0)
        return;

    char *name = nullptr;
    KEL_start_wrapped_call();
    XWJ_OM_get_object_name(klass, &name);
    SM_free(name);

    unsigned super = 0;
    KEL_start_wrapped_call();
    XWJ_OMCLASS_get_superclass(klass, &super);
    name = nullptr;
    KEL_start_wrapped_call();
    XWJ_OM_get_object_name(super, &name);
    SM_free(name);

    // This entry takes the class object itself; the journal names it by
    // its tag all the same.
    int n_attributes = 0;
    unsigned *attributes = nullptr;
    KEL_start_wrapped_call();
    XWJ_OMCLASS_get_attributes(static_cast<Orv::OM::Class *>(TAG_ask_pointer_of_tag(super)),
                               &n_attributes, &attributes);
    if (n_attributes > 0) {
        WJ_OMATTRIBUTE_info info{};
        KEL_start_wrapped_call();
        XWJ_OMATTRIBUTE_get_info(attributes[n_attributes - 1], &info);
        SM_free(info.Name);
    }
    SM_free(attributes);

    int n_info = 0;
    WJ_OMATTRIBUTE_info *all = nullptr;
    KEL_start_wrapped_call();
    XWJ_OMCLASS_get_all_attribute_info(klass, &n_info, &all);
    for (int i = 0; i < n_info; ++i)
        SM_free(all[i].Name);
    SM_free(all);
}

} // namespace demo
