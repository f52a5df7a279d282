#include "engine/journal/languages/literal_text.hpp"

#include "basalt/error.h"
#include "engine/journal/journal_encoding.hpp"

KelLiteralChar kel_literal_char(const char *text, int length, int *at) {
    KelLiteralChar result;
    result.bytes = text + *at;
    const auto *start = reinterpret_cast<const unsigned char *>(result.bytes);
    const auto *p = start;
    result.code = kel_utf8_next(p, reinterpret_cast<const unsigned char *>(text) + length);
    result.size = static_cast<int>(p - start);
    // Every well-formed sequence that starts above 127 is longer than one byte.
    result.invalid = *start >= 0x80 && result.size == 1;
    *at += result.size;
    return result;
}

void kel_note_invalid_literal_bytes(const char *text, int length) {
    // The string itself is not copied into the log: its bytes are the fault.
    int invalid = 0;
    for (int at = 0; at < length;)
        invalid += kel_literal_char(text, length, &at).invalid ? 1 : 0;
    ERROR_lprintf("KEL - A string of %d bytes written to the journal holds %d that are not "
                  "UTF-8; each is written as U+FFFD.\n",
                  length, invalid);
}

std::string &kel_literal_buffer() {
    static std::string *buffer = new std::string;
    return *buffer;
}
