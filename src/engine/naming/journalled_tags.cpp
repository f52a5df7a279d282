// The list of journalled tags (see journalled_tags.hpp).
#include "engine/naming/journalled_tags.hpp"

namespace Orv {
namespace Kel {

namespace {

// Freed places are closed up once they are this many and half the list.
constexpr std::size_t kFewestToCloseUp = 64;

} // namespace

void JournalledTags::Add(unsigned tag) {
    bool inserted = false;
    std::size_t *place = m_places.Insert(tag, m_order.size(), inserted);
    if (place == nullptr)
        return;
    if (!inserted) {
        m_order[*place] = 0;
        ++m_free;
        *place = m_order.size();
    }
    m_order.push_back(tag);
}

void JournalledTags::Remove(unsigned tag) {
    const std::size_t *place = m_places.Find(tag);
    if (place == nullptr)
        return;
    m_order[*place] = 0;
    m_places.Erase(tag);
    if (++m_free >= kFewestToCloseUp && 2 * m_free >= m_order.size())
        CloseUp();
}

void JournalledTags::Clear() {
    m_order.clear();
    m_places.Clear();
    m_free = 0;
}

void JournalledTags::CloseUp() {
    std::size_t kept = 0;
    for (unsigned tag : m_order) {
        if (tag == 0)
            continue;
        bool inserted = false;
        *m_places.Insert(tag, kept, inserted) = kept;
        m_order[kept++] = tag;
    }
    m_order.resize(kept);
    m_free = 0;
}

} // namespace Kel
} // namespace Orv
