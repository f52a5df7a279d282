// The fake host started with its hooks installed, journals recorded into a
// temporary folder and read back whole, and the reports of the system log
// by kind.
#ifndef KELCORE_TESTS_ENGINE_HOST_HOOKS_HOST_FIXTURE_HPP
#define KELCORE_TESTS_ENGINE_HOST_HOOKS_HOST_FIXTURE_HPP

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basalt/testing_error.h"
#include "kelcore/language.h"
#include "kelcore/records.hpp"
#include "support/reports.hpp"

namespace host_test {

using kel_test::ReportTexts;

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts recording a new journal of the language (ASCII).
    void Record(KEL_journal_language_t language = KEL_LANGUAGE_VB);
    // Stops recording and answers the whole journal (line ends as "\n").
    std::string Stop();

    // Made once per process: a part, a feature made by the part, and a
    // session class that makes objects.
    KEL_type_class_s *m_part = nullptr;
    KEL_type_class_s *m_feature = nullptr;
    KEL_type_class_s *m_session = nullptr;
    std::string m_dir;
    int m_journals = 0;
};

// How often text occurs in a journal.
int Count(const std::string &journal, const std::string &text);

} // namespace host_test

#endif
