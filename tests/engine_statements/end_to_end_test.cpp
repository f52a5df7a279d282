// Whole journals recorded through the public entries, with objects of the
// object manager: an object returned by one call is named and then passed
// to the next, nested calls stand before the call around them, and failed
// calls are written as each error mode asks.
#include <gtest/gtest.h>

#include <string>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/marshal.hpp"
#include "kelcore/module.h"
#include "kelcore/registry.hpp"
#include "statement_fixture.hpp"

using statement_test::InternalErrors;
using statement_test::StatementTest;

namespace {

class EndToEnd : public StatementTest {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        fake_host::Start();
        static KEL_type_class_s *const session = KEL_create_class("Session", "TaggedObject");
        m_session = session;
    }

    // Session.CreateWidget(size) returning a new widget, as its wrapper
    // reports it; no widget when the call fails.
    unsigned CreateWidget(int size, int code) {
        unsigned widget = code == 0 ? fake_host::NewObject("Demo.Widget") : 0;
        KEL_start_call(m_session, "CreateWidget", nullptr);
        KEL_this(fake_host::SessionTag());
        KEL_in_int(&size, "size");
        KEL_result_tag(m_class, &widget, "widget");
        KEL_end_of_arguments();
        KEL_end_call(code);
        return widget;
    }

    // Session.Attach(widget): takes a widget by tag.
    void Attach(unsigned widget, int code) {
        KEL_start_call(m_session, "Attach", nullptr);
        KEL_this(fake_host::SessionTag());
        KEL_in_tag(m_class, &widget, "widget");
        KEL_end_of_arguments();
        KEL_end_call(code);
    }

    // Widget.Name, a getter answering the string.
    void AnswerName(unsigned widget, const char *name, int code) {
        KEL_start_property_call(m_class, KEL_METHOD_PROPERTY_GET, "Name", nullptr);
        KEL_this(widget);
        KEL_result_string(&name, "name");
        KEL_end_of_arguments();
        KEL_end_call(code);
    }

    // Session.Find(name): takes a string.
    void Find(const char *name) {
        KEL_start_call(m_session, "Find", nullptr);
        KEL_this(fake_host::SessionTag());
        KEL_in_string(name, "name");
        KEL_end_of_arguments();
        KEL_end_call(0);
    }

    KEL_type_class_s *m_session = nullptr;
};

TEST_F(EndToEnd, ReturnedObjectIsNamedThenPassedIn) {
    Record();
    const unsigned widget = CreateWidget(3, 0);
    Attach(widget, 0);
    // The widget is now the subject of a call of its own.
    KEL_start_call(m_class, "Resize", nullptr);
    KEL_this(widget);
    const int width = 2;
    KEL_in_int(&width, "width");
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(Written(), "Dim widget1 As Demo.Widget\n"
                         "widget1 = theSession.CreateWidget(3)\n\n"
                         "theSession.Attach(widget1)\n\n"
                         "widget1.Resize(2)\n\n");
    EXPECT_TRUE(InternalErrors().empty());
}

// Attach's implementation creates the widget it attaches: the inner call
// ends first and its statement comes first. What Attach's argument phase
// wrote (the null input's declaration) is part of Attach's own text,
// written with its statement.
TEST_F(EndToEnd, NestedCallWritesItsStatementFirst) {
    Record();
    unsigned widget = 0;
    KEL_start_call(m_session, "Attach", nullptr);
    KEL_this(fake_host::SessionTag());
    KEL_in_tag(m_class, &widget, "widget");
    KEL_end_of_arguments();
    widget = CreateWidget(4, 0);
    KEL_end_call(0);
    EXPECT_EQ(Written(), "Dim widget1 As Demo.Widget\n"
                         "widget1 = theSession.CreateWidget(4)\n\n"
                         "Dim nullDemo_Widget As Demo.Widget = Nothing\n\n"
                         "theSession.Attach(nullDemo_Widget)\n\n");
}

// A string an earlier successful call returned is written as its variable;
// one returned by a failed call is not remembered.
TEST_F(EndToEnd, OutputStringsOfSuccessfulCallsOnly) {
    Record();
    const unsigned widget = CreateWidget(3, 0);
    for (int code : {7, 0})
        AnswerName(widget, code == 0 ? "Gear" : "Shaft", code);
    for (const char *value : {"Shaft", "Gear"})
        Find(value);
    const std::string text = Written();
    EXPECT_NE(text.find("theSession.Find(\"Shaft\")\n"), std::string::npos) << text;
    EXPECT_NE(text.find("theSession.Find(name2)\n"), std::string::npos) << text;
}

// The strings answered are kept for the newest calls only: one answered
// long ago is written as its value, which replays the same, and a recent
// one still as its variable.
TEST_F(EndToEnd, AStringAnsweredLongAgoIsWrittenAsItsValue) {
    Record();
    const unsigned widget = CreateWidget(3, 0);
    AnswerName(widget, "Gear", 0);
    for (int i = 0; i < 3000; ++i)
        AnswerName(widget, ("Wheel " + std::to_string(i)).c_str(), 0);
    for (const char *value : {"Gear", "Wheel 2999"})
        Find(value);
    const std::string text = Written();
    EXPECT_NE(text.find("theSession.Find(\"Gear\")\n"), std::string::npos);
    EXPECT_NE(text.find("theSession.Find(name3001)\n"), std::string::npos);
}

// A template class's result is cast when the subject's template resolves to
// a class that is not the declared result class.
TEST_F(EndToEnd, TemplateResultIsCast) {
    static KEL_type_class_s *const list =
        KEL_lookup_or_create_template_class("Demo.WidgetList", "Demo.List", "Demo.Widget");
    ASSERT_NE(list->template_class, nullptr);
    KEL_type_class_s *templ = list->template_class;
    ASSERT_TRUE(templ->is_template);
    Record();
    const unsigned list_tag = fake_host::NewObject("Demo.List");
    unsigned item = fake_host::NewObject("Demo.Widget");
    KEL_start_call(templ, "Item", nullptr);
    // The list is known by a name the host gave it.
    kel_current_call()->subject_tag = list_tag;
    kel_current_call()->subject_ptr = fake_host::ObjectOf(list_tag);
    kel_current_call()->subject_expression = SM_string_copy_persistent("list1");
    KEL_result_tag(m_class, &item, "item");
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_EQ(Written(), "Dim widget1 As Demo.Widget\n"
                         "widget1 = CType(list1.Item(), Demo.Widget)\n\n");
}

struct FailedCase {
    const char *name;
    int mode;
    const char *expected;
};

class FailedCall : public EndToEnd, public ::testing::WithParamInterface<FailedCase> {};

// A failed creation names no object: the next call passes the null variable.
TEST_P(FailedCall, IsWrittenAsTheErrorModeAsks) {
    KEL_set_error_mode(GetParam().mode);
    Record();
    const unsigned widget = CreateWidget(3, 5);
    Attach(widget, 0);
    EXPECT_EQ(Written(), GetParam().expected);
}

const FailedCase kFailedCases[] = {
    {"CommentedOut", 0,
     "Dim widget1 As Demo.Widget\n"
     "' widget1 = theSession.CreateWidget(3)\n"
     "' last call ended with error code 5\n\n"
     "Dim nullDemo_Widget As Demo.Widget = Nothing\n\n"
     "theSession.Attach(nullDemo_Widget)\n\n"},
    {"TryCatch", 1,
     "Dim widget1 As Demo.Widget\n"
     "Try\n  widget1 = theSession.CreateWidget(3)\n"
     "Catch ex As QXException\n  ex.AssertErrorCode(5)\nEnd Try\n\n"
     "Dim nullDemo_Widget As Demo.Widget = Nothing\n\n"
     "theSession.Attach(nullDemo_Widget)\n\n"},
};

INSTANTIATE_TEST_SUITE_P(Modes, FailedCall, ::testing::ValuesIn(kFailedCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
