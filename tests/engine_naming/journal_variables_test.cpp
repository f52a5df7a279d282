// Objects named in a recorded journal: output variables named and reused,
// property expressions of the session, code that finds an object through
// its owners, casts, variables across delete and restore, and the work-part
// variables after the host's part callbacks. The statement writer is driven
// by hand: each "statement" is a line written through the emitter with the
// expressions the naming entries give.
#include <gtest/gtest.h>

#include <string>

#include "basalt/callback.h"
#include "basalt/om.h"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/testing_om.h"
#include "engine/naming/journal_variables.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/property_variables.hpp"
#include "engine/naming/tag_event_variables.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_state.h"
#include "kelcore/naming.h"
#include "kelcore/session_tags.h"
#include "naming_fixture.hpp"

namespace naming_test {
namespace {

// The tag events as the module's tag-event handler passes them on.
void OnTagEvent(TAG_event_t event, unsigned tag, void *) {
    if (event == TAG_EVENT_CREATED)
        kel_forget_tag(tag, false);
    else if (event == TAG_EVENT_DELETED)
        kel_forget_tag(tag, true);
    else if (event == TAG_EVENT_RESTORED)
        kel_restore_saved_binding(tag);
}

struct Expected {
    const char *vb;
    const char *cs;
};

class RecordedSequence : public NamingTest,
                         public ::testing::WithParamInterface<KEL_journal_language_t> {
protected:
    void SetUp() override {
        NamingTest::SetUp();
        work_reason = CALLBACK_add_reason("ZYII: pre change work part");
        CALLBACK_add_reason("ZYII: pre change root part");
        sketch_reason = CALLBACK_add_reason("SKET set active sketch");
        KEL_register_part_callbacks();
        KEL_register_sket_callbacks();
        TAG_register_event_cb(OnTagEvent, nullptr);
        Make("Session", &session);
        Make("PartCollection", &parts);
        Make("Part", &work);
        KEL_set_static_session_tags(session, parts, 0, 0, 0);
        CALLBACK_call_list(work_reason, &work);
    }

    // An output of a call: named, declared with its initial value and kept
    // for the tag, as the statement writer does.
    std::string Output(const char *klass, unsigned tag, const char *initial) {
        Argument arg;
        arg.mode = ARG_OUT;
        arg.type = Orv::Kel::kel_tag_type();
        arg.journal_type = Class(klass);
        arg.value = &tag;
        kel_declare_output_variable(arg, initial);
        kel_set_tag_variable(arg.text, tag, arg.journal_type, nullptr);
        std::string name = arg.text;
        SM_free(arg.text);
        arg.text = nullptr;
        return name;
    }

    void Line(const std::string &text) {
        KEL_printf("%s%s\n", text.c_str(), kel_token(Orv::Kel::kTokenStatementEnd));
        kel_write_changed_part_variables();
    }

    const char *Pick(const Expected &e) const { return GetParam() == KEL_LANGUAGE_CS ? e.cs : e.vb; }

    int work_reason = 0;
    int sketch_reason = 0;
    unsigned session = 0;
    unsigned parts = 0;
    unsigned work = 0;
};

TEST_P(RecordedSequence, NamesReusesFindsCastsAndRestores) {
    Start(GetParam());
    unsigned f1 = 0;
    unsigned f2 = 0;
    Make("Features.Feature", &f1);
    Make("Features.Feature", &f2);

    // Two outputs named and then reused.
    Output("Features.Feature", f1, "workPart.Features.Create()");
    Output("Features.Feature", f2, "workPart.Features.Create()");
    Line(Expression("Features.Feature", f1) + ".Suppress()");
    Line(Expression(nullptr, f2) + ".Suppress()");

    // Property expressions of the session and its part collection.
    Line(Expression("Session", session) + ".Update(" + Expression(nullptr, parts) + ")");

    // An object the journal has not met: found from the work part through
    // its body collection.
    basalt_test::SubObj *bodies = basalt_test::MakeSubObj("BodyCollection");
    unsigned body = 0;
    basalt_test::SidObject *body_object = Make("Body", &body);
    bodies->config().context = static_cast<Orv::OM::MethodicObject *>(TAG_ask_pointer_of_tag(work));
    static_cast<basalt_test::SidObject *>(TAG_ask_pointer_of_tag(work))->config().children = {
        {bodies, ".Bodies"}};
    body_object->config().context = bodies;
    bodies->config().children = {{body_object, "BODY(1)"}};
    Line(Expression("Body", body) + ".Blank()");
    Line(Expression("Body", body) + ".Unblank()");

    // A variable declared as the base class, used where the subclass is
    // expected, gets a cast variable of the subclass.
    unsigned bf = 0;
    Make("Features.BodyFeature", &bf);
    Output("Features.Feature", bf, "workPart.Features.Find(\"EXTRUDE(2)\")");
    Line(Expression("Features.BodyFeature", bf) + ".Edit()");
    Line(Expression("Features.BodyFeature", bf) + ".Edit()");

    // A selected object is cast to the template instance it holds.
    unsigned list = 0;
    Make("Features.BodyList", &list);
    auto *selection = static_cast<unsigned *>(SM_alloc(sizeof(unsigned)));
    selection[0] = list;
    KEL_set_sel_list(1, selection);
    Line(Expression("TaggedObjectList", list) + ".Clear()");

    // Deleted and restored: the variable comes back.
    ASSERT_TRUE(basalt_test::DeleteTag(f1));
    char *gone = KEL_ask_variable_of_object(f1);
    EXPECT_EQ(gone, nullptr);
    SM_free(gone);
    ASSERT_TRUE(basalt_test::RestoreTag(f1));
    Line(Expression("Features.Feature", f1) + ".Unsuppress()");

    // The work part changes, then becomes a part of the base class only.
    unsigned other = 0;
    Make("Part", &other);
    CALLBACK_call_list(work_reason, &other);
    kel_write_changed_part_variables(); // the end of the statement that changed it
    Line(Expression("Part", other) + ".Save()");
    unsigned base = 0;
    Make("BasePart", &base);
    CALLBACK_call_list(work_reason, &base);
    kel_write_changed_part_variables();
    Line(Expression("BasePart", base) + ".Save()");
    // The active sketch is named by its property.
    unsigned sketch = 0;
    Make("Sketch", &sketch);
    CALLBACK_call_list(sketch_reason, &sketch);
    Line(Expression("Sketch", sketch) + ".Update()");

    const Expected expected = {
        "Dim workPart As Part = theSession.Parts.Work\n"
        "\n"
        "Dim feature1 As Features.Feature = workPart.Features.Create()\n"
        "\n"
        "Dim feature2 As Features.Feature = workPart.Features.Create()\n"
        "\n"
        "feature1.Suppress()\n"
        "feature2.Suppress()\n"
        "theSession.Update(theSession.Parts)\n"
        "Dim body1 As Body = CType(workPart.Bodies.FindObject(\"BODY(1)\"), Body)\n"
        "\n"
        "body1.Blank()\n"
        "body1.Unblank()\n"
        "Dim feature3 As Features.Feature = workPart.Features.Find(\"EXTRUDE(2)\")\n"
        "\n"
        "Dim bodyFeature1 As Features.BodyFeature = CType(feature3, Features.BodyFeature)\n"
        "\n"
        "bodyFeature1.Edit()\n"
        "bodyFeature1.Edit()\n"
        "Dim theUI As UI = UI.GetUI()\n"
        "\n"
        "CType(theUI.SelectionManager.GetSelectedObject(0), Features.BodyList).Clear()\n"
        "feature1.Unsuppress()\n"
        "workPart = theSession.Parts.Work\n"
        "workPart.Save()\n"
        "workPart = Nothing\n"
        "Dim workBasePart As BasePart = theSession.Parts.BaseWork\n"
        "\n"
        "workBasePart.Save()\n"
        "theSession.ActiveSketch.Update()\n",
        "    Part workPart = theSession.Parts.Work;\n"
        "    QXOpen.Features.Feature feature1 = workPart.Features.Create();\n"
        "    QXOpen.Features.Feature feature2 = workPart.Features.Create();\n"
        "    feature1.Suppress();\n"
        "    feature2.Suppress();\n"
        "    theSession.Update(theSession.Parts);\n"
        "    Body body1 = ((Body)workPart.Bodies.FindObject(\"BODY(1)\"));\n"
        "    body1.Blank();\n"
        "    body1.Unblank();\n"
        "    QXOpen.Features.Feature feature3 = workPart.Features.Find(\"EXTRUDE(2)\");\n"
        "    QXOpen.Features.BodyFeature bodyFeature1 = ((QXOpen.Features.BodyFeature)feature3);\n"
        "    bodyFeature1.Edit();\n"
        "    bodyFeature1.Edit();\n"
        "    UI theUI = UI.GetUI();\n"
        "    \n"
        "    ((QXOpen.Features.BodyList)theUI.SelectionManager.GetSelectedObject(0)).Clear();\n"
        "    feature1.Unsuppress();\n"
        "    workPart = theSession.Parts.Work;\n"
        "    workPart.Save();\n"
        "    workPart = null;\n"
        "    BasePart workBasePart = theSession.Parts.BaseWork;\n"
        "    workBasePart.Save();\n"
        "    theSession.ActiveSketch.Update();\n"};
    EXPECT_EQ(Stop(), Pick(expected));
}

INSTANTIATE_TEST_SUITE_P(Languages, RecordedSequence,
                         ::testing::Values(KEL_LANGUAGE_VB, KEL_LANGUAGE_CS),
                         [](const ::testing::TestParamInfo<KEL_journal_language_t> &info) {
                             return info.param == KEL_LANGUAGE_CS ? "CSharp" : "VisualBasic";
                         });

} // namespace
} // namespace naming_test
