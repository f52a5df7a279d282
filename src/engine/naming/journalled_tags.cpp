// The list of journalled tags (see journalled_tags.hpp).
#include "engine/naming/journalled_tags.hpp"

namespace Orv {
namespace Kel {

// Joins a tag's two neighbours to each other; a 0 neighbour means the tag is at that end, so
// m_first or m_last moves instead. The tag's own entry is left as it was.
void JournalledTags::Unlink(const Link &link) {
    (link.before != 0 ? m_links.Find(link.before)->after : m_first) = link.after;
    (link.after != 0 ? m_links.Find(link.after)->before : m_last) = link.before;
}

void JournalledTags::Add(unsigned tag) {
    bool inserted = false;
    // When the table gives no entry for the tag, the tag is not added.
    Link *link = m_links.Insert(tag, Link{}, inserted);
    if (link == nullptr)
        return;
    // A tag already last stays where it is; otherwise it is unlinked first and then appended, e.g.
    // 3,5,7 with Add(5) becomes 3,7,5.
    if (!inserted) {
        if (tag == m_last)
            return;
        Unlink(*link);
    }
    *link = Link{m_last, 0};
    (m_last != 0 ? m_links.Find(m_last)->after : m_first) = tag;
    m_last = tag;
}

void JournalledTags::Remove(unsigned tag) {
    const Link *link = m_links.Find(tag);
    if (link == nullptr)
        return;
    Unlink(*link);
    m_links.Erase(tag);
}

std::vector<unsigned> JournalledTags::InOrder() const {
    std::vector<unsigned> tags;
    tags.reserve(m_links.Size());
    // The walk follows the after links from m_first, so every linked tag must still have its entry
    // in m_links.
    for (unsigned tag = m_first; tag != 0; tag = m_links.Find(tag)->after)
        tags.push_back(tag);
    return tags;
}

void JournalledTags::Clear() {
    m_links.Clear();
    m_first = m_last = 0;
}

} // namespace Kel
} // namespace Orv
