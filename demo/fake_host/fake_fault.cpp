// Host code that faults for real. Built without sanitizer checks: the
// write is the hardware's to refuse.
#include "fake_host/fake_host.hpp"

namespace fake_host {

void RealFault() {
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}

} // namespace fake_host
