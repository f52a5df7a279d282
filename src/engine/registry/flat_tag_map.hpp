// FlatTagMap: from a tag to a value, in one flat table of slots with no node
// per entry, probed linearly from a tag's home slot. A look-up, an insertion
// or an erasure reads about one slot wherever the session stands (a
// node-based map reads a bucket and a node, both cold once the session
// outgrows the cache, and allocates and frees the node). Tags are handed
// out in order: four neighbouring tags share a group of neighbouring slots,
// so that objects made together are found together, and the groups are
// spread over the table by a multiplicative hash (homes taken straight from
// the numbers would pile every tag into one run of slots, which each erasure
// and each insertion that wraps around would walk). The table grows and
// shrinks with the entries it holds, not with the tag numbers handed out.
#ifndef KELCORE_ENGINE_FLAT_TAG_MAP_HPP
#define KELCORE_ENGINE_FLAT_TAG_MAP_HPP

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Orv {
namespace Kel {

template <class T> class FlatTagMap {
public:
    std::size_t Size() const { return m_count; }

    // The value of tag, or null. Tag 0 has none.
    T *Find(unsigned tag) {
        if (m_count == 0 || tag == 0)
            return nullptr;
        for (std::size_t at = Home(tag);; at = Next(at)) {
            Slot &slot = m_slots[at];
            if (slot.tag == tag)
                return &slot.value;
            if (slot.tag == 0)
                return nullptr;
        }
    }
    // The value of tag, made from value when tag has none (inserted tells
    // which). Tag 0 is refused (null). Values of other tags may move.
    T *Insert(unsigned tag, T value, bool &inserted) {
        inserted = false;
        if (tag == 0)
            return nullptr;
        if (T *found = Find(tag))
            return found;
        if (2 * (m_count + 1) > m_slots.size())
            Rehash(m_slots.empty() ? kFewestSlots : 2 * m_slots.size());
        std::size_t at = Home(tag);
        while (m_slots[at].tag != 0)
            at = Next(at);
        m_slots[at] = Slot{tag, std::move(value)};
        ++m_count;
        inserted = true;
        return &m_slots[at].value;
    }
    // False when tag had no value.
    bool Erase(unsigned tag) {
        if (m_count == 0 || tag == 0)
            return false;
        std::size_t hole = Home(tag);
        while (m_slots[hole].tag != tag) {
            if (m_slots[hole].tag == 0)
                return false;
            hole = Next(hole);
        }
        // Entries after the hole that could not sit in their home slot move
        // back into it, so that no search stops short of them.
        for (std::size_t at = Next(hole); m_slots[at].tag != 0; at = Next(at)) {
            const std::size_t home = Home(m_slots[at].tag);
            const bool movable =
                hole <= at ? (home <= hole || home > at) : (home <= hole && home > at);
            if (movable) {
                m_slots[hole] = std::move(m_slots[at]);
                hole = at;
            }
        }
        m_slots[hole] = Slot{};
        --m_count;
        if (m_slots.size() > kFewestSlots && 8 * m_count < m_slots.size())
            Rehash(m_slots.size() / 2);
        return true;
    }
    void Clear() {
        std::vector<Slot>().swap(m_slots);
        m_count = 0;
        m_bits = 0;
    }

private:
    struct Slot {
        unsigned tag = 0; // 0: free
        T value{};
    };
    static constexpr std::size_t kFewestSlots = 16;
    // Tags that differ only in their low kGroupBits bits share a group.
    static constexpr unsigned kGroupBits = 2;

    std::size_t Home(unsigned tag) const {
        const std::uint64_t group = (std::uint64_t{tag >> kGroupBits} * 0x9E3779B97F4A7C15ull) >>
                                    (64 - (m_bits - kGroupBits));
        return static_cast<std::size_t>(group << kGroupBits | (tag & ((1u << kGroupBits) - 1)));
    }
    std::size_t Next(std::size_t at) const { return (at + 1) & (m_slots.size() - 1); }

    void Rehash(std::size_t slots) {
        std::vector<Slot> old(slots);
        old.swap(m_slots);
        m_bits = 0;
        while ((std::size_t{1} << m_bits) < slots)
            ++m_bits;
        for (Slot &slot : old) {
            if (slot.tag == 0)
                continue;
            std::size_t at = Home(slot.tag);
            while (m_slots[at].tag != 0)
                at = Next(at);
            m_slots[at] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots; // a power of two in size, or empty
    std::size_t m_count = 0;
    unsigned m_bits = 0; // the table holds 2^m_bits slots
};

} // namespace Kel
} // namespace Orv

#endif
