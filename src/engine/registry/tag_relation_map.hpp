// TagRelationMap: from a tag to the tags related to it, plus the set of every
// tag involved. The autotest printer keeps two: the sub-objects of each
// object and the objects of each builder.
#ifndef KELCORE_ENGINE_TAG_RELATION_MAP_HPP
#define KELCORE_ENGINE_TAG_RELATION_MAP_HPP

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/registry/chained_hash_map.hpp"
#include "kelcore/export.h"

namespace Orv {
namespace Kel {

class KEL_INTERNAL TagRelationMap {
public:
    typedef std::vector<unsigned> Tags;

    TagRelationMap() = default;

    // Appends related to the list of tag.
    void AddRelation(unsigned tag, unsigned related) {
        Tags &list = m_relations[tag];
        m_places[related].push_back(Place{tag, list.size()});
        list.push_back(related);
        m_tags.Insert(tag);
        m_tags.Insert(related);
    }
    // The list of tag, or null.
    const Tags *Relations(unsigned tag) {
        auto found = m_relations.Find(tag);
        return found != m_relations.End() ? &found.value() : nullptr;
    }
    bool Involves(unsigned tag) { return m_tags.Contains(tag); }
    // Takes the list of owner out of the map (empty when it has none); the
    // owner stays involved.
    Tags TakeRelations(unsigned owner) {
        Tags taken;
        auto found = m_relations.Find(owner);
        if (found == m_relations.End())
            return taken;
        taken.swap(found.value());
        m_relations.Erase(found);
        ForgetPlaces(owner, taken);
        return taken;
    }
    // A deleted tag: it is no longer involved, loses its own list, and
    // stands as 0 in the lists of other owners (they keep their length).
    // Its places in those lists are kept with it, so that a deletion costs
    // what the tag itself was related to, not every list of the session.
    void RemoveTag(unsigned tag) {
        if (!m_tags.Erase(tag))
            return;
        auto own = m_relations.Find(tag);
        if (own != m_relations.End()) {
            ForgetPlaces(tag, own.value());
            m_relations.Erase(own);
        }
        auto places = m_places.Find(tag);
        if (places == m_places.End())
            return;
        for (const Place &place : places.value()) {
            auto list = m_relations.Find(place.owner);
            if (list != m_relations.End() && place.index < list.value().size() &&
                list.value()[place.index] == tag)
                list.value()[place.index] = 0;
        }
        m_places.Erase(places);
    }
    void Clear() {
        m_relations.Clear();
        m_relations.Init(2);
        m_places.Clear();
        m_places.Init(2);
        m_tags.Clear();
        m_tags.Init(2);
    }

private:
    // Where a tag stands in the list of an owner.
    struct Place {
        unsigned owner;
        std::size_t index;
    };

    // The list of owner is gone: its tags no longer stand in it.
    void ForgetPlaces(unsigned owner, const Tags &list) {
        for (unsigned related : list) {
            if (related == 0)
                continue;
            auto places = m_places.Find(related);
            if (places == m_places.End())
                continue;
            std::vector<Place> &kept = places.value();
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [owner](const Place &p) { return p.owner == owner; }),
                       kept.end());
            if (kept.empty())
                m_places.Erase(places);
        }
    }

    UnsignedHashMap<Tags> m_relations;
    // Tag to its places in the lists of owners.
    UnsignedHashMap<std::vector<Place>> m_places;
    UnsignedHashSet m_tags;
};

} // namespace Kel
} // namespace Orv

// The two relations of the autotest printer, made on first use.
KEL_INTERNAL Orv::Kel::TagRelationMap &kel_subobject_relation();
KEL_INTERNAL Orv::Kel::TagRelationMap &kel_builder_relation();

#endif
