// What the journal compile tests share: the languages and formats a journal
// is recorded in, a fixture that records sessions into journals of a
// temporary folder with the calls the host made, and the proof of a
// journal against the stubs.
#ifndef KELCORE_TESTS_JOURNAL_COMPILE_JOURNAL_RECORDER_HPP
#define KELCORE_TESTS_JOURNAL_COMPILE_JOURNAL_RECORDER_HPP

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "call_log.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/language.h"
#include "toolchains.hpp"
#include "vb_reader.hpp"

struct Format {
    const char *name;
    KEL_file_format_t format;
};

inline const Format kAscii{"ascii", KEL_FILE_FORMAT_ASCII};
inline const std::vector<Format> kAllFormats = {kAscii,
                                                {"utf8", KEL_FILE_FORMAT_UTF8},
                                                {"utf16le", KEL_FILE_FORMAT_UTF16LE},
                                                {"utf16be", KEL_FILE_FORMAT_UTF16BE}};

struct Language {
    const char *name;
    KEL_journal_language_t language;
    std::vector<Format> formats; // C++ journals are always ASCII
};

inline const Language kLanguages[] = {
    {"vb", KEL_LANGUAGE_VB, kAllFormats},
    {"cs", KEL_LANGUAGE_CS, kAllFormats},
    {"java", KEL_LANGUAGE_JAVA, kAllFormats},
    {"cpp", KEL_LANGUAGE_CPP, {kAscii}},
};

struct Session {
    const char *name;
    void (*record)(unsigned kel_session);
    // Recorded with autotest on (every journaled object printed at the
    // close): the journal also sets, undoes and deletes undo marks, prints
    // test data and closes and compares its test logs.
    bool autotest = false;
    // The journal spells strings of its own besides those of the calls (a
    // sid it finds an object by, test-log and undo-mark names): the calls'
    // strings must come in order among them.
    bool own_strings = false;
};

struct Case {
    const Session *session;
    const Language *language;
};

void PrintTo(const Case &c, std::ostream *os);

// Records sessions into journals of a temporary folder, with the calls the
// host made.
class JournalRecorder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Records the session into <dir>/<session>_<format>.<ext>.
    std::string Record(const Case &c, const Format &format);

    // Proves a journal of the language: its text decodes in its format, a
    // Visual Basic journal passes the checker (whose reading goes to
    // reading, when given), and it compiles and runs against the stubs.
    // The run, whose log the caller compares.
    JournalRun Prove(Toolchain &toolchain, const Language &language, const std::string &path,
                     const Format &format, VbReading *reading = nullptr);

    std::string m_dir;
    unsigned m_kel_session = 0;
    CallLog m_log;
};

#endif
