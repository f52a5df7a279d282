// The (tag, pointer) pairs of recorded calls.
#include <algorithm>
#include <cstdio>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "kelcore/redo_journal.hpp"

namespace Orv {
namespace Kel {

void *TagPtrMap::GetPtr(unsigned tag) const {
    for (const Pair &pair : m_pairs) {
        if (pair.first == tag)
            return pair.second;
    }
    return nullptr;
}

unsigned TagPtrMap::GetTag(const void *ptr) const {
    for (const Pair &pair : m_pairs) {
        if (pair.second == ptr)
            return pair.first;
    }
    return 0;
}

void TagPtrMap::AddPair(unsigned tag, void *ptr) {
    const unsigned found = GetTag(ptr);
    if (found == tag) {
        if (MACH__checking_level > 0 && GetPtr(tag) != ptr)
            ERROR_assertion_failed(__FILE__, __LINE__, "GetPtr(tag) == ptr");
        return;
    }
    if (MACH__checking_level > 0) {
        if (found != 0) {
            char text[96];
            std::snprintf(text, sizeof text, "trying to add pair %u/&%p when GetTag returned %u",
                          tag, ptr, found);
            ERROR_assertion_failed(__FILE__, __LINE__, text);
        } else if (GetPtr(tag) != nullptr)
            ERROR_assertion_failed(__FILE__, __LINE__, "GetPtr(tag) == NULL");
    }
    m_pairs.emplace_back(tag, ptr);
}

void TagPtrMap::Remove(unsigned tag) {
    auto it = std::find_if(m_pairs.begin(), m_pairs.end(),
                           [tag](const Pair &pair) { return pair.first == tag; });
    if (it != m_pairs.end())
        m_pairs.erase(it);
}

void TagPtrMap::Dump() const {
    for (const Pair &pair : m_pairs)
        ERROR_lprintf("  %u &%p\n", pair.first, pair.second);
}

void MapPair::Clear() {
    m_input.Clear();
    m_output.Clear();
}

void MapPair::Dump() const {
    ERROR_lprintf("Map Pair &%p: Input map\n", static_cast<const void *>(this));
    m_input.Dump();
    ERROR_lprintf("Output map\n");
    m_output.Dump();
}

} // namespace Kel
} // namespace Orv
