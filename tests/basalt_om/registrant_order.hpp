// Three classes registered by static registrants spread over two files:
// Parent and GrandChild in one, Child (between them) in the other, so that
// whichever file the C runtime initialises first, one registrant arrives
// before its parent.
#ifndef TESTS_BASALT_OM_REGISTRANT_ORDER_HPP
#define TESTS_BASALT_OM_REGISTRANT_ORDER_HPP

#include "basalt/om.hpp"

namespace ordertest {

extern int ParentClassId;
extern int ChildClassId;
extern int GrandChildClassId;
// Defined beside the parent registrant, filled by the child's registrant.
extern Orv::OM::AttributeId childExtraAttId;
extern Orv::OM::AttributeId parentSizeAttId;

// A plain tagged class with one int member, shared by the three classes.
class Thing : public Orv::OM::TaggedObject {
public:
    int size;
    int extra;
    static Orv::OM::Object *Create(void *memory, int kind, void *data);
    static std::size_t SizeOf(void *);

protected:
    Thing(int kind, void *data) : TaggedObject(kind, data) {}
};

} // namespace ordertest

#endif
