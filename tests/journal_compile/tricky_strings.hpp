// Strings that a literal or comment writer must carry exactly, in every
// language and file format: every character a language reads as a quote,
// an escape or a line end, control characters, characters outside ASCII
// and outside the BMP, a lone surrogate, one injection attempt per
// language, and strings longer than a compiler takes in one constant.
#ifndef KELCORE_TESTS_JOURNAL_COMPILE_TRICKY_STRINGS_HPP
#define KELCORE_TESTS_JOURNAL_COMPILE_TRICKY_STRINGS_HPP

#include <string>
#include <vector>

struct TrickyString {
    const char *label;
    std::string utf8; // as the caller passes it: the locale is UTF-8
};

const std::vector<TrickyString> &TrickyStrings();

// Each string passed to a bound call (Session.CreateWidget).
void RecordTrickyLiterals();
// Each string as a journal comment (KEL_comment), each followed by a
// bound call, so that a comment that ends early shows as code.
void RecordTrickyComments();

#endif
