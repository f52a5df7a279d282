/*
 * Gives managed-journal tests their files, checks on the process and a fixture around each run.
 * SetUp makes a private temporary directory, fixes the version, user and timestamp texts, clears
 * the system log and reports, and points the library search at the test library. Run writes the
 * script there as journal.vb, calls KEL_execute_with_args and keeps the record, which the next Run
 * or TearDown frees. TearDown also sets the journal state back to its default, drops the
 * environment settings and removes the directory.
 */
#include "execution_fixture.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>

#include "kelcore/journal_state.h"

namespace execution_test {

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool IsLoaded(const std::string &path) {
    // RTLD_NOLOAD answers a handle only for a library already loaded, so the check never loads
    // one. The dlclose gives back the reference this dlopen took.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

bool HasError(const std::string &text) {
    for (const basalt_test::Report &report : basalt_test::Reports())
        if (report.kind == basalt_test::ReportKind::Error &&
            report.text.find(text) != std::string::npos)
            return true;
    return false;
}

void PrintTo(const Outcome &outcome, std::ostream *os) {
    *os << "{status " << outcome.status << ", lines [";
    for (int line : outcome.lines)
        *os << line << " ";
    *os << "], messages [";
    for (const std::string &message : outcome.messages)
        *os << "\"" << message << "\" ";
    *os << "]}";
}

Outcome OutcomeOf(const KEL_execute_error_info_s &info) {
    Outcome outcome;
    outcome.status = info.status;
    // count governs both arrays. Either may be null, as lines is for a record without line
    // numbers, and then only the other one is read.
    for (int i = 0; i < info.count; ++i) {
        if (info.lines != nullptr)
            outcome.lines.push_back(info.lines[i]);
        if (info.messages != nullptr)
            outcome.messages.emplace_back(info.messages[i]);
    }
    return outcome;
}

void ExecutionTest::SetUp() {
    char pattern[] = "/tmp/kel_execution_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the directory's name. A failure
    // ends SetUp before anything else is set.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    basalt_test::SetVersionText("Test Version 1.0");
    basalt_test::SetUserName("tester");
    basalt_test::SetTimestamp("Mon Jan  1 00:00:00 2024");
    basalt_test::ClearSyslog();
    basalt_test::ClearReports();
    m_dllPath = std::make_unique<basalt_test::ScopedEnv>("ZYII_MANAGED_DLL_PATH", kManagedDir);
    m_root = std::make_unique<basalt_test::ScopedEnv>("ZYII_ROOT_DIR", nullptr);
}

void ExecutionTest::TearDown() {
    // Only a record that Run filled is freed. Tests that free the record themselves set m_ran back
    // to false so it is not freed twice.
    if (m_ran)
        KEL_execute_error_info_free(&m_info);
    KEL_set_journal_state(Orv::Kel::JournalState());
    m_root.reset();
    m_dllPath.reset();
    // The name comes from mkdtemp and holds no quote, so the single quotes keep it one word for
    // the shell.
    const std::string command = "rm -rf '" + m_dir + "'";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not remove " << m_dir;
}

std::string ExecutionTest::Script(const std::string &name, const std::string &text) {
    const std::string path = PathOf(name);
    WriteFile(path, text);
    return path;
}

KEL_execute_error_info_s &ExecutionTest::Run(const std::string &script,
                                             std::vector<std::string> args, int type,
                                             bool record) {
    // A second Run in the same test frees the first record before m_info is reused.
    if (m_ran)
        KEL_execute_error_info_free(&m_info);
    // Status -1 and null arrays mark a record that the run has not written yet.
    m_info = KEL_execute_error_info_s{-1, 0, nullptr, nullptr};
    m_ran = true;
    std::vector<char *> argv;
    // argv points into args, a copy owned by this call that outlives KEL_execute_with_args. An
    // empty list passes a null array with a count of 0.
    for (std::string &arg : args)
        argv.push_back(arg.data());
    // Every run writes the same journal.vb, so a later script in a test replaces the earlier one.
    m_code = KEL_execute_with_args(Script("journal.vb", script).c_str(),
                                   static_cast<int>(argv.size()),
                                   argv.empty() ? nullptr : argv.data(), type, record, &m_info);
    return m_info;
}

std::string ExecutionTest::Printed(const KEL_execute_error_info_s &info) {
    // The log is cleared first so that the answer holds this report only.
    basalt_test::ClearSyslog();
    KEL_print_error_info(&info, false);
    return basalt_test::SyslogText();
}

} // namespace execution_test
