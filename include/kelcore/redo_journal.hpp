// The redo journal: for every undo mark of the host, the wrapped calls made
// after it (deep copies of their frames) with the tags and object pointers
// each call saw, so that undone work can be done again by replaying the
// calls with their objects mapped to the objects of the current session.
// The host drives it (SetMark, Undo, DeleteMark, Redo); the wrapped-call
// protocol hands it every call (BeforeCall, AddCall); the value types hand
// their objects to the record context and map them through the replay
// context. Main thread only.
#ifndef KELCORE_REDO_JOURNAL_HPP
#define KELCORE_REDO_JOURNAL_HPP

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kelcore/export.h"
#include "kelcore/records.hpp"
#include "kelcore/string_substitutions.hpp"

namespace Orv {
namespace Kel {

// (tag, object pointer) pairs in the order they were added; lookups take the
// first match. A call on many objects has many pairs: they are found by key,
// not by a walk.
class KEL_API TagPtrMap {
public:
    using Pair = std::pair<unsigned, void *>;

    TagPtrMap();
    TagPtrMap(const TagPtrMap &other);
    TagPtrMap &operator=(const TagPtrMap &other);
    // Leaves other empty.
    TagPtrMap(TagPtrMap &&other) noexcept;
    TagPtrMap &operator=(TagPtrMap &&other) noexcept;
    ~TagPtrMap();

    // The pointer of the first pair with the tag; null when none.
    void *GetPtr(unsigned tag) const;
    // The tag of the first pair with the pointer; 0 when none.
    unsigned GetTag(const void *ptr) const;
    // Appends the pair unless the pointer is already paired with that tag.
    void AddPair(unsigned tag, void *ptr);
    // Removes the first pair with the tag.
    void Remove(unsigned tag);
    void Clear();
    // "  %u &%p" per pair into the system log.
    void Dump() const;
    // The pairs in the order they were added.
    std::vector<Pair> Pairs() const;

private:
    struct Index;
    // The index once the map has outgrown a short walk (null before).
    Index *Indexed() const;
    // Where the first pair with the tag is (past the end when none).
    std::size_t FirstWithTag(unsigned tag) const;
    // What GetTag(ptr) answers, found by tag where the pairs allow it.
    unsigned TagOfPairedPointer(unsigned tag, const void *ptr) const;

    std::vector<Pair> m_pairs;
    mutable std::unique_ptr<Index> m_index;
};

// The pairs of one call: direction 1 is the input map, any other the output
// map.
class KEL_API MapPair {
public:
    void *GetPtr(int direction, unsigned tag) const { return Map(direction).GetPtr(tag); }
    unsigned GetTag(int direction, const void *ptr) const { return Map(direction).GetTag(ptr); }
    void AddPair(int direction, unsigned tag, void *ptr) { Map(direction).AddPair(tag, ptr); }
    void Remove(int direction, unsigned tag) { Map(direction).Remove(tag); }
    void Clear();
    void Dump() const;

    const TagPtrMap &Map(int direction) const { return direction == 1 ? m_input : m_output; }
    TagPtrMap &Map(int direction) { return direction == 1 ? m_input : m_output; }

private:
    TagPtrMap m_input;
    TagPtrMap m_output;
};

// String arguments of a call: the text to the objects named inside it.
using StringArgMap = std::map<std::string, StringSubstitutions>;

// Collects the objects of the calls being recorded: the tags the journal
// already knows how to find on replay, and the pairs and strings of the
// call at hand (level 0), or of a ".SidLookup" recorded while that call's
// inputs are collected (level 1). An undo mark keeps a checkpoint of it:
// the pairs and level of the moment and where the history of the known
// tags then stood; the context logs each change to the known tags while
// a checkpoint may be restored, so that a mark costs what changed after it,
// not a copy of every tag known.
class KEL_API RecordContext {
public:
    struct Checkpoint {
        // Changes to the known tags made before it.
        std::size_t changes;
        MapPair mapPairs[2];
        int nesting;
    };

    RecordContext();
    ~RecordContext();
    RecordContext(const RecordContext &) = delete;
    RecordContext &operator=(const RecordContext &) = delete;

    // Empties the current level's pairs and strings.
    void BeginCall();
    // Forgets the known tags, then BeginCall.
    void Clear();
    void EnterSidLookup();
    void LeaveSidLookup();
    MapPair &CurrentMapPair() { return m_mapPairs[m_nesting]; }
    StringArgMap &CurrentStrings() { return m_strings[m_nesting]; }
    int Nesting() const { return m_nesting; }
    bool IsKnownTag(unsigned tag) const;
    // The known tags, in order (a copy).
    std::set<unsigned> KnownTags() const;

    // The context as it stands, to be restored by an undo; changes to the
    // known tags are logged from now on.
    Checkpoint Save();
    // Back to a checkpoint no older than the one KeepChangesSince last kept:
    // the known tags changed since are changed back, pairs and level are the
    // checkpoint's, and no strings are kept.
    void Restore(const Checkpoint &checkpoint);
    // The oldest checkpoint that may still be restored: the changes before
    // it are dropped. Null when none may: no change is logged until the
    // next Save.
    void KeepChangesSince(const Checkpoint *oldest);

    // An input object of the call at hand: paired with its pointer, and,
    // when the journal meets it for the first time, made findable on replay
    // through a ".SidLookup" from a known context (else the newest mark
    // cannot be redone). A deleted tag raises 3615009.
    void AddInputTag(unsigned tag);
    // An output object: paired and known from now on.
    void AddOutputTag(unsigned tag);
    // Keeps a copy of what a string argument names (the first one per text).
    void AddSubstitutions(const char *text, const StringSubstitutions &substitutions);
    // A deleted object is no longer known, nor an output of the call at hand.
    void TagDeleted(unsigned tag);

private:
    struct KnownTagChange {
        unsigned tag;
        bool added;
    };
    void Know(unsigned tag);
    void Forget(unsigned tag);

    // Kept by neighbouring tags: a host deletes, restores and passes in
    // arrays the objects it made together.
    struct KnownTagTable;
    std::unique_ptr<KnownTagTable> m_knownTags;
    MapPair m_mapPairs[2];
    StringArgMap m_strings[2];
    int m_nesting;
    // Changes to the known tags since the oldest checkpoint that may be
    // restored; m_changesBefore of them were dropped before the first.
    std::deque<KnownTagChange> m_changes;
    std::size_t m_changesBefore = 0;
    bool m_logChanges = false;
};

// Maps the objects a recorded call saw to the objects of the replay.
class KEL_API ReplayContext {
public:
    ReplayContext();
    ~ReplayContext();
    ReplayContext(const ReplayContext &) = delete;
    ReplayContext &operator=(const ReplayContext &) = delete;

    // Forgets every mapping; the current pointers stay.
    void Clear();
    // The pairs and strings of the recorded call being replayed (null
    // between calls).
    void SetCurrentMapPair(const MapPair *pair) { m_currentMapPair = pair; }
    void SetCurrentStrings(const StringArgMap *strings) { m_currentStrings = strings; }
    const MapPair *CurrentMapPair() const { return m_currentMapPair; }
    const StringArgMap *CurrentStrings() const { return m_currentStrings; }

    // A recorded transient pointer: its replayed pointer, itself when the
    // replay did not replace it; a destroyed one raises 3615010.
    void *MapPtr(void *ptr);
    // A recorded object pointer: its replayed pointer, the object of the tag
    // its recorded tag maps to, or itself; a destroyed one raises 3615010.
    void *MapObjectPtr(void *ptr);
    // A recorded tag: the tag of its replayed object, or itself; a result
    // that is no live tag raises 3615008.
    unsigned MapTag(unsigned tag);
    // A recorded id of an id type: its replayed id, or itself.
    int MapId(ArgType *idType, int id);

    void AddPtrMapping(void *recorded, void *replayed);
    void AddTagMapping(unsigned recorded, unsigned replayed);
    void AddObjectPtrMapping(void *recorded, void *replayed);
    // The first mapping of a recorded id stays.
    void AddIdMapping(ArgType *idType, int recorded, int replayed);
    // A replayed call destroyed the object of this transient pointer.
    void PtrDestroyed(void *ptr);

private:
    struct Maps;
    std::unique_ptr<Maps> m_maps;
    const MapPair *m_currentMapPair;
    const StringArgMap *m_currentStrings;
};

// The journal itself: static members only.
class KEL_API RedoJournal {
public:
    // The host's function that undoes its work back to a mark.
    typedef void (*UndoFunction)(int mark);
    // Which of the host's undo callbacks is running.
    enum UndoCallbackState {
        NotInCallback = 0,
        InPreCallback = 1,
        InPostCallback = 2,
        InPreMenuOp = 3,
        InPostMenuOp = 4
    };
    class Mark;
    class MarkList;
    class RecordedCall;

    RedoJournal() = delete;

    // ---- the host's switches ----
    // Switching redo on or off forgets every mark and the redo list.
    static void Enable(bool flag);
    // A record context exists and redo is switched on.
    static bool IsEnabled();
    static void EnableForCommand(bool flag);
    static void AllowRedoOfUndo(bool flag);
    static void SetUndoFunction(UndoFunction function);
    static void SetUndoCallbackState(UndoCallbackState state);
    static bool IsRedoing() { return m_redoingThisCall != nullptr; }
    static bool IsRedoPossible();
    // The newest mark cannot be redone.
    static void DisableRedo();
    static void DumpJournal();

    // ---- the host's undo marks ----
    static void SetMark(int mark);
    static void Undo(int mark);
    static void DeleteMark(int mark);
    // 0 after a complete replay, 3615019 when there is nothing to redo;
    // failures are raised after the host was asked to undo back to a mark.
    static int Redo();

    // ---- the wrapped calls ----
    static void BeforeCall(const Call &call);
    static void AddCall(const Call &call, bool force);
    static void TagDeleted(unsigned tag);

    static bool m_enabled;
    static bool m_possible;
    static bool m_allowRedoOfUndo;
    static UndoFunction m_doUndoFunction;
    static Call *m_redoingThisCall;
    static MarkList *m_markList;
    static MarkList *m_redoList;
    static RecordContext *m_recordContext;
    static ReplayContext *m_replayContext;

private:
    static void ClearRedoList();
    static bool ShouldJournalCall(const Call &call);
};

} // namespace Kel
} // namespace Orv

#endif
