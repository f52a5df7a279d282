// Strings (char * in the locale character set) and texts (TEXT_s *). Both
// are written as the variable of a known output value, as a concatenation
// with object references, or as a literal; kept copies are deep.
#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "basalt/ustring.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/values/debug_print.hpp"
#include "engine/values/string_substitutions.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/emitter.h"
#include "kelcore/redo_journal.hpp"

namespace Orv {
namespace Kel {

namespace {

// What differs between the two kinds: how one value is copied, freed,
// compared with known outputs and written as a literal.
struct CharStrings {
    using Value = char *;
    // Copies are persistent storage-manager strings, freed with SM_free.
    static Value Copy(const char *s) { return SM_string_copy_persistent(s); }
    static void Free(Value s) { SM_free(s); }
    static UString Unicode(const char *s) { return UString(s); }
    static void WriteLiteral(const char *s) { kel_write_string_literal(s); }
    static const char *Utf8(const char *s) { return s; }
};

struct Texts {
    using Value = TEXT_s *;
    // A text copy is marked persistent so it outlives the current call like the string copies do.
    static Value Copy(const TEXT_s *t) {
        TEXT_s *copy = TEXT_copy(t);
        if (copy != nullptr)
            TEXT_mm_mark_persistent(copy);
        return copy;
    }
    static void Free(Value t) { TEXT_free(t); }
    static UString Unicode(const TEXT_s *t) { return UString(t); }
    static void WriteLiteral(const TEXT_s *t) { kel_write_text_literal(t); }
    // Debug printing shows a text through its UTF-8 form and a string as its bytes unchanged.
    static const char *Utf8(const TEXT_s *t) { return TEXT_ask_utf8(t); }
};

// The argument's position in the current call, or -1.
int argument_index(const Argument &arg) {
    // The index is found by address: arg must be an element of the current call's argument vector
    // itself, since a copy lies outside it and gives -1.
    const Call *call = kel_current_call();
    if (call == nullptr || call->args.empty())
        return -1;
    const Argument *first = call->args.data();
    if (&arg < first || &arg >= first + call->args.size())
        return -1;
    return static_cast<int>(&arg - first);
}

template <typename Kind> void write_value(const Argument &arg) {
    using Value = typename Kind::Value;
    const int n = argument_index(arg);
    if (n < 0) {
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__,
                                   "arg_no >= 0 && arg_no < current_call->ArgumentCount()");
        return;
    }
    // The order is fixed: null writes the null token, a string equal to a known output value
    // writes that value's variable, kept substitutions write a concatenation, and only then a
    // literal.
    const auto value = static_cast<const Value>(arg.value);
    if (value == nullptr) {
        KEL_printf("%s", kel_token(kTokenNull));
        return;
    }
    if (const char *variable = kel_known_string_variable(Kind::Unicode(value))) {
        KEL_printf("%s", variable);
        return;
    }
    // A non-negative index proves there is a current call.
    const Call &call = *kel_current_call();
    if (kel_has_string_substitutions(call, n)) {
        kel_write_string_substitutions(call, n);
        return;
    }
    Kind::WriteLiteral(value);
}

// Frees the n values of an array and the array.
template <typename Kind> void free_array(typename Kind::Value *array, int n) {
    if (array == nullptr)
        return;
    for (int i = 0; i < n; ++i)
        Kind::Free(array[i]);
    SM_free(array);
}

// A persistent copy of the n values of an array; an array whose size is
// refused (n times the element size does not fit) or finds no room is kept
// as an empty one, and n becomes 0.
template <typename Kind>
typename Kind::Value *copy_array(typename Kind::Value const *array, int &n) {
    using Value = typename Kind::Value;
    if (array == nullptr)
        return nullptr;
    // Example: three values of 8-byte pointers ask for 24 bytes; a size the check refuses gives no
    // copy and n becomes 0.
    const int size = kel_value_size(sizeof(Value), n);
    // An empty array still asks for an allocation; if none comes back, n is already 0.
    auto *copy = size > 0 || n == 0 ? static_cast<Value *>(SM_alloc_persistent(size)) : nullptr;
    if (copy == nullptr)
        n = 0;
    for (int i = 0; i < n; ++i)
        copy[i] = Kind::Copy(array[i]);
    return copy;
}

template <typename Kind> void copy_value(const Argument &source, Argument &copy) {
    using Value = typename Kind::Value;
    // The copy owns nothing until its value is fully copied, so an early return for a null source
    // leaves nothing to free.
    copy.owns_copy = 0;
    copy.value = nullptr;
    if (source.value == nullptr)
        return;
    int n = kel_value_count(source);
    // An output argument's value is the caller's cell holding the string or array; the copy gets
    // its own one-pointer cell, so later frees never touch the caller's.
    if (source.mode == ARG_OUT) {
        // A cell of our own holds the copied value or array.
        auto *cell = static_cast<void **>(SM_alloc_persistent(sizeof(void *)));
        if (source.IsScalar()) {
            *cell = Kind::Copy(*static_cast<const Value *>(source.value));
        } else {
            *cell = copy_array<Kind>(*static_cast<Value *const *>(source.value), n);
            // The count follows the copy, which may have been cut to 0.
            copy.count = n;
        }
        copy.value = cell;
    } else if (source.IsScalar()) {
        copy.value = Kind::Copy(static_cast<const Value>(source.value));
    } else {
        copy.value = copy_array<Kind>(static_cast<Value const *>(source.value), n);
        copy.count = n;
    }
    copy.owns_copy = 1;
}

template <typename Kind> void free_output(Argument &arg) {
    using Value = typename Kind::Value;
    if (MACH__checking_level > 0 && arg.mode != ARG_OUT)
        ERROR_assertion_failed(__FILE__, __LINE__, "arg.mode == ARG_OUT");
    // Frees only the value inside an output cell the argument owns; the cell stays and is left
    // holding null, so freeing it later cannot free the value twice.
    if (arg.mode != ARG_OUT || !arg.owns_copy || arg.value == nullptr)
        return;
    if (arg.IsScalar()) {
        Value *cell = static_cast<Value *>(arg.value);
        Kind::Free(*cell);
        *cell = nullptr;
    } else {
        Value **cell = static_cast<Value **>(arg.value);
        free_array<Kind>(*cell, kel_value_count(arg));
        *cell = nullptr;
    }
}

template <typename Kind> void free_copy(Argument &arg) {
    using Value = typename Kind::Value;
    // Only values this type copied are freed; an output copy loses its value first and then its
    // cell.
    if (!arg.owns_copy)
        return;
    if (arg.value != nullptr) {
        if (arg.mode == ARG_OUT) {
            free_output<Kind>(arg);
            SM_free(arg.value);
        } else if (arg.IsScalar()) {
            Kind::Free(static_cast<Value>(arg.value));
        } else {
            free_array<Kind>(static_cast<Value *>(arg.value), kel_value_count(arg));
        }
    }
    arg.value = nullptr;
    arg.owns_copy = 0;
}

template <typename Kind> void debug_print(const Argument &arg) {
    using Value = typename Kind::Value;
    auto print = [](Value v) {
        if (v != nullptr)
            ERROR_lprintf("\"%s\"", Kind::Utf8(v));
        else
            ERROR_lprintf("null");
    };
    // Scalar inputs print the value, scalar outputs the value in their cell (null when there is no
    // cell), and arrays go through the shared printer, each element quoted or shown as null.
    if (arg.mode == ARG_IN && arg.IsScalar()) {
        print(static_cast<Value>(arg.value));
        return;
    }
    if (arg.mode == ARG_OUT && arg.IsScalar()) {
        print(arg.value != nullptr ? *static_cast<Value *>(arg.value) : nullptr);
        return;
    }
    kel_debug_print_values<Value>(arg, print);
}

int string_size() {
    // String kinds have no fixed value size: under checking, asking for one reports an assertion,
    // and 0 comes back.
    if (MACH__checking_level > 0)
        ERROR_assertion_failed(__FILE__, __LINE__, "FALSE");
    return 0;
}

} // namespace

// ---- char * strings ----

} // namespace Kel
} // namespace Orv

void kel_write_pathname(const char *path) {
    using namespace Orv::Kel;
    // Writes a call of the member ModifyOriginalPath on the debug session variable (the null token
    // when there is none) with the path as a literal; the member name is spelled by the current
    // language, or as given when it yields none.
    const char *session = kel_debug_session_variable();
    char *member = kel_language().MemberIdentifier("ModifyOriginalPath");
    KEL_printf("%s%s%s(", session != nullptr ? session : kel_token(kTokenNull),
               kel_token(kTokenMember), member != nullptr ? member : "ModifyOriginalPath");
    SM_free(member);
    kel_write_string_literal(path);
    KEL_printf(")");
}

namespace Orv {
namespace Kel {

void ArgTypeString::WriteValue(const Argument &arg) {
    // A pathname is always written through the path call, before the null, variable or
    // substitution forms are tried.
    if ((arg.attribute & kel_attribute_pathname) != 0) {
        kel_write_pathname(static_cast<const char *>(arg.value));
        return;
    }
    write_value<CharStrings>(arg);
}

void ArgTypeString::DebugPrint(const Argument &arg, const MapPair *) {
    debug_print<CharStrings>(arg);
}

void ArgTypeString::RemapInput(Argument &arg, ReplayContext &context) {
    // Only a kept copy is ours to replace.
    if (arg.mode != ARG_IN || !arg.IsScalar() || !arg.owns_copy || arg.value == nullptr)
        return;
    // The rebuilt string is a storage-manager string, so it is copied into persistent storage
    // before the old copy is replaced and is then freed; a null result keeps the recorded string.
    char *rebuilt = kel_rebuild_replayed_string(static_cast<const char *>(arg.value), context);
    if (rebuilt == nullptr)
        return;
    SM_free(arg.value);
    arg.value = SM_string_copy_persistent(rebuilt);
    SM_free(rebuilt);
}

void ArgTypeString::CollectTags(Argument &arg, int direction, RecordContext &context) {
    // Only input strings, seen in the input direction, are searched for substitutions to record.
    if (direction != ARG_IN || arg.mode != ARG_IN || !arg.IsScalar() || arg.value == nullptr)
        return;
    kel_collect_string_substitutions(static_cast<const char *>(arg.value), context);
}

void ArgTypeString::CopyValue(const Argument &source, Argument &copy) {
    copy_value<CharStrings>(source, copy);
}

// Both kinds give the same size answer.
int ArgTypeString::ValueSize(const Argument &) { return string_size(); }

void ArgTypeString::FreeCopy(Argument &arg) { free_copy<CharStrings>(arg); }

void ArgTypeString::FreeOutput(Argument &arg) { free_output<CharStrings>(arg); }

// ---- texts ----

void ArgTypeUtf8String::WriteValue(const Argument &arg) { write_value<Texts>(arg); }

void ArgTypeUtf8String::DebugPrint(const Argument &arg, const MapPair *) {
    debug_print<Texts>(arg);
}

void ArgTypeUtf8String::RemapInput(Argument &arg, ReplayContext &context) {
    if (arg.mode != ARG_IN || !arg.IsScalar() || !arg.owns_copy || arg.value == nullptr)
        return;
    // The text is rebuilt through its locale form; a new persistent text replaces the kept one
    // only when it could be made, and the locale string is freed in every case.
    char *locale = TEXT_to_locale(static_cast<const TEXT_s *>(arg.value));
    char *rebuilt = locale != nullptr ? kel_rebuild_replayed_string(locale, context) : nullptr;
    if (rebuilt != nullptr) {
        TEXT_s *text = TEXT_init_string(rebuilt);
        if (text != nullptr) {
            TEXT_mm_mark_persistent(text);
            TEXT_free(static_cast<TEXT_s *>(arg.value));
            arg.value = text;
        }
        SM_free(rebuilt);
    }
    TEXT_free_locale(locale);
}

void ArgTypeUtf8String::CollectTags(Argument &arg, int direction, RecordContext &context) {
    if (direction != ARG_IN || arg.mode != ARG_IN || !arg.IsScalar() || arg.value == nullptr)
        return;
    // A text is searched in its locale form, the same form used when writing and rebuilding.
    char *locale = TEXT_to_locale(static_cast<const TEXT_s *>(arg.value));
    if (locale != nullptr)
        kel_collect_string_substitutions(locale, context);
    TEXT_free_locale(locale);
}

void ArgTypeUtf8String::CopyValue(const Argument &source, Argument &copy) {
    copy_value<Texts>(source, copy);
}

int ArgTypeUtf8String::ValueSize(const Argument &) { return string_size(); }

void ArgTypeUtf8String::FreeCopy(Argument &arg) { free_copy<Texts>(arg); }

void ArgTypeUtf8String::FreeOutput(Argument &arg) { free_output<Texts>(arg); }

} // namespace Kel
} // namespace Orv
