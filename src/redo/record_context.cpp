// The record context: the objects of the calls being recorded for redo, and
// how an input the journal never met is made findable on replay.
#include <memory>
#include <vector>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/registry/tag_table.hpp"
#include "kelcore/redo_journal.hpp"
#include "kelcore/sids.hpp"
#include "redo/redo_state.hpp"
#include "redo/sid_lookup.hpp"

namespace Orv {
namespace Kel {

namespace {

// Deeper chains than this are taken for a loop in the host's contexts.
constexpr int kMaxContextDepth = 64;

constexpr int kPassedDeletedTag = 3615009;

// The contexts a walk met, released (naming contexts made for the walk are
// deleted) last first, however the walk is left.
class RememberedContexts {
public:
    RememberedContexts() = default;
    RememberedContexts(const RememberedContexts &) = delete;
    RememberedContexts &operator=(const RememberedContexts &) = delete;
    ~RememberedContexts() {
        for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it)
            KEL_release_naming_context(*it);
    }
    void Remember(OM::MethodicObject *context) { m_contexts.push_back(context); }
    int Count() const { return static_cast<int>(m_contexts.size()); }

private:
    std::vector<OM::MethodicObject *> m_contexts;
};

struct SmFree {
    void operator()(char *text) const { SM_free(text); }
};

// Walks the object's sid contexts outward to the first one the journal
// knows and records a ".SidLookup" of the object from it. False when no
// known context was reached (or its path could not be made).
bool record_lookup_from_known_context(const RecordContext &context, OM::MethodicObject *object,
                                      unsigned tag) {
    RememberedContexts remembered;
    for (OM::MethodicObject *owner = object->ask_sid_context(); owner != nullptr;
         owner = owner->ask_sid_context()) {
        if (remembered.Count() == kMaxContextDepth) {
            // A loop in the host's contexts: nothing found.
            ERROR_internal(__FILE__, __LINE__, "Context path unexpectedly deep");
            return false;
        }
        remembered.Remember(owner);
        if (!OM::IsSubClass(owner->ask_class_id(), OM::TaggedObjectClassId))
            continue;
        const unsigned ownerTag = OM_ask_object_tag(owner);
        if (!context.IsKnownTag(ownerTag))
            continue;
        std::unique_ptr<char, SmFree> path(KEL_get_sid_path(owner, object));
        if (!path)
            return false;
        kel_redo_record_sid_lookup(ownerTag, path.get(), tag);
        return true;
    }
    return false;
}

} // namespace

struct RecordContext::KnownTagTable {
    TagTable<char> tags;
};

RecordContext::RecordContext() : m_knownTags(std::make_unique<KnownTagTable>()), m_nesting(0) {}

RecordContext::~RecordContext() = default;

RecordContext::Checkpoint RecordContext::Save() {
    m_logChanges = true;
    return Checkpoint{m_changesBefore + m_changes.size(), {m_mapPairs[0], m_mapPairs[1]},
                      m_nesting};
}

void RecordContext::Restore(const Checkpoint &checkpoint) {
    while (!m_changes.empty() && m_changesBefore + m_changes.size() > checkpoint.changes) {
        const KnownTagChange change = m_changes.back();
        m_changes.pop_back();
        bool inserted = false;
        if (change.added)
            m_knownTags->tags.Erase(change.tag);
        else
            m_knownTags->tags.Insert(change.tag, 1, inserted);
    }
    m_mapPairs[0] = checkpoint.mapPairs[0];
    m_mapPairs[1] = checkpoint.mapPairs[1];
    m_strings[0].clear();
    m_strings[1].clear();
    m_nesting = checkpoint.nesting;
}

void RecordContext::KeepChangesSince(const Checkpoint *oldest) {
    if (oldest == nullptr) {
        m_changesBefore += m_changes.size();
        m_changes.clear();
        m_logChanges = false;
        return;
    }
    while (!m_changes.empty() && m_changesBefore < oldest->changes) {
        m_changes.pop_front();
        ++m_changesBefore;
    }
}

bool RecordContext::IsKnownTag(unsigned tag) const {
    return m_knownTags->tags.Find(tag) != nullptr;
}

std::set<unsigned> RecordContext::KnownTags() const {
    std::set<unsigned> known;
    m_knownTags->tags.ForEach([&known](unsigned tag, char) { known.insert(tag); });
    return known;
}

void RecordContext::Know(unsigned tag) {
    bool inserted = false;
    m_knownTags->tags.Insert(tag, 1, inserted);
    if (inserted && m_logChanges)
        m_changes.push_back({tag, true});
}

void RecordContext::Forget(unsigned tag) {
    if (m_knownTags->tags.Erase(tag) && m_logChanges)
        m_changes.push_back({tag, false});
}

void RecordContext::BeginCall() {
    CurrentMapPair().Clear();
    CurrentStrings().clear();
}

void RecordContext::Clear() {
    KEL_REDO_TRACE("RecordContext::Clear\n");
    if (m_logChanges) {
        m_knownTags->tags.ForEach(
            [this](unsigned tag, char) { m_changes.push_back({tag, false}); });
    }
    m_knownTags->tags.Clear();
    BeginCall();
}

void RecordContext::EnterSidLookup() {
    if (MACH__checking_level > 0 && m_nesting != 0)
        ERROR_assertion_failed(__FILE__, __LINE__, "m_nesting == 0");
    if (m_nesting == 0)
        m_nesting = 1;
}

void RecordContext::LeaveSidLookup() {
    if (MACH__checking_level > 0 && m_nesting != 1)
        ERROR_assertion_failed(__FILE__, __LINE__, "m_nesting == 1");
    if (m_nesting == 1) {
        m_mapPairs[1].Clear();
        m_nesting = 0;
    }
}

void RecordContext::AddOutputTag(unsigned tag) {
    if (tag == 0)
        return;
    void *ptr = TAG_ask_pointer_of_tag(tag);
    KEL_REDO_TRACE("New output tag %u/&%p\n", tag, ptr);
    CurrentMapPair().AddPair(2, tag, ptr);
    Know(tag);
}

void RecordContext::AddSubstitutions(const char *text, const StringSubstitutions &substitutions) {
    if (text == nullptr)
        return;
    CurrentStrings().emplace(text, substitutions);
}

// A deleted object is refused before anything of it is kept, so that every
// later use of the same dead tag is refused too, not only the first.
void RecordContext::AddInputTag(unsigned tag) {
    if (tag == 0)
        return;
    void *ptr = TAG_ask_pointer_of_tag(tag);
    if (ptr == nullptr)
        ERROR_raise(__FILE__, __LINE__, kPassedDeletedTag, "passed deleted tag %u", tag);
    if (MACH__checking_level > 0)
        OM_check_tag_class(__FILE__, __LINE__, tag, OM::MethodicObjectClassId);
    CurrentMapPair().AddPair(1, tag, ptr);
    if (IsKnownTag(tag))
        return;
    Know(tag);
    KEL_REDO_TRACE("new input tag %u/&%p\n", tag, ptr);
    auto *object = static_cast<OM::Object *>(ptr);
    auto *methodic = dynamic_cast<OM::MethodicObject *>(object);
    if (methodic != nullptr && record_lookup_from_known_context(*this, methodic, tag))
        return;
    if (MACH__checking_level > 0 && internal::redo_state().trace) {
        const char *className = OM_ask_class_name(object->ask_class_id());
        ERROR_lprintf("REDO: could not record input tag %s %u.\n",
                      className != nullptr ? className : "", tag);
    }
    RedoJournal::DisableRedo();
}

void RecordContext::TagDeleted(unsigned tag) {
    if (!IsKnownTag(tag))
        return;
    KEL_REDO_TRACE("Deleted tag %u\n", tag);
    Forget(tag);
    for (int level = 0; level <= m_nesting && level < 2; ++level)
        m_mapPairs[level].Remove(2, tag);
}

} // namespace Kel
} // namespace Orv
