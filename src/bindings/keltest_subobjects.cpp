// The sub-object classes of the two KELTEST families.
#include <new>

#include "basalt/sm.h"
#include "kelcore/keltest_classes.hpp"

namespace Orv {

namespace {

// Calls OM__log only when the object does not already report being logged; set_id calls it before
// writing its field.
void log_unless_logged(OM::Object *object) {
    if (!object->is_logged())
        OM::OM__log(object);
}

} // namespace

// id starts at 0. A tagged owner's new_subobject gives it a real id through set_id right after
// creating it.
KELTEST_subobject::KELTEST_subobject(int memory_kind, void *data)
    : SubObject(memory_kind, data), id(0) {}
KELTEST_subobject::~KELTEST_subobject() = default;

char *KELTEST_subobject::ask_journal_class_name() const {
    return SM_string_copy("KelTestNamespace.Subobject");
}

int KELTEST_subobject::get_id() {
    return id;
}

void KELTEST_subobject::set_id(int value) {
    // The log call comes before the assignment, so anything it records sees the old id.
    log_unless_logged(this);
    id = value;
}

// Constructs in place in memory supplied by the caller. A null block yields null instead of
// constructing at address zero.
OM::Object *KELTEST_subobject::CreateKELTEST_subobjectCallback(void *memory, int kind, void *data) {
    return memory ? new (memory) KELTEST_subobject(kind, data) : nullptr;
}

// Reports the full object size, which is the size of the block the create callback constructs
// into.
std::size_t KELTEST_subobject::SizeOfKELTEST_subobjectCallback(void *) {
    return sizeof(KELTEST_subobject);
}

KELTEST_subobject_ompp::KELTEST_subobject_ompp(int memory_kind, void *data)
    : SubObject(memory_kind, data), id(0) {}
KELTEST_subobject_ompp::~KELTEST_subobject_ompp() = default;

char *KELTEST_subobject_ompp::ask_journal_class_name() const {
    return SM_string_copy("KelTestNamespace.OMPPSubobject");
}

int KELTEST_subobject_ompp::get_id() {
    return id;
}

void KELTEST_subobject_ompp::set_id(int value) {
    log_unless_logged(this);
    id = value;
}

OM::Object *KELTEST_subobject_ompp::CreateKELTEST_subobject_omppCallback(void *memory, int kind,
                                                                         void *data) {
    return memory ? new (memory) KELTEST_subobject_ompp(kind, data) : nullptr;
}

std::size_t KELTEST_subobject_ompp::SizeOfKELTEST_subobject_omppCallback(void *) {
    return sizeof(KELTEST_subobject_ompp);
}

} // namespace Orv
