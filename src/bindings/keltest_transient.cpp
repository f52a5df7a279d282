// Transient test objects and their live count.
#include <cstdlib>
#include <cstring>
#include <new>

#include "kelcore/keltest_transient.hpp"

namespace Orv {
namespace Kel {
namespace KelTest {

namespace {

// A standard-heap copy of text; null for null.
char *heap_copy(const char *text) {
    // A null text yields null, not an allocation.
    if (!text)
        return nullptr;
    // The extra byte holds the terminator: "abc" copies 4 bytes.
    std::size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(n));
    // A malloc failure is raised as std::bad_alloc instead of returning null.
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, text, n);
    return copy;
}

} // namespace

// Raised by both constructors shown and lowered by the destructor, so it counts TransientClass
// parts that exist, including the base part of each TransientClassB.
int TransientClass::live_count = 0;

TransientClass::TransientClass() {
    ++live_count;
}
// The copy is counted too; otherwise its destructor would lower live_count below the real number
// of objects.
TransientClass::TransientClass(const TransientClass &other) : id(other.id), value(other.value) {
    ++live_count;
}
TransientClass::~TransientClass() {
    --live_count;
}
int TransientClass::get_type() {
    return 0;
}

TransientClassB::TransientClassB(const TransientClassB &other)
    : TransientClass(other), flag(other.flag), name(heap_copy(other.name)) {}

// The self-assignment check skips the base assignment and set_data when an object is assigned to
// itself.
TransientClassB &TransientClassB::operator=(const TransientClassB &other) {
    if (this != &other) {
        TransientClass::operator=(other);
        set_data(other.flag, other.name);
    }
    return *this;
}

// name is either null or comes from malloc through heap_copy, and free accepts both.
TransientClassB::~TransientClassB() {
    std::free(name);
}

int TransientClassB::get_type() {
    return 1;
}

// Copying before any change means a throwing copy leaves flag and name as they were, and passing
// the object's own name still works because it is freed only after being copied.
void TransientClassB::set_data(bool new_flag, const char *new_name) {
    char *copy = heap_copy(new_name);
    flag = new_flag;
    std::free(name);
    name = copy;
}

} // namespace KelTest
} // namespace Kel
} // namespace Orv
