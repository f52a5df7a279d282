// The demo's own automation classes, bound the way the library binds its
// classes: each method has a journaling wrapper (WJ_) that reports the call
// to the recorder and runs the hand-written implementation (WJX_).
//
//   Session (the host's session object, "theSession" in journals)
//     CreateWidget(name, size) -> Widget
//     Connect(Widget a, Widget b)
//     Arrange(Widget[] widgets, double[] offsets)
//     Duplicate(Widget) -> Widget       (calls CreateWidget itself)
//   Demo.Widget
//     Name (property get), Size (property set)
//     Weld()                            (fails: the widget is not weldable)
//   CreateWidget and Size can be replayed by redo.
// The library binds its own session ("theKelSession" in journals) and the
// reflection classes OMSchema, OMClass, ...; the demo calls them through
// their guarded entries.
#ifndef KELCORE_DEMO_DEMO_CLASSES_HPP
#define KELCORE_DEMO_DEMO_CLASSES_HPP

namespace demo {

// Registers the classes with the library's type registry (once).
void DefineClasses();

// The wrappers; each answers the call's status (0 when it succeeded).
int WJ_Session_CreateWidget(unsigned session, const char *name, int size, unsigned *widget);
int WJ_Session_Connect(unsigned session, unsigned a, unsigned b);
int WJ_Session_Arrange(unsigned session, int count, const unsigned *widgets,
                       const double *offsets);
int WJ_Session_Duplicate(unsigned session, unsigned original, unsigned *copy);
int WJ_Widget_GetName(unsigned widget, const char **name);
int WJ_Widget_SetSize(unsigned widget, int size);
int WJ_Widget_Weld(unsigned widget);

// The size the host keeps for a widget; -1 for a tag that is no widget.
int WidgetSize(unsigned widget);

} // namespace demo

#endif
