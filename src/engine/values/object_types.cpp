// Objects as values: by tag, by pointer to an object of the object manager,
// and by pointer to an object of a transient class.
#include <string>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/naming/journal_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/values/debug_print.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/redo_journal.hpp"

namespace Orv {
namespace Kel {

namespace {

// Handles three kinds of object arguments: tags, pointers to object-manager objects, and pointers
// to objects of transient classes. For each kind it covers output naming, replay mapping, input
// remapping, tag collection, debug printing and value sizes. A scalar output binds arg.text to its
// object. Array elements get indexed names, unless they already have a variable or, in a
// multi-element array not named by place, are zero or can be found through their sid. Object
// pointers are turned into tags with kel_naming_tag_of_object so that they share the tag
// bookkeeping, whereas transient pointers are bound by pointer.
const char kReplayWarning[] = "WARNING: use of %s may be unreliable on replay";

// True when the journal can find the object through its sid path, so that
// an element of a longer output array needs no variable of its own.
bool found_through_sid(unsigned tag) {
    auto *object = static_cast<OM::Object *>(TAG_ask_pointer_of_tag(tag));
    auto *methodic = dynamic_cast<OM::MethodicObject *>(object);
    // An object that is not methodic, including the null answer for an unknown tag, is never
    // found; with checking on, a non-null one also fails an assertion.
    if (methodic == nullptr) {
        if (MACH__checking_level > 0 && object != nullptr)
            ERROR_assertion_failed(__FILE__, __LINE__, "object is an OM_methodic_object");
        return false;
    }
    OM::MethodicObject *context = methodic->ask_sid_context();
    if (context == nullptr)
        return false;
    char *sid = context->ask_sid_of_object(methodic);
    // The sid must exist and must not start with the 7 characters "HANDLE "; a sid such as "HANDLE
    // 12" counts as not found.
    const bool found = sid != nullptr && std::string(sid).compare(0, 7, "HANDLE ") != 0;
    SM_free(sid);
    return found;
}

// Gives element index of an output array of objects its indexed name.
void name_array_element(const Argument &arg, int index, unsigned tag, int n) {
    // A tag that already has a variable keeps it, and no second name is made.
    if (kel_tag_variable_name(tag) != nullptr)
        return;
    const char *warning = nullptr;
    // Single-element arrays, and arguments marked to name elements by place, always get indexed
    // names. In other arrays, a zero tag or an object found through its sid is skipped; for
    // example, in a 3-element array an unfound tag is named with the replay warning.
    if (n != 1 && (arg.attribute & KEL_PARAMETER_NAME_ELEMENTS_BY_PLACE) == 0) {
        if (tag == 0 || found_through_sid(tag))
            return;
        warning = kReplayWarning;
    }
    // The indexed name is a new string, released once the variable is set.
    char *name = kel_element_name(arg.text, index);
    kel_set_tag_variable(name, tag, arg.journal_type, warning);
    SM_free(name);
}

template <typename T> T *elements(const Argument &arg) {
    // The value data may be null, and every caller checks for that before indexing.
    return static_cast<T *>(kel_value_data(arg));
}


// Pairs recorded and replayed output values, the shorter length.
template <typename T, typename Pair>
void map_outputs(Argument &recorded, Argument &replayed, Pair pair) {
    T *a = elements<T>(recorded);
    T *b = elements<T>(replayed);
    if (a == nullptr || b == nullptr)
        return;
    // When both sides are scalar, only the first values are paired.
    if (recorded.IsScalar() && replayed.IsScalar()) {
        pair(a[0], b[0]);
        return;
    }
    const int na = kel_value_count(recorded);
    const int nb = kel_value_count(replayed);
    // A length mismatch is asserted only with checking on; otherwise 5 recorded and 3 replayed
    // values give 3 pairs.
    if (MACH__checking_level > 0 && na != nb)
        ERROR_assertion_failed(__FILE__, __LINE__, "nRecorded == nReplayed");
    for (int i = 0; i < na && i < nb; ++i)
        pair(a[i], b[i]);
}

template <typename T, typename Map> void remap_inputs(Argument &arg, Map map) {
    // Only input arguments are rewritten, in place, each of the n values being replaced by map's
    // answer.
    if (arg.mode != ARG_IN)
        return;
    T *values = elements<T>(arg);
    if (values == nullptr)
        return;
    const int n = kel_value_count(arg);
    for (int i = 0; i < n; ++i)
        values[i] = map(values[i]);
}

} // namespace

// ---- tags ----

void ArgTypeTag::WriteValue(const Argument &arg) { print_in_var(arg); }

void ArgTypeTag::DeclareOutput(Argument &arg) {
    unsigned *tags = elements<unsigned>(arg);
    // With no values, or no variable name to bind, nothing is declared.
    if (tags == nullptr || arg.text == nullptr)
        return;
    if (arg.IsScalar()) {
        if (MACH__checking_level > 0)
            kel_check_tag_type(tags[0], arg.journal_type);
        // A call that produced no object binds nothing.
        if (tags[0] != 0)
            kel_set_tag_variable(arg.text, tags[0], arg.journal_type, nullptr);
        return;
    }
    // With checking on, each element's tag is checked against the journal type before it is named.
    const int n = kel_value_count(arg);
    for (int i = 0; i < n; ++i) {
        if (MACH__checking_level > 0)
            kel_check_tag_type(tags[i], arg.journal_type);
        name_array_element(arg, i, tags[i], n);
    }
}

void ArgTypeTag::MapRecordedOutput(Argument &recorded, Argument &replayed,
                                   ReplayContext &context) {
    // Each recorded tag is mapped to the replayed tag at the same position.
    map_outputs<unsigned>(recorded, replayed, [&](unsigned a, unsigned b) {
        context.AddTagMapping(a, b);
    });
}

void ArgTypeTag::DebugPrint(const Argument &arg, const MapPair *pair) {
    kel_debug_print_values<unsigned>(arg, [&](unsigned tag) {
        // With a map pair, each tag is printed with the pointer the pair records for it.
        if (pair != nullptr)
            ERROR_lprintf("%u/&%p", tag, pair->GetPtr(arg.mode, tag));
        else
            ERROR_lprintf("%u", tag);
    });
}

void ArgTypeTag::RemapInput(Argument &arg, ReplayContext &context) {
    remap_inputs<unsigned>(arg, [&](unsigned tag) { return context.MapTag(tag); });
}

// Only arguments whose mode equals direction contribute. ARG_OUT adds output tags, and any other
// matching direction adds input tags; zero tags are added like the rest.
void ArgTypeTag::CollectTags(Argument &arg, int direction, RecordContext &context) {
    if (arg.mode != direction)
        return;
    unsigned *tags = elements<unsigned>(arg);
    if (tags == nullptr)
        return;
    const int n = kel_value_count(arg);
    for (int i = 0; i < n; ++i) {
        if (direction == ARG_OUT)
            context.AddOutputTag(tags[i]);
        else
            context.AddInputTag(tags[i]);
    }
}

int ArgTypeTag::ValueSize(const Argument &arg) {
    // 4 bytes per tag.
    return kel_value_size(4, kel_value_count(arg));
}

// ---- pointers ----

void ArgTypePtr::WriteValue(const Argument &arg) { print_in_var(arg); }

int ArgTypePtr::ValueSize(const Argument &arg) {
    // One pointer width per element.
    return kel_value_size(static_cast<int>(sizeof(void *)), kel_value_count(arg));
}

void ArgTypeObjectPtr::DeclareOutput(Argument &arg) {
    void **objects = elements<void *>(arg);
    if (objects == nullptr || arg.text == nullptr)
        return;
    if (arg.IsScalar()) {
        // The pointer is turned into its tag; a zero tag binds nothing.
        unsigned tag = kel_naming_tag_of_object(objects[0], arg.journal_type);
        if (tag != 0)
            kel_set_tag_variable(arg.text, tag, arg.journal_type, nullptr);
        return;
    }
    const int n = kel_value_count(arg);
    for (int i = 0; i < n; ++i)
        name_array_element(arg, i, kel_naming_tag_of_object(objects[i], arg.journal_type), n);
}

void ArgTypeObjectPtr::MapRecordedOutput(Argument &recorded, Argument &replayed,
                                         ReplayContext &context) {
    // With checking on, the recorded and replayed arguments must carry the same journal type.
    if (MACH__checking_level > 0 && recorded.journal_type != replayed.journal_type)
        ERROR_assertion_failed(__FILE__, __LINE__,
                               "recordedArg.journal_type == replayedArg.journal_type");
    map_outputs<void *>(recorded, replayed, [&](void *a, void *b) {
        context.AddObjectPtrMapping(a, b);
    });
}

void ArgTypeObjectPtr::DebugPrint(const Argument &arg, const MapPair *pair) {
    kel_debug_print_values<void *>(arg, [&](void *object) {
        if (pair != nullptr)
            ERROR_lprintf("&%p/%u", object, pair->GetTag(arg.mode, object));
        else
            ERROR_lprintf("&%p", object);
    });
}

void ArgTypeObjectPtr::RemapInput(Argument &arg, ReplayContext &context) {
    remap_inputs<void *>(arg, [&](void *p) { return context.MapObjectPtr(p); });
}

void ArgTypeObjectPtr::CollectTags(Argument &arg, int direction, RecordContext &context) {
    if (arg.mode != direction)
        return;
    void **objects = elements<void *>(arg);
    if (objects == nullptr)
        return;
    const int n = kel_value_count(arg);
    for (int i = 0; i < n; ++i) {
        // Null pointers are skipped here, unlike zero tags in the tag version.
        if (objects[i] == nullptr)
            continue;
        unsigned tag = kel_naming_tag_of_object(objects[i], arg.journal_type);
        if (direction == ARG_OUT)
            context.AddOutputTag(tag);
        else
            context.AddInputTag(tag);
    }
}

void ArgTypeTransientPtr::DeclareOutput(Argument &arg) {
    void **objects = elements<void *>(arg);
    if (objects == nullptr || arg.text == nullptr)
        return;
    // Transient objects are bound by pointer, not by tag; each one is checked with
    // kel_check_persistent_pointer before binding.
    if (arg.IsScalar()) {
        if (objects[0] == nullptr)
            return;
        kel_check_persistent_pointer(objects[0]);
        kel_set_pointer_variable(arg.text, objects[0], arg.journal_type);
        return;
    }
    const int n = kel_value_count(arg);
    // Every non-null element gets an indexed name, whatever the array's length.
    for (int i = 0; i < n; ++i) {
        if (objects[i] == nullptr)
            continue;
        char *name = kel_element_name(arg.text, i);
        kel_check_persistent_pointer(objects[i]);
        kel_set_pointer_variable(name, objects[i], arg.journal_type);
        SM_free(name);
    }
}

void ArgTypeTransientPtr::MapRecordedOutput(Argument &recorded, Argument &replayed,
                                            ReplayContext &context) {
    map_outputs<void *>(recorded, replayed, [&](void *a, void *b) {
        // The replayed pointer is checked before it is mapped.
        kel_check_persistent_pointer(b);
        context.AddPtrMapping(a, b);
    });
}

void ArgTypeTransientPtr::DebugPrint(const Argument &arg, const MapPair *) {
    // The map pair is ignored, and only the pointer is printed.
    kel_debug_print_values<void *>(arg, [](void *object) { ERROR_lprintf("&%p", object); });
}

void ArgTypeTransientPtr::RemapInput(Argument &arg, ReplayContext &context) {
    remap_inputs<void *>(arg, [&](void *p) { return context.MapPtr(p); });
}

} // namespace Kel
} // namespace Orv
