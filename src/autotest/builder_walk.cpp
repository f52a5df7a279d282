// The walk over a builder's properties. Every object a property accessor of
// the builder (or of an object found below it) answers is visited: objects
// the builder owns get a label derived from the builder's (so that the test
// log can print them after their owner) and a sub-object relation; the
// others keep the accessor call that found them, which runs and is
// journaled only when the journal needs the object. Accessors run with the
// journal internally paused, so nothing they do is journaled. Main thread
// only.
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "engine/call/fault_guard.hpp"
#include "engine/call/property_accessor_calls.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/registry/object_defaults.hpp"
#include "engine/registry/tag_relation_map.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/naming.h"
#include "kelcore/registry.hpp"
#include "kelcore/test_print.hpp"

namespace {

using Orv::Kel::Call;
using Orv::Kel::JournalState;
using Visited = std::unordered_set<unsigned>;

const char kUnnamed[] = "##";
// Superclass chains deeper than this are taken for a loop.
constexpr int kMaxClassDepth = 64;
// Objects found inside one another deeper than this are taken for a chain
// too long to walk: the rest is left unwalked rather than overflowing the
// stack.
constexpr std::size_t kMaxWalkDepth = 1000;
// An accessor error of kind 2 with a code above this is reported and the
// walk goes on.
constexpr int kReportedCodeAbove = 69;

struct SmFree {
    void operator()(char *block) const { SM_free(block); }
};
using SmString = std::unique_ptr<char, SmFree>;

bool is_unnamed(const char *label) { return label != nullptr && std::strcmp(label, kUnnamed) == 0; }

// A walk is unnamed when it was asked for with the flag set and its label is
// "##": it then keeps no pending property calls.
bool is_unnamed_walk(bool flag, const char *label) { return flag && is_unnamed(label); }

// A tag whose object is gone is noted; nothing of it can be walked.
bool has_object(unsigned tag) {
    if (TAG_ask_pointer_of_tag(tag) != nullptr)
        return true;
    ERROR_note(__FILE__, __LINE__, "Tag %u has no object; its properties are not walked\n", tag);
    return false;
}

// The objects whose properties are being walked right now, across nested
// walks (an initialisation function run by the walk may start another).
// A property graph that leads back to one of them is not followed again, so
// every walk ends.
std::vector<unsigned> &objects_on_the_way() {
    static auto *objects = new std::vector<unsigned>;
    return *objects;
}

class OnTheWay {
public:
    explicit OnTheWay(unsigned tag) { objects_on_the_way().push_back(tag); }
    ~OnTheWay() { objects_on_the_way().pop_back(); }
    OnTheWay(const OnTheWay &) = delete;
    OnTheWay &operator=(const OnTheWay &) = delete;

    static bool Holds(unsigned tag) {
        for (unsigned walked : objects_on_the_way()) {
            if (walked == tag)
                return true;
        }
        return false;
    }
};

// The journal internally paused around one accessor. Restoring goes back to
// the state before the pause; when the accessor started or stopped
// recording or a replay, only the internal pause is taken back, so that a
// journal is never reopened (and its file started afresh) behind its back.
class AccessorPause {
public:
    AccessorPause() : m_saved(KEL_get_journal_state()) {
        JournalState paused = m_saved;
        paused.SetInternallyPaused(true);
        KEL_set_journal_state(paused);
    }
    ~AccessorPause() {
        // Only left unrestored when something other than a std::exception
        // passes; that error matters more than a failed restore.
        try {
            Restore();
        } catch (...) {
        }
    }
    AccessorPause(const AccessorPause &) = delete;
    AccessorPause &operator=(const AccessorPause &) = delete;

    void Restore() {
        if (m_restored)
            return;
        m_restored = true;
        const JournalState now = KEL_get_journal_state();
        JournalState back = m_saved;
        if (now.IsRecording() != m_saved.IsRecording() ||
            now.IsReplaying() != m_saved.IsReplaying()) {
            back = now;
            back.SetInternallyPaused(m_saved.IsInternallyPaused());
        }
        KEL_set_journal_state(back);
    }

private:
    JournalState m_saved;
    bool m_restored = false;
};

// Runs one accessor frame. False when it raised an error that is only
// reported (kind 2, code above 69); any other error goes on to the caller.
bool run_accessor(Call &frame, unsigned tag, const char *property) {
    AccessorPause pause;
    try {
        // The accessor is the host's code: a fault in it fails the accessor
        // as an error would, with the pause taken back.
        const unsigned fault = Orv::Kel::internal::RunFaultGuarded(
            [&frame] { frame.InvokeAndJournal(kel_property_call_redo()); });
        if (fault != 0)
            ERROR_raise(__FILE__, __LINE__, static_cast<int>(fault),
                        "get property: %s on %u failed with exception %08x", property, tag, fault);
        if (frame.return_code != 0)
            ERROR_lprintf("%s:%d get property: %s on %u failed %d\n", __FILE__, __LINE__,
                          property, tag, frame.return_code);
    } catch (const std::exception &caught) {
        Orv::Error::Severe error = Orv::Error::Severe::Convert(caught);
        error.addLocation(__FILE__, __LINE__);
        pause.Restore();
        if (error.askKind() == Orv::Error::Exception::KindRaised &&
            error.askCode() > kReportedCodeAbove) {
            error.report();
            return false;
        }
        error.reThrow();
    }
    pause.Restore();
    return true;
}

// The tag that names the object an accessor answered by pointer.
unsigned tag_of_answered_pointer(void *answered) {
    auto *object = static_cast<Orv::OM::Object *>(answered);
    if (object == nullptr)
        return 0;
    if (Orv::OM::IsSubClass(object->ask_class_id(), Orv::OM::SubObjectClassId))
        return OM_ask_special_tag(object);
    return OM_ask_object_tag(object);
}

void walk_object_properties(const char *label, KEL_type_class_s *klass, unsigned tag, bool flag,
                            Visited *visited);

// An object answered by a property of the object of owner_tag.
void visit_property_object(unsigned result, unsigned owner_tag, const char *label,
                           const char *property, bool owned, bool flag, Visited *visited) {
    // An object already on the way (a property that leads back to one of its
    // owners) keeps its label and gets no relation: it is being walked.
    if (result == 0 || OnTheWay::Holds(result))
        return;
    SmString class_name(KEL_ask_object_class_name(result));
    KEL_type_class_s *klass = class_name ? KEL_lookup_class(class_name.get()) : nullptr;
    if (klass == nullptr) {
        ERROR_internal(__FILE__, __LINE__,
                       "ask_journal_class_name for tag %d returns %s, but there doesn't exist a WJ "
                       "class with that name.\nEither your implementation of "
                       "ask_journal_class_name is wrong, or you forgot to create the WJ class",
                       static_cast<int>(result), class_name ? class_name.get() : "(null)");
        return;
    }
    kel_resolve_class(klass);
    SmString variable;
    if (owned) {
        if ((KEL_is_recording() || KEL_test_is_printing()) && label != nullptr) {
            const std::string path = std::string(label) + "." + property;
            variable.reset(kel_language().PropertyChainExpression(path.c_str()));
            kel_set_tag_variable(variable.get(), result, klass, nullptr);
            kel_subobject_relation().AddRelation(owner_tag, result);
        }
        if (klass->init_fn != nullptr)
            klass->init_fn(result, flag);
    } else {
        variable.reset(KEL_ask_variable_of_object(result));
    }
    const char *walked_label = variable.get();
    if (walked_label == nullptr && is_unnamed(label))
        walked_label = kUnnamed;
    walk_object_properties(walked_label, klass, result, flag, visited);
}

// One accessor of the object: its answer kept as a pending property call
// when not owned (and the walk is named), then visited.
template <class Slot, class Prepare, class TagOf>
void walk_accessor(const KEL_property_accessor_s &accessor, KEL_type_class_s *klass,
                   const char *label, unsigned tag, bool flag, Visited *visited, Prepare prepare,
                   TagOf tag_of) {
    if (accessor.accessor == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Property has no accessor");
        return;
    }
    Slot answer{};
    Call frame;
    prepare(tag, klass, &accessor, frame, &answer);
    const bool answered = run_accessor(frame, tag, accessor.name);
    const unsigned result = answered ? tag_of(answer) : 0;
    if (result != 0 && !accessor.subobject && !is_unnamed_walk(flag, label) &&
        !OnTheWay::Holds(result) && !kel_has_pending_property_call(result)) {
        auto pending = std::make_unique<Call>();
        pending->CopyFrom(frame);
        kel_add_pending_property_call(result, pending.release());
        kel_builder_relation().AddRelation(tag, result);
    }
    visit_property_object(result, tag, label, accessor.name, accessor.subobject, flag, visited);
}

// The accessors of one class (not of its superclasses).
void walk_class_accessors(const char *label, KEL_type_class_s *klass, unsigned tag, bool flag,
                          Visited *visited) {
    for (const KEL_property_accessor_s *node = klass->tag_property_accessors; node != nullptr;
         node = node->next)
        walk_accessor<unsigned>(*node, klass, label, tag, flag, visited,
                                kel_prepare_tag_property_call,
                                [](unsigned answer) { return answer; });
    for (const KEL_property_accessor_s *node = klass->ptr_property_accessors; node != nullptr;
         node = node->next)
        walk_accessor<void *>(*node, klass, label, tag, flag, visited,
                              kel_prepare_ptr_property_call, tag_of_answered_pointer);
}

// The object's properties as an instance of the class: those its
// superclasses declare first, the topmost first.
void walk_object_properties(const char *label, KEL_type_class_s *klass, unsigned tag, bool flag,
                            Visited *visited) {
    if (kel_builder_relation().Relations(tag) != nullptr ||
        (visited != nullptr && visited->count(tag) != 0) || OnTheWay::Holds(tag))
        return;
    if (!has_object(tag))
        return;
    if (objects_on_the_way().size() >= kMaxWalkDepth) {
        ERROR_note(__FILE__, __LINE__,
                   "Properties of tag %u not walked: objects found inside one another deeper "
                   "than %zu\n",
                   tag, kMaxWalkDepth);
        return;
    }
    OnTheWay on_the_way(tag);
    std::vector<KEL_type_class_s *> chain{klass};
    for (KEL_type_class_s *current = klass;
         current->parent_name != nullptr && chain.size() < kMaxClassDepth;) {
        kel_resolve_class(current);
        current = current->superclass;
        if (current == nullptr)
            break;
        chain.push_back(current);
    }
    if (visited != nullptr)
        visited->insert(tag);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        walk_class_accessors(label, *it, tag, flag, visited);
}

} // namespace

void KEL_traverse_builder_objects(KEL_type_class_s *klass, unsigned tag, bool flag) {
    if (tag == 0)
        return;
    if (klass == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Builder %u walked without a class", tag);
        return;
    }
    if (!has_object(tag))
        return;
    bool exact = false;
    SmString label(kel_lookup_tag_variable(tag, nullptr, nullptr, &exact));
    if (!label) {
        label.reset(SM_string_copy_persistent(kUnnamed));
    } else if (!exact && KEL_is_recording()) {
        // The builder is known as another class: it gets a variable of this
        // one, cast from the old.
        SmString named(kel_new_class_variable_name(klass));
        SmString cast(kel_language().CastExpression(label.get(), klass->full_name));
        kel_language().DeclarePointerVariable(named.get(), klass->full_name, cast.get());
        kel_set_tag_variable(named.get(), tag, klass, nullptr);
        label = std::move(named);
    }
    kel_resolve_class(klass);
    if (is_unnamed_walk(flag, label.get())) {
        Visited visited;
        walk_object_properties(label.get(), klass, tag, flag, &visited);
    } else {
        walk_object_properties(label.get(), klass, tag, flag, nullptr);
    }
}
