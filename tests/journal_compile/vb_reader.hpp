// Visual Basic journals, read by the checker installed beside the journal
// stubs (tools/bindgen/vbcheck.py): a lexical reader of the language's
// rules, since the compiler is not on the test machines. It reads what a
// journal's text means to the compiler (string literals with every
// character the language reads as a quote, ChrW pieces, comments, line ends
// and continuations), and answers the string values the statements spell,
// in order, with every place the text would not compile or would mean
// something else than a journal writes.
#ifndef KELCORE_TESTS_JOURNAL_COMPILE_VB_READER_HPP
#define KELCORE_TESTS_JOURNAL_COMPILE_VB_READER_HPP

#include <string>
#include <vector>

struct VbReading {
    // Each string expression of the code (literals and ChrW(n) joined by
    // "&"), as UTF-16 code units.
    std::vector<std::u16string> strings;
    // "line N: what" for every fault; a checker that cannot run is one.
    std::vector<std::string> faults;
    // The checker's line for a construct it does not read (the journal is
    // then not checked), else empty.
    std::string not_read;
    // The checker said that members, arguments and calls were not checked
    // (they are only against the stubs).
    bool calls_unchecked = false;
    int status = 0;
};

// Checks the journal file as a host does (its encoding by its byte-order
// mark).
VbReading CheckVisualBasicJournal(const std::string &path);
// Checks statements, written inside a Sub of a module to a UTF-8 file first.
VbReading ReadVisualBasic(const std::u32string &statements);

#endif
