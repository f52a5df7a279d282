// The printing passes of recorded autotest journals: the mark statements of
// each pass in the journal, the host's undo marks, and the objects in the
// test log (parsed with libxml2).
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Defined only when the build runs under AddressSanitizer, where the leak checker's interface
// header is available; the faulting-print test uses it to pause leak checking while the print's
// skipped destructors leave their memory behind.
#define KEL_TEST_LSAN 1
#endif
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/om.hpp"
#include "basalt/testing.h"
#include "fake_host/fake_host.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/bindings.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/keltest_classes.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/language.h"
#include "kelcore/test_print.hpp"
#include "print_fixture.hpp"

namespace print_test {
namespace {

using Orv::Kel::Autotest;
namespace Mode = Orv::Kel::AutotestMode;

// Adds journal recording to PrintSession: Start opens a journal in one language and print mode,
// Touch records one call that reports modified objects, and Stop ends recording and returns the
// journal text. Every test calls Start before anything it expects to be journalled.
class PrintPasses : public PrintSession {
protected:
    // Autotest, validation mode, language and ASCII format are all set before the journal file is
    // named and recording is switched on. The log path comes from the journal name without its
    // extension, so "j.vb" in the test directory gives "<dir>/j--master.xml".
    void Start(KEL_journal_language_t language, const char *name, Mode::Level mode) {
        Autotest::Enable(true);
        Autotest::SetValidationMode(mode);
        KEL_set_journal_language(language);
        KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
        m_journal = PathOf(name);
        KEL_set_journal_file(m_journal.c_str());
        // This state starts recording. Stop resets to the default-constructed state, and the later
        // tests show that is the point where the close pass is written.
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
        const std::string stem = m_journal.substr(0, m_journal.rfind('.'));
        m_log = stem + "--master.xml";
    }
    // Resetting the state ends the journal first: in PrintAtClose mode the close pass and its undo
    // mark appear only after this, so the file must be read afterwards.
    std::string Stop() {
        KEL_set_journal_state(Orv::Kel::JournalState());
        return ReadFile(m_journal);
    }
    // A recorded call on the widget that reports the objects modified.
    void Touch(unsigned subject, std::vector<unsigned> modified) {
        // The call is "Touch" on the widget class, with the subject as its this and no other
        // arguments. Objects are reported as updated after the arguments end and before the call
        // ends. That is what makes PrintAfterEachCall write an update pass right after the call
        // statement. Tags are passed through as given, duplicates included.
        KEL_start_call(WidgetClass(), "Touch", nullptr);
        KEL_this(subject);
        KEL_end_of_arguments();
        for (unsigned tag : modified)
            KEL_log_object_updated(
                dynamic_cast<Orv::OM::MethodicObject *>(fake_host::ObjectOf(tag)));
        KEL_end_call(0);
    }
    std::string m_journal, m_log;
};

// Where each expected piece stands in the text (npos when missing), in order.
void ExpectInOrder(const std::string &text, const std::vector<std::string> &pieces) {
    // Each piece is searched for from the end of the previous match, so pieces must occur in this
    // order without overlapping, though other text may lie between them. For text "abab" and
    // pieces {"b","a"}, "b" is found at 1, the search resumes at 2, and "a" is found at 2. A
    // failed ASSERT returns from this helper only, and the calling test goes on.
    std::size_t from = 0;
    for (const std::string &piece : pieces) {
        const std::size_t at = text.find(piece, from);
        ASSERT_NE(at, std::string::npos) << "missing after offset " << from << ":\n"
                                         << piece << "\nin:\n"
                                         << text;
        from = at + piece.size();
    }
}

// Three passes in one journal. Touch's update pass reports widget2 twice and the excluded widget3
// once. The request pass asks for tag 0 and widget1. The close pass covers every named object that
// is not excluded, including the piece named with no class. The host marks are numbered 1, 2 and 3
// in that order.
TEST_F(PrintPasses, VisualBasicJournalPrintsAtEveryPass) {
    Start(KEL_LANGUAGE_VB, "j.vb", Mode::PrintAfterEachCall);
    const unsigned w1 = fake_host::NewObject("Widget");
    const unsigned w2 = fake_host::NewObject("Widget");
    const unsigned hidden = fake_host::NewObject("Widget");
    const unsigned piece = fake_host::NewObject("Piece");
    Name(w1, "widget1", WidgetClass());
    Name(w2, "widget2", WidgetClass());
    Name(hidden, "widget3", WidgetClass());
    Name(piece, "piece1", nullptr);
    KEL_exclude_from_autotest_print(hidden);
    Touch(w1, {w2, w2, hidden});
    // Tag 0 yields no print statement, so the request pass prints widget1 alone.
    unsigned asked[] = {0, w1};
    KEL_JournalPrintTestData(2, asked);
    const std::string text = Stop();
    ExpectInOrder(
        text,
        {"widget1.Touch()\r\n",
         "theSession.LogFile.WriteLine(\"-----------------------------------------------"
         "----------------\")\r\n",
         "theSession.LogFile.WriteLine(\"Objects modified in update\")\r\n",
         "autotestUpdateUndoMarkId = theSession.SetUndoMark(Session.MarkVisibility.Invisible, "
         "\"autotestUpdateUndoMark\")\r\n",
         "widget2.PrintTestData(\"widget2\")\r\n",
         "theSession.UndoToMark(autotestUpdateUndoMarkId, \"autotestUpdateUndoMark\")\r\n",
         "theSession.DeleteUndoMark(autotestUpdateUndoMarkId, \"autotestUpdateUndoMark\")\r\n",
         "theSession.LogFile.WriteLine(\"End objects modified in update\")\r\n",
         "theSession.LogFile.WriteLine(\"-----------------------------------------------"
         "----------------\")\r\n",
         "theSession.LogFile.WriteLine(\"\")\r\n",
         "validateUndoMarkId = theSession.SetUndoMark(Session.MarkVisibility.Invisible, "
         "\"ValidateUndoMark\")\r\n",
         "widget1.PrintTestData(\"widget1\")\r\n",
         "theSession.UndoToMark(validateUndoMarkId, \"ValidateUndoMark\")\r\n",
         "theSession.DeleteUndoMark(validateUndoMarkId, \"ValidateUndoMark\")\r\n",
         "Dim autotestUndoMarkId As Session.UndoMarkId = theSession.SetUndoMark("
         "Session.MarkVisibility.Invisible, \"AutotestUndoMark\")\r\n",
         "widget1.PrintTestData(\"widget1\")\r\n", "widget2.PrintTestData(\"widget2\")\r\n",
         "piece1.PrintTestData(\"piece1\")\r\n",
         "theSession.UndoToMark(autotestUndoMarkId, \"AutotestUndoMark\")\r\n",
         "theSession.DeleteUndoMark(autotestUndoMarkId, \"AutotestUndoMark\")\r\n",
         "theSession.CloseTestOutput()\r\n"});
    // The object reported twice was printed once by its call's pass; the
    // excluded one never.
    EXPECT_EQ(text.find("widget3.PrintTestData"), std::string::npos);
    // The log follows the passes: widget2 from the update pass, widget1 from the request, then
    // widget1, widget2 and piece1 at close. widget3 never appears, and the repeated widget2 report
    // is printed once.
    EXPECT_EQ(PrintedVariables(m_log),
              (std::vector<std::string>{"widget2", "widget1", "widget1", "widget2", "piece1"}));
    // Every mark set was undone to and deleted, in order.
    EXPECT_EQ(fake_host::UndoLog(),
              (std::vector<std::string>{"set 1", "undo 1", "delete 1", "set 2", "undo 2",
                                        "delete 2", "set 3", "undo 3", "delete 3"}));
    // Each pass removes its own mark, so none is left on the host once the journal ends.
    EXPECT_TRUE(fake_host::UndoMarks().empty());
}

// In PrintAtClose mode the Touch call gets no update pass, even though it reports its own subject
// as modified; only the close pass at Stop prints.
TEST_F(PrintPasses, CSharpJournalPrintsAtCloseOnlyInModeOne) {
    Start(KEL_LANGUAGE_CS, "j.cs", Mode::PrintAtClose);
    const unsigned w1 = fake_host::NewObject("Widget");
    Name(w1, "widget1", WidgetClass());
    Touch(w1, {w1});
    const std::string text = Stop();
    EXPECT_EQ(text.find("Objects modified in update"), std::string::npos) << text;
    ExpectInOrder(text, {"theSession.SetUndoMark(", "\"AutotestUndoMark\");\r\n",
                         "widget1.PrintTestData(\"widget1\");\r\n",
                         "theSession.UndoToMark(autotestUndoMarkId, \"AutotestUndoMark\");\r\n",
                         "theSession.DeleteUndoMark(autotestUndoMarkId, \"AutotestUndoMark\");\r\n"});
    // widget1 is printed exactly once, by the close pass, although Touch reported it.
    EXPECT_EQ(PrintedVariables(m_log), std::vector<std::string>{"widget1"});
}

// The statements of every pass in the other three languages: a call's pass
// framed by log lines, the pass on request, and the pass at close.
TEST_F(PrintPasses, EveryLanguageWritesTheStatementsOfEachPass) {
    // For each language, one printf pattern per kind of statement. Every pattern except log_line
    // takes two %s arguments, filled in order.
    struct Syntax {
        KEL_journal_language_t language;
        const char *file;
        const char *log_line;     // %s: the text
        const char *set_mark;     // %s %s: variable, mark name
        const char *declare_mark; // %s %s: variable, mark name
        const char *print;        // %s %s: variable, variable
        const char *undo;         // %s %s: variable, mark name
        const char *remove;       // %s %s: variable, mark name
    } syntaxes[] = {
        {KEL_LANGUAGE_CS, "j.cs", "theSession.LogFile.WriteLine(\"%s\");",
         "%s = theSession.SetUndoMark(Session.MarkVisibility.Invisible, \"%s\");",
         "Session.UndoMarkId %s = theSession.SetUndoMark(Session.MarkVisibility.Invisible, "
         "\"%s\");",
         "%s.PrintTestData(\"%s\");", "theSession.UndoToMark(%s, \"%s\");",
         "theSession.DeleteUndoMark(%s, \"%s\");"},
        {KEL_LANGUAGE_JAVA, "j.java", "theSession.logFile().writeLine(\"%s\");",
         "%s = theSession.setUndoMark(Session.MarkVisibility.INVISIBLE, \"%s\");",
         "int %s = theSession.setUndoMark(Session.MarkVisibility.INVISIBLE, \"%s\");",
         "%s.printTestData(\"%s\");", "theSession.undoToMark(%s, \"%s\");",
         "theSession.deleteUndoMark(%s, \"%s\");"},
        {KEL_LANGUAGE_CPP, "j.cpp", "theSession->LogFile()->WriteLine(\"%s\");",
         "%s = theSession->SetUndoMark(Session::MarkVisibilityInvisible, \"%s\");",
         "Session::UndoMarkId %s = theSession->SetUndoMark(Session::MarkVisibilityInvisible, "
         "\"%s\");",
         "%s->PrintTestData(\"%s\", __LINE__);", "theSession->UndoToMark(%s, \"%s\");",
         "theSession->DeleteUndoMark(%s, \"%s\");"},
    };
    // Fills a pattern into a 256-byte buffer. snprintf truncates anything longer, and the longest
    // pattern here with these names stays well below that. For log_line, b defaults to "" and is
    // simply not used.
    auto format = [](const char *pattern, const char *a, const char *b = "") {
        char text[256];
        std::snprintf(text, sizeof text, pattern, a, b);
        return std::string(text);
    };
    // The separator written before and after the update pass.
    const std::string rule(63, '-');
    for (const Syntax &syntax : syntaxes) {
        // All three languages run in one fixture instance, so the host's marks are cleared before
        // each journal starts.
        fake_host::ForgetUndoMarks();
        Start(syntax.language, syntax.file, Mode::PrintAfterEachCall);
        const unsigned w1 = fake_host::NewObject("Widget");
        const unsigned w2 = fake_host::NewObject("Widget");
        Name(w1, "widget1", WidgetClass());
        Name(w2, "widget2", WidgetClass());
        Touch(w1, {w2});
        unsigned asked[] = {w1};
        KEL_JournalPrintTestData(1, asked);
        const std::string text = Stop();
        // Failures from here on carry the language's file name; the trace covers only the checks
        // after it.
        SCOPED_TRACE(syntax.file);
        const char *update = "autotestUpdateUndoMarkId", *update_name = "autotestUpdateUndoMark";
        const char *validate = "validateUndoMarkId", *validate_name = "ValidateUndoMark";
        const char *close = "autotestUndoMarkId", *close_name = "AutotestUndoMark";
        // The same pass order as the VB test, without tag 0 or excluded objects. The close pass
        // declares its mark variable (declare_mark), while the update and validate passes assign
        // to one (set_mark).
        ExpectInOrder(text, {format(syntax.log_line, rule.c_str()),
                             format(syntax.log_line, "Objects modified in update"),
                             format(syntax.set_mark, update, update_name),
                             format(syntax.print, "widget2", "widget2"),
                             format(syntax.undo, update, update_name),
                             format(syntax.remove, update, update_name),
                             format(syntax.log_line, "End objects modified in update"),
                             format(syntax.log_line, rule.c_str()),
                             format(syntax.set_mark, validate, validate_name),
                             format(syntax.print, "widget1", "widget1"),
                             format(syntax.undo, validate, validate_name),
                             format(syntax.remove, validate, validate_name),
                             format(syntax.declare_mark, close, close_name),
                             format(syntax.print, "widget1", "widget1"),
                             format(syntax.print, "widget2", "widget2"),
                             format(syntax.undo, close, close_name),
                             format(syntax.remove, close, close_name)});
        // All three journal names share the stem "j", so the log path is the same every time. The
        // four expected names show the log holds only this language's passes.
        EXPECT_EQ(PrintedVariables(m_log),
                  (std::vector<std::string>{"widget2", "widget1", "widget1", "widget2"}));
        EXPECT_TRUE(fake_host::UndoMarks().empty());
    }
}

// NoPrinting mode, then autotest switched off: neither path may print or touch the host's undo
// marks.
TEST_F(PrintPasses, ModeZeroAndAutotestOffPrintNothing) {
    Start(KEL_LANGUAGE_VB, "j.vb", Mode::NoPrinting);
    const unsigned w1 = fake_host::NewObject("Widget");
    Name(w1, "widget1", WidgetClass());
    const std::string text = Stop();
    // This passes when no "UndoMark" text appears at all, or when its first appearance is a VB
    // mark declaration. Either way, no pass's SetUndoMark statement comes before it.
    EXPECT_EQ(text.find("UndoMark"), text.find("UndoMarkId As Session.UndoMarkId")) << text;
    EXPECT_EQ(text.find("PrintTestData"), std::string::npos);
    EXPECT_TRUE(fake_host::UndoLog().empty());
    // The log was closed: it is a whole document.
    EXPECT_TRUE(PrintedVariables(m_log).empty());

    // Recording already ended at Stop. With autotest disabled as well, a request pass sets no mark
    // and calls no print function.
    Autotest::Enable(false);
    unsigned asked[] = {w1};
    KEL_JournalPrintTestData(1, asked);
    EXPECT_TRUE(fake_host::UndoLog().empty());
    EXPECT_TRUE(Calls().empty());
}

// The library's own test classes: a tagged object and its sub-object, the
// sub-object printed from its pointer under its special tag.
TEST_F(PrintPasses, TestNamespaceObjectsAndTheirSubobjectsArePrintedAtClose) {
    // The library's own test classes, printed at close. The sub-object is named by the special tag
    // of its pointer, because it has no object tag of its own.
    Start(KEL_LANGUAGE_VB, "j.vb", Mode::PrintAtClose);
    Orv::KELTEST_tagged_object *tagged = Orv::KELTEST_tagged_objectFactory::make_one(0);
    ASSERT_NE(tagged, nullptr);
    tagged->new_subobject();
    // The object's tag and the sub-object's special tag are the values Name gives journal
    // variables. Both are needed, so that the close pass prints each under its own variable.
    const unsigned tag = OM_ask_object_tag(tagged);
    const unsigned sub = OM_ask_special_tag(tagged->get_subobject());
    Name(tag, "tagged1", KEL_lookup_class("KelTestNamespace.Tagged"));
    Name(sub, "subobject1", KEL_lookup_class("KelTestNamespace.Subobject"));
    const std::string text = Stop();
    ExpectInOrder(text, {"tagged1.PrintTestData(\"tagged1\")\r\n",
                         "subobject1.PrintTestData(\"subobject1\")\r\n"});
    EXPECT_EQ(PrintedVariables(m_log), (std::vector<std::string>{"tagged1", "subobject1"}));
    const std::string log = ReadFile(m_log);
    // The log records each printed object's class name as its type attribute.
    EXPECT_NE(log.find("type=\"KelTestNamespace.Tagged\""), std::string::npos) << log;
    EXPECT_NE(log.find("type=\"KelTestNamespace.Subobject\""), std::string::npos) << log;
    EXPECT_TRUE(basalt_test::Reports().empty());
}

// A print that raises inside a pass: the mark is still undone and deleted,
// both statements are written, and the error goes on.
TEST_F(PrintPasses, ARaisingPrintStillUndoesAndDeletesTheMark) {
    // The Faulty class raises when asked. The request pass must still undo and delete its mark
    // before the exception leaves KEL_JournalPrintTestData.
    Start(KEL_LANGUAGE_VB, "j.vb", Mode::PrintAfterEachCall);
    const unsigned faulty = fake_host::NewObject("Faulty");
    Name(faulty, "faulty1", nullptr);
    SetFailure(Failure::Raise);
    unsigned asked[] = {faulty};
    EXPECT_THROW(KEL_JournalPrintTestData(1, asked), Orv::Error::Exception);
    // All three mark steps on the host ran, even though the print raised between set and undo.
    EXPECT_EQ(fake_host::UndoLog(), (std::vector<std::string>{"set 1", "undo 1", "delete 1"}));
    // Cleared before Stop. The close pass prints every named object, faulty1 included, and would
    // raise again otherwise.
    SetFailure(Failure::None);
    const std::string text = Stop();
    ExpectInOrder(text, {"validateUndoMarkId = theSession.SetUndoMark(",
                         "theSession.UndoToMark(validateUndoMarkId, \"ValidateUndoMark\")\r\n",
                         "theSession.DeleteUndoMark(validateUndoMarkId, \"ValidateUndoMark\")\r\n"});
}

// A print that faults inside a pass (the host's print function): the fault
// is the pass's error, so the mark is still undone and deleted with both
// statements, and the entry the pass ran under answers 65. The destructors
// the fault skipped inside the print leave what they would have freed.
TEST_F(PrintPasses, AFaultingPrintStillUndoesAndDeletesTheMark) {
    // Same as the raising case, but the print faults instead of raising, and the pass runs under
    // the guarded entry that turns the fault into a status.
    Start(KEL_LANGUAGE_VB, "j.vb", Mode::PrintAfterEachCall);
    const unsigned faulty = fake_host::NewObject("Faulty");
    Name(faulty, "faulty1", nullptr);
    SetFailure(Failure::Fault);
    unsigned asked[] = {faulty};
#ifdef KEL_TEST_LSAN
    // Allocations made while leak checking is paused are not reported. This covers the memory the
    // skipped destructors never free.
    __lsan_disable();
#endif
    // GuardedEntry returns the lambda's own 0 when the print completes, and another status when
    // the guarded code faults.
    const int status = Orv::Kel::Bind::GuardedEntry("XWJ_print_test_data", [&] {
        KEL_JournalPrintTestData(1, asked);
        return 0;
    });
#ifdef KEL_TEST_LSAN
    __lsan_enable();
#endif
    // The status checked is the one the entry returns after catching the fault.
    EXPECT_EQ(status, 65);
    EXPECT_EQ(fake_host::UndoLog(), (std::vector<std::string>{"set 1", "undo 1", "delete 1"}));
    EXPECT_TRUE(fake_host::UndoMarks().empty());
    // Cleared before Stop for the same reason as in the raising case: the close pass would print
    // faulty1 again.
    SetFailure(Failure::None);
    const std::string text = Stop();
    // "End Sub" shows the journal was still finished after the fault.
    ExpectInOrder(text, {"validateUndoMarkId = theSession.SetUndoMark(",
                         "theSession.UndoToMark(validateUndoMarkId, \"ValidateUndoMark\")\r\n",
                         "theSession.DeleteUndoMark(validateUndoMarkId, \"ValidateUndoMark\")\r\n",
                         "End Sub"});
}

// A tag the journal never named is first looked for (here in vain: the
// journal says so, and nothing is printed for it); a tag whose object is
// gone is noted and skipped.
TEST_F(PrintPasses, OnRequestWithATagTheJournalNeverNamed) {
    // Two problem tags in one request: stranger exists but was never named, and gone was named
    // nowhere and deleted. The pass still sets, undoes and deletes one mark.
    Start(KEL_LANGUAGE_VB, "j.vb", Mode::PrintAtClose);
    const unsigned stranger = fake_host::NewObject("Widget");
    const unsigned gone = fake_host::NewObject("Widget");
    fake_host::DeleteObject(gone);
    unsigned asked[] = {gone, stranger};
    KEL_JournalPrintTestData(2, asked);
    EXPECT_EQ(fake_host::UndoLog(), (std::vector<std::string>{"set 1", "undo 1", "delete 1"}));
    // The deleted object is only noted in the syslog; it gets no statement in the journal.
    EXPECT_NE(basalt_test::SyslogText().find("has no object"), std::string::npos);
    const std::string text = Stop();
    // The unnamed tag gets a VB comment line (starting with an apostrophe) inside the validate
    // pass, between setting and undoing the mark.
    ExpectInOrder(text, {"validateUndoMarkId = theSession.SetUndoMark(",
                         "' can not output code to find",
                         "theSession.UndoToMark(validateUndoMarkId, \"ValidateUndoMark\")\r\n",
                         "theSession.DeleteUndoMark(validateUndoMarkId, \"ValidateUndoMark\")\r\n"});
    // Neither tag was named, so the close pass prints nothing either, and the log holds no
    // objects.
    EXPECT_EQ(text.find("PrintTestData"), std::string::npos);
    EXPECT_TRUE(PrintedVariables(m_log).empty());
}

} // namespace
} // namespace print_test
