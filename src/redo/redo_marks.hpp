// The marks of the redo journal: one per undo mark of the host, each with
// the calls recorded after it, and the lists that hold them.
#ifndef KELCORE_REDO_REDO_MARKS_HPP
#define KELCORE_REDO_REDO_MARKS_HPP

#include <cstddef>
#include <list>
#include <vector>

#include "kelcore/call.hpp"
#include "kelcore/export.h"
#include "kelcore/redo_journal.hpp"

namespace Orv {
namespace Kel {

// One recorded call: a deep copy of its frame, the pairs it saw and the
// objects named inside its string arguments.
class KEL_INTERNAL RedoJournal::RecordedCall {
public:
    RecordedCall() = default;
    RecordedCall(const RecordedCall &) = delete;
    RecordedCall &operator=(const RecordedCall &) = delete;

    // The debug line (tags with their recorded pointers), the pairs and the
    // strings with substitutions.
    void Dump() const;
    // Gives up the copies of the call's values, its pairs and strings; the
    // lists keep their room for the next call kept here.
    void Empty();

    Call m_call;
    MapPair m_mapPair;
    StringArgMap m_strings;
};

// One undo mark of the host.
class KEL_INTERNAL RedoJournal::Mark {
public:
    // The saved checkpoint is recordContext's as it stands; then the canned
    // tags of the moment are noted and become outputs of the live context.
    Mark(int id, RecordContext &recordContext);
    ~Mark();
    Mark(const Mark &) = delete;
    Mark &operator=(const Mark &) = delete;

    static void *operator new(std::size_t size);
    static void operator delete(void *block);

    void DisableRedo();
    // The first recorded call (null for a mark without calls).
    RecordedCall *FirstCall();
    // Takes over all of other's calls, in order, after this mark's own.
    void Merge(Mark &other);
    void AddCall(const Call &call, RecordContext &recordContext);
    void Replay(ReplayContext &replayContext);
    void Dump() const;

    int Id() const { return m_id; }
    int JournalSize() const { return m_journalSize; }
    const std::list<RecordedCall> &Journal() const { return m_journal; }
    const RecordContext::Checkpoint &SavedCheckpoint() const { return m_savedCheckpoint; }
    const std::vector<unsigned> &CannedTags() const { return m_cannedTags; }
    // Marks are numbered in the order they are made, so that one can be told
    // from another with the same id, also after it was deleted.
    unsigned long Serial() const { return m_serial; }

    std::list<RecordedCall> m_journal;
    int m_journalSize;
    RecordContext::Checkpoint m_savedCheckpoint;
    int m_id;
    std::vector<unsigned> m_cannedTags;
    unsigned char m_redoDisabled;
    unsigned char m_setOutsideCall;
    unsigned char m_deletedWhileWaiting;
    unsigned char m_beingClearedForRedo;
    unsigned char m_loneMenuOp;

private:
    void RerecordMark(RecordedCall &recorded);
    void ReplayCall(RecordedCall &recorded, ReplayContext &replayContext);

    unsigned long m_serial;
};

// Marks, oldest first; the list owns them.
class KEL_INTERNAL RedoJournal::MarkList {
public:
    MarkList() = default;
    ~MarkList();
    MarkList(const MarkList &) = delete;
    MarkList &operator=(const MarkList &) = delete;

    static void *operator new(std::size_t size);
    static void operator delete(void *block);

    int Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // The first mark: the oldest of the mark list, the next to redo of the
    // redo list; the last mark: the newest of the mark list.
    Mark *Front() const { return m_marks.empty() ? nullptr : m_marks.front(); }
    Mark *Back() const { return m_marks.empty() ? nullptr : m_marks.back(); }
    const std::list<Mark *> &Marks() const { return m_marks; }

    void PushBack(Mark *mark);
    void PushFront(Mark *mark);
    // Takes a mark off the list without deleting it (null when empty).
    Mark *TakeBack();
    Mark *TakeFront();
    // Takes the mark off the list and deletes it.
    void Delete(Mark *mark);
    // The first mark with the id, or null.
    Mark *Find(int id) const;
    // The mark just before this one, or null.
    Mark *Before(const Mark *mark) const;
    // Deletes every mark, oldest first.
    void Clear();

private:
    std::list<Mark *> m_marks;
    int m_count = 0;
};

} // namespace Kel
} // namespace Orv

#endif
