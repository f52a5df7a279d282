// Whole journals recorded by the tests of the library's bound classes: a
// journal file in a folder of its own, read back as bytes.
#ifndef KELCORE_TESTS_BINDINGS_KELTEST_JOURNAL_SUPPORT_HPP
#define KELCORE_TESTS_BINDINGS_KELTEST_JOURNAL_SUPPORT_HPP

#include <functional>
#include <ostream>
#include <string>

#include "kelcore/language.h"

struct JournalCase {
    const char *label;
    KEL_journal_language_t language;
    const char *file; // the Java class is named after it
    const char *expected;
};

inline void PrintTo(const JournalCase &c, std::ostream *os) {
    *os << c.label;
}

// The journal's lines end in CR LF on disk; the expected texts are written
// with "\n" alone.
std::string WithCrLf(const char *text);

// Records session() into a new journal of the language (ASCII) under a
// fresh folder, with fixed version, user and time texts; the file's bytes.
std::string RecordJournal(KEL_journal_language_t language, const char *file,
                          const std::function<void()> &session);

#endif
