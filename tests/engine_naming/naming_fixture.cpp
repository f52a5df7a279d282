/*
 * Gives the naming tests their journal classes, fixture methods and report filters. DefineAll
 * creates every test class once, parents before children, and is reached either through the
 * per-short-name FileInitializer entries or through Class() and NamingTest::SetUp. The objects a
 * test makes come from the basalt test object manager, and Make hands back the tag the journal
 * knows them by. Start opens an ASCII journal in the chosen language, and Stop cuts it down with
 * Body to just the statements the test wrote. Expression wraps kel_ask_tag_expression so that
 * callers get an owned std::string.
 */
#include "naming_fixture.hpp"

#include <cstring>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/naming/journal_variables.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/registry.hpp"

namespace naming_test {

namespace {

// A journal class name and the name of its parent, passed as-is to KEL_create_class.
struct ClassDef {
    const char *name;
    const char *parent;
};

// Parents before children.
const ClassDef kClasses[] = {
    {"TaggedObject", "Object"},
    {"QXObject", "TaggedObject"},
    {"Session", "TaggedObject"},
    {"PartCollection", "TaggedObject"},
    {"BasePart", "QXObject"},
    {"Part", "BasePart"},
    {"Sketch", "QXObject"},
    {"UI", "TaggedObject"},
    {"Features.Feature", "QXObject"},
    {"Features.BodyFeature", "Features.Feature"},
    {"Body", "QXObject"},
    {"BodyCollection", "TaggedObject"},
    {"Annotations.Note", "TaggedObject"},
    {"A.Item", "QXObject"},
    {"A.Item2", "QXObject"},
    {"A.B", "QXObject"},
    {"TaggedObjectList", "TaggedObject"},
    {"Features.BodyList", "TaggedObject"},
};

// Keeps the definitions to one pass per process, because every binding file, Class() and each
// SetUp all call DefineAll.
bool g_defined = false;

// The template class and the ownership both need classes from the loop to exist first. The
// ownership gives Part a way to name its BodyCollection through "Bodies", which is how
// "part1.Bodies" and "workPart.Bodies" arise.
void DefineAll() {
    if (g_defined)
        return;
    g_defined = true;
    for (const ClassDef &def : kClasses)
        KEL_create_class(def.name, def.parent);
    KEL_lookup_or_create_template_class("Features.BodyList", "TaggedObjectList", "Body");
    KEL_declare_ownership(KEL_lookup_class("Part"), KEL_lookup_class("BodyCollection"), "Bodies");
}

// Does nothing, because the classes stay defined for the whole run.
void TermAll() {}

// One binding file per short name, as the generated bindings register them.
Orv::Kel::FileInitializer g_files[] = {
    {"TaggedObject", DefineAll, TermAll},   {"QXObject", DefineAll, TermAll},
    {"Session", DefineAll, TermAll},        {"PartCollection", DefineAll, TermAll},
    {"BasePart", DefineAll, TermAll},       {"Part", DefineAll, TermAll},
    {"Sketch", DefineAll, TermAll},         {"UI", DefineAll, TermAll},
    {"Feature", DefineAll, TermAll},        {"BodyFeature", DefineAll, TermAll},
    {"Body", DefineAll, TermAll},           {"BodyCollection", DefineAll, TermAll},
    {"Note", DefineAll, TermAll},           {"Item", DefineAll, TermAll},
    {"Item2", DefineAll, TermAll},          {"B", DefineAll, TermAll},
    {"TaggedObjectList", DefineAll, TermAll}, {"BodyList", DefineAll, TermAll},
};

// Keeps the texts of one report kind, in the order they were reported.
std::vector<std::string> texts_of(basalt_test::ReportKind kind) {
    std::vector<std::string> texts;
    for (const basalt_test::Report &report : basalt_test::Reports()) {
        if (report.kind == kind)
            texts.push_back(report.text);
    }
    return texts;
}

} // namespace

// Defines the classes first, so a lookup also works in a test that has not run the fixture's
// SetUp.
KEL_type_class_s *Class(const char *name) {
    DefineAll();
    return KEL_lookup_class(name);
}

// Drops every '\r', then takes the text after the first session declaration and before the last
// epilogue marker of that language.
std::string Body(const std::string &journal, KEL_journal_language_t language) {
    std::string text;
    for (char c : journal) {
        if (c != '\r')
            text += c;
    }
    const std::string head = language == KEL_LANGUAGE_CS
                                 ? "Session theSession = Session.GetSession();\n"
                                 : "Dim theSession As Session = Session.GetSession()\n";
    const std::string tail = language == KEL_LANGUAGE_CS ? "\n  }\n  public static int"
                                                         : "\nEnd Sub\n";
    const size_t start = text.find(head);
    const size_t end = text.rfind(tail);
    // A missing marker, or an epilogue that starts inside the head, returns the whole journal in a
    // marker string so the failing EXPECT shows it; without the check the substr length would
    // underflow.
    if (start == std::string::npos || end == std::string::npos || end < start + head.size())
        return "<no body in: " + text + ">";
    std::string body = text.substr(start + head.size(), end - start - head.size());
    // The epilogue's blank line carries the indentation.
    while (!body.empty() && body.back() == ' ')
        body.pop_back();
    return body;
}

std::vector<std::string> InternalErrors() { return texts_of(basalt_test::ReportKind::Internal); }
std::vector<std::string> Assertions() { return texts_of(basalt_test::ReportKind::Assertion); }

// The journal fixture is set up before the classes are defined.
void NamingTest::SetUp() {
    journal_test::JournalTest::SetUp();
    DefineAll();
}

// The tag is written only when the caller passes somewhere to put it.
basalt_test::SidObject *NamingTest::Make(const char *journal_class, unsigned *tag) {
    basalt_test::SidObject *object = basalt_test::MakeSidObject(journal_class);
    if (tag != nullptr)
        *tag = OM_ask_object_tag(object);
    return object;
}

// The file extension follows the language, and the language is kept so that Stop knows which
// markers to search for.
void NamingTest::Start(KEL_journal_language_t language) {
    m_language = language;
    StartJournal(language, KEL_FILE_FORMAT_ASCII,
                 language == KEL_LANGUAGE_CS ? "journal.cs" : "journal.vb");
}

std::string NamingTest::Stop() { return Body(StopJournal(), m_language); }

// A null class means no class check; a null result becomes "<null>" so it can be compared, and the
// returned buffer is freed here.
std::string NamingTest::Expression(const char *expected, unsigned tag) {
    char *text = kel_ask_tag_expression(expected != nullptr ? Class(expected) : nullptr, tag);
    std::string result = text != nullptr ? text : "<null>";
    SM_free(text);
    return result;
}

} // namespace naming_test
