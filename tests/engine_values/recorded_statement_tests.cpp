// Values as whole recorded statements write them: strings that embed object
// references, strings an earlier call returned, id-class values re-created
// through their owner, path names through the debug session, and the C#
// forms of casts and enum numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "basalt/om.h"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/testing_om.h"
#include "basalt/text.h"
#include "engine/call/call_frames.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/values/string_substitutions.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/session_tags.h"
#include "kelcore/string_substitutions.hpp"
#include "kelcore/types.hpp"
#include "values_fixture.hpp"

namespace {

using values_test::ReportTexts;

unsigned g_block_tag = 0;

// Finds "Block1", the Name of the block object, wherever it stands.
void FindBlockName(Orv::Kel::StringSubstitutions &substitutions) {
    const char *original = substitutions.GetOriginalString();
    const char *at = std::strstr(original, "Block1");
    if (at != nullptr)
        KEL_substitute_property_var(substitutions, static_cast<int>(at - original), "Block1",
                                    g_block_tag, "Name");
}

// Re-creates colours by number through the palette that owns them.
class PaletteColors : public Orv::Kel::IdClassObjectCreator {
public:
    explicit PaletteColors(unsigned palette) : m_palette(palette) {}
    const char *GetCreatorMethod() override { return "Colors.Find"; }
    char *GetCreatorMethodArgs(int value) override { return SM_sprintf("%d", value); }
    unsigned GetCreatorOwningObject() override { return m_palette; }
    const char *GetCreatorClassName() override { return "Demo.Palette"; }

private:
    unsigned m_palette;
};

class RecordedStatements : public values_test::JournalValuesTest {
protected:
    void SetUp() override {
        JournalValuesTest::SetUp();
        m_widget = Class("Demo.Widget");
    }

    // Starts recording a journal of the language, with no frame open.
    void Record(KEL_journal_language_t language) {
        basalt_test::SetVersionText("Test Version 1.0");
        basalt_test::SetUserName("tester");
        basalt_test::SetTimestamp("Mon Jan  1 00:00:00 2024");
        KEL_set_journal_language(language);
        KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
        const std::string path = dir_ + "/journal" + KEL_get_journal_extension();
        KEL_set_journal_file(path.c_str());
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
        basalt_test::ClearReports();
    }

    static KEL_type_class_s *Class(const char *name) {
        KEL_type_class_s *klass = KEL_lookup_class(name);
        return klass != nullptr ? klass : KEL_create_class(name, "Object");
    }

    // A live object of the journal class named by the variable.
    unsigned Named(const char *variable, const char *journal_class) {
        const unsigned tag = OM_ask_object_tag(basalt_test::MakeSidObject(journal_class));
        kel_set_tag_variable(variable, tag, Class(journal_class), nullptr);
        return tag;
    }

    // One call on widget1, its arguments reported by args.
    void Run(const char *method, const std::function<void()> &args,
             KEL_type_class_s *klass = nullptr) {
        KEL_start_call(klass != nullptr ? klass : m_widget, method, nullptr);
        Orv::Kel::Call *call = kel_current_call();
        SM_free(call->subject_expression);
        call->subject_expression = SM_string_copy_persistent("widget1");
        args();
        KEL_end_of_arguments();
        KEL_end_call(0);
    }

    // The statement of one call on widget1, its arguments reported by args.
    std::string Statement(const char *method, const std::function<void()> &args,
                          KEL_type_class_s *klass = nullptr) {
        return Captured([&] { Run(method, args, klass); });
    }

    // The whole text of the last journal of the language, once recording
    // has stopped.
    std::string JournalText(KEL_journal_language_t language) const {
        KEL_set_journal_language(language);
        std::ifstream file(dir_ + "/journal" + KEL_get_journal_extension(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    KEL_type_class_s *m_widget = nullptr;
};

TEST_F(RecordedStatements, EmbeddedObjectNameIsWrittenAsItsProperty) {
    Record(KEL_LANGUAGE_VB);
    KEL_register_substitution_fn("Demo.Widget", FindBlockName);
    g_block_tag = Named("block1", "Demo.Block");
    EXPECT_EQ(Statement("SetLabel", [] { KEL_in_string("Size=Block1", "label"); }),
              "widget1.SetLabel(\"Size=\" & block1.Name)\n\n");
    TEXT_s *text = TEXT_create_string("Block1 (copy)");
    EXPECT_EQ(Statement("SetTitle", [&] { KEL_in_utf8_string(text, "title"); }),
              "widget1.SetTitle(block1.Name & \" (copy)\")\n\n");
    TEXT_free(text);
    EXPECT_TRUE(ReportTexts(basalt_test::ReportKind::Internal).empty());
}

// Substitutions are kept per frame depth: what one call found must not be
// written for the next call at that depth, whose class finds nothing.
TEST_F(RecordedStatements, SubstitutionsOfAFinishedCallAreNotReused) {
    Record(KEL_LANGUAGE_VB);
    KEL_register_substitution_fn("Demo.Widget", FindBlockName);
    g_block_tag = Named("block1", "Demo.Block");
    KEL_type_class_s *plain = Class("Demo.Plain");
    Statement("SetLabel", [] { KEL_in_string("Size=Block1", "label"); });
    EXPECT_EQ(Statement("SetLabel", [] { KEL_in_string("Depth=2", "label"); }, plain),
              "widget1.SetLabel(\"Depth=2\")\n\n");
    EXPECT_EQ(Statement("SetLabel", [] { KEL_in_string("Size=Block1", "label"); }, plain),
              "widget1.SetLabel(\"Size=Block1\")\n\n");
}

// A call's finds go with its frame: nothing is left at the depth for
// whatever call comes next.
TEST_F(RecordedStatements, SubstitutionsEndWithTheirCall) {
    Record(KEL_LANGUAGE_VB);
    KEL_register_substitution_fn("Demo.Widget", FindBlockName);
    g_block_tag = Named("block1", "Demo.Block");
    bool found_during_call = false;
    Statement("SetLabel", [&] {
        KEL_in_string("Size=Block1", "label");
        found_during_call = kel_string_substitutions_of(*kel_current_call(), 0) != nullptr;
    });
    EXPECT_TRUE(found_during_call);
    ASSERT_EQ(kel_call_depth(), 0);
    EXPECT_EQ(kel_string_substitutions_of(*kel_call_frame(0), 0), nullptr);
}

TEST_F(RecordedStatements, StringAnEarlierCallReturnedIsWrittenAsItsVariable) {
    Record(KEL_LANGUAGE_VB);
    const char *returned = nullptr;
    const std::string first = Statement("GetName", [&] {
        KEL_result_string(&returned, "name");
        returned = "Widget 7";
    });
    EXPECT_NE(first.find("name1 = widget1.GetName()"), std::string::npos) << first;
    EXPECT_EQ(Statement("SetLabel", [] { KEL_in_string("Widget 7", "label"); }),
              "widget1.SetLabel(name1)\n\n");
    EXPECT_EQ(Statement("SetLabel", [] { KEL_in_string("Widget 8", "label"); }),
              "widget1.SetLabel(\"Widget 8\")\n\n");
}

struct LanguageText {
    KEL_journal_language_t language;
    const char *written;
};

TEST_F(RecordedStatements, IdClassValueIsCreatedThroughItsOwner) {
    const LanguageText cases[] = {
        {KEL_LANGUAGE_VB, "widget1.Paint(palette1.Colors.Find(3))\n\n"},
        {KEL_LANGUAGE_CS, "widget1.Paint(palette1.Colors.Find(3));\n\n"}};
    for (const LanguageText &c : cases) {
        Record(c.language);
        PaletteColors creator(Named("palette1", "Demo.Palette"));
        KEL_type_class_s *color = KEL_create_idclass("Demo.Color", &creator);
        const int value = 3;
        EXPECT_EQ(Statement("Paint", [&] { KEL_in_idclass(color, &value, "color"); }), c.written)
            << c.language;
        KEL_set_journal_state(Orv::Kel::JournalState());
    }
}

unsigned g_debug_session = 0;
unsigned DebugSessionTag() { return g_debug_session; }

TEST_F(RecordedStatements, PathNameGoesThroughTheDebugSession) {
    KEL_type_class_s *debug = Class("DebugSession");
    KEL_declare_this_accessor(debug, DebugSessionTag);
    g_debug_session = OM_ask_object_tag(basalt_test::MakeSidObject("DebugSession"));
    KEL_set_static_session_tags(0, 0, 0, g_debug_session, 0);
    Record(KEL_LANGUAGE_VB);
    // An earlier statement declared the singleton.
    Statement("Attach", [] { KEL_in_tag(KEL_lookup_class("DebugSession"), &g_debug_session, "d"); });
    EXPECT_EQ(Statement("Open", [] { KEL_in_pathname("C:\\parts\\a.prt", "path"); }),
              "widget1.Open(theDebugSession.ModifyOriginalPath(\"C:\\parts\\a.prt\"))\n\n");
}

// Setting a parameter's attributes while the call is reported keeps the
// library's own mark of a path name.
TEST_F(RecordedStatements, PathNameStaysAPathWhenItsAttributesAreSet) {
    KEL_type_class_s *debug = Class("DebugSession");
    KEL_declare_this_accessor(debug, DebugSessionTag);
    g_debug_session = OM_ask_object_tag(basalt_test::MakeSidObject("DebugSession"));
    KEL_set_static_session_tags(0, 0, 0, g_debug_session, 0);
    Record(KEL_LANGUAGE_VB);
    Statement("Attach", [] { KEL_in_tag(KEL_lookup_class("DebugSession"), &g_debug_session, "d"); });
    EXPECT_EQ(Statement("Open",
                        [] {
                            KEL_in_pathname("C:\\parts\\a.prt", "path");
                            KEL_dynamically_set_parameter_attribute(0, KEL_PARAMETER_ANGLE);
                        }),
              "widget1.Open(theDebugSession.ModifyOriginalPath(\"C:\\parts\\a.prt\"))\n\n");
}

// The debug session first met in a path name is declared on a line of its
// own before the statement, not in the middle of it.
TEST_F(RecordedStatements, DebugSessionFirstUsedByAPathNameIsDeclaredBeforeTheStatement) {
    const LanguageText cases[] = {
        {KEL_LANGUAGE_VB,
         "' Test Version 1.0\r\n"
         "' Journal created by tester on Mon Jan  1 00:00:00 2024\r\n"
         "'\r\n"
         "Option Strict Off\r\n"
         "Imports System\r\n"
         "Imports QXOpen\r\n"
         "\r\n"
         "Module QXJournal\r\n"
         "Sub Main\r\n"
         "\r\n"
         "Dim theSession As Session = Session.GetSession()\r\n"
         "Dim theDebugSession As DebugSession = DebugSession.GetDebugSession()\r\n"
         "\r\n"
         "widget1.Open(theDebugSession.ModifyOriginalPath(\"C:\\parts\\a.prt\"))\r\n"
         "\r\n"
         "\r\n"
         "End Sub\r\n"
         "End Module"},
        {KEL_LANGUAGE_CS,
         "// Test Version 1.0\r\n"
         "// Journal created by tester on Mon Jan  1 00:00:00 2024\r\n"
         "//\r\n"
         "using System;\r\n"
         "using QXOpen;\r\n"
         "\r\n"
         "public class QXJournal\r\n"
         "{\r\n"
         "  public static void Main(string[] args)\r\n"
         "  {\r\n"
         "    Session theSession = Session.GetSession();\r\n"
         "    DebugSession theDebugSession = DebugSession.GetDebugSession();\r\n"
         "    \r\n"
         "    widget1.Open(theDebugSession.ModifyOriginalPath(\"C:\\\\parts\\\\a.prt\"));\r\n"
         "    \r\n"
         "    \r\n"
         "  }\r\n"
         "  public static int GetUnloadOption(string dummy) { return "
         "(int)Session.LibraryUnloadOption.Immediately; }\r\n"
         "}\r\n"}};
    KEL_type_class_s *debug = Class("DebugSession");
    KEL_declare_this_accessor(debug, DebugSessionTag);
    g_debug_session = OM_ask_object_tag(basalt_test::MakeSidObject("DebugSession"));
    KEL_set_static_session_tags(0, 0, 0, g_debug_session, 0);
    for (const LanguageText &c : cases) {
        Record(c.language);
        Run("Open", [] { KEL_in_pathname("C:\\parts\\a.prt", "path"); });
        KEL_set_journal_state(Orv::Kel::JournalState());
        EXPECT_EQ(JournalText(c.language), c.written) << c.language;
    }
}

// A cast wraps the whole cast object, so that a member written after it
// applies to that object.
TEST_F(RecordedStatements, CSharpCastOfASelectedObjectIsWrappedBeforeItsMember) {
    Record(KEL_LANGUAGE_CS);
    const unsigned selected = OM_ask_object_tag(basalt_test::MakeSidObject("Demo.Widget"));
    auto *list = static_cast<unsigned *>(SM_alloc(sizeof(unsigned)));
    list[0] = selected;
    KEL_set_sel_list(1, list);
    char *expression = kel_ask_tag_expression(m_widget, selected);
    EXPECT_STREQ(expression,
                 "((QXOpen.Demo.Widget)theUI.SelectionManager.GetSelectedObject(0))");
    SM_free(expression);
    KEL_set_sel_list(0, nullptr);
}

// C# reads "(T)-1" as a subtraction; a negative number stays a cast. The
// type is named as the enum's members are.
TEST_F(RecordedStatements, CSharpEnumNumbersAreCasts) {
    KEL_type_enum_s *kind = KEL_create_enum("Demo.Kind", sizeof(int));
    KEL_add_enum_member(kind, "First", 1);
    const LanguageText cases[] = {{KEL_LANGUAGE_CS, "widget1.SetKind((QXOpen.Demo.Kind)(-1));\n\n"},
                                  {KEL_LANGUAGE_VB, "widget1.SetKind(-1)\n\n"}};
    for (const LanguageText &c : cases) {
        Record(c.language);
        const int value = -1;
        EXPECT_EQ(Statement("SetKind", [&] { KEL_in_enum(kind, &value, "kind"); }), c.written)
            << c.language;
        const int seven = 7;
        EXPECT_NE(Statement("SetKind", [&] { KEL_in_enum(kind, &seven, "kind"); })
                      .find(c.language == KEL_LANGUAGE_CS ? "(QXOpen.Demo.Kind)7" : "(7)"),
                  std::string::npos);
        KEL_set_journal_state(Orv::Kel::JournalState());
    }
}

} // namespace
