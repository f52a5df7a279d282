// The fake host's undo model: numbered undo marks, undo to a mark (the
// objects made since are deleted and those deleted since come back, newest
// first, through the object manager's real tag events), mark deletion, and
// the redo journal told of each step as a real host tells it.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "basalt/om.h"
#include "basalt/testing_om.h"
#include "fake_host/fake_host.hpp"
#include "kelcore/redo_journal.hpp"

namespace fake_host {

namespace {

struct ObjectEvent {
    bool created;
    unsigned tag;
};

struct HostMark {
    int id;
    size_t events; // object events before the mark was set
};

struct UndoModel {
    bool listening = false;
    bool reverting = false;
    int last_mark = 0;
    std::vector<HostMark> marks;
    std::vector<ObjectEvent> events;
};

UndoModel &model() {
    static UndoModel *state = new UndoModel;
    return *state;
}

void note_object_event(TAG_event_t event, unsigned tag, void *) {
    UndoModel &undo = model();
    if (undo.reverting || (event != TAG_EVENT_CREATED && event != TAG_EVENT_DELETED))
        return;
    undo.events.push_back({event == TAG_EVENT_CREATED, tag});
}

// No undo can go back past the oldest mark: the events before it go, as a
// host's undo stack lets go of its oldest steps.
void forget_events_before_the_oldest_mark(UndoModel &undo) {
    const size_t before = undo.marks.empty() ? undo.events.size() : undo.marks.front().events;
    if (before == 0)
        return;
    undo.events.erase(undo.events.begin(),
                      undo.events.begin() + static_cast<std::ptrdiff_t>(before));
    for (HostMark &mark : undo.marks)
        mark.events -= before;
}

void listen() {
    if (model().listening)
        return;
    TAG_register_event_cb(note_object_event, nullptr);
    model().listening = true;
}

} // namespace

int SetUndoMark() {
    listen();
    UndoModel &undo = model();
    const int id = ++undo.last_mark;
    undo.marks.push_back({id, undo.events.size()});
    Orv::Kel::RedoJournal::SetMark(id);
    return id;
}

void UndoToMark(int mark) {
    UndoModel &undo = model();
    auto found = std::find_if(undo.marks.begin(), undo.marks.end(),
                              [mark](const HostMark &m) { return m.id == mark; });
    if (found == undo.marks.end())
        return;
    undo.reverting = true;
    for (size_t i = undo.events.size(); i > found->events; --i) {
        const ObjectEvent &event = undo.events[i - 1];
        if (event.created)
            basalt_test::DeleteTag(event.tag);
        else
            basalt_test::RestoreTag(event.tag);
    }
    undo.reverting = false;
    undo.events.resize(found->events);
    undo.marks.erase(found + 1, undo.marks.end());
    Orv::Kel::RedoJournal::Undo(mark);
}

void DeleteUndoMark(int mark) {
    UndoModel &undo = model();
    auto found = std::find_if(undo.marks.begin(), undo.marks.end(),
                              [mark](const HostMark &m) { return m.id == mark; });
    if (found != undo.marks.end()) {
        undo.marks.erase(found);
        forget_events_before_the_oldest_mark(undo);
    }
    Orv::Kel::RedoJournal::DeleteMark(mark);
}

void ForgetUndoMarks() {
    UndoModel &undo = model();
    undo.last_mark = 0;
    undo.marks.clear();
    undo.events.clear();
}

std::vector<int> UndoMarks() {
    std::vector<int> ids;
    for (const HostMark &mark : model().marks)
        ids.push_back(mark.id);
    return ids;
}

void StartRedo() {
    listen();
    Orv::Kel::RedoJournal::SetUndoFunction(UndoToMark);
    Orv::Kel::RedoJournal::AllowRedoOfUndo(true);
    Orv::Kel::RedoJournal::EnableForCommand(true);
    Orv::Kel::RedoJournal::Enable(true);
}

} // namespace fake_host
