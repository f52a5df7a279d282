// Whole C++ journals: the include lines written in front of the body at
// close, and a close that cannot read the body back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "basalt/exception.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_file.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/cpp_language.hpp"
#include "engine/naming/property_variables.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/registry.hpp"
#include "journal_fixture.hpp"
#include "session.hpp"

namespace languages_test {
namespace {

using journal_test::JournalTest;

// Every expected journal in these tests begins with these three comment lines, so the header
// written at start is taken as fixed and the include block always follows it.
const char kHeaderComment[] = "// Test Version 1.0\n"
                              "// Journal created by tester on Mon Jan  1 00:00:00 2024\n"
                              "//\n";

// Written into each C++ journal ahead of any header collected from the body, even when the body is
// empty.
const char kFixedIncludes[] = "#include <yt_defs.h>\n"
                              "#include <QXOpen/QXException.hxx>\n"
                              "#include <QXOpen/Session.hxx>\n";

// The text between the include block and the recorded statements; the body comes right after the
// session line and a lone closing brace ends it.
const char kPrologue[] = "using namespace QXOpen;\n"
                         "\n"
                         "extern \"C\" DllExport int ytusr_ask_unload()\n"
                         "{\n"
                         "  return (int)Session::LibraryUnloadOptionImmediately;\n"
                         "}\n"
                         "\n"
                         "extern \"C\" DllExport void ytusr(char *param, int *retcod, int param_len)\n"
                         "{\n"
                         "  Session *theSession = Session::GetSession();\n";

class CppJournal : public JournalTest {};

// The recorded session uses a feature and a note, so their two headers are collected and written
// sorted between the fixed includes and the prologue.
TEST_F(CppJournal, SessionGetsSortedIncludesBeforeItsBody) {
    StartJournal(KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "j.cxx");
    RecordSession();
    const std::string bytes = StopJournal();

    // The ASCII journal writes the UTF-8 bytes of the accented letter as octal escapes: é is C3
    // A9, which gives \303\251 inside the QXString literal.
    const std::string expected =
        std::string(kHeaderComment) + kFixedIncludes +
        "#include <QXOpen/Annotations_Note.hxx>\n"
        "#include <QXOpen/Features_Feature.hxx>\n" +
        kPrologue +
        "  int count(3);\n"
        "  std::vector<Point3d> points(3);\n"
        "  Features::Feature *feature1;\n"
        "  theSession->SetName(QXString(\"Caf\\303\\251 \\\"A\\\"\\tB\", QXString::UTF8)); "
        "// WARNING: check\n"
        "  // first\n"
        "  //\n"
        "  // second\n"
        "  Session::UndoMarkId MarkId1 = theSession->SetUndoMark("
        "Session::MarkVisibilityInvisible, \"Start\");\n"
        "  visibility = Session::MarkVisibilityInvisible;\n"
        "  x = 0.5;\n"
        "}\n";
    // The expected text is written with plain line feeds and WithCrLf turns it into the line ends
    // the journal file holds.
    EXPECT_EQ(bytes, WithCrLf(expected));
}

// Nothing recorded means no used class and no extra header, so only the fixed includes, prologue
// and closing brace remain.
TEST_F(CppJournal, EmptyJournalGetsOnlyTheFixedIncludes) {
    StartJournal(KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "j.cxx");
    const std::string bytes = StopJournal();

    EXPECT_EQ(bytes, WithCrLf(std::string(kHeaderComment) + kFixedIncludes + kPrologue + "}\n"));
}

// Two history checks write the check text twice, but the two preference headers they need appear
// once in the expected bytes.
TEST_F(CppJournal, HistoryCheckIncludesThePreferenceHeadersOnce) {
    StartJournal(KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "j.cxx");
    kel_language().WriteHistoryModeCheck(nullptr);
    kel_language().WriteHistoryModeCheck(nullptr);
    const std::string bytes = StopJournal();

    // No host hook: the history mode is taken as on.
    const std::string check =
        "  \n"
        "  if ( !workPart->Preferences()->Modeling()->GetHistoryMode() )\n"
        "  {\n"
        "      throw QXException::Create(\"Create or edit of a Feature was recorded in "
        "History Mode but playback is in History-Free Mode.\");\n"
        "  }\n"
        "  \n";
    EXPECT_EQ(bytes, WithCrLf(std::string(kHeaderComment) + kFixedIncludes +
                              "#include <QXOpen/Preferences_PartModeling.hxx>\n"
                              "#include <QXOpen/Preferences_PartPreferences.hxx>\n" +
                              kPrologue + check + check + "}\n"));
}

// The headers of one journal are not carried into the next.
TEST_F(CppJournal, NextJournalStartsWithoutTheExtraHeaders) {
    // The first journal collects the preference headers; the second must start from an empty
    // header list.
    StartJournal(KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "first.cxx");
    kel_language().WriteHistoryModeCheck(nullptr);
    StopJournal();
    StartJournal(KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "second.cxx");
    const std::string bytes = StopJournal();

    // Same bytes as an empty journal, so nothing collected for first.cxx reached second.cxx.
    EXPECT_EQ(bytes, WithCrLf(std::string(kHeaderComment) + kFixedIncludes + kPrologue + "}\n"));
}

TEST_F(CppJournal, DeclaredUserInterfaceIncludesItsHeaders) {
    StartJournal(KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "j.cxx");
    // Declaring the UI singleton adds the UI and Selection headers after the fixed ones and a
    // GetUI declaration, followed by a line of two spaces, to the body.
    kel_declare_singleton_once("UI", "theUI");
    const std::string bytes = StopJournal();

    EXPECT_EQ(bytes, WithCrLf(std::string(kHeaderComment) + kFixedIncludes +
                              "#include <QXOpen/UI.hxx>\n"
                              "#include <QXOpen/Selection.hxx>\n" +
                              kPrologue + "  UI *theUI = UI::GetUI();\n  \n}\n"));
}

// The include block is the fixed headers, the user-interface headers when the
// journal declared the UI, then every header named by a used class or an
// extra header, sorted. A header named twice is written twice: repeating an
// include is harmless, and the sorted list is kept exactly as collected.
struct RepeatedHeaderCase {
    // Names the case in test names and failure output.
    const char *label;
    // Runs between StartJournal and StopJournal to put classes or extra headers into the journal.
    void (*record)();
    const char *includes; // every include line, fixed ones first
};

// Lets gtest print a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const RepeatedHeaderCase &c, std::ostream *os) { *os << c.label; }

class CppRepeatedHeader : public JournalTest,
                          public ::testing::WithParamInterface<RepeatedHeaderCase> {};

TEST_P(CppRepeatedHeader, HeadersAreWrittenAsNamed) {
    const RepeatedHeaderCase &c = GetParam();
    StartJournal(KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "j.cxx");
    c.record();
    const std::string bytes = StopJournal();

    // Only the header comment and include block are checked; the body after them is left to the
    // other tests.
    const std::string head = WithCrLf(std::string(kHeaderComment) + c.includes);
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    // Eight bytes matching the start of the prologue prove the include block ended where expected;
    // if fewer bytes remain, compare is nonzero and the test fails.
    EXPECT_EQ(bytes.compare(head.size(), 8, "using na"), 0)
        << "no further include line: " << bytes.substr(head.size(), 60);
}

// Each case lists the fixed headers, then collected headers sorted, with a fixed header repeated
// when a used class names it again.
const RepeatedHeaderCase kRepeatedHeaders[] = {
    {"UsedSessionClass",
     [] { KEL_lookup_or_create_class("Session")->used = 1; },
     "#include <yt_defs.h>\n"
     "#include <QXOpen/QXException.hxx>\n"
     "#include <QXOpen/Session.hxx>\n"
     "#include <QXOpen/Session.hxx>\n"},
    {"UsedExceptionAndSessionClasses",
     [] {
         // Sorted, Features_Feature comes before QXException and Session, so the two fixed headers
         // reappear after it.
         KEL_lookup_or_create_class("QXException")->used = 1;
         KEL_lookup_or_create_class("Session")->used = 1;
         KEL_lookup_or_create_class("Features.Feature")->used = 1;
     },
     "#include <yt_defs.h>\n"
     "#include <QXOpen/QXException.hxx>\n"
     "#include <QXOpen/Session.hxx>\n"
     "#include <QXOpen/Features_Feature.hxx>\n"
     "#include <QXOpen/QXException.hxx>\n"
     "#include <QXOpen/Session.hxx>\n"},
    {"DeclaredAndUsedUserInterface",
     [] {
         // The declaration puts UI and Selection right after the fixed headers; the two used
         // classes then add them again, sorted as Selection before UI.
         kel_declare_singleton_once("UI", "theUI");
         KEL_lookup_or_create_class("UI")->used = 1;
         KEL_lookup_or_create_class("Selection")->used = 1;
     },
     "#include <yt_defs.h>\n"
     "#include <QXOpen/QXException.hxx>\n"
     "#include <QXOpen/Session.hxx>\n"
     "#include <QXOpen/UI.hxx>\n"
     "#include <QXOpen/Selection.hxx>\n"
     "#include <QXOpen/Selection.hxx>\n"
     "#include <QXOpen/UI.hxx>\n"},
    {"ClassNamesDifferingInDotAndUnderscore",
     [] {
         // Both names give Demo_Widget.hxx, since the dot becomes an underscore, so that header is
         // written twice, after Annotations_Note.
         KEL_lookup_or_create_class("Demo.Widget")->used = 1;
         KEL_lookup_or_create_class("Demo_Widget")->used = 1;
         KEL_lookup_or_create_class("Annotations.Note")->used = 1;
     },
     "#include <yt_defs.h>\n"
     "#include <QXOpen/QXException.hxx>\n"
     "#include <QXOpen/Session.hxx>\n"
     "#include <QXOpen/Annotations_Note.hxx>\n"
     "#include <QXOpen/Demo_Widget.hxx>\n"
     "#include <QXOpen/Demo_Widget.hxx>\n"},
    {"HistoryCheckAndUsedPreferenceClass",
     [] {
         // The used class and the history check each name Preferences_PartModeling, so it appears
         // twice, before Preferences_PartPreferences.
         KEL_lookup_or_create_class("Preferences.PartModeling")->used = 1;
         kel_language().WriteHistoryModeCheck(nullptr);
     },
     "#include <yt_defs.h>\n"
     "#include <QXOpen/QXException.hxx>\n"
     "#include <QXOpen/Session.hxx>\n"
     "#include <QXOpen/Preferences_PartModeling.hxx>\n"
     "#include <QXOpen/Preferences_PartModeling.hxx>\n"
     "#include <QXOpen/Preferences_PartPreferences.hxx>\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CppRepeatedHeader, ::testing::ValuesIn(kRepeatedHeaders),
                         [](const ::testing::TestParamInfo<RepeatedHeaderCase> &info) {
                             // The label becomes the test name, so each one must be unique and
                             // made only of letters, digits and underscores.
                             return std::string(info.param.label);
                         });

// With autotest on the journal also gets the test-output statements, a main
// that runs the entry point, and the log-file header.
TEST_F(CppJournal, AutotestJournalGetsMainAndTheLogFileHeader) {
    // Autotest is switched on before the journal starts and off only after it stops, so the whole
    // journal is written in that mode and later tests do not inherit it.
    Orv::Kel::Autotest::Enable(true);
    StartJournal(KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "j.cxx");
    const std::string bytes = StopJournal();
    Orv::Kel::Autotest::Enable(false);

    // The test-output file names come from the journal name: j.cxx gives j--new.xml and
    // j--master.xml.
    EXPECT_EQ(bytes,
              WithCrLf(std::string(kHeaderComment) + kFixedIncludes +
                       "#include <QXOpen/LogFile.hxx>\n" + kPrologue +
                       "  Session::UndoMarkId validateUndoMarkId;\n"
                       "  Session::UndoMarkId autotestUpdateUndoMarkId;\n"
                       "  theSession->SetTestOutput(\"j--new.xml\", 2);\n"
                       "  theSession->CloseTestOutput();\n"
                       "  theSession->CompareTestOutput(\"j--master.xml\", \"j--new.xml\");\n"
                       "}\n"
                       "\n"
                       "extern int main(int argc, char* argv[])\n"
                       "{\n"
                       "    try\n"
                       "    {\n"
                       "    \n"
                       "        ytusr(NULL, NULL, 0);\n"
                       "    }\n"
                       "    catch (QXException &e)\n"
                       "    {\n"
                       "        return e.ErrorCode();\n"
                       "    }\n"
                       "    return 0;\n"
                       "}\n"));
}

// A back-end that did not write the prologue of the open journal does not
// know where the body starts: its epilogue raises the journal I/O error and
// leaves the text already written as it was.
TEST_F(CppJournal, EpilogueWithoutBodyPositionRaisesAndKeepsTheJournal) {
    // The open journal is a VB one, so the C++ back-end made below never wrote a prologue for it.
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "j.vb");
    KEL_printf("statement\n");
    Orv::Kel::CppLanguageFns late;
    // -1 stands for no body position recorded.
    ASSERT_EQ(late.BodyPosition(), -1);
    try {
        // The epilogue has to seek back to the body position to put the includes in front of it;
        // with -1 that seek fails.
        late.WriteFooter();
        FAIL() << "the epilogue did not raise";
    } catch (const Orv::Error::Exception &error) {
        // The failure comes as the journal I/O error code with a message naming the offset.
        EXPECT_EQ(error.askCode(), KEL_ERR_JOURNAL_IO);
        EXPECT_STREQ(error.what(), "fseek to -1 failed");
    }
    const std::string bytes = StopJournal();

    // The statement written before the failure is still in the journal, followed by a closing
    // brace.
    EXPECT_NE(bytes.find(WithCrLf("statement\n}\n")), std::string::npos);
    // No include block was put in front of the body.
    EXPECT_EQ(bytes.find("#include"), std::string::npos);
}

} // namespace
} // namespace languages_test
