/*
 * Defines the shared Thing factory and registers two classes: ordertest::Parent, a TaggedObject
 * subclass with the attribute size, and ordertest::GrandChild, whose parent Child is registered in
 * the other file. Both registrants are static objects, so whether they run before or after the
 * child's registrant depends on the order in which files are initialised. This file also defines
 * childExtraAttId, which the child's registrant fills in.
 */
#include <new>

#include "registrant_order.hpp"

namespace ordertest {

int ParentClassId = 0;
int GrandChildClassId = 0;
// Constant-initialised, so the value is already in place before any registrant's dynamic
// initialisation writes to it, whichever file runs first.
Orv::OM::AttributeId childExtraAttId = {0, -1, -1};
Orv::OM::AttributeId parentSizeAttId = {0, -1, -1};

// Builds a Thing with placement new in the memory the object manager supplies, and gives null when
// no memory is passed.
Orv::OM::Object *Thing::Create(void *memory, int kind, void *data) {
    return memory ? new (memory) Thing(kind, data) : nullptr;
}
// Reports the full Thing size, so every class registered with this callback gets room for both
// size and extra.
std::size_t Thing::SizeOf(void *) {
    return sizeof(Thing);
}

namespace {

const char *const schema_names[] = {"ORDERTEST", "ordertest"};
const char *const parent_short[] = {"Parent"};
const char *const grandchild_short[] = {"GrandChild"};

Orv::OM::ClassAttributeStruct parent_attributes[] = {
    {&ParentClassId,
     &parentSizeAttId,
     {0, -1, -1},
     "size",
     0x80000001,
     0,
     3,
     1,
     BASALT_OM_OFFSETOF(Thing, size),
     {},
     0,
     nullptr,
     {}},
};

const Orv::OM::ClassRegistrant parent_registrant("ordertest::Parent", 1, parent_short,
                                                 &ParentClassId, 0x80000001, 0x1000, 1,
                                                 parent_attributes, "Orv::OM::TaggedObject",
                                                 "ordertest", 2, schema_names, 0, Thing::Create,
                                                 Thing::SizeOf, nullptr, nullptr);

// Registers no attributes of its own, so it inherits size through Child from Parent, and extra
// from Child.
const Orv::OM::ClassRegistrant grandchild_registrant("ordertest::GrandChild", 1, grandchild_short,
                                                     &GrandChildClassId, 0x80000003, 0x1000, 0,
                                                     nullptr, "ordertest::Child", "ordertest", 2,
                                                     schema_names, 0, Thing::Create, Thing::SizeOf,
                                                     nullptr, nullptr);

} // namespace
} // namespace ordertest
