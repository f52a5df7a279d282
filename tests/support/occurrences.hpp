// How often a part stands in a text (overlapping places counted).
#ifndef KELCORE_TESTS_SUPPORT_OCCURRENCES_HPP
#define KELCORE_TESTS_SUPPORT_OCCURRENCES_HPP

#include <string>

namespace kel_test {

inline int Count(const std::string &text, const std::string &part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace kel_test

#endif
