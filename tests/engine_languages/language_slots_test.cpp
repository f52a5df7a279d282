// The expressions and statements of the C++ and Java back-ends, slot by
// slot, in tables per language; the type names of the C# back-end.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "basalt/sm.h"
#include "engine/journal/emitter.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/java_language.hpp"
#include "journal_fixture.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/types.hpp"

namespace languages_test {
namespace {

using journal_test::JournalTest;
using Orv::Kel::LanguageFns;

// The text of a slot that answers a string (freed here); "<null>" for null.
std::string Answer(char *text) {
    // The text is copied before SM_free, so the result outlives the slot's buffer. A null answer
    // becomes "<null>", which is what the tables expect where a slot gives no text.
    std::string result = text != nullptr ? text : "<null>";
    SM_free(text);
    return result;
}

// One row per slot form. slot labels failures, call runs the slot on the current language's
// function table and returns its string, and cpp and java hold the expected answers.
struct ExpressionCase {
    const char *slot;
    std::function<char *(LanguageFns &)> call;
    const char *cpp;
    const char *java;
};

// The rows show the contrasts between the two forms: C++ uses dynamic_cast and -> chains; Java
// writes dotted types with a lower-case qxopen package, starts getters and identifiers lower-case
// (UVParameter gives uvparameter()), and casts with parentheses. The C++ default-construct row
// expects a null answer.
const ExpressionCase kExpressions[] = {
    {"CastExpression", [](LanguageFns &l) { return l.CastExpression("obj", "Features.Feature"); },
     "dynamic_cast<Features::Feature *>(obj)", "((qxopen.features.Feature)obj)"},
    {"CastExpression plain", [](LanguageFns &l) { return l.CastExpression("obj", "Point3d"); },
     "dynamic_cast<Point3d *>(obj)", "((Point3d)obj)"},
    {"PropertyGetterName", [](LanguageFns &l) { return l.PropertyGetterName("Name"); }, "Name()",
     "name()"},
    {"PropertyGetterName upper run",
     [](LanguageFns &l) { return l.PropertyGetterName("UVParameter"); }, "UVParameter()",
     "uvparameter()"},
    {"PropertyChainExpression",
     [](LanguageFns &l) { return l.PropertyChainExpression("workPart.Preferences.Modeling"); },
     "workPart->Preferences()->Modeling()", "workPart.preferences().modeling()"},
    {"PropertyChainExpression call",
     [](LanguageFns &l) { return l.PropertyChainExpression("WorkPart.Layers.GetWork()"); },
     "WorkPart->Layers()->GetWork()()", "workPart.layers().getWork()"},
    {"PropertyChainExpression one",
     [](LanguageFns &l) { return l.PropertyChainExpression("workPart"); }, "workPart",
     "workPart"},
    {"DefaultConstructExpression",
     [](LanguageFns &l) { return l.DefaultConstructExpression("Geometry.Point3d"); }, "<null>",
     "new qxopen.geometry.Point3d()"},
    {"MemberIdentifier",
     [](LanguageFns &l) { return l.MemberIdentifier("ModifyOriginalPath"); },
     "ModifyOriginalPath", "modifyOriginalPath"},
    {"Identifier", [](LanguageFns &l) { return l.Identifier("MarkId1"); }, "MarkId1",
     "markId1"},
};

// No journal is started here. Each pass sets the journal language, after which kel_language()
// gives that language's slots, and these rows read their returned strings.
TEST(LanguageExpressions, EachLanguageAnswersItsForm) {
    for (KEL_journal_language_t language : {KEL_LANGUAGE_CPP, KEL_LANGUAGE_JAVA}) {
        KEL_set_journal_language(language);
        for (const ExpressionCase &c : kExpressions) {
            const char *expected = language == KEL_LANGUAGE_CPP ? c.cpp : c.java;
            EXPECT_EQ(Answer(c.call(kel_language())), expected)
                << c.slot << (language == KEL_LANGUAGE_CPP ? " (C++)" : " (Java)");
        }
    }
}

TEST(JavaTypeNames, PackagePartIsLowerCasedUpToTheFirstClass) {
    KEL_create_class("Features.FeatureCollection", nullptr);
    KEL_create_class("Session", nullptr);
    struct Case {
        const char *name;
        const char *java;
    };
    const Case cases[] = {
        {"Session.UndoMarkId", "int"},
        {"Point3d", "Point3d"},
        {"Features.FeatureCollection.CreateData", "qxopen.features.FeatureCollection.CreateData"},
        {"Assemblies.Sub.Thing", "qxopen.assemblies.sub.Thing"},
        {"Session.MarkVisibility", "qxopen.Session.MarkVisibility"},
    };
    std::string room;
    for (const Case &c : cases)
        EXPECT_EQ(kel_java_type_name(c.name, room), c.java) << c.name;
    // These expectations put an underscore only where a capital follows a lower-case letter, so
    // FeatureType gives FEATURE_TYPE while UVGrid2D gives UVGRID2D.
    EXPECT_EQ(kel_java_enum_member("FeatureType"), "FEATURE_TYPE");
    EXPECT_EQ(kel_java_enum_member("Invisible"), "INVISIBLE");
    EXPECT_EQ(kel_java_enum_member("UVGrid2D"), "UVGRID2D");
    EXPECT_EQ(kel_java_enum_member("PointOnCurve"), "POINT_ON_CURVE");
}

// C# names a dotted class in the QXOpen namespace and a plain one as it is,
// in every slot that names a type, whatever the name before it was.
TEST_F(JournalTest, CsTypeNamesLiveInTheQXOpenNamespace) {
    // write calls one slot on the C# table, and expected is the text captured during that call.
    struct Case {
        std::function<void(LanguageFns &)> write;
        const char *expected;
    };
    // A null type writes an empty type name before the space. A negative enum value gets
    // parentheses, as in (QXOpen.Features.Kind)(-2), while 2 stays bare.
    const Case cases[] = {
        {[](LanguageFns &l) { l.DeclareVariable("t", "Assemblies.Sub.Thing", nullptr); },
         "QXOpen.Assemblies.Sub.Thing t;\n"},
        {[](LanguageFns &l) { l.DeclareVariable("same", "bool", nullptr); }, "bool same;\n"},
        {[](LanguageFns &l) { l.DeclareVariable("p", "Geometry.Point", "q"); },
         "QXOpen.Geometry.Point p = q;\n"},
        {[](LanguageFns &l) { l.DeclareArray("ids", "int", 2, 0); }, "int[] ids = new int[2];\n"},
        {[](LanguageFns &l) { l.DeclareNewObject("p", "Geometry.Point3d"); },
         "QXOpen.Geometry.Point3d p = new QXOpen.Geometry.Point3d"},
        {[](LanguageFns &l) { l.EnumMemberExpression("Session.MarkVisibility", "Invisible"); },
         "QXOpen.Session.MarkVisibility.Invisible"},
        {[](LanguageFns &l) { l.EnumValueExpression("Features.Kind", -2); },
         "(QXOpen.Features.Kind)(-2)"},
        {[](LanguageFns &l) { l.EnumValueExpression("Kind", 2); }, "(Kind)2"},
        {[](LanguageFns &l) { l.DeclareVariable("x", nullptr, nullptr); }, " x;\n"},
    };
    // StartJournal comes before the captures, since the slots write into the journal it opens.
    // CastExpression answers a string instead, so it is read with Answer.
    StartJournal(KEL_LANGUAGE_CS, KEL_FILE_FORMAT_ASCII, "j.cs");
    for (const Case &c : cases)
        EXPECT_EQ(Captured([&] { c.write(kel_language()); }), c.expected);
    EXPECT_EQ(Answer(kel_language().CastExpression("obj", "Features.Feature")),
              "((QXOpen.Features.Feature)obj)");
    EXPECT_EQ(Answer(kel_language().CastExpression("obj", "Point3d")), "((Point3d)obj)");
}

// Re-creates colours: the journal calls Colors.Find on the owner.
class ColorCreator : public Orv::Kel::IdClassObjectCreator {
public:
    // Keeps the two pointers without copying them, so the strings must outlive the creator; every
    // use here passes literals.
    ColorCreator(const char *method, const char *class_name)
        : m_method(method), m_className(class_name) {}
    const char *GetCreatorMethod() override { return m_method; }
    // Writes the value as decimal text, so 3 gives "3", which appears as the Find argument in the
    // expected texts.
    char *GetCreatorMethodArgs(int value) override { return SM_sprintf("%d", value); }
    // With owner 0, the expected texts write the owner as NULL in C++ and null in Java.
    unsigned GetCreatorOwningObject() override { return 0; }
    const char *GetCreatorClassName() override { return m_className; }

private:
    const char *m_method;
    const char *m_className;
};

// Like ExpressionCase, except that write calls a slot for its output, and that output is compared
// as captured text.
struct StatementCase {
    const char *slot;
    std::function<void(LanguageFns &)> write;
    const char *cpp;
    const char *java;
};

// Notable rows: WritePropertySet drops Is only before a capital (IsActive gives SetActive, while
// Island and Is keep it); DeclareArray with size -1 is unsized; Java fills a Point3d array with a
// loop of new Point3d(); Session.UndoMarkId is a plain int in Java; and DeclareNewObject writes
// only the start of the declaration.
const StatementCase kStatements[] = {
    {"DeclareSingleton", [](LanguageFns &l) { l.DeclareSingleton("theUI", "UI"); },
     "UI *theUI = UI::GetUI();\n\n", "UI theUI = (UI)SessionFactory.get(\"UI\");\n\n"},
    {"DeclareVariable", [](LanguageFns &l) { l.DeclareVariable("n", "int", "3"); },
     "int n(3);\n", "int n = 3;\n"},
    {"DeclareVariable bare", [](LanguageFns &l) { l.DeclareVariable("p", "Geometry.Point", nullptr); },
     "Geometry::Point p;\n", "qxopen.geometry.Point p;\n"},
    {"DeclareVariable nested",
     [](LanguageFns &l) { l.DeclareVariable("t", "Assemblies.Sub.Thing", nullptr); },
     "Assemblies::Sub::Thing t;\n", "qxopen.assemblies.sub.Thing t;\n"},
    {"DeclarePointerVariable",
     [](LanguageFns &l) { l.DeclarePointerVariable("body1", "Features.Body", "x"); },
     "Features::Body *body1(x);\n", "qxopen.features.Body body1 = x;\n"},
    {"DeclareArray unsized", [](LanguageFns &l) { l.DeclareArray("ids", "int", -1, 0); },
     "std::vector<int> ids;\n", "int [] ids ;\n"},
    {"DeclareArray of structs", [](LanguageFns &l) { l.DeclareArray("pts", "Point3d", 2, 3); },
     "std::vector<Point3d> pts(2);\n",
     "Point3d [] pts  = new Point3d[2];\n"
     "for( int tmp_idx = 0; tmp_idx < 2; ++tmp_idx )\n   pts[tmp_idx] = new Point3d();\n"},
    {"DeclarePointerArray",
     [](LanguageFns &l) { l.DeclarePointerArray("bodies", "Features.Body", 2); },
     "std::vector<Features::Body *> bodies(2);\n",
     "qxopen.features.Body [] bodies  = new qxopen.features.Body[2];\n"},
    {"DeclareNewObject", [](LanguageFns &l) { l.DeclareNewObject("p", "Geometry.Point3d"); },
     "Geometry::Point3d p", "qxopen.geometry.Point3d p = new qxopen.geometry.Point3d"},
    {"AssignArrayElement", [](LanguageFns &l) { l.AssignArrayElement("ids", 1, "7"); },
     "ids[1] = 7;\n", "ids[1] = 7;\n"},
    {"EnumMemberExpression",
     [](LanguageFns &l) { l.EnumMemberExpression("Session.MarkVisibility", "Invisible"); },
     "Session::MarkVisibilityInvisible", "qxopen.session.MarkVisibility.INVISIBLE"},
    {"EnumMemberExpression undotted",
     [](LanguageFns &l) { l.EnumMemberExpression("FeatureKind", "FeatureType"); },
     "FeatureKindFeatureType", "FeatureKind.FEATURE_TYPE"},
    {"EnumValueExpression", [](LanguageFns &l) { l.EnumValueExpression("Features.Kind", 2); },
     "Features::Kind(2)", "qxopen.features.Kind.valueOf(2)"},
    {"EnumValueExpression undo mark",
     [](LanguageFns &l) { l.EnumValueExpression("Session.UndoMarkId", 7); },
     "Session::UndoMarkId(7)", "7"},
    {"EnumValueExpression untyped", [](LanguageFns &l) { l.EnumValueExpression(nullptr, 5); },
     "5", "5"},
    {"WriteConcatenation", [](LanguageFns &l) { l.WriteConcatenation(); }, " + ", " + "},
    {"WritePropertySet Is", [](LanguageFns &l) { Argument a; l.WritePropertySet("IsActive", a); },
     "SetActive();\n", "setActive();\n"},
    {"WritePropertySet Island",
     [](LanguageFns &l) { Argument a; l.WritePropertySet("Island", a); }, "SetIsland();\n",
     "setIsland();\n"},
    {"WritePropertySet bare Is", [](LanguageFns &l) { Argument a; l.WritePropertySet("Is", a); },
     "SetIs();\n", "setIs();\n"},
    {"WriteDispose without subject", [](LanguageFns &l) { l.WriteDispose(); }, "delete <NULL>;",
     "<null>.dispose()"},
    {"WritePrintTestData", [](LanguageFns &l) { l.WritePrintTestData("body1", false); },
     "if (body1 != NULL)\n   body1->PrintTestData(\"body1\", __LINE__);\n",
     "body1.printTestData(\"body1\");\n"},
    {"WritePrintTestData tagged", [](LanguageFns &l) { l.WritePrintTestData("body1", true); },
     "if (body1 != NULL)\n   ((TaggedObject*) body1)->PrintTestData(\"body1\", __LINE__);\n",
     "((TaggedObject) body1).printTestData(\"body1\");\n"},
    {"DeclareUndoMark null", [](LanguageFns &l) { l.DeclareUndoMark("MarkId1", nullptr); },
     "Session::UndoMarkId MarkId1 = theSession->SetUndoMark(Session::MarkVisibilityInvisible, "
     "NULL);\n",
     "int markId1 = theSession.setUndoMark(Session.MarkVisibility.INVISIBLE, null);\n"},
    {"WriteDeleteUndoMark", [](LanguageFns &l) { l.WriteDeleteUndoMark("MarkId1", "M"); },
     "theSession->DeleteUndoMark(MarkId1, \"M\");\n",
     "theSession.deleteUndoMark(markId1, \"M\");\n"},
    {"WriteDeleteUndoMark null", [](LanguageFns &l) { l.WriteDeleteUndoMark("MarkId1", nullptr); },
     "theSession->DeleteUndoMark(MarkId1, NULL);\n", "theSession.deleteUndoMark(markId1, null);\n"},
    {"WriteSetUndoMark", [](LanguageFns &l) { l.WriteSetUndoMark("MarkId1", "M"); },
     "MarkId1 = theSession->SetUndoMark(Session::MarkVisibilityInvisible, \"M\");\n",
     "markId1 = theSession.setUndoMark(Session.MarkVisibility.INVISIBLE, \"M\");\n"},
    {"WriteSetUndoMark null", [](LanguageFns &l) { l.WriteSetUndoMark("MarkId1", nullptr); },
     "MarkId1 = theSession->SetUndoMark(Session::MarkVisibilityInvisible, NULL);\n",
     "markId1 = theSession.setUndoMark(Session.MarkVisibility.INVISIBLE, null);\n"},
    {"WriteUndoToMark", [](LanguageFns &l) { l.WriteUndoToMark("MarkId1", "M"); },
     "theSession->UndoToMark(MarkId1, \"M\");\n", "theSession.undoToMark(markId1, \"M\");\n"},
    {"WriteUndoToMark null", [](LanguageFns &l) { l.WriteUndoToMark("MarkId1", nullptr); },
     "theSession->UndoToMark(MarkId1, NULL);\n", "theSession.undoToMark(markId1, null);\n"},
    {"WriteLogLine", [](LanguageFns &l) { l.WriteLogLine("say \"hi\"\n"); },
     "theSession->LogFile()->WriteLine(\"say \\\"hi\\\"\\n\");\n",
     "theSession.logFile().writeLine(\"say \\\"hi\\\"\\n\");\n"},
    {"WriteHistoryModeCheck", [](LanguageFns &l) { l.WriteHistoryModeCheck(nullptr); },
     "\nif ( !workPart->Preferences()->Modeling()->GetHistoryMode() )\n{\n"
     "    throw QXException::Create(\"Create or edit of a Feature was recorded in History "
     "Mode but playback is in History-Free Mode.\");\n}\n\n",
     "\nif ( !workPart.preferences().modeling().getHistoryMode() )\n{\n"
     "    throw QXException.create(\"Create or edit of a Feature was recorded in History "
     "Mode but playback is in History-Free Mode.\");\n}\n\n"},
    {"WriteIdClassValue",
     [](LanguageFns &l) {
         // The creator lives on the lambda's stack, so it exists only during the WriteIdClassValue
         // call. Its method "Colors.Find" is written as the getter Colors() followed by Find.
         ColorCreator creator("Colors.Find", "Colors.ColorManager");
         l.WriteIdClassValue(3, &creator);
     },
     "NULL->Colors()->Find(3)", "null.colors().find(3)"},
    {"WriteIdClassValue without member path",
     [](LanguageFns &l) {
         // A method with no dot is called directly on the owner.
         ColorCreator creator("Find", "Colors.ColorManager");
         l.WriteIdClassValue(3, &creator);
     },
     "NULL->Find(3)", "null.find(3)"},
};

// Combines the journal fixture with a language parameter, so every statement row runs once for
// each language.
class LanguageStatements : public JournalTest,
                           public ::testing::WithParamInterface<KEL_journal_language_t> {};

// The creator class is registered before the journal starts, as in the test below. All rows write
// into one journal in table order, so each capture must hold only that row's text for its check to
// pass.
TEST_P(LanguageStatements, EachSlotWritesItsStatement) {
    const KEL_journal_language_t language = GetParam();
    KEL_create_class("Colors.ColorManager", nullptr);
    StartJournal(language, KEL_FILE_FORMAT_ASCII, language == KEL_LANGUAGE_CPP ? "j.cxx" : "J.java");
    for (const StatementCase &c : kStatements) {
        const char *expected = language == KEL_LANGUAGE_CPP ? c.cpp : c.java;
        EXPECT_EQ(Captured([&] { c.write(kel_language()); }), expected) << c.slot;
    }
}

// The name generator gives the two instances the suffixes Cpp and Java in place of parameter
// indices.
INSTANTIATE_TEST_SUITE_P(CppAndJava, LanguageStatements,
                         ::testing::Values(KEL_LANGUAGE_CPP, KEL_LANGUAGE_JAVA),
                         [](const ::testing::TestParamInfo<KEL_journal_language_t> &info) {
                             return std::string(info.param == KEL_LANGUAGE_CPP ? "Cpp" : "Java");
                         });

// The C++ journal includes the header of the class that re-creates an id
// value; a creator naming a class nobody registered is written all the same.
TEST_F(JournalTest, CppIdClassValueMarksTheCreatorClassUsed) {
    // KEL_create_class returns the class record whose used flag is checked below.
    KEL_type_class_s *manager = KEL_create_class("Colors.ColorManager", nullptr);
    StartJournal(KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "j.cxx");
    // used is cleared after StartJournal, so the check below reflects only the write.
    manager->used = 0;
    ColorCreator registered("Colors.Find", "Colors.ColorManager");
    // This creator names a class that was never created.
    ColorCreator unregistered("Colors.Find", "NoSuchColorManager");

    EXPECT_EQ(Captured([&] { kel_language().WriteIdClassValue(4, &registered); }),
              "NULL->Colors()->Find(4)");
    // Writing with the registered creator marks its class as used.
    EXPECT_EQ(manager->used, 1);
    // The unregistered creator gives the same form of text, and no record exists for it to mark.
    EXPECT_EQ(Captured([&] { kel_language().WriteIdClassValue(5, &unregistered); }),
              "NULL->Colors()->Find(5)");
}

} // namespace
} // namespace languages_test
