// A managed utilities library whose initialiser faults for real while the
// library is being loaded, inside the dynamic loader.
#include "fake_host/fake_host.hpp"

namespace {

struct FaultWhileLoaded {
    FaultWhileLoaded() { fake_host::RealFault(); }
} g_fault_while_loaded;

} // namespace
