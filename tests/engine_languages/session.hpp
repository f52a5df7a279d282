// The short session the C++ and Java golden journals record, written through
// the current back-end and the emitter as the statement writer does.
#ifndef KELCORE_TESTS_ENGINE_LANGUAGES_SESSION_HPP
#define KELCORE_TESTS_ENGINE_LANGUAGES_SESSION_HPP

#include <string>

namespace languages_test {

// Declarations, a statement with a string literal and a trailing comment, a
// comment block, an undo mark, an enum member and a double. The classes
// Features.Feature and Annotations.Note are registered and marked used.
void RecordSession();

// The file's line ends are CR LF; the golden texts are written with LF.
std::string WithCrLf(const std::string &text);

} // namespace languages_test

#endif
