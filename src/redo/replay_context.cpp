// The replay context: the objects a recorded call saw mapped to the objects
// that stand in their place now.
#include <cstdint>
#include <map>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "engine/registry/chained_hash_map.hpp"
#include "kelcore/redo_journal.hpp"
#include "redo/redo_state.hpp"

namespace Orv {
namespace Kel {

namespace {

// MapTag raises kBadTag when a tag resolves to one that is not allocated. MapPtr and MapObjectPtr
// raise kMappedToNull when a recorded pointer's mapping is null, which PtrDestroyed stores.
constexpr int kBadTag = 3615008;
constexpr int kMappedToNull = 3615010;

using PointerMap = ChainedHashMap<uintptr_t, void *, UnsignedKeyHash, UnsignedKeyEqual>;
using IdMap = ChainedHashMap<uintptr_t, std::map<int, int>, UnsignedKeyHash, UnsignedKeyEqual>;

// Recorded addresses serve only as integer keys of the hash maps and are never dereferenced
// through this key.
uintptr_t key_of(const void *ptr) { return reinterpret_cast<uintptr_t>(ptr); }

// The tag of a tagged object; 0 for null and for any other object.
unsigned tag_of_tagged(void *ptr) {
    // AddObjectPtrMapping uses this so that only a tagged replayed object also gets a tag mapping.
    auto *object = static_cast<OM::Object *>(ptr);
    if (object == nullptr || !OM::IsSubClass(object->ask_class_id(), OM::TaggedObjectClassId))
        return 0;
    return OM_ask_object_tag(object);
}

} // namespace

// objectPtrs maps recorded objects to replayed ones, filled both directly and from tag mappings.
// transientPtrs holds other pointers, and a null value there means destroyed. tags maps recorded
// to replayed tags. ids keeps one id map per ArgType address.
struct ReplayContext::Maps {
    PointerMap objectPtrs{2};
    PointerMap transientPtrs{2};
    std::map<unsigned, unsigned> tags;
    IdMap ids{2};
};

ReplayContext::ReplayContext()
    : m_maps(new Maps), m_currentMapPair(nullptr), m_currentStrings(nullptr) {}

ReplayContext::~ReplayContext() = default;

// Every mapping of an earlier replay is dropped, so none can leak into the next one.
void ReplayContext::Clear() {
    KEL_REDO_TRACE("clear replay context\n");
    m_maps->objectPtrs.Init(2);
    m_maps->transientPtrs.Init(2);
    m_maps->tags.clear();
    m_maps->ids.Init(2);
}

// Only transientPtrs is consulted, and a pointer it does not know passes through unchanged. For
// example, after PtrDestroyed(&a), MapPtr(&a) raises instead of handing on null.
void *ReplayContext::MapPtr(void *ptr) {
    if (ptr == nullptr)
        return nullptr;
    PointerMap::Iterator found = m_maps->transientPtrs.Find(key_of(ptr));
    if (found == m_maps->transientPtrs.End())
        return ptr;
    if (found.value() == nullptr)
        ERROR_raise(__FILE__, __LINE__, kMappedToNull, "Recorded ptr &%p mapped to null", ptr);
    KEL_REDO_TRACE("Map ptr arg &%p => &%p\n", ptr, found.value());
    return found.value();
}

// It is mapped directly if possible. Otherwise the current call's pairs give the recorded
// pointer's tag, and a mapped tag yields the replayed object. Failing both, the pointer is
// returned as recorded.
void *ReplayContext::MapObjectPtr(void *ptr) {
    if (ptr == nullptr)
        return nullptr;
    KEL_REDO_TRACE("try to map &%p\n", ptr);
    PointerMap::Iterator found = m_maps->objectPtrs.Find(key_of(ptr));
    if (found != m_maps->objectPtrs.End()) {
        if (found.value() == nullptr)
            ERROR_raise(__FILE__, __LINE__, kMappedToNull, "Recorded ptr &%p mapped to null", ptr);
        KEL_REDO_TRACE("Map object ptr arg &%p => &%p\n", ptr, found.value());
        return found.value();
    }
    if (m_currentMapPair == nullptr) {
        ERROR_lprintf("no input map\n");
        return ptr;
    }
    const unsigned tag = m_currentMapPair->GetTag(1, ptr);
    if (tag != 0) {
        auto mapped = m_maps->tags.find(tag);
        if (mapped != m_maps->tags.end())
            return TAG_ask_pointer_of_tag(mapped->second);
    }
    return ptr;
}

// A direct tag mapping is preferred. Next, the pointer the current call paired with the tag is
// looked up in objectPtrs, and that object's tag is used. Whatever results must be allocated, so
// an unmapped tag whose object has since gone raises.
unsigned ReplayContext::MapTag(unsigned tag) {
    if (tag == 0)
        return 0;
    unsigned candidate = tag;
    auto mapped = m_maps->tags.find(tag);
    if (mapped != m_maps->tags.end()) {
        candidate = mapped->second;
    } else if (m_currentMapPair != nullptr) {
        void *recorded = m_currentMapPair->GetPtr(1, tag);
        PointerMap::Iterator found =
            recorded != nullptr ? m_maps->objectPtrs.Find(key_of(recorded))
                                : m_maps->objectPtrs.End();
        if (found != m_maps->objectPtrs.End())
            candidate = OM_ask_object_tag(static_cast<OM::Object *>(found.value()));
    }
    if (!TAG_allocated_tag(candidate))
        ERROR_raise(__FILE__, __LINE__, kBadTag, "%u maps to %u which is a bad tag", tag,
                    candidate);
    return candidate;
}

// An id with no mapping for its type is returned as recorded, with only a trace line.
int ReplayContext::MapId(ArgType *idType, int id) {
    IdMap::Iterator entry = m_maps->ids.Find(key_of(idType));
    if (entry != m_maps->ids.End()) {
        auto mapped = entry.value().find(id);
        if (mapped != entry.value().end())
            return mapped->second;
    }
    KEL_REDO_TRACE("REDO: could not map id %d\n", id);
    return id;
}

// A later mapping of the same recorded pointer replaces the earlier one.
void ReplayContext::AddPtrMapping(void *recorded, void *replayed) {
    KEL_REDO_TRACE("map ptr &%p => &%p\n", recorded, replayed);
    m_maps->transientPtrs[key_of(recorded)] = replayed;
}

void ReplayContext::PtrDestroyed(void *ptr) {
    KEL_REDO_TRACE("destroyed &%p\n", ptr);
    m_maps->transientPtrs[key_of(ptr)] = nullptr;
}

// The case where both tags are 0 is skipped. When the current call paired the recorded tag with a
// pointer, the object mapping is stored too, so MapObjectPtr finds it without a tag lookup.
void ReplayContext::AddTagMapping(unsigned recorded, unsigned replayed) {
    if (recorded == 0 && replayed == 0)
        return;
    if (MACH__checking_level > 0 && !TAG_allocated_tag(replayed))
        ERROR_assertion_failed(__FILE__, __LINE__, "TAG_allocated_tag(replayed)");
    void *replayedPtr = TAG_ask_pointer_of_tag(replayed);
    void *recordedPtr =
        m_currentMapPair != nullptr ? m_currentMapPair->GetPtr(2, recorded) : nullptr;
    KEL_REDO_TRACE("map tag %u/&%p => %u/&%p\n", recorded, recordedPtr, replayed, replayedPtr);
    m_maps->tags[recorded] = replayed;
    if (recordedPtr != nullptr)
        m_maps->objectPtrs[key_of(recordedPtr)] = replayedPtr;
}

// The mirror of AddTagMapping. A tag mapping is added only when the replayed object is tagged and
// the recorded pointer has a tag among the current call's pairs.
void ReplayContext::AddObjectPtrMapping(void *recorded, void *replayed) {
    if (recorded == nullptr && replayed == nullptr)
        return;
    unsigned replayedTag = 0;
    unsigned recordedTag = 0;
    if (const unsigned tag = tag_of_tagged(replayed); tag != 0) {
        replayedTag = tag;
        recordedTag = m_currentMapPair != nullptr ? m_currentMapPair->GetTag(2, recorded) : 0;
    }
    KEL_REDO_TRACE("map ptr &%p/%u => &%p/%u\n", recorded, recordedTag, replayed, replayedTag);
    m_maps->objectPtrs[key_of(recorded)] = replayed;
    if (recordedTag != 0)
        m_maps->tags[recordedTag] = replayedTag;
}

void ReplayContext::AddIdMapping(ArgType *idType, int recorded, int replayed) {
    KEL_REDO_TRACE("&%p map id type %p %d => %d\n", static_cast<void *>(this),
                   static_cast<void *>(idType), recorded, replayed);
    // emplace keeps the first mapping of an id, so a second AddIdMapping with the same recorded id
    // changes nothing. Tags and pointers, by contrast, are overwritten.
    m_maps->ids[key_of(idType)].emplace(recorded, replayed);
}

} // namespace Kel
} // namespace Orv
