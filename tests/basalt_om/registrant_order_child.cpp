/*
 * Registers ordertest::Child, which has the one attribute extra, through a static ClassRegistrant
 * whose parent is ordertest::Parent from the other file. If this registrant runs before Parent
 * exists, it stays pending until Parent arrives, and only then are ChildClassId and
 * childExtraAttId filled.
 */
#include "registrant_order.hpp"

namespace ordertest {

int ChildClassId = 0;

namespace {

const char *const schema_names[] = {"ORDERTEST", "ordertest"};
const char *const child_short[] = {"Child"};

Orv::OM::ClassAttributeStruct child_attributes[] = {
    {&ChildClassId,
     &childExtraAttId,
     {0, -1, -1},
     "extra",
     0x80000002,
     0,
     3,
     1,
     BASALT_OM_OFFSETOF(Thing, extra),
     {},
     0,
     nullptr,
     {}},
};

const Orv::OM::ClassRegistrant child_registrant("ordertest::Child", 1, child_short, &ChildClassId,
                                                0x80000002, 0x1000, 1, child_attributes,
                                                "ordertest::Parent", "ordertest", 2, schema_names,
                                                0, Thing::Create, Thing::SizeOf, nullptr, nullptr);

} // namespace
} // namespace ordertest
