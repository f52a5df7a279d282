// The sessions the demo records, each a series of calls through bound
// classes as a managed caller makes them. The journal must be recording
// (or not) already; the classes are defined by demo::DefineClasses().
#ifndef KELCORE_DEMO_DEMO_SESSIONS_HPP
#define KELCORE_DEMO_DEMO_SESSIONS_HPP

namespace demo {

// Two widgets created, connected, named, resized and arranged; a failing
// weld; a duplicate made through a nested call.
void RecordDemoSession();

// The schema "KELTEST" through the reflection classes, starting from the
// library's session (whose object the host registered): its classes, one class's name and
// superclass, the superclass's attributes, one attribute's information and
// the information of all attributes of the class.
void RecordReflectionSession();

} // namespace demo

#endif
