/*
 * Each test gets a fresh temporary folder and a fake host with the demo classes and session tags
 * set. Record journals one session's calls into that folder while the call log collects the calls
 * the host made. Prove decodes the journal, has the checker read a Visual Basic journal, and
 * compiles and runs it. SetUp must run first. TearDown stops any recording and keeps the folder
 * only when the test failed.
 */
#include "journal_recorder.hpp"

#include <cstdlib>
#include <fstream>

#include "bindings/wj_kel_session_kel.hpp"
#include "checking_sessions.hpp"
#include "demo_classes.hpp"
#include "fake_host/fake_host.hpp"
#include "journal_text.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/session_tags.h"
#include "shell_text.hpp"

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.session->name << "_" << c.language->name;
}

void JournalRecorder::SetUp() {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable array; m_dir takes
    // the folder it made.
    char pattern[] = "/tmp/kel_journal_compile_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    fake_host::Start();
    // As the demo host: the hooks answer before anything is recorded.
    fake_host::InstallHooks();
    demo::DefineClasses();
    m_kel_session = fake_host::NewObject("KelSession");
    WJUTL_KEL_SESSION_set_session_tag(m_kel_session);
    KEL_set_static_session_tags(fake_host::SessionTag(), fake_host::PartCollectionTag(), 0, 0,
                                m_kel_session);
    // The stubs' table of the objects that exist before a journal runs.
    const std::string table = m_dir + "/existing_objects";
    std::ofstream(table) << ExistingObjectsTable();
    // The last argument 1 overwrites a path an earlier test left; TearDown unsets it again.
    setenv("KELCORE_STUB_OBJECTS", table.c_str(), 1);
}

void JournalRecorder::TearDown() {
    // Stops a journal a failed test left recording, before the folder under it is removed.
    KEL_set_journal_state(Orv::Kel::JournalState());
    unsetenv("KELCORE_STUB_OBJECTS");
    if (!HasFailure()) {
        const std::string command = "rm -rf '" + m_dir + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
    } else {
        std::printf("the journals are kept in %s\n", m_dir.c_str());
    }
}

std::string JournalRecorder::Record(const Case &c, const Format &format) {
    KEL_set_journal_language(c.language->language);
    // Autotest first: it makes the file format ASCII, and the journal
    // path gives the test logs their names.
    if (c.session->autotest) {
        Orv::Kel::Autotest::Enable(true);
        Orv::Kel::Autotest::SetValidationMode(Orv::Kel::AutotestMode::PrintAtClose);
    }
    KEL_set_file_format(format.format);
    const std::string path =
        m_dir + "/" + c.session->name + "_" + format.name + KEL_get_journal_extension();
    KEL_set_journal_file(path.c_str());
    m_log.Begin();
    // Recording starts only after m_log.Begin and stops before m_log.End, so the log and the
    // journal cover the same calls.
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    c.session->record(m_kel_session);
    KEL_set_journal_state(Orv::Kel::JournalState());
    m_log.End();
    // Autotest is switched off in the reverse order, so a later Record without autotest is not
    // affected.
    if (c.session->autotest) {
        Orv::Kel::Autotest::SetValidationMode(Orv::Kel::AutotestMode::NoPrinting);
        Orv::Kel::Autotest::Enable(false);
    }
    return path;
}

JournalRun JournalRecorder::Prove(Toolchain &toolchain, const Language &language,
                                  const std::string &path, const Format &format,
                                  VbReading *reading) {
    std::u32string text;
    std::string fault;
    // EXPECT rather than ASSERT: a decoding fault is reported, and the journal is still compiled
    // and run.
    EXPECT_TRUE(DecodeJournal(ReadAll(path), format.format, text, fault)) << path << ": " << fault;
    if (language.language == KEL_LANGUAGE_VB) {
        VbReading checked = CheckVisualBasicJournal(path);
        EXPECT_EQ(checked.faults, std::vector<std::string>()) << path;
        if (reading != nullptr)
            *reading = std::move(checked);
    }
    JournalRun run = toolchain.Run(path, format.format);
    EXPECT_TRUE(run.ok) << path << "\n" << run.failure;
    return run;
}
