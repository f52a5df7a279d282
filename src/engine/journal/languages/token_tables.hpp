// The short language tokens of the four journal languages, 18 per language.
#ifndef KELCORE_ENGINE_LANGUAGES_TOKEN_TABLES_HPP
#define KELCORE_ENGINE_LANGUAGES_TOKEN_TABLES_HPP

#include <string_view>

#include "kelcore/export.h"
#include "kelcore/language.h"

namespace Orv {
namespace Kel {

enum Token : int {
    kTokenComment = 0,
    kTokenNull = 1,
    kTokenInt = 2,
    kTokenDouble = 3,
    kTokenString = 4,
    kTokenLogical = 5,
    kTokenTrue = 6,
    kTokenFalse = 7,
    kTokenMember = 8,
    kTokenStatementEnd = 9,
    kTokenIndexOpen = 10,
    kTokenIndexClose = 11,
    kTokenOutPrefix = 12,
    kTokenDegreesToRadians = 13,
    kTokenTry = 14,
    kTokenCatch = 15,            // one %d: the error code
    kTokenSelectedObject = 16,   // one %d: the index in the selection list
    kTokenUnexpectedSuccess = 17,
    kTokenCount = 18
};

using TokenTable = const char *const[kTokenCount];

extern const TokenTable kVbTokens;
extern const TokenTable kCppTokens;
extern const TokenTable kJavaTokens;
extern const TokenTable kCsTokens;

} // namespace Kel
} // namespace Orv

// The table of a journal language (Visual Basic for any other value).
KEL_INTERNAL const char *const *kel_token_table_of(KEL_journal_language_t language);
// The current token table, and one of its tokens.
KEL_INTERNAL const char *const *kel_tokens();
KEL_INTERNAL const char *kel_token(int index);
// The same with its length known (empty outside the table).
KEL_INTERNAL std::string_view kel_token_piece(int index);
KEL_INTERNAL void kel_select_token_table(const char *const *table);

#endif
