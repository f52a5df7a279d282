// Printing objects, debug names, string hashes and undo byte saving.
#include <cstdio>
#include <cstring>
#include <string>

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "om_state.hpp"

using Orv::OM::Object;

namespace {

// Returns one line of text about o. A pointer that has no record in the object table is reported
// as not an object before anything is read through it. Otherwise the line gives the class name,
// the tag from tag_of (0 when the object has none) and whether the header carries the deleted
// flag. snprintf truncates at 256 bytes.
std::string object_line(const Object *o) {
    char buf[256];
    if (!o)
        return "OM object (null)";
    if (!basalt_om::find_record(o)) {
        std::snprintf(buf, sizeof buf, "OM object &%p (not an object)",
                      static_cast<const void *>(o));
        return buf;
    }
    const char *name = OM_ask_class_name(o->ask_class_id());
    std::snprintf(buf, sizeof buf, "OM object &%p class %s tag %u%s", static_cast<const void *>(o),
                  name ? name : "(unknown)", basalt_om::tag_of(o),
                  (o->ask_header_flags() & Orv::OM::OM_FLAG_DELETED) ? " (deleted)" : "");
    return buf;
}

// Formats one attribute by reading raw bytes at a.offset inside the object. The element count is
// masked with OM_COUNT_MASK and raised to at least 1. size is the record's byte size, and it
// bounds every read.
std::string attribute_line(const Object *o, const basalt_om::AttrInfo &a, std::size_t size) {
    std::string line = "  " + a.name + " = ";
    int count = a.count & Orv::OM::OM_COUNT_MASK;
    if (count < 1)
        count = 1;
    const char *base = reinterpret_cast<const char *>(o) + a.offset;
    char buf[64];
    for (int i = 0; i < count; ++i) {
        // Element width by type: int, unsigned for tags, double, and pointer size for strings and
        // any other type. Example: a double at offset 16 with count 3 in a 40-byte object reads
        // offsets 16, 24 and 32, and the last element ends exactly at 40.
        std::size_t width = a.type == Orv::OM::OM_ATTR_INT      ? sizeof(int)
                            : a.type == Orv::OM::OM_ATTR_TAG    ? sizeof(unsigned)
                            : a.type == Orv::OM::OM_ATTR_DOUBLE ? sizeof(double)
                                                                : sizeof(void *);
        std::size_t at = static_cast<std::size_t>(a.offset) + width * static_cast<std::size_t>(i);
        // A negative offset, or an element that would end past size, stops the line at that point.
        // Values already appended stay, so a 36-byte object in the example above ends in "(outside
        // the object)" after two values.
        if (a.offset < 0 || at + width > size)
            return line + "(outside the object)";
        const char *p = base + width * static_cast<std::size_t>(i);
        if (i)
            line += ", ";
        switch (a.type) {
        case Orv::OM::OM_ATTR_INT: {
            int v;
            // memcpy reads from offsets that may not be aligned for the type.
            std::memcpy(&v, p, sizeof v);
            std::snprintf(buf, sizeof buf, "%d", v);
            break;
        }
        case Orv::OM::OM_ATTR_TAG: {
            unsigned v;
            std::memcpy(&v, p, sizeof v);
            std::snprintf(buf, sizeof buf, "tag %u", v);
            break;
        }
        case Orv::OM::OM_ATTR_DOUBLE: {
            double v;
            std::memcpy(&v, p, sizeof v);
            std::snprintf(buf, sizeof buf, "%.17g", v);
            break;
        }
        case Orv::OM::OM_ATTR_STRING: {
            const char *v;
            std::memcpy(&v, p, sizeof v);
            // Strings are quoted text, or "(null)". continue skips the shared append of buf below.
            line += v ? "\"" + std::string(v) + "\"" : std::string("(null)");
            continue;
        }
        default: {
            const void *v;
            std::memcpy(&v, p, sizeof v);
            std::snprintf(buf, sizeof buf, "&%p", v);
            break;
        }
        }
        line += buf;
    }
    return line;
}

// Each call is noted in state().printed. Attributes are listed only in full mode and only when the
// object has a record, inherited ones first. Deleted objects keep records, so they print in full
// too.
void print_to_log(const Object *o, bool full) {
    basalt_om::state().printed.push_back({o, full});
    std::string text = object_line(o) + "\n";
    const basalt_om::ObjRecord *r = basalt_om::find_record(o);
    if (full && r) {
        for (int index : basalt_om::all_attributes(o->ask_class_id())) {
            const basalt_om::AttrInfo *a = basalt_om::find_attribute(index);
            if (a)
                text += attribute_line(o, *a, r->size) + "\n";
        }
    }
    // Passing the text through "%s" keeps any % in names or values from acting as format
    // directives.
    ERROR_lprintf("%s", text.c_str());
}

// 32-bit FNV-1a. A null or empty string gives the starting value. fold lowers only ASCII A–Z, so
// "Abc" and "abc" hash the same only when fold is set.
unsigned fnv1a(const char *s, bool fold) {
    unsigned h = 0x811c9dc5u;
    for (; s && *s; ++s) {
        unsigned char c = static_cast<unsigned char>(*s);
        if (fold && c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        h ^= c;
        h *= 0x01000193u;
    }
    return h;
}

} // namespace

extern "C" {

void OM_error_print_object(const Object *object) {
    print_to_log(object, false);
}

void OM_error_print_object_in_full(const Object *object) {
    print_to_log(object, true);
}

// Notes the object in printed as not full, and writes only the header line to stdout rather than
// to the error log.
void OM_print_object(const Object *object) {
    basalt_om::state().printed.push_back({object, false});
    std::printf("%s\n", object_line(object).c_str());
}

// Null input gives null. A tagged object is named by class and tag, an untagged one by class and
// address.
char *OM_ask_debug_object_name(const Object *object) {
    if (!object)
        return nullptr;
    if (!basalt_om::find_record(object))
        return SM_sprintf("(not an object) &%p", static_cast<const void *>(object));
    const char *name = OM_ask_class_name(object->ask_class_id());
    unsigned tag = basalt_om::tag_of(object);
    if (tag)
        return SM_sprintf("%s %u", name ? name : "(unknown)", tag);
    return SM_sprintf("%s &%p", name ? name : "(unknown)", static_cast<const void *>(object));
}

unsigned OM_hash_string(const char *s) {
    return fnv1a(s, false);
}

unsigned OM_hash_string_i(const char *s) {
    return fnv1a(s, true);
}

// Copies the n bytes at address at the time of the call. A null address or n <= 0 still appends an
// entry, with no bytes.
void UNDO_save_bytes(void *address, int n) {
    basalt_om::SavedBytes saved{address, {}};
    if (address && n > 0) {
        const auto *p = static_cast<const unsigned char *>(address);
        saved.bytes.assign(p, p + n);
    }
    basalt_om::state().undo_bytes.push_back(std::move(saved));
}

} // extern "C"
