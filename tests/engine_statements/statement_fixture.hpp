// A journal recording into a temporary file, whose statements are captured
// as text, and frames whose subject is given directly.
#ifndef KELCORE_TESTS_ENGINE_STATEMENTS_STATEMENT_FIXTURE_HPP
#define KELCORE_TESTS_ENGINE_STATEMENTS_STATEMENT_FIXTURE_HPP

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelcore/call.hpp"
#include "kelcore/language.h"

namespace statement_test {

std::vector<std::string> InternalErrors();

class StatementTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts recording a new journal of the language (ASCII).
    void Record(KEL_journal_language_t language = KEL_LANGUAGE_VB);
    // Stops recording and answers the statements the journal holds
    // (without its prologue and epilogue, line ends as "\n").
    std::string Written();
    // Opens a method frame on class "Demo.Widget" whose subject expression
    // is the given text (none for null).
    void Start(const char *method, const char *subject = "widget1",
               KEL_method_type_t type = KEL_METHOD_CALL);

    KEL_type_class_s *m_class = nullptr;
    std::string m_dir;
    int m_journals = 0;
};

} // namespace statement_test

#endif
