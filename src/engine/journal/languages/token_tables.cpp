/*
 * Holds one 18-entry token table per journal language and a process-wide pointer to the current
 * table, which starts at the Visual Basic one. kel_token_table_of maps a language to its table,
 * and kel_select_token_table makes a table current. kel_token and kel_token_piece read entries of
 * the current table and give an empty token for an index outside 0 to 17. kel_token_piece keeps
 * string_views of the current table and rebuilds them only after the table has changed.
 */
#include "engine/journal/languages/token_tables.hpp"

#include <string_view>

namespace Orv {
namespace Kel {

// Entries follow the order of the Token enum; an empty string means the language writes nothing
// for that token, as Visual Basic does for the statement end.
const TokenTable kVbTokens = {
    "'",
    "Nothing",
    "Integer",
    "Double",
    "String",
    "Boolean",
    "True",
    "False",
    ".",
    "",
    "(",
    ")",
    "",
    "Math.Pi/180.0",
    "Try\n",
    "Catch ex As QXException\n  ex.AssertErrorCode(%d)\nEnd Try\n",
    "theUI.SelectionManager.GetSelectedObject(%d)",
    "QXException.ThrowUnexpectedSuccess()",
};

const TokenTable kCppTokens = {
    "//",
    "NULL",
    "int",
    "double",
    "QXString",
    "bool",
    "true",
    "false",
    "->",
    ";",
    "[",
    "]",
    "&",
    "DEGRA",
    "try\n{\n",
    "}\ncatch (const QXException &ex)\n{\n  ex.AssertErrorCode(%d);\n}\n",
    "theUI->GetSelectionManager()->GetSelectedObject(%d)",
    "QXException::ThrowUnexpectedSuccess();",
};

const TokenTable kJavaTokens = {
    "//",
    "null",
    "int",
    "double",
    "String",
    "boolean",
    "true",
    "false",
    ".",
    ";",
    "[",
    "]",
    "",
    "Math.PI/180.0",
    "try\n{\n",
    "}\ncatch (QXException ex)\n{\n  ex.assertErrorCode(%d);\n}\n",
    "theUI.selectionManager().getSelectedObject(%d)",
    "QXException.throwUnexpectedSuccess();",
};

const TokenTable kCsTokens = {
    "//",
    "null",
    "int",
    "double",
    "String",
    "bool",
    "true",
    "false",
    ".",
    ";",
    "[",
    "]",
    "out ",
    "Math.PI/180.0",
    "try\n{\n",
    "}\ncatch (QXException ex)\n{\n  ex.AssertErrorCode(%d);\n}\n",
    "theUI.SelectionManager.GetSelectedObject(%d)",
    "QXException.ThrowUnexpectedSuccess();",
};

} // namespace Kel
} // namespace Orv

namespace {
// The Visual Basic table until a language is chosen.
const char *const *current_table = Orv::Kel::kVbTokens;
// The current table's tokens with their lengths, made again when another
// table is selected.
const char *const *piece_table = nullptr;
// Views into the static strings of piece_table, so they stay valid for the life of the process.
std::string_view pieces[Orv::Kel::kTokenCount];
} // namespace

const char *const *kel_token_table_of(KEL_journal_language_t language) {
    switch (language) {
    case KEL_LANGUAGE_CPP:
        return Orv::Kel::kCppTokens;
    case KEL_LANGUAGE_JAVA:
        return Orv::Kel::kJavaTokens;
    case KEL_LANGUAGE_CS:
        return Orv::Kel::kCsTokens;
    default:
        return Orv::Kel::kVbTokens;
    }
}

const char *const *kel_tokens() { return current_table; }

const char *kel_token(int index) {
    if (index < 0 || index >= Orv::Kel::kTokenCount)
        return "";
    return current_table[index];
}

std::string_view kel_token_piece(int index) {
    if (index < 0 || index >= Orv::Kel::kTokenCount)
        return std::string_view();
    // A pointer comparison notices a switch made by kel_select_token_table; the first call sees
    // nullptr and fills every view, so each length is measured once per switch.
    if (piece_table != current_table) {
        for (int i = 0; i < Orv::Kel::kTokenCount; ++i)
            pieces[i] = current_table[i];
        piece_table = current_table;
    }
    return pieces[index];
}

// A null table is ignored, so current_table never becomes null and the readers can index it
// without a check.
void kel_select_token_table(const char *const *table) {
    if (table != nullptr)
        current_table = table;
}
