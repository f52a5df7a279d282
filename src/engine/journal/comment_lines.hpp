// The lines of a journal comment: a comment ends at every character the
// journal's language reads as a line end, so a recorded text is cut there
// and each piece becomes a commented line of its own.
#ifndef KELCORE_ENGINE_JOURNAL_COMMENT_LINES_HPP
#define KELCORE_ENGINE_JOURNAL_COMMENT_LINES_HPP

#include <string>
#include <vector>

#include "kelcore/export.h"
#include "kelcore/language.h"

// Cuts text (UTF-8) into the lines of a comment in language: at LF, CR LF
// and a lone CR in every language, and also at U+0085, U+2028 and U+2029 in
// Visual Basic and C#. A line end at the very end adds no empty line. Each
// line is made safe to follow the comment marker: in Java a backslash that
// would start a Unicode escape (which the compiler translates even inside a
// comment) is doubled; in C++ a line that would end in a backslash (or its
// trigraph), splicing the next line into the comment, gets a "." after it.
// A byte that is not UTF-8 and a lone surrogate become U+FFFD.
KEL_INTERNAL void kel_comment_lines(const char *text, KEL_journal_language_t language,
                                    std::vector<std::string> &lines);

#endif
