// The guard of the library's C entries: a C or managed caller cannot catch
// a C++ exception (the process would end), so an entry runs its work here
// and answers an error as its result instead.
#ifndef KELCORE_ENGINE_CALL_C_ENTRY_GUARD_HPP
#define KELCORE_ENGINE_CALL_C_ENTRY_GUARD_HPP

#include <cxxabi.h>

#include <exception>

#include "basalt/error.h"
#include "basalt/exception.hpp"

// Runs body and answers its result. An error that escapes it is written to
// the system log; the entry then answers failed(code) with the error's code
// (a standard exception that is not a basalt error has
// Orv::Error::Severe::ConvertedCode).
template <typename Body, typename Failed>
auto kel_c_entry(const char *entry, Body body, Failed failed) -> decltype(body()) {
    try {
        return body();
    } catch (abi::__forced_unwind &) {
        throw; // a cancelled thread unwinds through
    } catch (const Orv::Error::Exception &error) {
        error.report();
        return failed(error.askCode());
    } catch (const std::exception &error) {
        ERROR_lprintf("KEL - %s: %s\n", entry, error.what());
        return failed(Orv::Error::Severe::ConvertedCode);
    } catch (...) {
        ERROR_lprintf("KEL - %s: unknown exception\n", entry);
        return failed(Orv::Error::Severe::ConvertedCode);
    }
}

#endif
