// Marks and mark lists of the redo journal, and how a call is kept in a mark.
#include "redo/redo_marks.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "kelcore/session_tags.h"
#include "redo/redo_state.hpp"

namespace Orv {
namespace Kel {

namespace {

unsigned long g_next_mark_serial = 0;

void *allocate_object(std::size_t size) {
    void *block = Orv::Memory::CppMemory::allocate(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

// Kept calls of deleted marks, emptied, for the next calls kept: a host sets
// and deletes undo marks all session long, and a call kept in a place whose
// argument list and pairs keep their room allocates only the copies of its
// values (in a large session's heap each block costs more). As many as an
// undo of a few hundred operations gives back; the last given back is taken
// first (a session that sets and deletes marks at a steady pace uses the same
// few, warm ones, and the others keep the room they had); never freed, so
// that a mark deleted at exit still finds it.
constexpr std::size_t kSpareCalls = 4096;

std::list<RedoJournal::RecordedCall> &spare_calls() {
    static auto *spare = new std::list<RedoJournal::RecordedCall>;
    return *spare;
}

} // namespace

// ---- recorded calls ----

void RedoJournal::RecordedCall::Dump() const {
    m_call.DebugPrint(&m_mapPair);
    m_mapPair.Dump();
    if (m_strings.empty())
        return;
    ERROR_lprintf("String substitions for:\n");
    for (const auto &entry : m_strings)
        ERROR_lprintf("  \"%s\" : %d\n", entry.first.c_str(), entry.second.GetNumSubstitutions());
}

void RedoJournal::RecordedCall::Empty() {
    m_call.Reset();
    m_call.automation_language = KEL_LANGUAGE_NONE;
    m_mapPair.Clear();
    m_strings.clear();
}

// ---- marks ----

RedoJournal::Mark::Mark(int id, RecordContext &recordContext)
    : m_journalSize(0), m_savedCheckpoint(recordContext.Save()), m_id(id), m_redoDisabled(0),
      m_setOutsideCall(0), m_deletedWhileWaiting(0), m_beingClearedForRedo(0), m_loneMenuOp(0),
      m_serial(++g_next_mark_serial) {
    m_cannedTags.reserve(6);
    m_cannedTags.push_back(0);
    for (int which = KEL_CANNED_SESSION; which <= KEL_CANNED_ACTIVE_SKETCH; ++which) {
        const unsigned tag = KEL_get_canned_tag(static_cast<KEL_canned_tag_t>(which));
        recordContext.AddOutputTag(tag);
        m_cannedTags.push_back(tag);
    }
}

RedoJournal::Mark::~Mark() {
    if (MACH__checking_level != 0 && static_cast<int>(m_journal.size()) != m_journalSize)
        ERROR_assertion_failed(__FILE__, __LINE__, "m_journal.size() == m_journalSize");
    std::list<RecordedCall> &spare = spare_calls();
    while (!m_journal.empty() && spare.size() < kSpareCalls) {
        m_journal.front().Empty();
        spare.splice(spare.begin(), m_journal, m_journal.begin());
    }
}

void *RedoJournal::Mark::operator new(std::size_t size) { return allocate_object(size); }

void RedoJournal::Mark::operator delete(void *block) { Orv::Memory::CppMemory::free(block); }

void RedoJournal::Mark::DisableRedo() {
    m_redoDisabled = 1;
    KEL_REDO_TRACE("################$$$$$$$$$$$$$$$$$$$$$$$$$$$$$######################\n");
    KEL_REDO_TRACE("################$ disable redo for mark %d $######################\n", m_id);
    KEL_REDO_TRACE("################$$$$$$$$$$$$$$$$$$$$$$$$$$$$$######################\n");
}

RedoJournal::RecordedCall *RedoJournal::Mark::FirstCall() {
    if (m_journal.empty()) {
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "m_journalSize > 0");
        return nullptr;
    }
    return &m_journal.front();
}

void RedoJournal::Mark::Merge(Mark &other) {
    m_journal.splice(m_journal.end(), other.m_journal);
    m_journalSize += other.m_journalSize;
    other.m_journalSize = 0;
}

void RedoJournal::Mark::AddCall(const Call &call, RecordContext &recordContext) {
    if (m_journalSize > 1)
        m_loneMenuOp = 0;
    // A lookup recorded while the inputs of another call are collected uses
    // its own level, so that call's pairs stay as they are.
    const bool lookup = internal::redo_name_is(call.method_name, ".SidLookup");
    if (lookup)
        recordContext.EnterSidLookup();
    std::optional<Orv::Error::Severe> held;
    try {
        std::list<RecordedCall> &spare = spare_calls();
        if (spare.empty())
            m_journal.emplace_back();
        else
            m_journal.splice(m_journal.end(), spare, spare.begin());
        ++m_journalSize;
        RecordedCall &recorded = m_journal.back();
        recorded.m_call.CopyFrom(call);
        recorded.m_call.CollectTags(ARG_OUT, recordContext);
        // The pairs and strings of the call at hand go with it, uncopied:
        // a mark set before the next call then saves none of them (the
        // next call starts with none either way), however many objects it
        // had. The context takes the kept call's maps, empty, with their
        // room, for the next call.
        std::swap(recorded.m_mapPair, recordContext.CurrentMapPair());
        recorded.m_strings.swap(recordContext.CurrentStrings());
    } catch (const std::exception &caught) {
        held = internal::redo_held_error(caught, __FILE__, __LINE__);
    }
    if (lookup)
        recordContext.LeaveSidLookup();
    if (held)
        held->reThrow();
}

void RedoJournal::Mark::Dump() const {
    ERROR_lprintf("Mark %d...\n", m_id);
    for (const RecordedCall &recorded : m_journal)
        recorded.Dump();
}

// ---- mark lists ----

RedoJournal::MarkList::~MarkList() { Clear(); }

void *RedoJournal::MarkList::operator new(std::size_t size) { return allocate_object(size); }

void RedoJournal::MarkList::operator delete(void *block) { Orv::Memory::CppMemory::free(block); }

void RedoJournal::MarkList::PushBack(Mark *mark) {
    m_marks.push_back(mark);
    ++m_count;
}

void RedoJournal::MarkList::PushFront(Mark *mark) {
    m_marks.push_front(mark);
    ++m_count;
}

RedoJournal::Mark *RedoJournal::MarkList::TakeBack() {
    if (m_marks.empty())
        return nullptr;
    Mark *mark = m_marks.back();
    m_marks.pop_back();
    --m_count;
    return mark;
}

RedoJournal::Mark *RedoJournal::MarkList::TakeFront() {
    if (m_marks.empty())
        return nullptr;
    Mark *mark = m_marks.front();
    m_marks.pop_front();
    --m_count;
    return mark;
}

void RedoJournal::MarkList::Delete(Mark *mark) {
    auto it = std::find(m_marks.begin(), m_marks.end(), mark);
    if (it == m_marks.end())
        return;
    m_marks.erase(it);
    --m_count;
    delete mark;
}

RedoJournal::Mark *RedoJournal::MarkList::Find(int id) const {
    for (Mark *mark : m_marks) {
        if (mark->m_id == id)
            return mark;
    }
    return nullptr;
}

RedoJournal::Mark *RedoJournal::MarkList::Before(const Mark *mark) const {
    Mark *previous = nullptr;
    for (Mark *current : m_marks) {
        if (current == mark)
            return previous;
        previous = current;
    }
    return nullptr;
}

void RedoJournal::MarkList::Clear() {
    while (Mark *mark = TakeFront())
        delete mark;
}

} // namespace Kel
} // namespace Orv
