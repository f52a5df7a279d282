// The (tag, pointer) pairs of recorded calls. A call on many objects pairs
// each of them, and every pair added is first looked up by its pointer: past
// a few pairs the first pair of each tag and of each pointer is found
// through an index instead of a walk. A removed pair of an indexed map
// leaves a hole (a pair that can never be added: tag 0 with no pointer),
// and the holes are squeezed out once they are half of the pairs.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "kelcore/redo_journal.hpp"

namespace Orv {
namespace Kel {

namespace {

// Maps of up to this many pairs are walked.
constexpr std::size_t kIndexedAbove = 16;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool is_hole(const TagPtrMap::Pair &pair) { return pair.first == 0 && pair.second == nullptr; }

} // namespace

// For each tag and each pointer: where its first pair is, and how many
// pairs have it.
struct TagPtrMap::Index {
    struct First {
        std::size_t at;
        std::size_t count;
    };
    std::unordered_map<unsigned, First> byTag;
    std::unordered_map<const void *, First> byPtr;
    std::size_t holes = 0;

    void Note(const Pair &pair, std::size_t at) {
        ++byTag.try_emplace(pair.first, First{at, 0}).first->second.count;
        ++byPtr.try_emplace(pair.second, First{at, 0}).first->second.count;
    }
    // The pair at `at` leaves: the next pair of its tag (and of its pointer)
    // becomes the first one.
    template <class Key, class Same>
    static void Forget(std::unordered_map<Key, First> &index, Key key, std::size_t at,
                       const std::vector<Pair> &pairs, Same same) {
        auto found = index.find(key);
        if (found == index.end())
            return;
        First &first = found->second;
        if (--first.count == 0) {
            index.erase(found);
            return;
        }
        if (first.at != at)
            return;
        for (std::size_t next = at + 1; next < pairs.size(); ++next) {
            if (!is_hole(pairs[next]) && same(pairs[next])) {
                first.at = next;
                return;
            }
        }
    }
};

TagPtrMap::TagPtrMap() = default;

TagPtrMap::TagPtrMap(const TagPtrMap &other) : m_pairs(other.Pairs()) {}

TagPtrMap &TagPtrMap::operator=(const TagPtrMap &other) {
    if (this != &other) {
        m_pairs = other.Pairs();
        m_index.reset();
    }
    return *this;
}

TagPtrMap::~TagPtrMap() = default;

TagPtrMap::Index *TagPtrMap::Indexed() const {
    if (m_index == nullptr && m_pairs.size() > kIndexedAbove) {
        m_index = std::make_unique<Index>();
        for (std::size_t at = 0; at < m_pairs.size(); ++at)
            m_index->Note(m_pairs[at], at);
    }
    return m_index.get();
}

std::size_t TagPtrMap::FirstWithTag(unsigned tag) const {
    if (const Index *index = Indexed()) {
        auto found = index->byTag.find(tag);
        return found != index->byTag.end() ? found->second.at : kNone;
    }
    for (std::size_t at = 0; at < m_pairs.size(); ++at) {
        if (m_pairs[at].first == tag)
            return at;
    }
    return kNone;
}

void *TagPtrMap::GetPtr(unsigned tag) const {
    const std::size_t at = FirstWithTag(tag);
    return at != kNone ? m_pairs[at].second : nullptr;
}

unsigned TagPtrMap::GetTag(const void *ptr) const {
    if (const Index *index = Indexed()) {
        auto found = index->byPtr.find(ptr);
        return found != index->byPtr.end() ? m_pairs[found->second.at].first : 0;
    }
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
    if (m_index != nullptr)
        m_index->Note(m_pairs.back(), m_pairs.size() - 1);
}

void TagPtrMap::Remove(unsigned tag) {
    const std::size_t at = FirstWithTag(tag);
    if (at == kNone)
        return;
    if (m_index == nullptr) {
        m_pairs.erase(m_pairs.begin() + static_cast<std::ptrdiff_t>(at));
        return;
    }
    const Pair removed = m_pairs[at];
    m_pairs[at] = Pair(0, nullptr);
    Index::Forget(m_index->byTag, removed.first, at, m_pairs,
                  [&](const Pair &pair) { return pair.first == removed.first; });
    Index::Forget<const void *>(m_index->byPtr, removed.second, at, m_pairs,
                                [&](const Pair &pair) { return pair.second == removed.second; });
    if (++m_index->holes * 2 > m_pairs.size()) {
        m_pairs.erase(std::remove_if(m_pairs.begin(), m_pairs.end(), is_hole), m_pairs.end());
        m_index.reset();
    }
}

void TagPtrMap::Clear() {
    m_pairs.clear();
    m_index.reset();
}

std::vector<TagPtrMap::Pair> TagPtrMap::Pairs() const {
    if (m_index == nullptr || m_index->holes == 0)
        return m_pairs;
    std::vector<Pair> pairs;
    pairs.reserve(m_pairs.size() - m_index->holes);
    std::copy_if(m_pairs.begin(), m_pairs.end(), std::back_inserter(pairs),
                 [](const Pair &pair) { return !is_hole(pair); });
    return pairs;
}

void TagPtrMap::Dump() const {
    for (const Pair &pair : m_pairs) {
        if (!is_hole(pair))
            ERROR_lprintf("  %u &%p\n", pair.first, pair.second);
    }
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
