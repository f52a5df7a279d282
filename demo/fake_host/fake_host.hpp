// A small stand-in for the host application: it starts the library the way
// the host does, makes objects of the object manager that carry a journal
// class name, and answers the library's modeling, undo and update questions
// through hooks it installs. Used by the demo and by the tests.
#ifndef KELCORE_DEMO_FAKE_HOST_FAKE_HOST_HPP
#define KELCORE_DEMO_FAKE_HOST_FAKE_HOST_HPP

#include <string>
#include <vector>

namespace Orv {
namespace OM {
class Object;
} // namespace OM
} // namespace Orv

namespace fake_host {

// Starts the library through the host's module entry and hands over the
// session objects (once).
void Start();
// The session object ("theSession" in journals) and the part collection.
unsigned SessionTag();
unsigned PartCollectionTag();

// Makes the part (by tag; 0 for none) the work part, as the host tells the
// library through the reason "ZYII: pre change work part" (created, with
// the library's part callbacks added, on first use).
void SetWorkPart(unsigned part);

// A new tagged object whose journal class is the given name; its tag.
unsigned NewObject(const char *journal_class);
// A new tagged builder (an object of the object-manager class
// "WJX_BUILDER", registered on first use) with that journal class; its tag.
unsigned NewBuilder(const char *journal_class);
// The object of a tag (null for a tag without one).
Orv::OM::Object *ObjectOf(unsigned tag);
// Deletes the object of a tag (the object manager reports the event).
void DeleteObject(unsigned tag);

// ---- host hooks ----
// Installs the modeling, undo and update hooks below into the library's
// hook holders, with their state emptied (no parts, no dependent objects,
// history mode on, no marks, not in update, nothing throws). RemoveHooks
// takes every hook out again.
void InstallHooks();
void RemoveHooks();

// Modeling: the objects (by tag) that are parts, those whose creation
// depends on the history mode, and the history mode of every part.
void SetPart(unsigned tag, bool part);
void SetHistoryModeDependent(unsigned tag, bool dependent);
void SetHistoryMode(bool history);
// Update: whether an update is running.
void SetInUpdate(bool in_update);
// While set, every hook throws std::runtime_error instead of answering.
void SetHooksThrow(bool throw_from_hooks);

// Every undo hook call in order: "set 3", "undo 3", "delete 3".
std::vector<std::string> UndoLog();

// ---- undo model ----
// A stack of undo marks numbered from 1, which the undo hooks use too.
// Setting a mark pushes it; undoing to a mark deletes the objects made
// since it and brings back those deleted since (newest first, through their
// tag events), drops the marks set after it and keeps the mark itself;
// deleting a mark removes it. Undoing to or deleting a mark that is not on
// the stack changes nothing of the host's. Each step is told to the redo
// journal (SetMark, Undo, DeleteMark), as a real host tells it.
int SetUndoMark();
void UndoToMark(int mark);
void DeleteUndoMark(int mark);
std::vector<int> UndoMarks();
// Forgets every mark and starts numbering again (the journal is not told).
void ForgetUndoMarks();
// Redo on for every command, undone marks kept for redo, and UndoToMark as
// the journal's undo function.
void StartRedo();

// ---- faults ----
// Host code that faults for real: a write through a null pointer, built
// without sanitizer checks so that the hardware refuses it and the fault
// is the structured-exception guards' to take (a test that meets it runs
// with the sanitizers' own fault handling off).
void RealFault();

} // namespace fake_host

#endif
