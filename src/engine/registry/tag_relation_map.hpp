// TagRelationMap: from a tag to the tags related to it, plus the set of every
// tag involved, all kept in one entry per involved tag. The autotest printer keeps two: the
// sub-objects of each object and the objects of each builder.
#ifndef KELCORE_ENGINE_TAG_RELATION_MAP_HPP
#define KELCORE_ENGINE_TAG_RELATION_MAP_HPP

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/registry/tag_table.hpp"
#include "kelcore/export.h"

namespace Orv {
namespace Kel {

class KEL_INTERNAL TagRelationMap {
public:
    typedef std::vector<unsigned> Tags;

    TagRelationMap() = default;

    // Appends related to the list of tag. Tag 0 is no object and relates to
    // nothing.
    void AddRelation(unsigned tag, unsigned related) {
        if (tag == 0 || related == 0)
            return;
        bool inserted = false;
        m_entries.Insert(tag, Entry{}, inserted);
        Entry &other = *m_entries.Insert(related, Entry{}, inserted);
        // The insertion may have moved the owner's entry.
        Entry &owner = *m_entries.Find(tag);
        owner.hasList = true;
        other.places.push_back(Place{tag, owner.list.size()});
        owner.list.push_back(related);
    }
    // The list of tag, or null.
    const Tags *Relations(unsigned tag) {
        const Entry *entry = m_entries.Find(tag);
        return entry != nullptr && entry->hasList ? &entry->list : nullptr;
    }
    bool Involves(unsigned tag) { return m_entries.Find(tag) != nullptr; }
    // Takes the list of owner out of the map (empty when it has none); the
    // owner stays involved.
    Tags TakeRelations(unsigned owner) {
        Tags taken;
        Entry *entry = m_entries.Find(owner);
        if (entry == nullptr || !entry->hasList)
            return taken;
        taken.swap(entry->list);
        entry->hasList = false;
        ForgetPlaces(owner, taken);
        return taken;
    }
    // A deleted tag: it is no longer involved, loses its own list, and
    // stands as 0 in the lists of other owners (they keep their length).
    // Its places in those lists are kept with it, so that a deletion costs
    // what the tag itself was related to, not every list of the session.
    void RemoveTag(unsigned tag) {
        Entry *entry = m_entries.Find(tag);
        if (entry == nullptr)
            return;
        const Entry gone = std::move(*entry);
        m_entries.Erase(tag);
        if (gone.hasList)
            ForgetPlaces(tag, gone.list);
        for (const Place &place : gone.places) {
            Entry *owner = m_entries.Find(place.owner);
            if (owner != nullptr && owner->hasList && place.index < owner->list.size() &&
                owner->list[place.index] == tag)
                owner->list[place.index] = 0;
        }
    }
    void Clear() { m_entries.Clear(); }

private:
    // Where a tag stands in the list of an owner.
    struct Place {
        unsigned owner;
        std::size_t index;
    };
    // What the map keeps of one involved tag, in one place: the list it owns
    // (when it has one) and its places in the lists of owners.
    struct Entry {
        Tags list;
        std::vector<Place> places;
        bool hasList = false;
    };

    // The list of owner is gone: its tags no longer stand in it.
    void ForgetPlaces(unsigned owner, const Tags &list) {
        for (unsigned related : list) {
            Entry *entry = related != 0 ? m_entries.Find(related) : nullptr;
            if (entry == nullptr)
                continue;
            std::vector<Place> &kept = entry->places;
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [owner](const Place &p) { return p.owner == owner; }),
                       kept.end());
        }
    }

    // Every tag involved, as owner or as related.
    TagTable<Entry> m_entries;
};

} // namespace Kel
} // namespace Orv

// The two relations of the autotest printer, made on first use.
KEL_INTERNAL Orv::Kel::TagRelationMap &kel_subobject_relation();
KEL_INTERNAL Orv::Kel::TagRelationMap &kel_builder_relation();

#endif
