#include "fake_host/fake_host.hpp"

#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/testing_om.h"
#include "kelcore/module.h"
#include "kelcore/session_tags.h"

namespace fake_host {

namespace {
unsigned g_session = 0;
unsigned g_part_collection = 0;
} // namespace

void Start() {
    if (g_session != 0)
        return;
    KELCORE_init_zyytun();
    g_session = NewObject("Session");
    g_part_collection = NewObject("PartCollection");
    KEL_set_static_session_tags(g_session, g_part_collection, 0, 0, 0);
}

unsigned SessionTag() { return g_session; }

unsigned PartCollectionTag() { return g_part_collection; }

unsigned NewObject(const char *journal_class) {
    basalt_test::SidObject *object = basalt_test::MakeSidObject(journal_class);
    return object != nullptr ? OM_ask_object_tag(object) : 0;
}

Orv::OM::Object *ObjectOf(unsigned tag) {
    return static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
}

void DeleteObject(unsigned tag) { OM_delete_object(ObjectOf(tag)); }

} // namespace fake_host
