/*
 * Records one fixed journal session through the current language back-end and the emitter. Two
 * classes are registered and marked used before anything is written. RecordSession writes, in a
 * fixed order, three declarations, a statement with a string literal and a trailing comment, a
 * comment block, an undo mark, an enum member assignment and a double. WithCrLf adapts golden
 * texts written with LF to files whose line ends are CR LF.
 */
#include "session.hpp"

#include "engine/journal/emitter.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "kelcore/registry.hpp"

namespace languages_test {

void RecordSession() {
    KEL_create_class("Features.Feature", nullptr)->used = 1;
    KEL_create_class("Annotations.Note", nullptr)->used = 1;

    Orv::Kel::LanguageFns &language = kel_language();
    const char *end = kel_token(Orv::Kel::kTokenStatementEnd);
    const char *member = kel_token(Orv::Kel::kTokenMember);
    language.DeclareVariable("count", kel_token(Orv::Kel::kTokenInt), "3");
    language.DeclareArray("points", "Point3d", 3, 0);
    language.DeclarePointerVariable("feature1", "Features.Feature", nullptr);
    kel_add_trailing_comment("WARNING: %s", "check");
    KEL_printf("theSession%sSetName(", member);
    language.WriteStringLiteral("Caf\xC3\xA9 \"A\"\tB", -1);
    KEL_printf(")%s\n", end);
    KEL_comment("first\n\nsecond");
    language.DeclareUndoMark("MarkId1", "Start");
    KEL_printf("visibility = ");
    language.EnumMemberExpression("Session.MarkVisibility", "Invisible");
    KEL_printf("%s\n", end);
    KEL_printf("x = ");
    kel_write_double(0.5);
    KEL_printf("%s\n", end);
}

// Puts a CR before every LF, so "a\nb" becomes "a\r\nb". An input that already holds CR LF would
// get CR CR LF.
std::string WithCrLf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace languages_test
