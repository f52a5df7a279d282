/*
 * Turns every call that ends while a journal records into one line of text, the same shape the
 * stubs log. Begin registers an end-of-call callback once per process and points g_log at this
 * log; the callback then goes through LogCurrentCall, which reads the current call frame and
 * formats the class, member, subject and inputs through a ValueLog. Objects and id-class values
 * are numbered in the order they are first met, and each string input is kept as UTF-16 in order
 * of arrival. End stops logging and releases g_log only when it still points at this log.
 */
#include "call_log.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "basalt/text.h"
#include "engine/call/call_frames.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/registry.hpp"

using Orv::Kel::ArgType;
using Orv::Kel::Call;

namespace {

// The log the callback writes into; there is only one at a time, and it is null when no log is
// active.
CallLog *g_log = nullptr;

// The callback ignores its arguments and depends on g_log alone.
void on_end_call(int, const void *, void *) {
    if (g_log != nullptr)
        g_log->LogCurrentCall();
}

// Keys of the object numbering: tags, and transient objects by address.
constexpr unsigned long long kPointerKey = 1ull << 63;

// Places the items, separated by single spaces, between open and close; {"1","2"} with "[" and "]"
// gives "[1 2]", and no items give "[]".
std::string Join(const std::vector<std::string> &items, const char *open, const char *close) {
    std::string out = open;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i > 0 ? " " : "") + items[i];
    return out + close;
}

// Every NaN as the quiet NaN: a journal writes a NaN without its sign and
// payload.
std::string Double(double v) {
    // Only a NaN compares unequal to itself.
    if (v != v)
        return "d7ff8000000000000";
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char text[24];
    // Any other value becomes "d" plus the 16 hex digits of its raw bits, so 0.0 and -0.0 differ
    // and each value is kept exactly; 1.0 gives "d3ff0000000000000".
    std::snprintf(text, sizeof text, "d%016llx", static_cast<unsigned long long>(bits));
    return text;
}

} // namespace

// The lead byte sets how many continuation bytes follow (below 0x80 none, below 0xE0 one, below
// 0xF0 two, otherwise three); its low bits are kept by the mask 0x3F >> extra, and each
// continuation byte adds six bits. For "é" (C3 A9) that gives 0xC3 & 0x1F = 3, then (3 << 6) |
// 0x29 = 0xE9.
std::u16string Utf16Of(const std::string &utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned c = static_cast<unsigned char>(utf8[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
        // A sequence cut off at the end uses only the bytes that are there; i then moves past the
        // end and the loop stops.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += extra + 1;
        // A code point above 0xFFFF becomes a surrogate pair; U+1F600 gives 0xF600 after the
        // subtraction, which yields 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Writes "s" and then four lowercase hex digits per unit; u"Hi" gives "s00480069" and an empty
// string gives "s".
std::string StubString(const std::u16string &units) {
    std::string out = "s";
    char unit[8];
    for (char16_t u : units) {
        std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(u));
        out += unit;
    }
    return out;
}

// The static flag keeps a second Begin from registering the callback again. Clearing the vectors
// restarts the numbering at #1 and i1.
void CallLog::Begin() {
    static bool registered = false;
    if (!registered) {
        KEL_add_end_cb(on_end_call, nullptr);
        registered = true;
    }
    g_log = this;
    m_lines.clear();
    m_strings.clear();
    m_objects.clear();
    m_ids.clear();
    m_active = true;
}

// Clears g_log only when it still points here, so ending an older log after a newer Begin leaves
// the newer log active.
void CallLog::End() {
    m_active = false;
    if (g_log == this)
        g_log = nullptr;
}

// Uses a linear search, so the first key met becomes #1; the keys 40, 17, 40 come out as #1, #2,
// #1.
std::string CallLog::Object(unsigned long long key) {
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i] == key)
            return "#" + std::to_string(i + 1);
    }
    m_objects.push_back(key);
    return "#" + std::to_string(m_objects.size());
}

// Numbers id values the way Object numbers objects, but with an "i" prefix.
std::string CallLog::IdValue(int value) {
    for (size_t i = 0; i < m_ids.size(); ++i) {
        if (m_ids[i] == value)
            return "i" + std::to_string(i + 1);
    }
    m_ids.push_back(value);
    return "i" + std::to_string(m_ids.size());
}

namespace {

// The value of one element of an argument in the stubs' form.
class ValueLog {
public:
    // Object and IdValue are private to CallLog, so ValueLog reaches them only through member
    // pointers taken inside CallLog::LogCurrentCall.
    ValueLog(CallLog &log, std::vector<std::u16string> &strings,
             std::string (CallLog::*object)(unsigned long long),
             std::string (CallLog::*id)(int))
        : m_log(log), m_strings(strings), m_object(object), m_id(id) {}

    // Tag 0 is logged as "null"; any other tag gets the object's number.
    std::string Tag(unsigned tag) { return tag == 0 ? "null" : (m_log.*m_object)(tag); }

    // A transient object is numbered by its flagged address; any other object is numbered by the
    // tag looked up from its address and class.
    std::string Pointer(KEL_type_class_s *klass, void *p, bool transient) {
        if (p == nullptr)
            return "null";
        if (transient)
            return (m_log.*m_object)(kPointerKey | reinterpret_cast<std::uintptr_t>(p));
        return Tag(kel_naming_tag_of_object(p, klass));
    }

    // Each string that is not null is added to m_strings in the order it is visited, and that is
    // the order Strings() reports.
    std::string String(const char *s) {
        if (s == nullptr)
            return "null";
        std::u16string units = Utf16Of(s);
        m_strings.push_back(units);
        return StubString(units);
    }

    // type->fields points at the last field of a circular list, so the walk starts at last->next
    // and stops after last; with a→b→c→a and fields at c, it visits a, b, c.
    std::string Struct(const KEL_type_struct_s *type, const char *base) {
        std::vector<std::string> fields;
        const KEL_struct_field_s *last = type->fields;
        if (last == nullptr)
            return "{}";
        const KEL_struct_field_s *f = last->next;
        for (;;) {
            fields.push_back(Field(f, base + f->offset));
            if (f == last)
                break;
            f = f->next;
        }
        return Join(fields, "{", "}");
    }

    // A nested struct is checked first, then an enum, then the basic types; a class field holds a
    // tag, and anything else is logged as "?field".
    std::string Field(const KEL_struct_field_s *f, const char *at) {
        if (f->struct_type != nullptr)
            return Struct(f->struct_type, at);
        if (f->enum_type != nullptr)
            return std::to_string(kel_read_enum_value(f->enum_type, at));
        switch (f->basic_type) {
        case KEL_basic_int:
            return std::to_string(*reinterpret_cast<const int *>(at));
        case KEL_basic_double:
            return Double(*reinterpret_cast<const double *>(at));
        case KEL_basic_logical:
            return *reinterpret_cast<const bool *>(at) ? "T" : "F";
        case KEL_basic_string:
            return String(*reinterpret_cast<char *const *>(at));
        case KEL_basic_text: {
            const TEXT_s *text = *reinterpret_cast<TEXT_s *const *>(at);
            return String(text != nullptr ? TEXT_ask_utf8(text) : nullptr);
        }
        case KEL_basic_idclass:
            return (m_log.*m_id)(*reinterpret_cast<const int *>(at));
        default:
            break;
        }
        if (f->klass != nullptr)
            return Tag(*reinterpret_cast<const unsigned *>(at));
        return "?field";
    }

    // An array is logged by copying each element into a scalar variant of the element type and
    // logging that; the ints {1,2} give "v[vi1 vi2]". An unknown element type leaves the copy
    // empty, which logs as "vnull".
    std::string Variant(const KEL_variant_s &v) {
        const int element = v.type & KEL_variant_element_mask;
        if (v.type & KEL_variant_array) {
            std::vector<std::string> items;
            for (int i = 0; i < v.count; ++i) {
                KEL_variant_s item{};
                item.type = element;
                switch (element) {
                case KEL_variant_int: item.value.int_value = v.value.ints[i]; break;
                case KEL_variant_double: item.value.double_value = v.value.doubles[i]; break;
                case KEL_variant_logical: item.value.logical_value = v.value.logicals[i]; break;
                case KEL_variant_string: item.value.string_value = v.value.strings[i]; break;
                case KEL_variant_tag: item.value.tag_value = v.value.tags[i]; break;
                case KEL_variant_variant: item = v.value.variants[i]; break;
                default: break;
                }
                items.push_back(Variant(item));
            }
            return "v" + Join(items, "[", "]");
        }
        switch (element) {
        case KEL_variant_int: return "vi" + std::to_string(v.value.int_value);
        case KEL_variant_double: return "v" + Double(v.value.double_value);
        case KEL_variant_logical: return v.value.logical_value ? "vT" : "vF";
        case KEL_variant_string: return "v" + String(v.value.string_value);
        case KEL_variant_tag: return "v" + Tag(v.value.tag_value);
        default: return "vnull";
        }
    }

    // Element i of the argument's value.
    std::string Element(const Argument &arg, int i) {
        // Finds the argument type by casting it; pointers are tested once, and a further cast
        // picks out the transient ones.
        ArgType *type = arg.type;
        const char *base = static_cast<const char *>(arg.value);
        if (dynamic_cast<Orv::Kel::ArgTypeTag *>(type) != nullptr)
            return Tag(static_cast<const unsigned *>(arg.value)[i]);
        if (auto *ptr = dynamic_cast<Orv::Kel::ArgTypePtr *>(type)) {
            const bool transient = dynamic_cast<Orv::Kel::ArgTypeTransientPtr *>(ptr) != nullptr;
            return Pointer(arg.journal_type, static_cast<void *const *>(arg.value)[i], transient);
        }
        if (dynamic_cast<Orv::Kel::ArgTypeInt *>(type) != nullptr)
            return std::to_string(static_cast<const int *>(arg.value)[i]);
        if (dynamic_cast<Orv::Kel::ArgTypeDouble *>(type) != nullptr)
            return Double(static_cast<const double *>(arg.value)[i]);
        if (dynamic_cast<Orv::Kel::ArgTypeBoolean *>(type) != nullptr)
            return static_cast<const bool *>(arg.value)[i] ? "T" : "F";
        // A scalar string's value is the char pointer itself, while an array's value is an array
        // of char pointers.
        if (dynamic_cast<Orv::Kel::ArgTypeString *>(type) != nullptr)
            return String(arg.IsScalar() ? static_cast<const char *>(arg.value)
                                         : static_cast<const char *const *>(arg.value)[i]);
        if (dynamic_cast<Orv::Kel::ArgTypeUtf8String *>(type) != nullptr) {
            const TEXT_s *text = arg.IsScalar() ? static_cast<const TEXT_s *>(arg.value)
                                                : static_cast<const TEXT_s *const *>(arg.value)[i];
            return String(text != nullptr ? TEXT_ask_utf8(text) : nullptr);
        }
        if (dynamic_cast<Orv::Kel::ArgTypeVariant *>(type) != nullptr)
            return Variant(static_cast<const KEL_variant_s *>(arg.value)[i]);
        // Enum elements take up Enum()->size bytes each and are read at base + i * size.
        if (auto *e = dynamic_cast<Orv::Kel::ArgTypeEnum *>(type))
            return std::to_string(kel_read_enum_value(e->Enum(), base + i * e->Enum()->size));
        if (auto *s = dynamic_cast<Orv::Kel::ArgTypeStruct *>(type)) {
            if (s->Struct() == nullptr)
                return "?struct";
            return Struct(s->Struct(), base + i * s->Struct()->size);
        }
        if (dynamic_cast<Orv::Kel::ArgTypeIdClass *>(type) != nullptr)
            return (m_log.*m_id)(static_cast<const int *>(arg.value)[i]);
        // An unknown type is logged as "?" plus its type name, or as "?type" when the type is
        // null.
        return "?" + (type != nullptr ? type->type_name : std::string("type"));
    }

    // A null value is logged as "null" and a scalar as its one element; anything else becomes a
    // bracketed list of ElementCount elements.
    std::string Value(const Argument &arg) {
        if (arg.value == nullptr)
            return "null";
        if (arg.IsScalar())
            return Element(arg, 0);
        std::vector<std::string> items;
        const int n = arg.ElementCount();
        for (int i = 0; i < n; ++i)
            items.push_back(Element(arg, i));
        return Join(items, "[", "]");
    }

private:
    // These refer to the CallLog's own vectors, so a ValueLog must not outlive the LogCurrentCall
    // that makes it.
    CallLog &m_log;
    std::vector<std::u16string> &m_strings;
    std::string (CallLog::*m_object)(unsigned long long);
    std::string (CallLog::*m_id)(int);
};

} // namespace

void CallLog::LogCurrentCall() {
    Call *call = kel_current_call();
    // Nothing is logged unless the log is active, a call is current and a journal is recording.
    if (!m_active || call == nullptr || !KEL_is_recording())
        return;
    std::string line = call->klass != nullptr && call->klass->full_name != nullptr
                           ? call->klass->full_name
                           : "<null>";
    line += '.';
    line += call->method_name != nullptr ? call->method_name : "";
    if (call->method_type == KEL_METHOD_PROPERTY_GET)
        line += ":get";
    else if (call->method_type == KEL_METHOD_PROPERTY_SET)
        line += ":set";
    ValueLog values(*this, m_strings, &CallLog::Object, &CallLog::IdValue);
    // The subject is "-" for a static call, otherwise the subject tag, else the subject pointer,
    // else "null".
    if (call->is_static)
        line += " -";
    else if (call->subject_tag != 0)
        line += " " + values.Tag(call->subject_tag);
    else if (call->subject_ptr != nullptr)
        line += " " + values.Pointer(call->klass, call->subject_ptr,
                                     call->klass != nullptr && call->klass->transient);
    else
        line += " null";
    // Only input arguments appear on the line.
    for (const Argument &arg : call->args) {
        if (arg.mode == ARG_IN)
            line += " " + values.Value(arg);
    }
    // After PutNextAfterItsMaker, the call that ends next is held and written just after the line
    // that follows it; a SetSize that ends inside a CreateWidget therefore appears after that
    // CreateWidget.
    if (m_hold_next) {
        m_hold_next = false;
        m_held = line;
        return;
    }
    m_lines.push_back(line);
    if (!m_held.empty()) {
        m_lines.push_back(m_held);
        m_held.clear();
    }
}

// Returns g_log, or null when no log is active.
CallLog *ActiveCallLog() { return g_log; }
