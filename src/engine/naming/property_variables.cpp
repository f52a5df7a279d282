// Property variables of the session, declared singletons and the work-part
// and display-part variable lines (see property_variables.hpp).
#include "engine/naming/property_variables.hpp"

#include <cstring>
#include <list>
#include <memory>
#include <set>
#include <string>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/journal/call_transaction.hpp"
#include "engine/journal/journal_reset.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/naming/session_tags.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_state.h"
#include "kelcore/registry.hpp"
#include "engine/process_state.hpp"

using Orv::Kel::internal::PropertyVariable;
namespace internal = Orv::Kel::internal;

namespace {

// Deleter for storage-manager strings, so SmString frees the language's expressions on every
// return path of write_part_kind.
struct SmFree {
    void operator()(char *text) const { SM_free(text); }
};
using SmString = std::unique_ptr<char, SmFree>;

// Nodes live in a std::list, so push_front never moves them and the pointers returned by
// find_property_variable and best_node stay valid until the list is cleared. singletons holds the
// class names whose singleton this journal has declared. part_variables holds the work and display
// variable names already declared, so a later change to the same name writes an assignment instead
// of a second declaration.
struct PropertyState {
    // Newest first.
    std::list<PropertyVariable> nodes;
    std::set<std::string> singletons;
    std::set<std::string> part_variables;
};

ProcessState<PropertyState> g_properties;

inline PropertyState &state() { return *g_properties; }

// One fixed expression. kind is a PropertyKind value, and rank settles which node wins when
// several accept or hold the same tag. canned indexes the canned tag table read through
// kel_canned_tag.
struct SessionProperty {
    const char *expression;
    const char *class_name;
    int kind;
    int rank;
    int canned; // index of the canned tag
};

// Ranks order the part rows as Work 3, Display 2, BaseWork 1, BaseDisplay 0. So when a tag's class
// is accepted by both the Work and BaseWork rows, the Work row wins.
const SessionProperty kSessionProperties[] = {
    {"theSession", "Session", 1, 0, kel_canned_session},
    {"theSession.Parts", "PartCollection", 2, 0, kel_canned_part_collection},
    {"theSession.Parts.Display", "Part", 4, 2, kel_canned_display_part},
    {"theSession.Parts.Work", "Part", 3, 3, kel_canned_work_part},
    {"theSession.Parts.BaseDisplay", "BasePart", 4, 0, kel_canned_display_part},
    {"theSession.Parts.BaseWork", "BasePart", 3, 1, kel_canned_work_part},
    {"theSession.ActiveSketch", "Sketch", 0, 0, kel_canned_active_sketch},
    {"theUI", "UI", 0, 0, kel_canned_ui},
    {"theRemoteUtilities", "RemoteUtilities", 0, 0, kel_canned_remote_utilities},
    {"theKelSession", "KelSession", 1, 0, kel_canned_library_session},
    {"theDebugSession", "DebugSession", 1, 0, kel_canned_debug_session},
};

// Only work and display parts get variables declared later by write_part_kind. Every other kind
// uses its expression as its variable at once.
bool is_part_kind(int kind) { return kind == internal::kWorkPart || kind == internal::kDisplayPart; }

// Forgets the declared part names, so the next journal declares them again rather than assigning
// to undeclared names.
void reset_part_variable_names() { state().part_variables.clear(); }

// A journal that starts paused still needs the session's names, so the
// properties are noted whatever the pause flags say; the lines they need
// are written once the text gate opens.
void note_properties_again() {
    // force notes the properties even while recording is paused.
    kel_note_session_properties(true);
    if (kel_should_write_journal())
        kel_write_changed_part_variables();
}

void reset_singletons() { state().singletons.clear(); }

// Removing the nodes (step 6) must precede noting them again (step 7). kel_note_property_value
// only updates a node that already exists, so stale tags and variables would otherwise carry into
// the new journal.
const bool g_reset_registered = [] {
    kel_add_journal_reset_step(1, reset_part_variable_names);
    kel_add_journal_reset_step(6, kel_remove_property_variables);
    kel_add_journal_reset_step(7, note_properties_again);
    kel_add_journal_reset_step(8, reset_singletons);
    return true;
}();

// The best node of a kind for an object of class klass: the highest rank
// among the nodes whose class accepts it, the first met on equal ranks.
PropertyVariable *best_node(int kind, KEL_type_class_s *klass) {
    // A null class matches nothing. Because the comparison is a strict >, the first node met wins
    // a tie, and that is the newest node since nodes are kept newest first.
    PropertyVariable *best = nullptr;
    if (klass == nullptr)
        return nullptr;
    for (PropertyVariable &node : state().nodes) {
        if (node.kind != kind || node.klass == nullptr || !kel_is_subclass(klass, node.klass))
            continue;
        if (best == nullptr || node.rank > best->rank)
            best = &node;
    }
    return best;
}

void write_null_assignment(const std::string &name) {
    KEL_printf("%s = %s%s\n", name.c_str(), kel_token(Orv::Kel::kTokenNull),
               kel_token(Orv::Kel::kTokenStatementEnd));
}

// Writes the variable line of one changed kind.
void write_part_kind(PropertyVariable &changed) {
    const int kind = changed.kind;
    const unsigned tag = changed.current_tag;
    // A tag of 0 (a part cleared) leaves best null, so the loop below nulls every variable of the
    // kind and nothing is declared.
    KEL_type_class_s *tag_class = tag != 0 ? kel_journal_class_of_tag(tag) : nullptr;
    PropertyVariable *best = tag != 0 ? best_node(kind, tag_class) : nullptr;
    if (tag != 0 && best == nullptr && MACH__checking_level > 0)
        ERROR_assertion_failed(__FILE__, __LINE__, "varToUse != NULL");
    // Every other node of the kind gives up its variable with a "name = null" line and is reset.
    // After this, only best holds the kind's tag and no node of the kind stays changed.
    for (PropertyVariable &node : state().nodes) {
        if (node.kind != kind || &node == best)
            continue;
        if (!node.variable.empty()) {
            write_null_assignment(node.variable);
            node.variable.clear();
        }
        node.variable_tag = 0;
        node.current_tag = 0;
        node.changed = false;
    }
    if (best == nullptr)
        return;
    std::string name;
    if (kind == internal::kWorkPart)
        name = "work";
    else if (kind == internal::kDisplayPart)
        name = "display";
    else if (MACH__checking_level > 0)
        ERROR_assertion_failed(__FILE__, __LINE__, "FALSE");
    // The name comes from the tag's class, not the node's class. For example, kind 3 with a tag
    // whose short_name is "Part" gives "workPart".
    name += tag_class->short_name;
    if (KEL_type_class_s *collection = KEL_lookup_or_create_class("PartCollection"))
        collection->used = 1;
    Orv::Kel::LanguageFns &language = kel_language();
    // A cast is added only when the tag's class differs from the chosen node's declared class.
    SmString value(language.PropertyChainExpression(best->expression.c_str()));
    if (best->klass != tag_class)
        value.reset(language.CastExpression(value.get(), tag_class->full_name));
    // insert(...).second is true only the first time this name is seen in the journal.
    if (state().part_variables.insert(name).second) {
        language.DeclarePointerVariable(name.c_str(), tag_class->full_name, value.get());
        tag_class->used = 1;
    } else {
        KEL_printf("%s = %s%s\n", name.c_str(), value.get(),
                   kel_token(Orv::Kel::kTokenStatementEnd));
    }
    // Setting variable_tag equal to current_tag lets kel_property_variable_of_tag find the tag
    // under this name. It also keeps kel_write_changed_part_variables from writing the line again.
    best->variable = name;
    best->variable_class = tag_class;
    best->variable_tag = tag;
    best->current_tag = tag;
    best->changed = false;
}

} // namespace

namespace Orv {
namespace Kel {
namespace internal {

// Linear search by exact text. Expressions are unique among nodes because kel_note_property_value
// adds a node only when none is found.
PropertyVariable *find_property_variable(const char *expression) {
    if (expression == nullptr)
        return nullptr;
    for (PropertyVariable &node : state().nodes) {
        if (node.expression == expression)
            return &node;
    }
    return nullptr;
}

} // namespace internal
} // namespace Kel
} // namespace Orv

void kel_note_session_properties(bool force) {
    for (const SessionProperty &property : kSessionProperties)
        kel_note_property_value(property.expression, property.class_name, property.kind,
                                kel_canned_tag(property.canned), property.rank, force);
}

// Without force, nothing is noted while recording is off.
void kel_note_property_value(const char *expression, const char *class_name, int kind,
                             unsigned tag, int rank, bool force) {
    if ((!force && !KEL_is_recording()) || expression == nullptr)
        return;
    if (PropertyVariable *node = internal::find_property_variable(expression)) {
        // The tag matches the written variable, as when a part changes back before its line is
        // written. A part node then needs no line.
        if (tag == node->variable_tag) {
            if (is_part_kind(node->kind)) {
                node->changed = false;
                node->current_tag = tag;
            }
        } else if (is_part_kind(node->kind)) {
            node->changed = true;
            node->current_tag = tag;
        } else if (!node->variable.empty()) {
            node->variable_tag = tag;
            node->current_tag = tag;
        }
        // The rank is updated even when the tag is unchanged.
        node->rank = rank;
        return;
    }
    // A tag of 0 never creates a node.
    if (tag == 0)
        return;
    PropertyVariable node;
    node.expression = expression;
    node.klass = class_name != nullptr ? KEL_lookup_or_create_class(class_name) : nullptr;
    node.kind = kind;
    node.current_tag = tag;
    node.rank = rank;
    // A new part node starts changed with variable_tag 0, so the next
    // kel_write_changed_part_variables declares its variable.
    if (is_part_kind(kind)) {
        node.changed = true;
    } else {
        node.variable = expression;
        node.variable_tag = tag;
    }
    state().nodes.push_front(std::move(node));
}

char *kel_property_variable_of_tag(unsigned tag, KEL_type_class_s **klass) {
    if (klass != nullptr)
        *klass = nullptr;
    if (tag == 0)
        return nullptr;
    PropertyVariable *best = nullptr;
    // Part nodes match only after their line is written. For example, with the same part both
    // worked and displayed, Work (rank 3) beats Display (rank 2) and "workPart" is answered.
    for (PropertyVariable &node : state().nodes) {
        if (node.variable_tag == tag && (best == nullptr || node.rank > best->rank))
            best = &node;
    }
    if (best == nullptr || best->variable.empty())
        return nullptr;
    // The singleton names in kel_is_declared_singleton_name are declared on their first use as a
    // variable.
    if (kel_is_declared_singleton_name(best->variable.c_str()) && best->klass != nullptr)
        kel_declare_singleton_once(best->klass->full_name, best->variable.c_str());
    if (klass != nullptr)
        *klass = best->klass;
    return kel_language().PropertyChainExpression(best->variable.c_str());
}

bool kel_is_declared_singleton_name(const char *name) {
    if (name == nullptr)
        return false;
    return std::strcmp(name, "theUI") == 0 || std::strcmp(name, "theKelSession") == 0 ||
           std::strcmp(name, "theDebugSession") == 0 ||
           std::strcmp(name, "theRemoteUtilities") == 0;
}

void kel_declare_singleton_once(const char *class_name, const char *variable) {
    if (!kel_should_write_journal() || class_name == nullptr || variable == nullptr)
        return;
    // The first use per class declares and binds the singleton. Later uses only record a use of
    // the bound name. Nothing happens while the journal is not written.
    if (state().singletons.insert(class_name).second) {
        kel_language().DeclareSingleton(variable, class_name);
        kel_bind(Orv::Kel::internal::Binding::kSingleton, 0, class_name);
    } else {
        kel_use_name(Orv::Kel::internal::Binding::kSingleton, 0, class_name);
    }
}

void kel_forget_declared_singleton(const char *class_name) {
    // Erasing the name lets the next use declare the singleton again.
    state().singletons.erase(class_name);
}

bool kel_is_singleton_class_declared(const char *class_name) {
    return class_name != nullptr && state().singletons.count(class_name) != 0;
}

void kel_write_changed_part_variables() {
    for (PropertyVariable &node : state().nodes) {
        // Nodes whose tag went back to their variable's tag are skipped. write_part_kind resets
        // changed on every node of its kind, so the check below finds none left.
        if (node.changed && node.current_tag != node.variable_tag)
            write_part_kind(node);
    }
    if (MACH__checking_level > 0) {
        for (const PropertyVariable &node : state().nodes) {
            if (node.changed && node.current_tag != node.variable_tag)
                ERROR_assertion_failed(__FILE__, __LINE__, "!ptr->changed");
        }
    }
}

void kel_clear_property_tag(unsigned tag) {
    if (tag == 0)
        return;
    // Only the first match, the newest node, loses the tag. A part node keeps variable_tag, so
    // current_tag 0 differs from it and the next write sets its variable to null. A plain node
    // gets both tags zeroed and is simply forgotten.
    for (PropertyVariable &node : state().nodes) {
        if (node.variable_tag != tag && node.current_tag != tag)
            continue;
        node.current_tag = 0;
        if (!is_part_kind(node.kind))
            node.variable_tag = 0;
        node.changed = true;
        return;
    }
}

void kel_remove_property_variables() { state().nodes.clear(); }
