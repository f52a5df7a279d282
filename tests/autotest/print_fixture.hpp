// A session for the object printer: the fake host with its undo hooks, a
// private directory, and three small printable classes whose print functions
// note every call and write a tag or pointer element into the test log.
//   PrintTest.Widget  objects known by tag ("Widget")
//   PrintTest.Piece   a sub-object class (attribute 1), printed from a pointer
//   PrintTest.Faulty  its print function raises, or faults, as asked
#ifndef KELCORE_TESTS_AUTOTEST_PRINT_FIXTURE_HPP
#define KELCORE_TESTS_AUTOTEST_PRINT_FIXTURE_HPP

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelcore/records.hpp"

namespace print_test {

// One call of a print function.
struct PrintCall {
    std::string class_name;
    unsigned tag;          // the slot's tag, or the special tag of its pointer
    bool from_pointer;
    std::string variable;  // "(null)" for a nested print
    int line;
};

enum class Failure { None, Raise, Fault };

class PrintSession : public ::testing::Test {
public:
    static std::vector<PrintCall> &Calls();

protected:
    void SetUp() override;
    void TearDown() override;

    std::string PathOf(const std::string &name) const { return m_dir + "/" + name; }
    static void SetFailure(Failure failure);
    static KEL_type_class_s *WidgetClass();
    // Gives the tag a journal variable of the class (recording must be on).
    static void Name(unsigned tag, const char *variable, KEL_type_class_s *klass);

    std::string m_dir;
};

std::string ReadFile(const std::string &path);
// The variable names of the objects printed into a test log, in document
// order (the log parsed with libxml2).
std::vector<std::string> PrintedVariables(const std::string &path);

} // namespace print_test

#endif
