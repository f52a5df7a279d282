// What the string-literal writers of every language share: reading the
// recorded text code point by code point, and the note for bytes that are
// not UTF-8.
#ifndef KELCORE_ENGINE_LANGUAGES_LITERAL_TEXT_HPP
#define KELCORE_ENGINE_LANGUAGES_LITERAL_TEXT_HPP

#include <cstdint>
#include <string>

#include "kelcore/export.h"

// One character of a literal's text: its code point and its bytes. A byte
// that starts no well-formed UTF-8 sequence is a character of its own whose
// code point is U+FFFD and whose `invalid` is set. A surrogate written as
// three bytes is its 16-bit value (a text may carry a lone surrogate).
struct KelLiteralChar {
    std::uint32_t code = 0;
    const char *bytes = nullptr;
    int size = 0;
    bool invalid = false;
};

// Reads the character at text[*at] (at < length) and moves *at past it.
KEL_INTERNAL KelLiteralChar kel_literal_char(const char *text, int length, int *at);

inline bool kel_is_surrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Writes to the system log that a recorded string held bytes that are not
// UTF-8 and that each of them was written as U+FFFD.
KEL_INTERNAL void kel_note_invalid_literal_bytes(const char *text, int length);

// The buffer a literal is built in before it is written in one piece;
// reused, so that writing a literal allocates nothing once it has grown.
KEL_INTERNAL std::string &kel_literal_buffer();

#endif
