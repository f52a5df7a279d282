// The list of journalled tags: every tag that got a variable in a journal,
// in the order it got it. The autotest print at the close of a journal walks
// it. The list is linked through an entry per tag, kept by tag number: a
// tag leaves it (deleted, or named by a statement that was dropped) and
// comes back at its end in constant time, touching only its own entry and
// its neighbours' (made about when it was), however long the session; a
// list kept in an array with holes grew by one place each time a deleted
// object came back, into memory nothing had touched yet.
#ifndef KELCORE_ENGINE_JOURNALLED_TAGS_HPP
#define KELCORE_ENGINE_JOURNALLED_TAGS_HPP

#include <vector>

#include "engine/registry/tag_table.hpp"
#include "kelcore/export.h"

namespace Orv {
namespace Kel {

class KEL_INTERNAL JournalledTags {
public:
    // Appends a tag (one that stood in the list before leaves its old place).
    void Add(unsigned tag);
    // Takes the tag out; nothing for a tag not in the list.
    void Remove(unsigned tag);
    // The tags in order.
    std::vector<unsigned> InOrder() const;
    void Clear();

private:
    // A tag's neighbours in the list; 0 at either end.
    struct Link {
        unsigned before = 0;
        unsigned after = 0;
    };
    void Unlink(const Link &link);

    TagTable<Link> m_links;
    unsigned m_first = 0;
    unsigned m_last = 0;
};

} // namespace Kel
} // namespace Orv

#endif
