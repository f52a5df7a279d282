// A lexical reader of Visual Basic journals, by the language's rules: the
// compiler is not on the test machines. It reads what a journal's text
// means to the compiler (string literals with every character the language
// reads as a quote, ChrW pieces, comments, line ends and continuations),
// and answers the string values the statements spell, in order, with every
// place the text would not compile or would mean something else than a
// journal writes.
#ifndef KELCORE_TESTS_JOURNAL_COMPILE_VB_READER_HPP
#define KELCORE_TESTS_JOURNAL_COMPILE_VB_READER_HPP

#include <string>
#include <vector>

struct VbReading {
    // Each string expression of the code (literals and ChrW(n) joined by
    // "&"), as UTF-16 code units.
    std::vector<std::u16string> strings;
    // "line N: what" for every fault.
    std::vector<std::string> faults;
};

VbReading ReadVisualBasic(const std::u32string &text);

#endif
