/*
 * The module mutex, built once on first call and never destroyed.
 */
#include "engine/call/module_mutex.hpp"

Orv::System::Threading::Mutex &kel_module_mutex() {
    static auto *mutex = new Orv::System::Threading::Mutex;
    return *mutex;
}
