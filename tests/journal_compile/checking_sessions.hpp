// Sessions whose journals lean on what the stubs give besides the described
// members: an object that existed before recording, found by its sid in the
// session, and an answered array longer than a stub once held.
#ifndef KELCORE_TESTS_JOURNAL_COMPILE_CHECKING_SESSIONS_HPP
#define KELCORE_TESTS_JOURNAL_COMPILE_CHECKING_SESSIONS_HPP

#include <string>

// The sid under which the session finds the widget of RecordExistingWidget,
// the sid of the widget that holds it in RecordWidgetFoundInAnother, and the
// stubs' table of existing objects that gives their classes.
extern const char *const kExistingWidgetSid;
extern const char *const kHolderWidgetSid;
std::string ExistingObjectsTable();

// A widget the host made before the journal met it, in the session under
// kExistingWidgetSid: resized and asked for its name. The journal finds it
// with theSession.Find.
void RecordExistingWidget();

// The widget of kExistingWidgetSid in another widget that existed before
// the journal, itself in the session: resized. The journal finds the holder
// only to find the widget in it.
void RecordWidgetFoundInAnother();

// The classes of the schema "KELTEST", then the name of the last one, past
// the eighth place of the array.
void RecordLongArray();

// A widget's name answered, then more names than the journal keeps as
// variables, then the first name passed in again: written as its value.
void RecordStringAnsweredLongAgo();

// Enums in and out of a fixture's members: a member given by name, and one
// received through an output argument with a logical beside it. With
// numbers, also a value that is no member of its enum (written as a
// number), alone and in an array the fixture refuses.
void RecordEnums(bool numbers);

// Structures in and out of a fixture's members: one written field by
// field (it has four), one made by its constructor, one received.
void RecordStructs();

// Doubles a journal must spell exactly: those no number literal spells (a
// NaN with a sign and a payload, both infinities), negative zero, the
// smallest and largest, and one whose shortest text has 17 digits.
void RecordDoubles();

// Host code the history-mode check asks something while the widgets'
// statements are written (where: the IsPart hook, or the
// IsHistoryModeDependent hook of a session the IsPart hook calls a part),
// or that the implementation of CreateWidget runs once the widget is made,
// each widget's time doing another thing: records a call (with an int;
// with an array of widgets, one of them null, and an array of doubles), a
// call on the widget being made, a call while recording is paused, or
// writes a comment. Each widget's name is asked for next. What the host
// code wrote stands whole before the statement it was asked in, the call
// on the new widget after it. The hooks are put back.
enum class AskedMidStatement { IsPart, IsHistoryModeDependent, Implementation };
void RecordCallsMadeMidStatement(AskedMidStatement where);

// The IsPart hook pauses recording and leaves it paused: the statement it
// was asked in is left out whole (a call the journal does not make), and
// the journal goes on once recording resumes.
void RecordPausedMidStatement();

#endif
