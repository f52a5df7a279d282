// Variable names that cannot collide, null variables, the expression of a
// tag in the cases a statement cannot use a variable, and the pointer table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basalt/om.h"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/testing_om.h"
#include "basalt/testing_settings.h"
#include "engine/naming/journal_variables.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_state.h"
#include "kelcore/naming.h"
#include "kelcore/session_tags.h"
#include "naming_fixture.hpp"

namespace naming_test {
namespace {

// Takes ownership of an SM string: it is copied and then freed, and null becomes "<null>".
std::string Take(char *text) {
    std::string result = text != nullptr ? text : "<null>";
    SM_free(text);
    return result;
}

std::string ClassName(const char *klass) { return Take(kel_new_class_variable_name(Class(klass))); }

// A count of 0 marks an array output and -1 a single value; the name kel_new_arg_variable_name
// allocates into arg.text is copied and freed here.
std::string ArgName(const char *name, KEL_type_class_s *klass, bool array) {
    Argument arg;
    arg.mode = ARG_OUT;
    arg.type = Orv::Kel::kel_tag_type();
    arg.journal_type = klass;
    arg.name = name;
    arg.count = array ? 0 : -1;
    kel_new_arg_variable_name(arg);
    std::string result = arg.text;
    SM_free(arg.text);
    arg.text = nullptr;
    return result;
}

class VariableNames : public NamingTest {};

// Trace: the stem "item2" of A.Item2 ends in a digit, so it gets "_" before its counter
// ("item2_1"). Otherwise the 21st A.Item variable, "item21", would equal "item2" plus counter 1.
// The A.Item counter runs on its own, and the parameter "item2_" joins the A.Item2 counter at 3.
TEST_F(VariableNames, TrailingDigitGetsAnUnderscoreSoNamesNeverMeet) {
    Start(KEL_LANGUAGE_VB);
    EXPECT_EQ(ClassName("A.Item2"), "item2_1");
    std::vector<std::string> items;
    for (int i = 0; i < 21; ++i)
        items.push_back(ClassName("A.Item"));
    EXPECT_EQ(items.front(), "item1");
    EXPECT_EQ(items.back(), "item21");
    EXPECT_EQ(ClassName("A.Item2"), "item2_2");
    // A parameter named "item2_" shares the stem of class A.Item2.
    EXPECT_EQ(ArgName("item2_", nullptr, true), "item2_3");
}

// "part" and "Part" both count on the part stem: part1 comes from the class, part2 and part3 from
// parameter names, and part4 from the class when there is no name. BodyFeature keeps only its last
// segment, with just the first letter lowered.
TEST_F(VariableNames, StemsDifferingInCaseShareOneCounter) {
    Start(KEL_LANGUAGE_VB);
    EXPECT_EQ(ClassName("Part"), "part1");
    // An output tag array of the parameter "part" and a class named Part.
    EXPECT_EQ(ArgName("part", Class("Part"), true), "part2");
    EXPECT_EQ(ArgName("Part", nullptr, true), "part3");
    EXPECT_EQ(ArgName(nullptr, Class("Part"), false), "part4");
    EXPECT_EQ(ClassName("Features.BodyFeature"), "bodyFeature1");
}

// Only ASCII letters change case: the bytes of a UTF-8 letter in a
// parameter name are kept whatever locale the host has set.
TEST_F(VariableNames, NonAsciiLettersKeepTheirBytes) {
    // The two parameter names differ only in a byte after the first, so each gets its own counter
    // starting at 1. The ASCII "Zone"/"zONE" pair lowers only the first letter and then shares one
    // counter.
    Start(KEL_LANGUAGE_VB);
    EXPECT_EQ(ArgName("\xC3\x89lan", nullptr, true), "\xC3\x89lan1");
    EXPECT_EQ(ArgName("\xC3\x89lan", nullptr, true), "\xC3\x89lan2");
    EXPECT_EQ(ArgName("\xC3\xA9lan", nullptr, true), "\xC3\xA9lan1");
    // The literal is split so that the hex escape does not swallow the following digit 1, which is
    // itself a hex digit.
    EXPECT_EQ(ArgName("Zone\xC3\x89", nullptr, true), "zone\xC3\x89" "1");
    EXPECT_EQ(ArgName("zONE\xC3\x89", nullptr, true), "zONE\xC3\x89" "2");
}

// Stop and a new Start set every name counter back, so the next journal begins at feature1 again.
TEST_F(VariableNames, CountersStartAgainWithANewJournal) {
    Start(KEL_LANGUAGE_VB);
    EXPECT_EQ(ClassName("Features.Feature"), "feature1");
    EXPECT_EQ(ClassName("Features.Feature"), "feature2");
    Stop();
    Start(KEL_LANGUAGE_VB);
    EXPECT_EQ(ClassName("Features.Feature"), "feature1");
}

// The stale "old" name is reported once as an internal error and replaced with a fresh name; the
// report text is matched exactly.
TEST_F(VariableNames, ArgumentWithANameAlreadyIsReportedAndRenamed) {
    Start(KEL_LANGUAGE_VB);
    Argument arg;
    arg.mode = ARG_OUT;
    arg.type = Orv::Kel::kel_tag_type();
    arg.name = "body";
    arg.text = SM_string_copy_persistent("old");
    basalt_test::ClearReports();
    kel_new_arg_variable_name(arg);
    EXPECT_EQ(std::string(arg.text), "body1");
    SM_free(arg.text);
    arg.text = nullptr;
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"trying to reallocate var for arg -1 in "});
}

// An object that already has an expression ("selected") gets a new variable declared with that
// expression as its value. Tag 0 and an object with no expression leave the journal untouched, as
// the single Dim in the result shows.
TEST_F(VariableNames, NewVariableForAnObjectFollowsTheSameRule) {
    Start(KEL_LANGUAGE_VB);
    unsigned item = 0;
    Make("A.Item2", &item);
    kel_set_tag_variable("selected", item, nullptr, nullptr);
    KEL_associate_new_var_to_object(item);
    EXPECT_EQ(Take(KEL_ask_variable_of_object(item)), "item2_1");
    KEL_associate_new_var_to_object(0); // nothing
    unsigned unnamed = 0;
    Make("A.Item", &unnamed);
    KEL_associate_new_var_to_object(unnamed); // no expression: nothing
    EXPECT_EQ(KEL_ask_variable_of_object(unnamed), nullptr);
    EXPECT_EQ(Stop(), "Dim item2_1 As A.Item2 = selected\n\n");
}

class NullVariables : public NamingTest {};

// The dot of A.B becomes "_" in the null variable's name, which is declared only on first use.
// With no class, the plain null literal is written. A new journal declares it again, and C# adds
// the QXOpen namespace.
TEST_F(NullVariables, DeclaredOncePerJournal) {
    Start(KEL_LANGUAGE_VB);
    EXPECT_EQ(Expression("A.B", 0), "nullA_B");
    EXPECT_EQ(Expression("A.B", 0), "nullA_B");
    EXPECT_EQ(Expression(nullptr, 0), "Nothing");
    EXPECT_EQ(Stop(), "Dim nullA_B As A.B = Nothing\n\n");
    Start(KEL_LANGUAGE_CS);
    EXPECT_EQ(Expression("A.B", 0), "nullA_B");
    EXPECT_EQ(Stop(), "    QXOpen.A.B nullA_B = null;\n");
}

class TagExpressions : public NamingTest {};

// A Note is no Features.Feature in the class tree, so a marker text is given in place of an
// expression.
TEST_F(TagExpressions, WrongClassIsATypeCheckFailure) {
    Start(KEL_LANGUAGE_VB);
    unsigned note = 0;
    Make("Annotations.Note", &note);
    EXPECT_EQ(Expression("Features.Feature", note), "** type check failed **");
}

// The host's debug name of an object is any text: a line break in it stays
// inside the comment.
TEST_F(TagExpressions, ObjectNameWithALineBreakStaysInTheComment) {
    // The registered class name holds a line break. The journal class is set so that an expression
    // is attempted; when it fails, the name is written in a comment whose every line starts with
    // "' ", followed by the tag.
    const int odd = basalt_test::RegisterTestClass("Odd\nSystem.Environment.Exit(1)",
                                                   "Orv::OM::TaggedObject");
    ASSERT_GT(odd, 0);
    auto *object = static_cast<basalt_test::SidObject *>(OM_create_object(odd));
    ASSERT_NE(object, nullptr);
    object->config().has_journal_class = true;
    object->config().journal_class = "Features.Feature";
    const unsigned tag = OM_ask_object_tag(object);
    Start(KEL_LANGUAGE_VB);
    EXPECT_EQ(Expression("Features.Feature", tag), "Nothing");
    EXPECT_EQ(Stop(), "' can not output code to find Odd\n' System.Environment.Exit(1) " +
                          std::to_string(tag) + "\n");
}

// No journal is started, so the expression is the placeholder "X" and nothing is written.
TEST_F(TagExpressions, NotRecordingGivesX) {
    unsigned feature = 0;
    Make("Features.Feature", &feature);
    EXPECT_EQ(Expression("Features.Feature", feature), "X");
}

// Two internal errors are expected, in order, and the journal keeps only a comment naming the tag.
TEST_F(TagExpressions, DeadTagIsReportedAndWrittenAsNull) {
    Start(KEL_LANGUAGE_VB);
    unsigned feature = 0;
    Make("Features.Feature", &feature);
    ASSERT_TRUE(basalt_test::DeleteTag(feature));
    basalt_test::ClearReports();
    EXPECT_EQ(Expression("Features.Feature", feature), "Nothing");
    EXPECT_EQ(InternalErrors(),
              (std::vector<std::string>{"bad tag " + std::to_string(feature) +
                                            " passed to API routine",
                                        "Tag " + std::to_string(feature) +
                                            " resolves to NULL is it deleted?"}));
    EXPECT_EQ(Stop(), "' can not output code to find tag " + std::to_string(feature) + "\n");
}

// A chain of 70 untagged contexts lies past the walk's limit, so the walk reports and stops before
// reaching part1. The comment then names the object's C++ class.
TEST_F(TagExpressions, ContextChainDeeperThanTheWalkAllowsGivesUp) {
    Start(KEL_LANGUAGE_VB);
    unsigned anchor = 0;
    basalt_test::SidObject *top = Make("Part", &anchor);
    kel_set_tag_variable("part1", anchor, Class("Part"), nullptr);
    // 70 untagged contexts between the object and the named part.
    std::vector<basalt_test::SubObj *> chain;
    Orv::OM::MethodicObject *context = top;
    for (int i = 0; i < 70; ++i) {
        basalt_test::SubObj *sub = basalt_test::MakeSubObj();
        sub->config().context = context;
        chain.push_back(sub);
        context = sub;
    }
    unsigned body = 0;
    basalt_test::SidObject *object = Make("Body", &body);
    object->config().context = context;
    basalt_test::ClearReports();
    EXPECT_EQ(Expression("Body", body), "Nothing");
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"Context path unexpectedly deep"});
    EXPECT_EQ(Stop(), "' can not output code to find basalt_test::SidObject " +
                          std::to_string(body) + "\n");
}

// Asked as a BodyCollection, the Part tag is named through the ownership DefineAll declared; asked
// as itself, it is just its variable.
TEST_F(TagExpressions, OwnedClassIsNamedThroughItsOwner) {
    Start(KEL_LANGUAGE_VB);
    unsigned part = 0;
    Make("Part", &part);
    kel_set_tag_variable("part1", part, Class("Part"), nullptr);
    EXPECT_EQ(Expression("BodyCollection", part), "part1.Bodies");
    EXPECT_EQ(Expression("Part", part), "part1");
}

// The %s in the warning becomes the variable's name, and the warning is added as a comment after
// the statement that used the variable.
TEST_F(TagExpressions, ReplayWarningIsWrittenWithTheVariable) {
    Start(KEL_LANGUAGE_VB);
    unsigned body = 0;
    Make("Body", &body);
    kel_set_tag_variable("bodies1(2)", body, Class("Body"),
                         "WARNING: use of %s may be unreliable on replay");
    KEL_printf("%s.Blank()\n", Expression("Body", body).c_str());
    EXPECT_EQ(Stop(), "bodies1(2).Blank() ' WARNING: use of bodies1(2) may be unreliable on replay\n");
}

class PointerVariables : public NamingTest {};

// Only the address of the local is used, as the key of the table.
TEST_F(PointerVariables, ReusedMemoryOfAnotherClassIsNoted) {
    Start(KEL_LANGUAGE_VB);
    int object = 0;
    kel_set_pointer_variable("point1", &object, Class("A.Item"));
    // Rebinding the same pointer under the same class replaces the name without any report.
    kel_set_pointer_variable("point2", &object, Class("A.Item"));
    EXPECT_EQ(kel_pointer_variable(&object)->name, "point2");
    basalt_test::ClearReports();
    // A new class for a known pointer gives exactly one Note and takes the new name.
    kel_set_pointer_variable("vector1", &object, Class("A.B"));
    ASSERT_EQ(basalt_test::Reports().size(), 1u);
    EXPECT_EQ(basalt_test::Reports()[0].kind, basalt_test::ReportKind::Note);
    EXPECT_NE(basalt_test::Reports()[0].text.find(
                  "was deleted and its memory reused without recording the dispose in the journal"),
              std::string::npos);
    EXPECT_EQ(kel_pointer_variable(&object)->name, "vector1");
    // The null pointer maps to an entry named with the language's null literal, and a forgotten
    // pointer has no entry at all.
    EXPECT_EQ(kel_pointer_variable(nullptr)->name, "Nothing");
    kel_forget_pointer_variable(&object);
    EXPECT_EQ(kel_pointer_variable(&object), nullptr);
}

// Runs without the fixture. An unknown request answers 0 with an internal error, and after the
// static tags are set, the session and part-collection requests answer the first and second of
// them.
TEST(CannedTags, UnknownRequestIsReported) {
    basalt_test::ClearReports();
    EXPECT_EQ(KEL_get_canned_tag(static_cast<KEL_canned_tag_t>(6)), 0u);
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"request for unknown tag 6"});
    KEL_set_static_session_tags(11, 12, 13, 14, 15);
    EXPECT_EQ(KEL_get_canned_tag(KEL_CANNED_SESSION), 11u);
    EXPECT_EQ(KEL_get_canned_tag(KEL_CANNED_PART_COLLECTION), 12u);
}

} // namespace
} // namespace naming_test
