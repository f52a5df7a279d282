// The strings calls answered (see answered_strings.hpp).
#include "engine/naming/answered_strings.hpp"

namespace Orv {
namespace Kel {

// An existing value keeps its node: only its variable changes, and splice moves the node to the
// back as the newest. Splice moves no string, so the map key that views the node's string stays
// valid.
void AnsweredStrings::Keep(const std::string &value, const std::string &variable) {
    auto found = m_by_value.find(value);
    if (found != m_by_value.end()) {
        found->second->second = variable;
        m_entries.splice(m_entries.end(), m_entries, found->second);
        return;
    }
    if (m_entries.size() < kKept) {
        m_entries.emplace_back(value, variable);
    } else {
        // The oldest entry's room takes the new one.
        m_by_value.erase(m_entries.front().first);
        // When the table is full, the front node is reused for the new value. Its map key is
        // erased first, because that key views the string about to be overwritten. For example,
        // with kKept at 512, the 513th distinct value takes the first value's node.
        m_entries.splice(m_entries.end(), m_entries, m_entries.begin());
        m_entries.back().first = value;
        m_entries.back().second = variable;
    }
    // The key views the string inside the back node. List nodes never move, so the view holds
    // until that node is reused or cleared.
    m_by_value.emplace(m_entries.back().first, std::prev(m_entries.end()));
}

const char *AnsweredStrings::Variable(std::string_view value) const {
    auto found = m_by_value.find(value);
    return found != m_by_value.end() ? found->second->second.c_str() : nullptr;
}

void AnsweredStrings::Clear() {
    m_by_value.clear();
    m_entries.clear();
}

} // namespace Kel
} // namespace Orv
