/*
 * Gives each host-hook test a fresh temporary folder, fixed version, user and timestamp texts, and
 * a started fake host with its hooks installed. Record points the journal at a new numbered file
 * in that folder and turns recording on. Stop turns recording off and reads that same numbered
 * file back, so each Record pairs with one Stop before the next Record. TearDown resets the
 * journal state, removes the hooks, fails the test if a call frame is still open, and deletes the
 * folder.
 */
#include "host_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/registry.hpp"

namespace host_test {

int Count(const std::string &journal, const std::string &text) {
    int count = 0;
    // Each search resumes just past the previous match, so overlapping matches are not counted:
    // "aa" occurs once in "aaa".
    for (size_t at = journal.find(text); at != std::string::npos;
         at = journal.find(text, at + text.size()))
        ++count;
    return count;
}

void HostTest::SetUp() {
    char pattern[] = "/tmp/kel_host_hooks_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    basalt_test::SetVersionText("Test Version 1.0");
    basalt_test::SetUserName("tester");
    basalt_test::SetTimestamp("Mon Jan  1 00:00:00 2024");
    fake_host::Start();
    fake_host::InstallHooks();
    basalt_test::ClearReports();
    basalt_test::ClearPrintedObjects();
    // Function-local statics: the classes are created on the first SetUp only, and every later
    // test reuses the same pointers.
    static KEL_type_class_s *const part = KEL_create_class("Part", "TaggedObject");
    static KEL_type_class_s *const feature = KEL_create_class("Features.Block", "TaggedObject");
    static KEL_type_class_s *const session = KEL_create_class("Session", "TaggedObject");
    m_part = part;
    m_feature = feature;
    m_session = session;
}

void HostTest::TearDown() {
    KEL_set_journal_state(Orv::Kel::JournalState());
    fake_host::RemoveHooks();
    EXPECT_EQ(kel_call_depth(), 0) << "a test left a frame open";
    std::string command = "rm -rf '" + m_dir + "'";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not remove " << m_dir;
}

void HostTest::Record(KEL_journal_language_t language) {
    KEL_set_journal_language(language);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    // The counter is raised before the path is built, so Stop reads the file of the latest Record
    // (journal1, journal2, … within one test).
    const std::string path = m_dir + "/journal" + std::to_string(++m_journals);
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
}

std::string HostTest::Stop() {
    KEL_set_journal_state(Orv::Kel::JournalState());
    std::ifstream in(m_dir + "/journal" + std::to_string(m_journals), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A CR followed by LF collapses to "\n", so expected texts need only one line ending; a
        // lone '\r' is kept.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    return text;
}

} // namespace host_test
