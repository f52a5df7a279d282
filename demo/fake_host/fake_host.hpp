// A small stand-in for the host application: it starts the library the way
// the host does and makes objects of the object manager that carry a
// journal class name. Used by the demo and by the tests.
#ifndef KELCORE_DEMO_FAKE_HOST_FAKE_HOST_HPP
#define KELCORE_DEMO_FAKE_HOST_FAKE_HOST_HPP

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

// A new tagged object whose journal class is the given name; its tag.
unsigned NewObject(const char *journal_class);
// The object of a tag (null for a tag without one).
Orv::OM::Object *ObjectOf(unsigned tag);
// Deletes the object of a tag (the object manager reports the event).
void DeleteObject(unsigned tag);

} // namespace fake_host

#endif
