// Readers of journal text by each language's own lexical rules, for tests
// of the literal and comment writers: what a compiler would take a written
// literal to be, and which lines of a written text it reads as comments.
// A reader answers false with a reason for text a compiler would refuse or
// read differently.
#ifndef KELCORE_TESTS_ENGINE_LANGUAGES_LANGUAGE_READERS_HPP
#define KELCORE_TESTS_ENGINE_LANGUAGES_LANGUAGE_READERS_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "kelcore/language.h"

namespace languages_test {

using Units = std::vector<std::uint32_t>;

// The value a managed string holds for recorded text (UTF-8; surrogates
// written as three bytes stand for themselves, any other byte that is not
// UTF-8 for U+FFFD): its UTF-16 units.
Units ExpectedUtf16(const std::string &text);

// Code points of UTF-8 journal text as a compiler reads a well-formed file:
// false (with the reason) for bytes that are not UTF-8 or for a surrogate.
bool DecodeSource(const std::string &utf8, std::vector<std::uint32_t> &out, std::string &why);

// The value of a written literal expression. VB, C# and Java give UTF-16
// units; C++ gives the bytes of the string, one per element.
bool ReadVbLiteral(const std::string &code, Units &value, std::string &why);
bool ReadCsLiteral(const std::string &code, Units &value, std::string &why);
bool ReadJavaLiteral(const std::string &code, Units &value, std::string &why);
bool ReadCppLiteral(const std::string &code, Units &value, std::string &why);
bool ReadLiteral(KEL_journal_language_t language, const std::string &code, Units &value,
                 std::string &why);

// The lines of journal text (UTF-8) as the language reads them: cut at its
// line ends (after Java's Unicode escapes are translated; C++ lines joined
// where one ends in a backslash, trigraphs read). False for text the
// language cannot read at all.
bool SourceLines(KEL_journal_language_t language, const std::string &text,
                 std::vector<std::string> &lines, std::string &why);

// The language's comment marker.
const char *CommentMarker(KEL_journal_language_t language);

std::string UnitsText(const Units &units);

} // namespace languages_test

#endif
