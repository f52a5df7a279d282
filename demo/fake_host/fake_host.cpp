/*
 * Plays the host for the library. Start initializes it once, then makes the session and part
 * collection objects and hands over their tags. NewObject and NewBuilder make tagged objects that
 * carry a journal class name. SetWorkPart announces a work-part change through a callback reason.
 * The installed hooks answer the library's modeling, undo and update questions from one shared
 * HookState, which the setters change and InstallHooks and RemoveHooks reset. The undo hooks log
 * each step and pass it on to the undo model.
 */
#include "fake_host/fake_host.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "basalt/callback.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/testing_om.h"
#include "kelcore/host_hooks.hpp"
#include "kelcore/module.h"
#include "kelcore/session_tags.h"

namespace fake_host {

namespace {
// Zero until Start, which tests it to run only once.
unsigned g_session = 0;
unsigned g_part_collection = 0;
} // namespace

void Start() {
    if (g_session != 0)
        return;
    // The library is initialized before any object is made.
    KELCORE_init_zyytun();
    g_session = NewObject("Session");
    g_part_collection = NewObject("PartCollection");
    // The remaining three session tags are handed over as 0.
    KEL_set_static_session_tags(g_session, g_part_collection, 0, 0, 0);
}

unsigned SessionTag() {
    return g_session;
}

unsigned PartCollectionTag() {
    return g_part_collection;
}

void SetWorkPart(unsigned part) {
    // Looked up or created once per process. The library's part callbacks are registered only on
    // the path that adds the reason, not when it already existed.
    static const int reason = [] {
        const int known = CALLBACK_ask_reason_number("ZYII: pre change work part");
        if (known != 0)
            return known;
        const int added = CALLBACK_add_reason("ZYII: pre change work part");
        if (CALLBACK_ask_reason_number("ZYII: pre change root part") == 0)
            CALLBACK_add_reason("ZYII: pre change root part");
        KEL_register_part_callbacks();
        return added;
    }();
    // The callbacks receive the address of the part's tag.
    CALLBACK_call_list(reason, &part);
}

unsigned NewObject(const char *journal_class) {
    basalt_test::SidObject *object = basalt_test::MakeSidObject(journal_class);
    // Answers 0 when no object could be made.
    return object != nullptr ? OM_ask_object_tag(object) : 0;
}

unsigned NewBuilder(const char *journal_class) {
    static const int builder_class = [] {
        const int known = OM_lookup_class("WJX_BUILDER");
        // OM_lookup_class answers -1 for an unknown class, which leads to registering it.
        return known != -1 ? known
                           : basalt_test::RegisterTestClass("WJX_BUILDER", "Orv::OM::TaggedObject");
    }();
    auto *object = static_cast<basalt_test::SidObject *>(OM_create_object(builder_class));
    if (object == nullptr)
        return 0;
    // With a null journal_class the object's config is left as made.
    if (journal_class != nullptr) {
        object->config().has_journal_class = true;
        object->config().journal_class = journal_class;
    }
    return OM_ask_object_tag(object);
}

Orv::OM::Object *ObjectOf(unsigned tag) {
    return static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
}

void DeleteObject(unsigned tag) {
    OM_delete_object(ObjectOf(tag));
}

namespace {

// Shared by every hook and reset as a whole by InstallHooks and RemoveHooks.
struct HookState {
    std::set<unsigned> parts;
    std::set<unsigned> dependent;
    bool history_mode = true;
    bool in_update = false;
    bool throw_from_hooks = false;
    std::vector<std::string> undo_log;
};

HookState g_hooks;

// Called first by each hook, so while throw_from_hooks is set no hook answers.
void maybe_throw(const char *hook) {
    if (g_hooks.throw_from_hooks)
        throw std::runtime_error(std::string("fake host: ") + hook + " failed");
}

unsigned tag_of(const void *object) {
    return OM_ask_object_tag(static_cast<const Orv::OM::Object *>(object));
}

bool is_part(const void *object) {
    maybe_throw("IsPart");
    return g_hooks.parts.count(tag_of(object)) != 0;
}

bool is_history_mode_dependent(const void *object) {
    maybe_throw("IsHistoryModeDependent");
    return g_hooks.dependent.count(tag_of(object)) != 0;
}

int get_history_mode(unsigned tag, bool *history_mode) {
    maybe_throw("GetHistoryMode");
    // A tag that is not a part answers 1 and leaves *history_mode untouched.
    if (g_hooks.parts.count(tag) == 0)
        return 1;
    *history_mode = g_hooks.history_mode;
    return 0;
}

bool is_in_update() {
    maybe_throw("IsInUpdate");
    return g_hooks.in_update;
}

int set_mark() {
    maybe_throw("SetMark");
    const int mark = SetUndoMark();
    // Mark 3, for example, is logged as "set 3".
    g_hooks.undo_log.push_back("set " + std::to_string(mark));
    return mark;
}

void undo_to_mark(int mark) {
    maybe_throw("UndoToMark");
    g_hooks.undo_log.push_back("undo " + std::to_string(mark));
    UndoToMark(mark);
}

void delete_mark(int mark) {
    maybe_throw("DeleteMark");
    g_hooks.undo_log.push_back("delete " + std::to_string(mark));
    DeleteUndoMark(mark);
}

// Installs or clears all seven hooks together, so none is left half set.
void set_all_hooks(bool installed) {
    using namespace Orv::Kel;
    Modeling::InitIsPartFunction(installed ? is_part : nullptr);
    Modeling::InitIsHistoryModeDependentFunction(installed ? is_history_mode_dependent : nullptr);
    Modeling::InitGetHistoryModeFunction(installed ? get_history_mode : nullptr);
    Undo::InitSetMarkFunction(installed ? set_mark : nullptr);
    Undo::InitUndoToMarkFunction(installed ? undo_to_mark : nullptr);
    Undo::InitDeleteMarkFunction(installed ? delete_mark : nullptr);
    Update::InitIsInUpdateFunction(installed ? is_in_update : nullptr);
}

} // namespace

void InstallHooks() {
    // State and marks are reset before the hooks go in, so parts, marks or logs from earlier use
    // do not carry over.
    g_hooks = HookState();
    ForgetUndoMarks();
    set_all_hooks(true);
}

void RemoveHooks() {
    // The hooks are taken out before their state is reset.
    set_all_hooks(false);
    g_hooks = HookState();
    ForgetUndoMarks();
}

void SetPart(unsigned tag, bool part) {
    if (part)
        g_hooks.parts.insert(tag);
    else
        g_hooks.parts.erase(tag);
}

void SetHistoryModeDependent(unsigned tag, bool dependent) {
    if (dependent)
        g_hooks.dependent.insert(tag);
    else
        g_hooks.dependent.erase(tag);
}

void SetHistoryMode(bool history) {
    g_hooks.history_mode = history;
}

void SetInUpdate(bool in_update) {
    g_hooks.in_update = in_update;
}

void SetHooksThrow(bool throw_from_hooks) {
    g_hooks.throw_from_hooks = throw_from_hooks;
}

// Answers a copy, so later hook calls do not change it.
std::vector<std::string> UndoLog() {
    return g_hooks.undo_log;
}

} // namespace fake_host
