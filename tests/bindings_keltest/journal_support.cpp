/*
 * Records a session's journal into a throwaway folder and hands back the file's bytes; it also
 * adds the CR that the journal puts before each newline, so expected texts can be compared.
 * Recording fixes the version, user and timestamp texts so that two runs give the same journal.
 */
#include "journal_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "basalt/testing.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"

std::string WithCrLf(const char *text) {
    std::string out;
    // Every "\n" gains a "\r" in front, so "a\nb" becomes "a\r\nb"; a "\r\n" already in the input
    // becomes "\r\r\n".
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '\n')
            out += '\r';
        out += *p;
    }
    return out;
}

std::string RecordJournal(KEL_journal_language_t language, const char *file,
                          const std::function<void()> &session) {
    char pattern[] = "/tmp/kel_journal_XXXXXX";
    // mkdtemp rewrites the XXXXXX tail of the writable array in place. If it fails, the test is
    // marked failed and the empty text is returned.
    if (mkdtemp(pattern) == nullptr) {
        ADD_FAILURE() << "no folder for the journal";
        return "";
    }
    const std::string dir = pattern;
    const std::string path = dir + "/" + file;
    basalt_test::SetVersionText("Test Version 1.0");
    basalt_test::SetUserName("tester");
    basalt_test::SetTimestamp("Mon Jan  1 00:00:00 2024");
    KEL_set_journal_language(language);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    session();
    // The journal state is set back to its default before the file is read, so the session's
    // recording ends here.
    KEL_set_journal_state(Orv::Kel::JournalState());
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not remove " << dir;
    return text;
}
