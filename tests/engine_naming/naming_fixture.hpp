// A recording fixture for the naming tests: the test classes, objects of
// the object manager with configurable journal classes and sids, and the
// body of a journal between its prologue and epilogue.
#ifndef KELCORE_TESTS_ENGINE_NAMING_NAMING_FIXTURE_HPP
#define KELCORE_TESTS_ENGINE_NAMING_NAMING_FIXTURE_HPP

#include <string>

#include "basalt/testing_om.h"
#include "journal_fixture.hpp"
#include "kelcore/records.hpp"

namespace naming_test {

// The record of a test class (all are defined through their binding files
// on first use).
KEL_type_class_s *Class(const char *name);

// The journal's statements: the text between the session declaration of the
// prologue and the epilogue, without carriage returns.
std::string Body(const std::string &journal, KEL_journal_language_t language);

// Texts of the internal errors and assertions reported so far.
std::vector<std::string> InternalErrors();
std::vector<std::string> Assertions();

class NamingTest : public journal_test::JournalTest {
protected:
    void SetUp() override;

    // A new tagged object of that journal class, and its tag.
    basalt_test::SidObject *Make(const char *journal_class, unsigned *tag = nullptr);
    // Starts a journal in the language (ASCII) and returns nothing.
    void Start(KEL_journal_language_t language);
    // Stops the journal and returns its statements.
    std::string Stop();

    // The expression of a tag expected as the class (null: any); frees it.
    std::string Expression(const char *expected, unsigned tag);

    KEL_journal_language_t m_language = KEL_LANGUAGE_VB;
};

} // namespace naming_test

#endif
