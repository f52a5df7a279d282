// The text of a journal file as its file format says to read it.
#ifndef KELCORE_TESTS_JOURNAL_COMPILE_JOURNAL_TEXT_HPP
#define KELCORE_TESTS_JOURNAL_COMPILE_JOURNAL_TEXT_HPP

#include <string>

#include "kelcore/journal_file.h"

// Decodes the bytes (a byte-order mark is dropped); false, with the first
// fault, for ill-formed UTF-8 (encoded surrogates included) or a lone UTF-16
// surrogate. An ASCII journal is read as UTF-8: its comments carry the
// recorded text's bytes unchanged.
bool DecodeJournal(const std::string &bytes, KEL_file_format_t format, std::u32string &text,
                   std::string &fault);

#endif
