// The walk over a builder's properties: labels and sub-object relations of
// the objects it owns (and their place in the test log), the pending
// property calls of the others and their journaling when the journal needs
// the object, accessor errors, superclasses, graphs that lead back, and the
// walk started from a builder's initialisation function.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/testing.h"
#include "engine/naming/journal_variables.hpp"
#include "engine/registry/tag_relation_map.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/call.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/keltest_classes.hpp"
#include "kelcore/language.h"
#include "kelcore/marshal.hpp"
#include "kelcore/object_defaults.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/test_print.hpp"
#include "print_fixture.hpp"

namespace print_test {
namespace {

using Tags = std::vector<unsigned>;

// Binding files of their own, so that the classes resolve (superclasses).
Orv::Kel::FileInitializer g_base_file("WalkBase", [] {}, nullptr);
Orv::Kel::FileInitializer g_builder_file("WalkBuilder", [] {}, nullptr);
Orv::Kel::FileInitializer g_feature_file("WalkFeature", [] {}, nullptr);

enum class Raise { None, Error70, Error69, Severe, Standard, Fault };

// What an accessor answers for (subject, property).
struct Answer {
    unsigned result = 0;
    int status = 0;
    Raise raise = Raise::None;
};

// One run of an accessor.
struct AccessorRun {
    unsigned subject;
    std::string property;
    bool paused; // the journal was internally paused
};

std::map<std::pair<unsigned, std::string>, Answer> g_answers;
std::vector<AccessorRun> g_runs;
std::vector<std::pair<unsigned, bool>> g_initialised;

// Every accessor of the test classes: a journaling wrapper of a getter, as
// a bound class's replay callback runs one.
void accessor(Orv::Kel::Call &call) {
    const unsigned subject = call.subject_tag;
    const char *property = call.method_name;
    g_runs.push_back({subject, property, KEL_get_journal_state().IsInternallyPaused()});
    const Answer answer = g_answers[{subject, property}];
    switch (answer.raise) {
    case Raise::Error70:
        ERROR_raise(__FILE__, __LINE__, 70, "no %s", property);
    case Raise::Error69:
        ERROR_raise(__FILE__, __LINE__, 69, "no %s", property);
    case Raise::Severe:
        throw Orv::Error::Severe(3000, "severe", __FILE__, __LINE__);
    case Raise::Standard:
        throw std::runtime_error("standard");
    case Raise::Fault:
        fake_host::RealFault();
        break;
    case Raise::None:
        break;
    }
    unsigned result = answer.result;
    KEL_start_property_call(call.klass, KEL_METHOD_PROPERTY_GET, property, accessor);
    KEL_this(subject);
    KEL_result_tag(nullptr, &result, "result");
    KEL_end_of_arguments();
    KEL_end_call(answer.status);
    *static_cast<unsigned *>(call.args.at(0).value) = result;
    call.return_code = answer.status;
}

// The pointer accessor answers the object of its result tag.
void pointer_accessor(Orv::Kel::Call &call) {
    const Answer answer = g_answers[{call.subject_tag, call.method_name}];
    g_runs.push_back(
        {call.subject_tag, call.method_name, KEL_get_journal_state().IsInternallyPaused()});
    *static_cast<void **>(call.args.at(0).value) = fake_host::ObjectOf(answer.result);
}

void print_object(void *slot, const char *variable, int line) {
    const unsigned tag = *static_cast<unsigned *>(slot);
    if (variable == nullptr)
        return;
    KEL_test_print_tag_start(tag, variable, line);
    KEL_test_print_tag_end();
}

void note_initialised(unsigned tag, bool flag) { g_initialised.emplace_back(tag, flag); }

KEL_type_class_s *make_class(const char *name, const char *parent) {
    KEL_type_class_s *klass = KEL_lookup_or_create_class(name);
    if (klass->parent_name == nullptr)
        klass = KEL_create_class(name, parent);
    KEL_test_register_print_fn(name, print_object);
    return klass;
}

//   WalkBase     Target (tag, not owned)
//   WalkBuilder  : WalkBase; Broken (tag, not owned), Feature (owned),
//                  Piece (pointer, not owned)
//   WalkFeature  Edge (owned), Back (owned)
// (listed in the order they run: the latest declared first)
class BuilderWalk : public PrintSession {
protected:
    void SetUp() override {
        PrintSession::SetUp();
        static const bool declared = [] {
            KEL_type_class_s *base = make_class("WalkTest.WalkBase", "TaggedObject");
            KEL_type_class_s *builder = make_class("WalkTest.WalkBuilder", "WalkTest.WalkBase");
            KEL_type_class_s *feature = make_class("WalkTest.WalkFeature", "TaggedObject");
            KEL_declare_tag_property_accessor(base, "Target", accessor, false);
            KEL_declare_tag_property_accessor(builder, "Feature", accessor, true);
            KEL_declare_ptr_property_accessor(builder, "Piece", pointer_accessor, false);
            KEL_declare_tag_property_accessor(builder, "Broken", accessor, false);
            KEL_declare_tag_property_accessor(feature, "Back", accessor, true);
            KEL_declare_tag_property_accessor(feature, "Edge", accessor, true);
            KEL_register_initialisation_function("WalkTest.WalkFeature", note_initialised);
            return true;
        }();
        (void)declared;
        g_answers.clear();
        g_runs.clear();
        g_initialised.clear();
        KEL_set_journal_language(KEL_LANGUAGE_VB);
        m_builder = fake_host::NewObject("WalkBuilder");
        m_feature = fake_host::NewObject("WalkFeature");
        m_edge = fake_host::NewObject("Widget");
        m_target = fake_host::NewObject("Widget");
        m_piece = fake_host::NewObject("Widget");
        g_answers[{m_builder, "Feature"}].result = m_feature;
        g_answers[{m_builder, "Target"}].result = m_target;
        g_answers[{m_builder, "Piece"}].result = m_piece;
        g_answers[{m_feature, "Edge"}].result = m_edge;
    }
    static KEL_type_class_s *Builder() { return KEL_lookup_class("WalkTest.WalkBuilder"); }
    void Record() {
        KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
        m_journal = PathOf("j.vb");
        KEL_set_journal_file(m_journal.c_str());
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    }
    std::string Stop() {
        KEL_set_journal_state(Orv::Kel::JournalState());
        return ReadFile(m_journal);
    }
    static std::string VariableOf(unsigned tag) {
        const char *name = kel_tag_variable_name(tag);
        return name != nullptr ? name : "(none)";
    }
    static Tags Related(Orv::Kel::TagRelationMap &relation, unsigned tag) {
        const Tags *tags = relation.Relations(tag);
        return tags != nullptr ? *tags : Tags();
    }
    static std::vector<std::string> RunProperties() {
        std::vector<std::string> properties;
        for (const AccessorRun &run : g_runs)
            properties.push_back(run.property);
        return properties;
    }
    static bool Reported(basalt_test::ReportKind kind, const std::string &text) {
        for (const basalt_test::Report &report : basalt_test::Reports()) {
            if (report.kind == kind && report.text.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    unsigned m_builder = 0, m_feature = 0, m_edge = 0, m_target = 0, m_piece = 0;
    std::string m_journal;
};

// A builder without variable, walked with the flag set: what it owns is
// labelled from "##" and recorded as its sub-objects, nothing is kept as a
// pending call, every accessor ran internally paused. Printed later under a
// variable, the builder is followed by its sub-objects under labels made
// from that variable.
TEST_F(BuilderWalk, AnUnnamedBuilderLabelsWhatItOwnsForTheTestLog) {
    const std::string log = PathOf("walk.xml");
    KEL_test_set_output_file(log.c_str(), 2);
    KEL_traverse_builder_objects(Builder(), m_builder, true);

    // The superclass's accessor first, then the builder's, latest declared
    // first, tags before pointers; the feature's below it at once.
    EXPECT_EQ(RunProperties(), (std::vector<std::string>{"Target", "Broken", "Feature", "Edge",
                                                         "Back", "Piece"}));
    for (const AccessorRun &run : g_runs)
        EXPECT_TRUE(run.paused) << run.property;
    EXPECT_FALSE(KEL_get_journal_state().IsInternallyPaused());
    EXPECT_EQ(VariableOf(m_feature), "##.Feature");
    EXPECT_EQ(VariableOf(m_edge), "##.Feature.Edge");
    EXPECT_EQ(VariableOf(m_target), "(none)");
    EXPECT_EQ(Related(kel_subobject_relation(), m_builder), Tags{m_feature});
    EXPECT_EQ(Related(kel_subobject_relation(), m_feature), Tags{m_edge});
    EXPECT_EQ(Related(kel_builder_relation(), m_builder), Tags{});
    EXPECT_FALSE(kel_has_pending_property_call(m_target));
    EXPECT_FALSE(kel_has_pending_property_call(m_piece));
    // The owned feature's initialisation function ran with the flag.
    EXPECT_EQ(g_initialised, (std::vector<std::pair<unsigned, bool>>{{m_feature, true}}));

    Name(m_builder, "builder1", Builder());
    KEL_test_print_tag_of_class(m_builder, nullptr, "builder1", 4);
    KEL_test_close_output_file();
    EXPECT_EQ(PrintedVariables(log), (std::vector<std::string>{"builder1", "builder1.Feature",
                                                               "builder1.Feature.Edge"}));
    EXPECT_TRUE(basalt_test::Reports().empty());
}

// A named builder keeps the accessor calls of what it does not own (also
// one answered by pointer); the journal sees none of the walk. When the
// journal first needs such an object, its call runs and is journaled, and
// is then gone. A second walk of the builder runs no accessor.
TEST_F(BuilderWalk, ANamedBuilderKeepsPendingCallsUntilTheJournalNeedsTheObject) {
    Record();
    Name(m_builder, "builder1", Builder());
    KEL_traverse_builder_objects(Builder(), m_builder, false);
    EXPECT_EQ(VariableOf(m_feature), "builder1.Feature");
    EXPECT_EQ(VariableOf(m_edge), "builder1.Feature.Edge");
    EXPECT_TRUE(kel_has_pending_property_call(m_target));
    EXPECT_TRUE(kel_has_pending_property_call(m_piece));
    EXPECT_FALSE(kel_has_pending_property_call(m_feature)) << "owned";
    EXPECT_EQ(Related(kel_builder_relation(), m_builder), (Tags{m_target, m_piece}));
    EXPECT_EQ(g_initialised, (std::vector<std::pair<unsigned, bool>>{{m_feature, false}}));

    const std::size_t runs = g_runs.size();
    KEL_traverse_builder_objects(Builder(), m_builder, false);
    EXPECT_EQ(g_runs.size(), runs);
    EXPECT_EQ(Related(kel_builder_relation(), m_builder), (Tags{m_target, m_piece}));

    // The target is passed to a recorded call.
    KEL_start_call(WidgetClass(), "Aim", nullptr);
    KEL_this(m_edge);
    KEL_in_tag(nullptr, &m_target, "target");
    KEL_end_of_arguments();
    KEL_end_call(0);
    EXPECT_FALSE(kel_has_pending_property_call(m_target));
    EXPECT_FALSE(g_runs.back().paused);
    EXPECT_TRUE(kel_has_pending_property_call(m_piece));
    const std::string text = Stop();
    EXPECT_EQ(text.find("Broken"), std::string::npos) << text;
    const std::size_t getter = text.find(" = builder1.Target\r\n");
    const std::size_t use = text.find("builder1.Feature.Edge.Aim(");
    EXPECT_NE(getter, std::string::npos) << text;
    EXPECT_NE(use, std::string::npos) << text;
    EXPECT_LT(getter, use) << text;
    // A new journal starts without the old pending calls.
    Record();
    EXPECT_FALSE(kel_has_pending_property_call(m_piece));
}

// Deleting the builder frees the pending calls of what it found.
TEST_F(BuilderWalk, DeletingTheBuilderDropsItsPendingCalls) {
    Record();
    Name(m_builder, "builder1", Builder());
    KEL_traverse_builder_objects(Builder(), m_builder, false);
    ASSERT_TRUE(kel_has_pending_property_call(m_target));
    fake_host::DeleteObject(m_builder);
    EXPECT_FALSE(kel_has_pending_property_call(m_target));
    EXPECT_FALSE(kel_has_pending_property_call(m_piece));
}

// An accessor error of kind 2 with a code above 69 is reported and the walk
// goes on; any other error (a fault among them, as an error with its code)
// goes to the caller, with the journal state restored. A status other than 0 is logged and the answer used.
TEST_F(BuilderWalk, AccessorErrorsAreReportedOrGoOn) {
    using Runs = std::vector<std::string>;
    struct Case {
        const char *what;
        Answer broken;
        int thrown; // 0: the walk goes on
        Runs runs;
    } cases[] = {
        {"kind 2, code 70", {0, 0, Raise::Error70}, 0,
         {"Target", "Broken", "Feature", "Edge", "Back", "Piece"}},
        {"kind 2, code 69", {0, 0, Raise::Error69}, 69, {"Target", "Broken"}},
        {"severe", {0, 0, Raise::Severe}, 3000, {"Target", "Broken"}},
        {"standard exception", {0, 0, Raise::Standard}, Orv::Error::Severe::ConvertedCode,
         {"Target", "Broken"}},
        {"fault", {0, 0, Raise::Fault}, static_cast<int>(0xC0000005u), {"Target", "Broken"}},
        // The answer of a failing status is walked all the same.
        {"status 5", {m_feature, 5, Raise::None}, 0,
         {"Target", "Broken", "Edge", "Back", "Feature", "Piece"}},
    };
    Record();
    for (const Case &c : cases) {
        kel_subobject_relation().Clear();
        kel_builder_relation().Clear();
        basalt_test::ClearReports();
        basalt_test::ClearSyslog();
        g_runs.clear();
        g_answers[{m_builder, "Broken"}] = c.broken;
        int code = 0;
        try {
            KEL_traverse_builder_objects(Builder(), m_builder, true);
        } catch (const Orv::Error::Exception &error) {
            code = error.askCode();
        }
        EXPECT_EQ(code, c.thrown) << c.what;
        EXPECT_EQ(RunProperties(), c.runs) << c.what;
        EXPECT_EQ(KEL_get_journal_state(), Orv::Kel::JournalState(true, false, false)) << c.what;
        EXPECT_EQ(Reported(basalt_test::ReportKind::Error, "code 70: no Broken"),
                  c.broken.raise == Raise::Error70)
            << c.what;
        char line[128];
        std::snprintf(line, sizeof line, "get property: Broken on %u failed 5\n", m_builder);
        EXPECT_EQ(basalt_test::SyslogText().find(line) != std::string::npos,
                  c.broken.status == 5)
            << c.what << basalt_test::SyslogText();
    }
}

// Bad input: an answer whose journal class has no class record is an
// internal error and the walk goes on with the next property; a builder
// without class, or whose object is gone, is not walked; tag 0 is nothing.
TEST_F(BuilderWalk, BadInputIsReported) {
    KEL_test_set_output_file(PathOf("walk.xml").c_str(), 2);
    const unsigned stranger = fake_host::NewObject("NoSuchWalkClass");
    g_answers[{m_builder, "Target"}].result = stranger;
    KEL_traverse_builder_objects(Builder(), m_builder, true);
    char text[80];
    std::snprintf(text, sizeof text, "ask_journal_class_name for tag %d returns NoSuchWalkClass",
                  static_cast<int>(stranger));
    EXPECT_TRUE(Reported(basalt_test::ReportKind::Internal, text));
    EXPECT_EQ(VariableOf(m_feature), "##.Feature");

    g_runs.clear();
    basalt_test::ClearReports();
    const unsigned gone = fake_host::NewObject("WalkBuilder");
    fake_host::DeleteObject(gone);
    KEL_traverse_builder_objects(Builder(), gone, true);
    std::snprintf(text, sizeof text, "Tag %u has no object", gone);
    EXPECT_TRUE(Reported(basalt_test::ReportKind::Note, text));
    KEL_traverse_builder_objects(nullptr, m_builder, true);
    EXPECT_TRUE(Reported(basalt_test::ReportKind::Internal, "walked without a class"));
    KEL_traverse_builder_objects(Builder(), 0, true);
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(basalt_test::Reports().size(), 2u);
}

// Owned properties that lead back to an object already being walked end
// the walk there, named or not.
TEST_F(BuilderWalk, APropertyGraphThatLeadsBackEnds) {
    Record();
    // Only owned properties, so that no pending call stops the walk.
    g_answers[{m_builder, "Target"}].result = 0;
    g_answers[{m_builder, "Piece"}].result = 0;
    g_answers[{m_feature, "Back"}].result = m_builder;
    for (bool named : {false, true}) {
        g_runs.clear();
        kel_subobject_relation().Clear();
        kel_builder_relation().Clear();
        if (named)
            Name(m_builder, "builder1", Builder());
        KEL_traverse_builder_objects(Builder(), m_builder, !named);
        EXPECT_EQ(RunProperties(), (std::vector<std::string>{"Target", "Broken", "Feature", "Edge",
                                                             "Back", "Piece"}))
            << named;
    }
}

// Without the flag a walk is named whatever its label: a builder without
// variable keeps the calls of what it does not own, so that a second walk
// runs no accessor.
TEST_F(BuilderWalk, ABuilderWithoutVariableWalkedWithoutTheFlagKeepsPendingCalls) {
    Record();
    KEL_traverse_builder_objects(Builder(), m_builder, false);
    EXPECT_TRUE(kel_has_pending_property_call(m_target));
    EXPECT_TRUE(kel_has_pending_property_call(m_piece));
    EXPECT_EQ(Related(kel_builder_relation(), m_builder), (Tags{m_target, m_piece}));
    const std::size_t runs = g_runs.size();
    KEL_traverse_builder_objects(Builder(), m_builder, false);
    EXPECT_EQ(g_runs.size(), runs);
}

// An owned property that leads back to its owner neither relabels the
// owner nor relates it to what it owns, and a relation that leads back (as
// two walks may leave) prints each object once.
TEST_F(BuilderWalk, AnOwnedPropertyLeadingBackPrintsEachObjectOnce) {
    const std::string log = PathOf("walk.xml");
    g_answers[{m_feature, "Back"}].result = m_builder;
    KEL_test_set_output_file(log.c_str(), 2);
    KEL_traverse_builder_objects(Builder(), m_builder, true);
    EXPECT_EQ(VariableOf(m_builder), "(none)");
    EXPECT_EQ(Related(kel_subobject_relation(), m_feature), Tags{m_edge});

    kel_subobject_relation().AddRelation(m_edge, m_feature);
    Name(m_builder, "builder1", Builder());
    KEL_test_print_tag_of_class(m_builder, nullptr, "builder1", 4);
    KEL_test_close_output_file();
    EXPECT_EQ(PrintedVariables(log), (std::vector<std::string>{"builder1", "builder1.Feature",
                                                               "builder1.Feature.Edge"}));
}

// A chain of owned objects deeper than the walk or the printer goes is cut
// short with a note, instead of overflowing the stack.
TEST_F(BuilderWalk, AChainTooDeepToFollowEndsWithANote) {
    const std::string log = PathOf("walk.xml");
    const int length = 1500;
    Tags chain{m_feature};
    for (int i = 1; i < length; ++i) {
        chain.push_back(fake_host::NewObject("WalkFeature"));
        g_answers[{chain[i - 1], "Edge"}].result = chain[i];
    }
    KEL_test_set_output_file(log.c_str(), 2);
    basalt_test::ClearSyslog();
    KEL_traverse_builder_objects(Builder(), m_builder, true);
    EXPECT_NE(basalt_test::SyslogText().find("not walked: objects found inside one another "
                                             "deeper than 1000"),
              std::string::npos);
    EXPECT_EQ(VariableOf(chain[1100]), "(none)");

    Name(m_builder, "builder1", Builder());
    basalt_test::ClearSyslog();
    KEL_test_print_tag_of_class(m_builder, nullptr, "builder1", 4);
    KEL_test_close_output_file();
    EXPECT_NE(basalt_test::SyslogText().find("not printed: objects printed inside one another "
                                             "deeper than 1000"),
              std::string::npos);
    EXPECT_EQ(PrintedVariables(log).size(), 1000u);
}

// A builder known by a variable of another class gets a variable of its
// own class, declared from a cast of the old one, and its labels follow it.
TEST_F(BuilderWalk, ABuilderKnownAsAnotherClassGetsAVariableOfItsOwn) {
    Record();
    Name(m_builder, "widget1", WidgetClass());
    KEL_traverse_builder_objects(Builder(), m_builder, false);
    EXPECT_EQ(VariableOf(m_builder), "walkBuilder1");
    EXPECT_EQ(VariableOf(m_feature), "walkBuilder1.Feature");
    const std::string text = Stop();
    EXPECT_NE(text.find("Dim walkBuilder1 As WalkTest.WalkBuilder = CType(widget1, "
                        "WalkTest.WalkBuilder)\r\n"),
              std::string::npos)
        << text;
}

// The walk a builder's initialisation function starts when a creator
// method returns the builder: its result's variable labels what it owns.
void init_builder(unsigned tag, bool flag) {
    KEL_traverse_builder_objects(KEL_lookup_class("WalkTest.WalkBuilder"), tag, flag);
}

TEST_F(BuilderWalk, ACreatorMethodsBuilderIsWalkedByItsInitialisationFunction) {
    KEL_register_initialisation_function("WalkTest.WalkBuilder", init_builder);
    KEL_register_creator_method_name("PrintTest.Widget", "CreateWalkBuilder");
    const unsigned made = fake_host::NewBuilder("WalkBuilder");
    g_answers[{made, "Feature"}].result = m_feature;
    g_answers[{made, "Target"}].result = m_target;
    Record();
    const unsigned widget = fake_host::NewObject("Widget");
    Name(widget, "widget1", WidgetClass());
    unsigned result = made;
    KEL_start_call(WidgetClass(), "CreateWalkBuilder", nullptr);
    KEL_this(widget);
    KEL_result_tag(Builder(), &result, "builder");
    KEL_end_of_arguments();
    KEL_end_call(0);
    KEL_register_initialisation_function("WalkTest.WalkBuilder", nullptr);
    const std::string builder = VariableOf(made);
    EXPECT_EQ(VariableOf(m_feature), builder + ".Feature");
    EXPECT_TRUE(kel_has_pending_property_call(m_target));
    const std::string text = Stop();
    EXPECT_NE(text.find(builder + " = widget1.CreateWalkBuilder()"), std::string::npos) << text;
    EXPECT_EQ(text.find("Target"), std::string::npos) << text;
}

// The library's own test classes: the tagged object's sub-object, answered
// by pointer, is named by its special tag; printing it on request journals
// its pending getter first.
TEST_F(BuilderWalk, TheTestNamespaceSubobjectIsFoundThroughItsPendingGetter) {
    Orv::Kel::Autotest::Enable(true);
    Orv::Kel::Autotest::SetValidationMode(Orv::Kel::AutotestMode::PrintAtClose);
    Record();
    Orv::KELTEST_tagged_object *tagged = Orv::KELTEST_tagged_objectFactory::make_one(0);
    ASSERT_NE(tagged, nullptr);
    tagged->new_subobject();
    const unsigned tag = OM_ask_object_tag(tagged);
    const unsigned sub = OM_ask_special_tag(tagged->get_subobject());
    KEL_type_class_s *klass = KEL_lookup_class("KelTestNamespace.Tagged");
    Name(tag, "tagged1", klass);
    KEL_traverse_builder_objects(klass, tag, false);
    EXPECT_TRUE(kel_has_pending_property_call(sub));
    unsigned asked[] = {sub};
    KEL_JournalPrintTestData(1, asked);
    EXPECT_FALSE(kel_has_pending_property_call(sub));
    const std::string text = Stop();
    const std::size_t getter = text.find(" = tagged1.Subobject\r\n");
    ASSERT_NE(getter, std::string::npos) << text;
    const std::size_t start = text.rfind("Dim ", getter);
    const std::string variable = text.substr(start + 4, text.find(' ', start + 4) - start - 4);
    EXPECT_NE(text.find(variable + ".PrintTestData(\"" + variable + "\")", getter),
              std::string::npos)
        << text;
    EXPECT_TRUE(basalt_test::Reports().empty());
}

} // namespace
} // namespace print_test
