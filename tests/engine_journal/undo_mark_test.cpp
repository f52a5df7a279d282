// Undo-mark statements of the four languages: the mark name is written as
// the language's string literal, so quotes, backslashes, line breaks and
// non-ASCII characters reach the system unchanged; no name gives the null
// keyword.
#include <gtest/gtest.h>

#include <string>

#include "engine/journal/language_fns.hpp"
#include "engine/journal/language_select.hpp"
#include "journal_fixture.hpp"

namespace journal_test {
namespace {

// The four statements of one language, "@" standing for the name's form.
struct LanguageStatements {
    KEL_journal_language_t language;
    KEL_file_format_t format;
    const char *declare;
    const char *remove;
    const char *set;
    const char *undo;
};

const LanguageStatements kLanguages[] = {
    {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8,
     "Dim markId1 As Session.UndoMarkId = theSession.SetUndoMark("
     "Session.MarkVisibility.Invisible, @)\n",
     "theSession.DeleteUndoMark(markId1, @)\n",
     "markId1 = theSession.SetUndoMark(Session.MarkVisibility.Invisible, @)\n",
     "theSession.UndoToMark(markId1, @)\n"},
    {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8,
     "Session.UndoMarkId markId1 = theSession.SetUndoMark("
     "Session.MarkVisibility.Invisible, @);\n",
     "theSession.DeleteUndoMark(markId1, @);\n",
     "markId1 = theSession.SetUndoMark(Session.MarkVisibility.Invisible, @);\n",
     "theSession.UndoToMark(markId1, @);\n"},
    {KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII,
     "Session::UndoMarkId markId1 = theSession->SetUndoMark("
     "Session::MarkVisibilityInvisible, @);\n",
     "theSession->DeleteUndoMark(markId1, @);\n",
     "markId1 = theSession->SetUndoMark(Session::MarkVisibilityInvisible, @);\n",
     "theSession->UndoToMark(markId1, @);\n"},
    {KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF8,
     "int markId1 = theSession.setUndoMark(Session.MarkVisibility.INVISIBLE, @);\n",
     "theSession.deleteUndoMark(markId1, @);\n",
     "markId1 = theSession.setUndoMark(Session.MarkVisibility.INVISIBLE, @);\n",
     "theSession.undoToMark(markId1, @);\n"},
};

// A mark name and its form in VB, C#, C++ and Java (the order above).
struct NameCase {
    const char *label;
    const char *name;
    const char *forms[4];
};

const NameCase kNames[] = {
    {"plain", "Start", {"\"Start\"", "\"Start\"", "\"Start\"", "\"Start\""}},
    {"quote", "say \"hi\"",
     {"\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\"", "\"say \\\"hi\\\"\"", "\"say \\\"hi\\\"\""}},
    {"backslash", "C:\\a", {"\"C:\\a\"", "\"C:\\\\a\"", "\"C:\\\\a\"", "\"C:\\\\a\""}},
    {"line break", "a\nb", {"\"a\" & vbLf _\n & \"b\"", "\"a\\nb\"", "\"a\\nb\"", "\"a\\nb\""}},
    {"non-ASCII", "Caf\xC3\xA9",
     {"\"Caf\xC3\xA9\"", "\"Caf\xC3\xA9\"", "QXString(\"Caf\\303\\251\", QXString::UTF8)",
      "\"Caf\xC3\xA9\""}},
    {"none", nullptr, {"Nothing", "null", "NULL", "null"}},
};

std::string Filled(const char *statement, const std::string &form) {
    std::string text = statement;
    text.replace(text.find('@'), 1, form);
    return text;
}

class UndoMarkStatements : public JournalTest {};

TEST_F(UndoMarkStatements, NameIsWrittenAsTheLanguagesLiteral) {
    for (size_t l = 0; l < sizeof kLanguages / sizeof kLanguages[0]; ++l) {
        const LanguageStatements &language = kLanguages[l];
        KEL_set_journal_state(Orv::Kel::JournalState());
        StartJournal(language.language, language.format, "marks.txt");
        for (const NameCase &c : kNames) {
            SCOPED_TRACE(std::string(c.label) + ", language " + std::to_string(language.language));
            const char *name = c.name;
            const std::string form = c.forms[l];
            Orv::Kel::LanguageFns &fns = kel_language();
            EXPECT_EQ(Captured([&] { fns.DeclareUndoMark("markId1", name); }),
                      Filled(language.declare, form));
            EXPECT_EQ(Captured([&] { fns.WriteDeleteUndoMark("markId1", name); }),
                      Filled(language.remove, form));
            EXPECT_EQ(Captured([&] { fns.WriteSetUndoMark("markId1", name); }),
                      Filled(language.set, form));
            EXPECT_EQ(Captured([&] { fns.WriteUndoToMark("markId1", name); }),
                      Filled(language.undo, form));
        }
    }
}

// A mark name is no path name: it stays a literal while path names are
// written as code, and the flag is as it was afterwards.
TEST_F(UndoMarkStatements, NameStaysALiteralWhilePathNamesAreRaw) {
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8, "marks.vb");
    kel_set_raw_pathname(true);
    EXPECT_EQ(Captured([] { kel_language().WriteUndoToMark("markId1", "a\tb"); }),
              "theSession.UndoToMark(markId1, \"a\" & vbTab & \"b\")\n");
    EXPECT_TRUE(kel_is_raw_pathname());
    kel_set_raw_pathname(false);
}

} // namespace
} // namespace journal_test
