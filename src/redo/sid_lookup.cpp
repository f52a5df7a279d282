// ".SidLookup": the synthetic call that finds an input object on replay by
// its sid path from a context the journal knows.
#include "redo/sid_lookup.hpp"

#include <cstring>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "engine/values/value_types.hpp"
#include "kelcore/redo_journal.hpp"
#include "kelcore/sids.hpp"
#include "redo/redo_state.hpp"

namespace {

// This is raised when a needed argument is missing or the path finds no object.
constexpr int kObjectNotFound = 3615012;

// The first argument with that name is found by a linear walk, or null if there is none.
Argument *argument_named(Orv::Kel::Call &call, const char *name) {
    for (Argument &arg : call.args) {
        if (arg.name != nullptr && std::strcmp(arg.name, name) == 0)
            return &arg;
    }
    return nullptr;
}

// The argument's value points at the caller's unsigned, which must outlive any use of the
// argument.
Argument tag_argument(int mode, const char *name, unsigned *tag) {
    Argument arg;
    arg.mode = mode;
    arg.type = Orv::Kel::kel_tag_type();
    arg.name = name;
    arg.value = tag;
    return arg;
}

} // namespace

// The call is built as a static call with a callback. Its three arguments are the context tag in,
// the path in, and the found tag out. They point at locals and at path, valid only while this
// function runs.
void kel_redo_record_sid_lookup(unsigned context, const char *path, unsigned found) {
    Orv::Kel::Call call;
    call.method_name = ".SidLookup";
    call.is_static = 1;
    call.automation_language = KEL_LANGUAGE_NONE;
    call.record = 1;
    call.callback = kel_redo_sid_lookup_callback;
    unsigned contextTag = context;
    unsigned foundTag = found;
    call.args.push_back(tag_argument(ARG_IN, "context", &contextTag));
    Argument identifier;
    identifier.mode = ARG_IN;
    identifier.type = Orv::Kel::kel_string_type();
    identifier.name = "identifier";
    identifier.value = const_cast<char *>(path);
    call.args.push_back(std::move(identifier));
    call.args.push_back(tag_argument(ARG_OUT, "found_object", &foundTag));
    Orv::Kel::RedoJournal::AddCall(call, true);
}

// A missing identifier leaves an empty path, used only in the error text.
void kel_redo_sid_lookup_callback(Orv::Kel::Call &call) {
    Argument *context = argument_named(call, "context");
    Argument *identifier = argument_named(call, "identifier");
    Argument *found = argument_named(call, "found_object");
    const char *path = identifier != nullptr && identifier->value != nullptr
                           ? static_cast<const char *>(identifier->value)
                           : "";
    if (context == nullptr || context->value == nullptr || found == nullptr ||
        found->value == nullptr)
        ERROR_raise(__FILE__, __LINE__, kObjectNotFound, "can not find object for %s", path);
    const unsigned contextTag = *static_cast<unsigned *>(context->value);
    if (MACH__checking_level > 0)
        OM_check_tag_class(__FILE__, __LINE__, contextTag, Orv::OM::MethodicObjectClassId);
    // An object of another class gives null here, which ends in the not-found error below.
    auto *root = dynamic_cast<Orv::OM::MethodicObject *>(
        static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(contextTag)));
    Orv::OM::MethodicObject *object =
        root != nullptr ? KEL_find_object_from_sid(root, path) : nullptr;
    if (object == nullptr)
        ERROR_raise(__FILE__, __LINE__, kObjectNotFound, "can not find object for %s", path);
    // A sub-object is known by its special tag, as it was when recorded.
    unsigned *slot = static_cast<unsigned *>(found->value);
    *slot = OM_ask_special_tag(object);
    KEL_REDO_TRACE("sid %s lookup result %u &%p\n", path, *slot, static_cast<void *>(object));
    // The lookup is recorded again with the tag just found, so the lookup is also carried in the
    // journal being recorded now.
    kel_redo_record_sid_lookup(contextTag, path, *slot);
}
