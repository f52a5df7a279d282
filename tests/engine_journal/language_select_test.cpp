// Choosing the journal language, the pending request, the back-end slots
// of Visual Basic and C#, and the file-name services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/text.h"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/cs_language.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "journal_fixture.hpp"
#include "kelcore/call.hpp"

namespace journal_test {
namespace {

class LanguageTest : public JournalTest {};

// With no journal open, selecting a language takes effect at once. The extension, the filter
// string and the token table all switch together.
TEST_F(LanguageTest, SelectingReplacesBackEndAndTokens) {
    KEL_set_journal_language(KEL_LANGUAGE_CS);
    EXPECT_EQ(KEL_get_journal_language(), KEL_LANGUAGE_CS);
    EXPECT_STREQ(KEL_get_journal_extension(), ".cs");
    // kTokenOutPrefix is looked up in the newly installed C# token table.
    EXPECT_STREQ(kel_token(Orv::Kel::kTokenOutPrefix), "out ");
    char filter[16];
    KEL_get_journal_filter_string(filter);
    EXPECT_STREQ(filter, "*.cs");

    // The replay language is stored apart from the journal language.
    KEL_set_replay_language(KEL_LANGUAGE_VB);
    EXPECT_EQ(KEL_get_replay_language(), KEL_LANGUAGE_VB);
    // Any other value is Visual Basic; a new back-end has its own replay language.
    KEL_set_journal_language(7);
    EXPECT_EQ(KEL_get_journal_language(), KEL_LANGUAGE_VB);
    EXPECT_STREQ(KEL_get_journal_extension(), ".vb");
    EXPECT_STREQ(kel_token(Orv::Kel::kTokenComment), "'");
    EXPECT_EQ(KEL_get_replay_language(), KEL_LANGUAGE_VB);
}

// While a journal is written the request waits for the close; the reported
// language is the requested one at once.
TEST_F(LanguageTest, RequestDuringRecordingAppliesAtClose) {
    // The journal starts in VB, then C# is requested while it is being written.
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "pending.vb");
    KEL_set_journal_language(KEL_LANGUAGE_CS);
    EXPECT_EQ(KEL_get_journal_language(), KEL_LANGUAGE_CS);
    // The reported language changes at once, but the back-end does not. The extension stays .vb
    // until the close.
    EXPECT_STREQ(KEL_get_journal_extension(), ".vb");
    const std::string text = StopJournal();
    // The last 10 characters, End Module, are the VB epilogue. This shows the whole file was
    // closed by the VB back-end.
    EXPECT_EQ(text.substr(text.size() - 10), "End Module");
    EXPECT_STREQ(KEL_get_journal_extension(), ".cs");
    EXPECT_EQ(KEL_get_journal_language(), KEL_LANGUAGE_CS);
}

TEST_F(LanguageTest, RequestWhilePausedWaitsToo) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "paused.vb");
    const Orv::Kel::JournalState saved = KEL_pause_recording();
    // 7 is not a known language. While the request waits, it is reported as given; once applied at
    // the close, it falls back to Visual Basic.
    KEL_set_journal_language(7);
    EXPECT_EQ(KEL_get_journal_language(), 7);
    KEL_unpause_recording(saved);
    StopJournal();
    EXPECT_EQ(KEL_get_journal_language(), KEL_LANGUAGE_VB);
}

// Inside an unrecorded call the journal file is still open: the request
// waits, so the journal does not end in another language.
TEST_F(LanguageTest, RequestInsideUnrecordedCallWaits) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "unrecorded.vb");
    KEL_start_automation_call(KEL_LANGUAGE_UNRECORDED);
    KEL_start_static_call(nullptr, "Hidden", nullptr);
    // This request waits even though the gate is closed inside the call.
    KEL_set_journal_language(KEL_LANGUAGE_CS);
    EXPECT_STREQ(KEL_get_journal_extension(), ".vb");
    KEL_end_call(0);
    KEL_start_automation_call(KEL_LANGUAGE_NONE);
    const std::string text = StopJournal();
    EXPECT_EQ(text.substr(text.size() - 10), "End Module");
    EXPECT_STREQ(KEL_get_journal_extension(), ".cs");
}

// Recording with no file: the request is applied when recording stops.
TEST_F(LanguageTest, RequestWithoutFileAppliesWhenRecordingStops) {
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    KEL_set_journal_file(nullptr);
    // Recording with no file open: the request still waits.
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    KEL_set_journal_language(KEL_LANGUAGE_CS);
    EXPECT_STREQ(KEL_get_journal_extension(), ".vb");
    // Setting the default state stops recording, and that applies the waiting request without any
    // file close.
    KEL_set_journal_state(Orv::Kel::JournalState());
    EXPECT_STREQ(KEL_get_journal_extension(), ".cs");
    EXPECT_EQ(KEL_get_journal_language(), KEL_LANGUAGE_CS);
}

// A C++ request switches the file format to ASCII, although the journal was started in UTF-8.
TEST_F(LanguageTest, CppRequestsAsciiFormat) {
    KEL_set_file_format(KEL_FILE_FORMAT_UTF8);
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8, "cpp.vb");
    KEL_set_journal_language(KEL_LANGUAGE_CPP);
    EXPECT_EQ(KEL_get_file_format(), KEL_FILE_FORMAT_ASCII);
    // While recording a C++ request refuses other formats.
    try {
        // While recording, a non-ASCII format is refused. The refusal raises Orv::Error::Exception
        // with the code checked below, and the format stays ASCII.
        KEL_set_file_format(KEL_FILE_FORMAT_UTF16LE);
        ADD_FAILURE() << "no error raised";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), 3615018);
    }
    EXPECT_EQ(KEL_get_file_format(), KEL_FILE_FORMAT_ASCII);
    // Asking for ASCII is accepted and returns ASCII.
    EXPECT_EQ(KEL_set_file_format(KEL_FILE_FORMAT_ASCII), KEL_FILE_FORMAT_ASCII);
}

TEST(LanguageFilters, StaticTable) {
    const char *const *filters = nullptr;
    const KEL_journal_language_t *languages = nullptr;
    // The static table holds five filters, each paired with a language value. The two C++
    // extensions share value 1. The overload that takes a count pointer returns the same filter
    // array.
    ASSERT_EQ(KEL_get_all_journal_filter_strings(filters, languages), 5u);
    const char *expected[] = {"*.vb", "*.cxx", "*.cpp", "*.java", "*.cs"};
    const KEL_journal_language_t expected_languages[] = {0, 1, 1, 2, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(filters[i], expected[i]);
        EXPECT_EQ(languages[i], expected_languages[i]);
    }
    unsigned count = 0;
    EXPECT_EQ(KEL_get_all_journal_filter_strings(&count), filters);
    EXPECT_EQ(count, 5u);
}

// Only the .vb and .cs extensions are replayable, matched without regard to case, and only at the
// very end of the path. A directory named a.vb does not count, a further .bak suffix does not
// count, and null is not replayable.
TEST(LanguageFilters, Replayable) {
    struct Case {
        const char *path;
        bool replayable;
    };
    const Case cases[] = {
        {"/tmp/a.vb", true},   {"/tmp/a.VB", true},     {"b.Cs", true},
        {"/tmp/a.java", false}, {"/tmp/noext", false},  {"/tmp/a.vb.bak", false},
        {"/tmp/dir.vb/file", false}, {nullptr, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KEL_is_journal_replayable(c.path), c.replayable) << (c.path ? c.path : "null");
}

// For Java the file name, without directory or extension, must be usable as a class name. A
// leading digit, a hyphen, an upper-case .JAVA and reserved words are all refused. Both slash and
// backslash separators are stripped first. With KEL_LANGUAGE_NONE the extension decides which
// rules apply, so only .java names are checked. VB accepts a leading digit. Null and empty names
// give a nonzero code.
TEST(LanguageFilters, JavaFileNames) {
    struct Case {
        const char *path;
        KEL_journal_language_t language;
        int code;
    };
    const Case cases[] = {
        {"Journal_1.java", KEL_LANGUAGE_JAVA, 0},
        {"Journal", KEL_LANGUAGE_JAVA, 0},
        {"1Journal.java", KEL_LANGUAGE_JAVA, KEL_INVALID_JAVA_FILENAME},
        {"My-Journal.java", KEL_LANGUAGE_JAVA, KEL_INVALID_JAVA_FILENAME},
        {"Journal.JAVA", KEL_LANGUAGE_JAVA, KEL_INVALID_JAVA_FILENAME},
        {"c:\\dir\\Journal.java", KEL_LANGUAGE_JAVA, 0},
        {"/tmp/dir/Journal.java", KEL_LANGUAGE_JAVA, 0},
        {"1bad.cpp", KEL_LANGUAGE_NONE, 0},
        {"1bad.java", KEL_LANGUAGE_NONE, KEL_INVALID_JAVA_FILENAME},
        {"1bad.vb", KEL_LANGUAGE_VB, 0},
        // The name becomes the class name, which no reserved word can be.
        {"class.java", KEL_LANGUAGE_JAVA, KEL_INVALID_JAVA_FILENAME},
        {"/tmp/true.java", KEL_LANGUAGE_NONE, KEL_INVALID_JAVA_FILENAME},
        {"var.java", KEL_LANGUAGE_JAVA, KEL_INVALID_JAVA_FILENAME},
        {"Class.java", KEL_LANGUAGE_JAVA, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KEL_is_valid_journal_filename(c.path, c.language), c.code) << c.path;
    EXPECT_NE(KEL_is_valid_journal_filename(nullptr, KEL_LANGUAGE_JAVA), 0);
    EXPECT_NE(KEL_is_valid_journal_filename("", KEL_LANGUAGE_VB), 0);
}

// The boilerplate follows the selected language. The TEXT_s returned belongs to the caller and is
// freed with TEXT_free.
TEST(LanguageTemplates, BoilerplateOfEachLanguage) {
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    TEXT_s *vb = KEL_get_boilerplate_iti();
    ASSERT_NE(vb, nullptr);
    EXPECT_STREQ(TEXT_ask_utf8(vb),
                 "Option Strict Off\nImports System\nImports QXOpen\n\nModule QXJournal\nSub Main\n\n"
                 "Dim theSession As Session = Session.GetSession()\nDim theUI As UI = UI.GetUI()\n\n"
                 "'Insert code here\n\nEnd Sub\nEnd Module\n");
    TEXT_free(vb);
    KEL_set_journal_language(KEL_LANGUAGE_CS);
    TEXT_s *cs = KEL_get_boilerplate_iti();
    ASSERT_NE(cs, nullptr);
    EXPECT_STREQ(TEXT_ask_utf8(cs),
                 "using System;\nusing QXOpen;\n\npublic class QXJournal\n{\n"
                 "public static void Main(string[] args)\n{\nSession theSession = "
                 "Session.GetSession();\nUI theUI = UI.GetUI();\n\n//Insert code here\n\n}\n}\n");
    TEXT_free(cs);
}

// The statement forms of the two managed back-ends.
class BackEndSlots : public JournalTest {
protected:
    // In resets to idle first so that StartJournal opens a fresh UTF-16LE journal in the given
    // language. It returns only the text that body writes through that language's functions.
    std::string In(KEL_journal_language_t language, void (*body)(Orv::Kel::LanguageFns &)) {
        KEL_set_journal_state(Orv::Kel::JournalState());
        StartJournal(language, KEL_FILE_FORMAT_UTF16LE, "slots.txt");
        return Captured([&] { body(kel_language()); });
    }
};

TEST_F(BackEndSlots, DeclarationsAndExpressions) {
    using L = Orv::Kel::LanguageFns;
    EXPECT_EQ(In(KEL_LANGUAGE_VB, [](L &l) { l.DeclareVariable("v", "Integer", nullptr); }),
              "Dim v As Integer\n");
    // A VB array is declared by its upper bound, so a count of 3 gives a(2). A count of -1 gives
    // an array with no size.
    EXPECT_EQ(In(KEL_LANGUAGE_VB, [](L &l) { l.DeclareArray("a", "Integer", 3, 0); l.DeclareArray("b", "Integer", -1, 0); }),
              "Dim a(2) As Integer\nDim b() As Integer\n");
    EXPECT_EQ(In(KEL_LANGUAGE_VB, [](L &l) { l.DeclareSingleton("theUI", "UI"); }),
              "Dim theUI As UI = UI.GetUI()\n\n");
    EXPECT_EQ(In(KEL_LANGUAGE_VB, [](L &l) { l.DeclareNewObject("p", "Point3d"); l.AssignArrayElement("a", 1, "x"); }),
              "Dim p As Point3d = New Point3da(1) = x\n");
    // With true, the call is made through a cast to TaggedObject; with false, it is made directly
    // on the variable.
    EXPECT_EQ(In(KEL_LANGUAGE_VB, [](L &l) { l.WritePrintTestData("b1", true); l.WritePrintTestData("b1", false); }),
              "CType (b1, TaggedObject).PrintTestData(\"b1\")\nb1.PrintTestData(\"b1\")\n");
    // A null name becomes the VB null keyword Nothing; a given name is written as a string
    // literal.
    EXPECT_EQ(In(KEL_LANGUAGE_VB, [](L &l) { l.WriteDeleteUndoMark("m", nullptr); l.WriteUndoToMark("m", "n"); l.WriteSetUndoMark("m", nullptr); }),
              "theSession.DeleteUndoMark(m, Nothing)\ntheSession.UndoToMark(m, \"n\")\n"
              "m = theSession.SetUndoMark(Session.MarkVisibility.Invisible, Nothing)\n");
    EXPECT_EQ(In(KEL_LANGUAGE_VB, [](L &l) { l.WriteHistoryModeCheck(nullptr); }),
              "\nIf Not workPart.Preferences.Modeling.GetHistoryMode Then\n    Throw(New Exception(\"Create or "
              "edit of a Feature was recorded in History Mode but playback is in History-Free "
              "Mode.\"))\nEnd If\n\n");

    EXPECT_EQ(In(KEL_LANGUAGE_CS, [](L &l) { l.DeclareVariable("f", "Features.Feature", "x"); }),
              "QXOpen.Features.Feature f = x;\n");
    // A C# type name containing a dot gets the QXOpen prefix, while Point does not. A count of 3
    // allocates the array, and -1 writes only the declaration.
    EXPECT_EQ(In(KEL_LANGUAGE_CS, [](L &l) { l.DeclareArray("a", "Point", 3, 0); l.DeclareArray("b", "A.B", -1, 3); }),
              "Point[] a = new Point[3];\nQXOpen.A.B[] b;\n");
    EXPECT_EQ(In(KEL_LANGUAGE_CS, [](L &l) { l.DeclareSingleton("s", "A.B"); }), "A.B s = A.B.GetA.B();\n\n");
    // The enum value is cast to the prefixed enum type. With a null type name only the bare number
    // is written. No separators are written between the pieces.
    EXPECT_EQ(In(KEL_LANGUAGE_CS, [](L &l) { l.EnumValueExpression("A.E", 3); l.EnumValueExpression(nullptr, -2); l.EnumMemberExpression("A.E", "M"); }),
              "(QXOpen.A.E)3-2QXOpen.A.E.M");
    EXPECT_EQ(In(KEL_LANGUAGE_CS, [](L &l) { l.DeclareUndoMark("m", nullptr); l.WriteDispose(); }),
              "Session.UndoMarkId m = theSession.SetUndoMark(Session.MarkVisibility.Invisible, "
              "null);\n<null>.Dispose();");
    EXPECT_EQ(In(KEL_LANGUAGE_CS, [](L &l) { l.WriteHistoryModeCheck(nullptr); }),
              "\nif ( !workPart.Preferences.Modeling.GetHistoryMode() )\n{\n    throw new "
              "Exception(\"Create or edit of a Feature was recorded in History Mode but "
              "playback is in History-Free Mode.\");\n}\n\n");

    // Resetting to idle before each language change makes the request apply at once instead of
    // waiting. The cast expression comes back as an SM block.
    KEL_set_journal_state(Orv::Kel::JournalState());
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    char *cast = kel_language().CastExpression("e", "C");
    EXPECT_STREQ(cast, "CType(e, C)");
    SM_free(cast);
    KEL_set_journal_state(Orv::Kel::JournalState());
    KEL_set_journal_language(KEL_LANGUAGE_CS);
    cast = kel_language().CastExpression("e", "A.C");
    EXPECT_STREQ(cast, "((QXOpen.A.C)e)");
    SM_free(cast);
}

} // namespace
} // namespace journal_test
