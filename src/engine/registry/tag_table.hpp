// TagTable: from a tag to a value, kept in pages of neighbouring tags. Tags
// are handed out in order, and a host works on the objects it made together
// (deletes them, brings them back, passes them in one array): their values
// then share a page and a few cache lines, wherever the session stands,
// while a table that spreads its tags by a hash reads a cold line for each
// once the session outgrows the cache. The pages are found through a small
// directory (one entry per page); a page goes when its last tag leaves, so
// the table follows the live entries, not the tag numbers handed out. A
// value stays where it is until its own tag leaves.
#ifndef KELCORE_ENGINE_TAG_TABLE_HPP
#define KELCORE_ENGINE_TAG_TABLE_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/registry/flat_tag_map.hpp"

namespace Orv {
namespace Kel {

template <class T> class TagTable {
public:
    TagTable() = default;
    TagTable(const TagTable &) = delete;
    TagTable &operator=(const TagTable &) = delete;
    ~TagTable() { Clear(); }

    std::size_t Size() const { return m_count; }

    // The value of tag, or null. Tag 0 has none.
    T *Find(unsigned tag) {
        Page *page = PageOf(tag);
        if (page == nullptr || !(page->used & Bit(tag)))
            return nullptr;
        return &page->values[Slot(tag)];
    }
    const T *Find(unsigned tag) const { return const_cast<TagTable *>(this)->Find(tag); }
    // The value of tag, made from value when tag has none (inserted tells
    // which). Tag 0 is refused (null).
    T *Insert(unsigned tag, T value, bool &inserted) {
        inserted = false;
        if (tag == 0)
            return nullptr;
        Page *found = PageOf(tag);
        if (found == nullptr) {
            bool made = false;
            Page **home = m_pages.Insert(Key(tag), nullptr, made);
            *home = NewPage();
            (*home)->first = tag & ~(kPageTags - 1);
            found = *home;
        }
        Page &page = *found;
        T &slot = page.values[Slot(tag)];
        if (page.used & Bit(tag))
            return &slot;
        slot = std::move(value);
        page.used |= Bit(tag);
        ++m_count;
        inserted = true;
        return &slot;
    }
    // False when tag had no value.
    bool Erase(unsigned tag) {
        Page *page = PageOf(tag);
        if (page == nullptr || !(page->used & Bit(tag)))
            return false;
        page->values[Slot(tag)] = T{};
        page->used &= ~Bit(tag);
        --m_count;
        if (page->used == 0) {
            m_pages.Erase(Key(tag));
            ReleasePage(page);
        }
        return true;
    }
    // Calls f(tag, value) for every entry, in no set order; f must not add
    // or erase entries.
    template <class F> void ForEach(F f) const {
        for (const std::unique_ptr<Page> &page : m_all) {
            for (unsigned slot = 0; slot < kPageTags; ++slot) {
                if (page->used & (std::uint32_t{1} << slot))
                    f(page->first + slot, page->values[slot]);
            }
        }
    }
    void Clear() {
        // The directory cannot be walked; every page is also in m_all.
        m_all.clear();
        m_spare.clear();
        m_pages.Clear();
        m_count = 0;
        m_lastKey = 0;
        m_lastPage = nullptr;
    }

private:
    // 16 values: a page of the largest values kept stays under 1 KB, since
    // glibc's malloc sweeps every small block freed since the last sweep
    // before it hands out a larger one.
    static constexpr unsigned kPageBits = 4;
    static constexpr unsigned kPageTags = 1u << kPageBits;
    // Emptied pages kept for the next one needed, so that a host deleting
    // and bringing back a run of objects (a few hundred, as an undo does)
    // does not free its pages and take others, cold ones in a large
    // session's heap, to bring them back.
    static constexpr std::size_t kSparePages = 32;

    struct Page {
        std::uint32_t used = 0; // a bit per tag of the page
        unsigned first = 0;     // the page's first tag
        std::size_t place = 0;  // in m_all
        T values[kPageTags];
    };

    // Page numbers start at 1: the directory takes no key 0.
    static unsigned Key(unsigned tag) { return (tag >> kPageBits) + 1; }
    static unsigned Slot(unsigned tag) { return tag & (kPageTags - 1); }
    static std::uint32_t Bit(unsigned tag) { return std::uint32_t{1} << Slot(tag); }

    // The page last found answers again without the directory: a call's
    // objects, and a host's run of operations, are mostly neighbours.
    Page *PageOf(unsigned tag) {
        if (tag == 0 || m_count == 0)
            return nullptr;
        const unsigned key = Key(tag);
        if (key == m_lastKey)
            return m_lastPage;
        Page **home = m_pages.Find(key);
        if (home == nullptr)
            return nullptr;
        m_lastKey = key;
        m_lastPage = *home;
        return m_lastPage;
    }
    Page *NewPage() {
        if (!m_spare.empty()) {
            Page *page = m_spare.back();
            m_spare.pop_back();
            return page;
        }
        m_all.push_back(std::make_unique<Page>());
        m_all.back()->place = m_all.size() - 1;
        return m_all.back().get();
    }
    void ReleasePage(Page *page) {
        if (page == m_lastPage) {
            m_lastKey = 0;
            m_lastPage = nullptr;
        }
        if (m_spare.size() < kSparePages) {
            m_spare.push_back(page);
            return;
        }
        // The last page of m_all takes the released one's place.
        const std::size_t place = page->place;
        std::swap(m_all[place], m_all.back());
        m_all[place]->place = place;
        m_all.pop_back();
    }

    FlatTagMap<Page *> m_pages;               // page number + 1 to its page
    std::vector<std::unique_ptr<Page>> m_all; // every page, spare ones too
    std::vector<Page *> m_spare;
    std::size_t m_count = 0;
    unsigned m_lastKey = 0; // 0: none (page keys start at 1)
    Page *m_lastPage = nullptr;
};

} // namespace Kel
} // namespace Orv

#endif
