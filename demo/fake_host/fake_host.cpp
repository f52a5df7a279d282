#include "fake_host/fake_host.hpp"

#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/testing_om.h"
#include "kelcore/module.h"

namespace fake_host {

void Start() { KELCORE_init_zyytun(); }

unsigned NewObject(const char *journal_class) {
    basalt_test::SidObject *object = basalt_test::MakeSidObject(journal_class);
    return object != nullptr ? OM_ask_object_tag(object) : 0;
}

Orv::OM::Object *ObjectOf(unsigned tag) {
    return static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
}

void DeleteObject(unsigned tag) { OM_delete_object(ObjectOf(tag)); }

} // namespace fake_host
