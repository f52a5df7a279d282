// The value-type base: the global list of value types and the default copy
// and free operations that the value types inherit.
#include <cstring>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "kelcore/records.hpp"

namespace Orv {
namespace Kel {

namespace {
// Zero-initialised before any constructor runs, so value types built by
// other files' static initialisers link in whatever the order.
ArgType *g_arg_type_head = nullptr;
} // namespace

ArgType::ArgType(int tokenIndex, const char *typeName)
    : next(g_arg_type_head), type_name(typeName ? typeName : ""), token_index(tokenIndex),
      type_record(nullptr) {
    g_arg_type_head = this;
}

ArgType::ArgType(const char *name)
    : next(g_arg_type_head), type_name(name ? name : ""), token_index(-1),
      journal_class_name(name ? name : ""), type_record(nullptr) {
    g_arg_type_head = this;
}

ArgType::~ArgType() = default;

ArgType *ArgType::Head() { return g_arg_type_head; }

void ArgType::WriteValue(const Argument &) {}
void ArgType::DeclareOutput(Argument &) {}
void ArgType::MapRecordedOutput(Argument &, Argument &, ReplayContext &) {}
void ArgType::DebugPrint(const Argument &, const MapPair *) {}
void ArgType::RemapInput(Argument &, ReplayContext &) {}
void ArgType::CollectTags(Argument &, int, RecordContext &) {}

void ArgType::CopyValue(const Argument &source, Argument &copy) {
    copy.owns_copy = 1;
    int size = ValueSize(source);
    if (size < 0)
        size = 0;
    void *block = SM_alloc_persistent(size);
    // An array whose size was refused (its count times the element size does
    // not fit), or that found no room, is kept as an empty one.
    if ((size == 0 || block == nullptr) && !source.IsScalar()) {
        size = 0;
        copy.count = 0;
    }
    if (block == nullptr)
        size = 0;
    if (source.mode == ARG_OUT && !source.IsScalar()) {
        // The caller's variable holds the array pointer; the copy gets a
        // holder of its own around a copy of the array.
        void **holder = static_cast<void **>(SM_alloc_persistent(sizeof(void *)));
        *holder = block;
        copy.value = holder;
        const void *array = source.value ? *static_cast<void *const *>(source.value) : nullptr;
        if (array != nullptr && size > 0)
            std::memcpy(block, array, static_cast<size_t>(size));
    } else {
        copy.value = block;
        if (source.value != nullptr && size > 0)
            std::memcpy(block, source.value, static_cast<size_t>(size));
    }
}

void ArgType::FreeCopy(Argument &arg) {
    if (!arg.owns_copy)
        return;
    if (arg.mode == ARG_OUT)
        FreeOutput(arg);
    SM_free(arg.value);
    arg.value = nullptr;
    arg.owns_copy = 0;
}

void ArgType::FreeOutput(Argument &arg) {
    if (MACH__checking_level > 0 && arg.mode != ARG_OUT)
        ERROR_assertion_failed(__FILE__, __LINE__, "arg.mode == ARG_OUT");
    if (arg.mode == ARG_OUT && !arg.IsScalar() && arg.owns_copy && arg.value != nullptr) {
        void **holder = static_cast<void **>(arg.value);
        SM_free(*holder);
        *holder = nullptr;
    }
}

} // namespace Kel
} // namespace Orv
