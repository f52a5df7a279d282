// The (tag, pointer) pairs of recorded calls. A call on many objects pairs
// each of them, and every pair added is first looked up: past a few pairs
// the first pair of each tag (and, once asked for, of each pointer) is found
// through an index instead of a walk. A removed pair of an indexed map
// leaves a hole (a pair that can never be added: tag 0 with no pointer),
// and the holes are squeezed out once they are half of the pairs.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "engine/registry/tag_table.hpp"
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
// pairs have it. Recording only adds pairs and finds them by tag, in the
// order the host hands its objects over: the tags' entries are kept by
// their neighbours. The pointers' entries are made on the first look-up by
// pointer (a replay, a check).
struct TagPtrMap::Index {
    struct First {
        std::size_t at = 0;
        std::size_t count = 0;
    };
    TagTable<First> byTag;
    First zeroTag; // tag 0 (a pair nothing adds but a hole), kept apart
    std::unique_ptr<std::unordered_map<const void *, First>> byPtr;
    std::size_t holes = 0;

    First *TagEntry(unsigned tag) { return tag != 0 ? byTag.Find(tag) : &zeroTag; }

    void Note(const Pair &pair, std::size_t at) {
        bool inserted = false;
        First *first =
            pair.first != 0 ? byTag.Insert(pair.first, First{at, 0}, inserted) : &zeroTag;
        if (first->count++ == 0)
            first->at = at;
        if (byPtr != nullptr)
            ++byPtr->try_emplace(pair.second, First{at, 0}).first->second.count;
    }
    void IndexPointers(const std::vector<Pair> &pairs) {
        byPtr = std::make_unique<std::unordered_map<const void *, First>>();
        for (std::size_t at = 0; at < pairs.size(); ++at) {
            if (!is_hole(pairs[at]))
                ++byPtr->try_emplace(pairs[at].second, First{at, 0}).first->second.count;
        }
    }
    // The pair at `at` leaves: the next pair of its tag (and of its pointer)
    // becomes the first one.
    void Forget(const Pair &removed, std::size_t at, const std::vector<Pair> &pairs) {
        if (First *first = TagEntry(removed.first)) {
            if (--first->count == 0) {
                if (removed.first != 0)
                    byTag.Erase(removed.first);
            } else if (first->at == at) {
                first->at =
                    NextWith(pairs, at, [&](const Pair &p) { return p.first == removed.first; });
            }
        }
        if (byPtr == nullptr)
            return;
        auto found = byPtr->find(removed.second);
        if (found == byPtr->end())
            return;
        First &first = found->second;
        if (--first.count == 0)
            byPtr->erase(found);
        else if (first.at == at)
            first.at =
                NextWith(pairs, at, [&](const Pair &p) { return p.second == removed.second; });
    }
    template <class Same>
    static std::size_t NextWith(const std::vector<Pair> &pairs, std::size_t at, Same same) {
        for (std::size_t next = at + 1; next < pairs.size(); ++next) {
            if (!is_hole(pairs[next]) && same(pairs[next]))
                return next;
        }
        return at;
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

TagPtrMap::TagPtrMap(TagPtrMap &&other) noexcept
    : m_pairs(std::move(other.m_pairs)), m_index(std::move(other.m_index)) {
    other.Clear();
}

TagPtrMap &TagPtrMap::operator=(TagPtrMap &&other) noexcept {
    if (this != &other) {
        m_pairs = std::move(other.m_pairs);
        m_index = std::move(other.m_index);
        other.Clear();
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
    if (Index *index = Indexed()) {
        const Index::First *first = index->TagEntry(tag);
        return first != nullptr && first->count != 0 ? first->at : kNone;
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
    if (Index *index = Indexed()) {
        if (index->byPtr == nullptr)
            index->IndexPointers(m_pairs);
        auto found = index->byPtr->find(ptr);
        return found != index->byPtr->end() ? m_pairs[found->second.at].first : 0;
    }
    for (const Pair &pair : m_pairs) {
        if (pair.second == ptr)
            return pair.first;
    }
    return 0;
}

// A pointer is paired with one tag and a tag with one pointer while a call
// runs (an object keeps its tag), so a pair already added is found by its
// tag; only a map that breaks this is looked up by pointer, as a check does.
unsigned TagPtrMap::TagOfPairedPointer(unsigned tag, const void *ptr) const {
    if (MACH__checking_level == 0) {
        if (Index *index = Indexed(); index != nullptr && index->byPtr == nullptr) {
            const Index::First *first = index->TagEntry(tag);
            if (first == nullptr || first->count == 0)
                return 0;
            if (first->count == 1 && m_pairs[first->at].second == ptr)
                return tag;
        }
    }
    return GetTag(ptr);
}

void TagPtrMap::AddPair(unsigned tag, void *ptr) {
    const unsigned found = TagOfPairedPointer(tag, ptr);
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
    m_index->Forget(removed, at, m_pairs);
    if (++m_index->holes * 2 > m_pairs.size()) {
        m_pairs.erase(std::remove_if(m_pairs.begin(), m_pairs.end(), is_hole), m_pairs.end());
        m_index.reset();
    }
}

void TagPtrMap::Clear() {
    // The room of a call on a few objects is kept for the next call; that
    // of a call on many is given back.
    constexpr std::size_t kKeptRoom = 64;
    if (m_pairs.capacity() > kKeptRoom)
        std::vector<Pair>().swap(m_pairs);
    else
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
