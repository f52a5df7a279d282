// Implementations of the pointer classes "KelTestPointer" and
// "KelTestPointerSubclass", and the maker of their objects.
//
// A pointer object is a storage-manager handle block of the record's size,
// whose address no later block takes; one that is null, freed (however long
// ago) or not such a block is refused (3520011, 3520012) before it is read.
#include <cstdint>
#include <new>

#include "basalt/error.h"
#include "basalt/sm.h"
#include "bindings/keltest_checks.hpp"
#include "bindings/wj_kel_test_pointer_kel.hpp"
#include "bindings/wj_kel_test_pointer_subclass_kel.hpp"
#include "kelcore/keltest_pointer.hpp"

using Orv::Kel::KelTestChecks::Require;

namespace {

constexpr int kObjectGoneCode = 3520012;

// The id of the next pointer object, whichever method makes it.
std::int32_t s_next_id = 99;

const WJ_KELTEST_pointer_object_s *live_object(const void *object) {
    Require(object, "object");
    if (SM_validate(object) != 0 ||
        SM_length(object) != static_cast<int>(sizeof(WJ_KELTEST_pointer_object_s)))
        ERROR_raise(__FILE__, __LINE__, kObjectGoneCode, "Object no longer exists");
    return static_cast<const WJ_KELTEST_pointer_object_s *>(object);
}

// Null is nothing to dispose of; anything but a live pointer object is
// refused rather than freed.
int free_object(WJ_KELTEST_pointer_object_s *object) {
    if (object != nullptr)
        SM_free(const_cast<WJ_KELTEST_pointer_object_s *>(live_object(object)));
    return 0;
}

} // namespace

WJ_KELTEST_pointer_object_s *wjx_keltest_new_pointer_object(bool subclass) {
    auto *object = static_cast<WJ_KELTEST_pointer_object_s *>(
        SM_alloc_handle(static_cast<int>(sizeof(WJ_KELTEST_pointer_object_s))));
    if (object == nullptr)
        throw std::bad_alloc();
    object->subclass = subclass;
    object->id = s_next_id;
    // Wraps as the platform's 32-bit int does, without overflowing.
    s_next_id = static_cast<std::int32_t>(static_cast<std::uint32_t>(s_next_id) + 1u);
    return object;
}

int WJX_KELTEST_POINTER_get_name(WJ_KELTEST_pointer_object_s *object, char **s) {
    Require(s, "s");
    *s = SM_sprintf_persistent("Object%d", live_object(object)->id);
    return 0;
}

int WJX_KELTEST_POINTER_dispose(WJ_KELTEST_pointer_object_s *object) {
    return free_object(object);
}

int WJX_KELTEST_POINTER_SUBCLASS_dispose(WJ_KELTEST_pointer_object_s *object) {
    return free_object(object);
}

int WJX_KELTEST_POINTER_get_subclass_name(void *object, char **name) {
    Require(name, "name");
    *name =
        SM_string_copy(live_object(object)->subclass ? "KelTestPointerSubclass" : "KelTestPointer");
    return 0;
}
