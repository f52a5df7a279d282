// The implementation that really faults. Built without sanitizer checks, so
// that the access is the hardware's to refuse and the guard's to take.
#include "bindings/bg_fixture.hpp"

int WJX_BG_real_fault(BgHandle *) {
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
