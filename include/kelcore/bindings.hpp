// What the generated binding files are made of. Every bound class has the
// same shape (wrapper, replay callback, print function, guarded C entry, init
// and term functions, force-load entry); tools/bindgen writes that shape from
// the descriptions in src/bindings/defs/ and keeps it short with the helpers
// below.
#ifndef KELCORE_BINDINGS_HPP
#define KELCORE_BINDINGS_HPP

#include <cstddef>
#include <exception>
#include <type_traits>

#include "basalt/seh.hpp"
#include "basalt/sm.h"
#include "kelcore/autotest.hpp"
#include "kelcore/call.hpp"
#include "kelcore/exception_filters.h"
#include "kelcore/export.h"
#include "kelcore/file_initializer.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/records.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/test_print.hpp"
#include "kelcore/types.hpp"

// Disposers queued from other threads run later on the main thread.
typedef int (*KEL_disposer_fn_t)(void *data);
KEL_API int KEL_run_disposer(KEL_disposer_fn_t disposer, void *data);

namespace Orv {
namespace Kel {
namespace Bind {

// The status of a guarded entry whose guard handled a structured exception.
constexpr int kFaultStatus = 65;

// ---- wrappers ----

// The handler of a wrapper for an exception of the standard hierarchy: the
// error's handling starts (mode 2) at the given location; when
// KEL_had_exception ends the call there, the error is rethrown; otherwise an
// error above 65 is reported, its handling ends, and its code is the status.
KEL_API int HandleWrapperException(const std::exception &caught, const char *file, int line);

// ---- guarded C entries ----

// Open call frames, counting those refused for depth.
KEL_API int EntryDepth();
// Pops frames (nothing is written for them) until depth frames are open.
KEL_API void RestoreDepth(int depth);

// Runs body under a structured-exception guard filtered by
// KEL_wnt_exception: the body's status, or kFaultStatus when the guard
// handles a fault. A fault, and any exception that leaves the body, leaves
// the frame stack as deep as the entry found it; exceptions pass on.
template <class Body> int Guarded(Body &&body) {
    const int depth = EntryDepth();
    auto restore = [depth] { RestoreDepth(depth); };
    try {
        return basalt::seh::Guarded(&KEL_wnt_exception, kFaultStatus, body, restore);
    } catch (...) {
        RestoreDepth(depth);
        throw;
    }
}

// A Dispose entry, which any thread may call: KEL_run_disposer of the
// engine (at once on the main thread, queued on any other; a library built
// without the deferred disposers runs it at once) under the guard. Only the
// main thread has frames, so only there does the guard keep their depth.
// An exception that leaves the disposer is answered as its code.
KEL_API int GuardedDispose(KEL_disposer_fn_t disposer, void *object);

// Inside a catch block of an entry: the code of the exception being handled
// (a standard exception that is not a basalt error has
// Orv::Error::Severe::ConvertedCode), written to the system log.
KEL_API int CaughtExceptionStatus(const char *entry);

// A C entry (a guarded entry of a bound method, or an unrecorded one): the
// body under the guard, and an exception that leaves it (an error the
// wrapper rethrows, or one thrown by host code the call ran) answered as
// its code, since a C or managed caller of such an entry has nothing to
// catch it with. A C++ host that wants the error raised calls the wrapper.
template <class Body> int GuardedEntry(const char *entry, Body &&body) {
    try {
        return Guarded(body);
    } catch (...) {
        return CaughtExceptionStatus(entry);
    }
}

// ---- replay callbacks: arguments from the records of a call ----

inline Argument &ReplayRecord(Call &call, int index) {
    return call.args.at(static_cast<std::size_t>(index));
}
// A by-value input: the value the record points at.
template <class T> T ReplayValue(Call &call, int index) {
    return *static_cast<const T *>(ReplayRecord(call, index).value);
}
// Strings, texts, structs and every output: the record's value pointer.
template <class T> T ReplayPointer(Call &call, int index) {
    return static_cast<T>(ReplayRecord(call, index).value);
}
// The element count of an input array; a negative count counts as 1.
inline int ReplayInCount(Call &call, int index) {
    const Argument &arg = ReplayRecord(call, index);
    const int count = arg.count_ptr != nullptr ? *arg.count_ptr : arg.count;
    return count < 0 ? 1 : count;
}
// An output array receives its count through the record's own count.
inline int *ReplayOutCount(Call &call, int index) {
    Argument &arg = ReplayRecord(call, index);
    arg.count_ptr = &arg.count;
    return &arg.count;
}
// An output array that shares the count of record owner.
inline void ReplayShareCount(Call &call, int index, int owner) {
    ReplayRecord(call, index).count_ptr = &ReplayRecord(call, owner).count;
}

// ---- print functions ----

// Whether the standard part of a print function runs for the class, with
// its custom print function (or null) in *custom.
KEL_API bool PrintStandardPart(const char *class_name, KEL_test_print_fn_t *custom);
// The status of a getter that threw inside a print function: the error's
// handling starts and ends with mode 0; nothing is rethrown.
KEL_API int HandlePrintException(const std::exception &caught, const char *file, int line);
// One readable property: the getter's element around its value or its error.
// read(&value) calls the implementation; write(value) prints a read value;
// release(value) frees what the getter handed out, whatever the status.
template <class Value, class Read, class Write, class Release>
void PrintGetter(const char *getter, const char *file, int line, Read read, Write write,
                 Release release) {
    KEL_test_print_method_start(getter);
    Value value{};
    int status;
    // The value's writer is inside the handler too: it checks the objects it
    // prints, and an error there must not leave the printing pass.
    try {
        status = read(&value);
        if (status == 0)
            write(value);
    } catch (const std::exception &caught) {
        status = HandlePrintException(caught, file, line);
    }
    if (status != 0)
        KEL_test_print_error(getter, status);
    release(value);
    KEL_test_print_method_end(getter);
}
template <class Value, class Read, class Write>
void PrintGetter(const char *getter, const char *file, int line, Read read, Write write) {
    PrintGetter<Value>(getter, file, line, read, write, [](const Value &) {});
}

// Writers of getter values.
KEL_API void PrintEnumValue(KEL_type_enum_s *type, int value, const char *name);
KEL_API void PrintTagValue(unsigned tag, const char *name, const char *class_name);
KEL_API void PrintPtrValue(void *object, const char *name, const char *class_name);
// Arrays of objects: references (type and sid, or null or not), or each
// object printed in full when the options ask for objects' details.
KEL_API void PrintTagArray(const unsigned *tags, int count, const char *name);
KEL_API void PrintPtrArray(void *const *objects, int count, const char *name,
                           const char *class_name);

// The array a getter hands out: its count and its storage-manager block
// (the strings of a string array are blocks of their own). Free() gives
// back what the getter handed out, also after a failure.
template <class Element> struct PrintedArray {
    int count = 0;
    Element *values = nullptr;

    void Free() const {
        if (values == nullptr)
            return;
        if constexpr (std::is_same_v<Element, char *>)
            for (int i = 0; i < count; ++i)
                SM_free(values[i]);
        SM_free(values);
    }
};

} // namespace Bind
} // namespace Kel
} // namespace Orv

#endif
