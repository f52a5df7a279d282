// The list of journalled tags: every tag that got a variable in a journal,
// in the order it got it. The autotest print at the close of a journal walks
// it. A tag that loses its variable (deleted, or named by a statement that
// was dropped) stands as 0 until enough places are free to close them up;
// its place is kept with it, so that taking it out costs the same however
// many objects the journal named.
#ifndef KELCORE_ENGINE_JOURNALLED_TAGS_HPP
#define KELCORE_ENGINE_JOURNALLED_TAGS_HPP

#include <cstddef>
#include <vector>

#include "engine/registry/tag_table.hpp"
#include "kelcore/export.h"

namespace Orv {
namespace Kel {

class KEL_INTERNAL JournalledTags {
public:
    // Appends a tag (one that stood in the list before leaves its old place).
    void Add(unsigned tag);
    // The tag's place becomes 0; nothing for a tag not in the list.
    void Remove(unsigned tag);
    // In order; freed places are 0.
    const std::vector<unsigned> &InOrder() const { return m_order; }
    void Clear();

private:
    void CloseUp();

    std::vector<unsigned> m_order;
    TagTable<std::size_t> m_places;
    std::size_t m_free = 0;
};

} // namespace Kel
} // namespace Orv

#endif
