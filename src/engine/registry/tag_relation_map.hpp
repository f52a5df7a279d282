// TagRelationMap: from a tag to the tags related to it, plus the set of every
// tag involved. The autotest printer keeps two: the sub-objects of each
// object and the objects of each builder.
#ifndef KELCORE_ENGINE_TAG_RELATION_MAP_HPP
#define KELCORE_ENGINE_TAG_RELATION_MAP_HPP

#include <algorithm>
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
        m_relations[tag].push_back(related);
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
        return taken;
    }
    // A deleted tag: it is no longer involved, loses its own list, and
    // stands as 0 in the lists of other owners (they keep their length).
    void RemoveTag(unsigned tag) {
        if (!m_tags.Erase(tag))
            return;
        m_relations.Erase(tag);
        for (auto it = m_relations.Begin(); it != m_relations.End(); ++it)
            std::replace(it.value().begin(), it.value().end(), tag, 0u);
    }
    void Clear() {
        m_relations.Clear();
        m_relations.Init(2);
        m_tags.Clear();
        m_tags.Init(2);
    }

private:
    UnsignedHashMap<Tags> m_relations;
    UnsignedHashSet m_tags;
};

} // namespace Kel
} // namespace Orv

// The two relations of the autotest printer, made on first use.
KEL_INTERNAL Orv::Kel::TagRelationMap &kel_subobject_relation();
KEL_INTERNAL Orv::Kel::TagRelationMap &kel_builder_relation();

#endif
