// A fixture for running managed journals: a private directory for journals
// and planted libraries, the test library found through
// "ZYII_MANAGED_DLL_PATH", fixed journal header texts, and helpers that
// write a journal script and read a result record.
#ifndef KELCORE_TESTS_JOURNAL_EXECUTION_EXECUTION_FIXTURE_HPP
#define KELCORE_TESTS_JOURNAL_EXECUTION_EXECUTION_FIXTURE_HPP

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basalt/testing.h"
#include "kelcore/execute.h"

namespace execution_test {

// The directory of the test library, of one without entries and of one
// whose initialiser faults.
constexpr const char *kManagedDir = KEL_TEST_MANAGED_DIR;
constexpr const char *kNoEntriesDir = KEL_TEST_NO_ENTRIES_DIR;
constexpr const char *kFaultingInitDir = KEL_TEST_FAULTING_INIT_DIR;
constexpr const char *kLibraryName = "QXOpen.Utilities.dll";

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &text);
// True while the library at path is loaded in this process.
bool IsLoaded(const std::string &path);
// True when the system log holds a reported error whose text holds text.
bool HasError(const std::string &text);

// A result record as plain values.
struct Outcome {
    int status = -1;
    std::vector<int> lines;
    std::vector<std::string> messages;
    bool operator==(const Outcome &other) const {
        return status == other.status && lines == other.lines && messages == other.messages;
    }
};
void PrintTo(const Outcome &outcome, std::ostream *os);
// Reads the record (lines only when set).
Outcome OutcomeOf(const KEL_execute_error_info_s &info);

class ExecutionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string PathOf(const std::string &name) const { return m_dir + "/" + name; }
    // Writes a journal script (see the test library) and answers its path.
    std::string Script(const std::string &name, const std::string &text);
    // Runs a script with the caller's arguments; the record is freed by the
    // fixture and the entry's answer is kept in m_code.
    KEL_execute_error_info_s &Run(const std::string &script, std::vector<std::string> args = {},
                                  int type = 1, bool record = false);
    Outcome RunOutcome(const std::string &script, std::vector<std::string> args = {},
                       int type = 1, bool record = false) {
        return OutcomeOf(Run(script, std::move(args), type, record));
    }
    // The report KEL_print_error_info writes to the system log.
    static std::string Printed(const KEL_execute_error_info_s &info);

    std::string m_dir;
    std::unique_ptr<basalt_test::ScopedEnv> m_dllPath;
    std::unique_ptr<basalt_test::ScopedEnv> m_root;
    KEL_execute_error_info_s m_info{-1, 0, nullptr, nullptr};
    int m_code = -1;
    bool m_ran = false;
};

} // namespace execution_test

#endif
