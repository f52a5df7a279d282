// The strings that successful calls of a journal answered, each with the
// variable that holds it, so that a later call passed the same string names
// the variable. Only the newest are kept: a string answered longer ago is
// written as a literal, which replays the same, and the table does not grow
// with the session.
#ifndef KELCORE_ENGINE_ANSWERED_STRINGS_HPP
#define KELCORE_ENGINE_ANSWERED_STRINGS_HPP

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "kelcore/export.h"

namespace Orv {
namespace Kel {

class KEL_INTERNAL AnsweredStrings {
public:
    // How many strings are kept.
    static constexpr std::size_t kKept = 512;

    // The value (UTF-8) is now held by the variable: it becomes the newest,
    // and the oldest goes when more than kKept are kept.
    void Keep(const std::string &value, const std::string &variable);
    // The variable holding the value, or null.
    const char *Variable(std::string_view value) const;
    void Clear();

private:
    // Value and variable, oldest first.
    using Entry = std::pair<std::string, std::string>;
    std::list<Entry> m_entries;
    // Keys point into the values of m_entries.
    std::unordered_map<std::string_view, std::list<Entry>::iterator> m_by_value;
};

} // namespace Kel
} // namespace Orv

#endif
