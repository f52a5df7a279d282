// How often a part stands in a text (overlapping places counted), and the
// check of a journal closed whole that exit tests make with it.
#ifndef KELCORE_TESTS_SUPPORT_OCCURRENCES_HPP
#define KELCORE_TESTS_SUPPORT_OCCURRENCES_HPP

#include <string>

#include <gtest/gtest.h>

namespace kel_test {

inline int Count(const std::string &text, const std::string &part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A Visual Basic journal closed whole: at least `calls` statements making
// a KelTest object, and its epilogue once, at its very end.
inline void ExpectClosedWithCalls(const std::string &text, int calls) {
    EXPECT_GE(Count(text, "ewKelTest"), calls) << text;
    EXPECT_EQ(Count(text, "End Module"), 1) << text;
    ASSERT_GE(text.size(), 10u) << text;
    EXPECT_EQ(text.substr(text.size() - 10), "End Module") << text;
}

} // namespace kel_test

#endif
