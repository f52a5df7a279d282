// The string literal of the C family (C++, Java, C#).
#ifndef KELCORE_ENGINE_LANGUAGES_C_STRING_LITERAL_HPP
#define KELCORE_ENGINE_LANGUAGES_C_STRING_LITERAL_HPP

#include "kelcore/export.h"
#include "kelcore/language.h"

// Writes text (UTF-8; length in bytes, -1 for all) as a string literal of
// language 1 (C++), 2 (Java) or 3 (C#). In an ASCII journal every character
// outside printable ASCII is escaped.
KEL_INTERNAL void kel_write_c_string_literal(const char *text, int length,
                                             KEL_journal_language_t language);

// True when the text holds a byte above 127 or a control character other
// than tab, line feed, vertical tab and carriage return.
KEL_INTERNAL bool kel_needs_ascii_escapes(const char *text, int length);

#endif
