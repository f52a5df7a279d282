// The list of journalled tags (see journalled_tags.hpp).
#include "engine/naming/journalled_tags.hpp"

namespace Orv {
namespace Kel {

namespace {

// Freed places are closed up once they are this many and half the list.
constexpr std::size_t kFewestToCloseUp = 64;

} // namespace

void JournalledTags::Add(unsigned tag) {
    auto placed = m_places.try_emplace(tag, m_order.size());
    if (!placed.second) {
        m_order[placed.first->second] = 0;
        ++m_free;
        placed.first->second = m_order.size();
    }
    m_order.push_back(tag);
}

void JournalledTags::Remove(unsigned tag) {
    auto found = m_places.find(tag);
    if (found == m_places.end())
        return;
    m_order[found->second] = 0;
    m_places.erase(found);
    if (++m_free >= kFewestToCloseUp && 2 * m_free >= m_order.size())
        CloseUp();
}

void JournalledTags::Clear() {
    m_order.clear();
    m_places.clear();
    m_free = 0;
}

void JournalledTags::CloseUp() {
    std::size_t kept = 0;
    for (unsigned tag : m_order) {
        if (tag == 0)
            continue;
        m_places[tag] = kept;
        m_order[kept++] = tag;
    }
    m_order.resize(kept);
    m_free = 0;
}

} // namespace Kel
} // namespace Orv
