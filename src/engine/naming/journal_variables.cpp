// The per-journal variable tables, variable names, lookups, null variables
// and output declarations (see journal_variables.hpp).
#include "engine/naming/journal_variables.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/str.h"
#include "basalt/text.h"
#include "engine/ascii_case.hpp"
#include "engine/call/c_entry_guard.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/call/short_copy.hpp"
#include "engine/journal/call_transaction.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_control.hpp"
#include "engine/journal/journal_reset.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/answered_strings.hpp"
#include "engine/naming/property_variables.hpp"
#include "engine/naming/tag_event_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/registry/tag_table.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/naming.h"
#include "kelcore/registry.hpp"
#include "kelcore/test_print.hpp"
#include "engine/process_state.hpp"

using Orv::Kel::internal::Binding;
using Orv::Kel::internal::PointerVariable;
using Orv::Kel::internal::TagVariable;

namespace {

struct SmFree {
    void operator()(char *text) const { SM_free(text); }
};
using SmString = std::unique_ptr<char, SmFree>;

// Every table of one journal.
struct VariableTables {
    Orv::Kel::TagTable<TagVariable> tags;
    Orv::Kel::JournalledTags journalled;
    std::unordered_map<const void *, PointerVariable> pointers;
    PointerVariable null_pointer;
    // Keyed by the stem in lower case: the journal languages compare names
    // without case (Visual Basic), and "Part" and "part" give one name.
    std::unordered_map<std::string, int> counters;
    // The key of the last counter asked for; its room is reused.
    std::string counter_key;
    // The stem last asked for as it was given, and its counter (entries of
    // the map stay where they are until the map is emptied): a journal
    // names the same kind of output call after call.
    std::string last_stem;
    int *last_counter = nullptr;
    Orv::Kel::AnsweredStrings known_strings;
    // UTF-8 of the value to the variable.
    std::unordered_map<std::string, std::string> call_strings;
    Orv::Kel::TagTable<std::unique_ptr<Orv::Kel::Call>> pending;
};

ProcessState<VariableTables> g_tables;

inline VariableTables &tables() { return *g_tables; }

// ---- the reset steps at the start of recording ----

// The flags of every class record that belong to one journal.
void reset_class_flags() {
    for (KEL_type_class_s *klass = kel_class_list(); klass != nullptr; klass = klass->next) {
        klass->null_variable_declared = 0;
        klass->used = 0;
    }
}

void reset_null_entry() {
    tables().null_pointer.name = kel_token(Orv::Kel::kTokenNull);
    tables().null_pointer.klass = nullptr;
}

void reset_variables() {
    tables().tags.Clear();
    tables().pointers.clear();
    kel_forget_held_bindings();
}

void reset_relations() {
    kel_subobject_relation().Clear();
    kel_builder_relation().Clear();
    tables().pending.Clear();
    tables().journalled.Clear();
}

void reset_strings() {
    tables().known_strings.Clear();
    tables().call_strings.clear();
    kel_reset_template_type_table();
}

const bool g_reset_registered = [] {
    kel_add_journal_reset_step(1, kel_clear_variable_counters);
    kel_add_journal_reset_step(2, reset_class_flags);
    kel_add_journal_reset_step(3, reset_null_entry);
    kel_add_journal_reset_step(4, reset_variables);
    kel_add_journal_reset_step(5, reset_relations);
    kel_add_journal_reset_step(8, reset_strings);
    return true;
}();

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The counter of a stem (the prefix, then "_" when asked), created at 1,
// else incremented: one look-up, no allocation once the key has room.
int next_stem_number(const char *prefix, std::size_t length, bool underscore) {
    VariableTables &state = tables();
    if (state.last_counter != nullptr && state.last_stem.size() == length + underscore &&
        std::memcmp(state.last_stem.data(), prefix, length) == 0 &&
        (underscore == 0 || state.last_stem.back() == '_'))
        return ++*state.last_counter;
    std::string &key = state.counter_key;
    key.assign(prefix, length);
    for (char &c : key)
        c = kel_ascii_lower(c);
    if (underscore)
        key += '_';
    int &counter = state.counters.try_emplace(key, 0).first->second;
    state.last_stem.assign(prefix, length);
    if (underscore)
        state.last_stem += '_';
    state.last_counter = &counter;
    return ++counter;
}

int argument_index(const Argument &argument, const Orv::Kel::Call *call) {
    if (call == nullptr)
        return -1;
    for (int i = 0; i < call->ArgumentCount(); ++i) {
        if (&call->args[static_cast<size_t>(i)] == &argument)
            return i;
    }
    return -1;
}

void mark_used(KEL_type_class_s *klass) {
    if (klass != nullptr)
        klass->used = 1;
}

// The value of a scalar string or text output, when it has one.
bool output_string_value(const Argument &argument, Orv::UString &value) {
    if (argument.value == nullptr || !argument.IsScalar())
        return false;
    if (argument.type == Orv::Kel::kel_string_type()) {
        const char *text = *static_cast<char *const *>(argument.value);
        if (text == nullptr)
            return false;
        value = Orv::UString(text);
        return true;
    }
    if (argument.type == Orv::Kel::kel_utf8_string_type()) {
        const TEXT_s *text = *static_cast<TEXT_s *const *>(argument.value);
        if (text == nullptr)
            return false;
        value = Orv::UString(text);
        return true;
    }
    return false;
}

} // namespace

void kel_undo_binding(const Binding &binding) {
    VariableTables &state = tables();
    switch (binding.kind) {
    case Binding::kTag: {
        const unsigned tag = static_cast<unsigned>(binding.key);
        TagVariable *found = state.tags.Find(tag);
        // A transaction written since bound the tag anew: its name stays.
        const bool ours = binding.name.empty() ? found == nullptr
                                               : found != nullptr && found->name == binding.name;
        if (!ours)
            return;
        if (binding.had) {
            bool inserted = false;
            *state.tags.Insert(tag, TagVariable{}, inserted) =
                TagVariable{binding.before_name, binding.before_class, binding.before_warning};
            return;
        }
        state.tags.Erase(tag);
        state.journalled.Remove(tag);
        return;
    }
    case Binding::kPointer: {
        const void *pointer = reinterpret_cast<const void *>(binding.key);
        auto found = state.pointers.find(pointer);
        const bool ours = binding.name.empty()
                              ? found == state.pointers.end()
                              : found != state.pointers.end() && found->second.name == binding.name;
        if (!ours)
            return;
        if (binding.had)
            state.pointers[pointer] = PointerVariable{binding.before_name, binding.before_class};
        else
            state.pointers.erase(found);
        return;
    }
    case Binding::kNullVariable:
        reinterpret_cast<KEL_type_class_s *>(binding.key)->null_variable_declared = 0;
        return;
    case Binding::kSingleton:
        kel_forget_declared_singleton(binding.name.c_str());
        return;
    }
}

namespace Orv {
namespace Kel {
namespace internal {

const TagVariable *tag_variable_entry(unsigned tag) {
    return tables().tags.Find(tag);
}

bool take_tag_variable(unsigned tag, TagVariable &out) {
    TagVariable *found = tables().tags.Find(tag);
    if (found == nullptr)
        return false;
    out = std::move(*found);
    tables().tags.Erase(tag);
    return true;
}

JournalledTags &journalled_tags() {
    return tables().journalled;
}

} // namespace internal
} // namespace Kel
} // namespace Orv

/* ---- names ---- */

int kel_next_prefix_number(const char *prefix) {
    if (prefix == nullptr || prefix[0] == '\0') {
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "prefix && prefix[0] != '\\0'");
        prefix = "";
    }
    return next_stem_number(prefix, std::strlen(prefix), false);
}

void kel_clear_variable_counters() {
    tables().counters.clear();
    tables().last_counter = nullptr;
}

namespace {

// The one naming function, answering a persistent block or, for_call, a
// text of the current call (kel_call_text).
char *new_variable_name(const char *prefix, bool for_call) {
    if (prefix == nullptr || prefix[0] == '\0') {
        // Reported by the counter; the name still has to be an identifier.
        kel_next_prefix_number(prefix);
        prefix = "object";
    }
    // The stem: the prefix with its first letter lower-cased, and "_" after
    // a trailing digit so that the number cannot run into it ("item2_1",
    // never "item21").
    const std::size_t length = std::strlen(prefix);
    const std::size_t underscore = ascii_digit(prefix[length - 1]) ? 1 : 0;
    if (MACH__checking_level > 0 && std::memchr(prefix, '.', length) != nullptr)
        ERROR_assertion_failed(__FILE__, __LINE__, "strchr(name, '.') == NULL");
    const int number = next_stem_number(prefix, length, underscore != 0);
    char digits[32];
    const std::size_t digit_count = static_cast<std::size_t>(
        std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    const std::size_t size = length + underscore + digit_count + 1;
    // A name of the current call is built where it lives; any other is
    // built on the stack and copied once to its block.
    char small[128];
    std::string large;
    char *const placed = for_call ? kel_call_text_space(size) : nullptr;
    char *name = placed;
    if (name == nullptr && size > sizeof small) {
        large.resize(size);
        name = &large[0];
    } else if (name == nullptr) {
        name = small;
    }
    kel_copy_short(name, prefix, length);
    name[0] = kel_ascii_lower(name[0]);
    if (underscore != 0)
        name[length] = '_';
    kel_copy_short(name + length + underscore, digits, digit_count);
    name[size - 1] = '\0';
    if (placed != nullptr)
        return placed;
    return SM_string_copy_persistent(name);
}

// True when the argument is a record of the current frame, whose texts may
// live in the frame's room.
bool is_current_call_argument(const Argument &argument) {
    const Orv::Kel::Call *call = kel_current_call();
    return call != nullptr && kel_call_overflow() == 0 && !call->args.empty() &&
           &argument >= call->args.data() && &argument < call->args.data() + call->args.size();
}

} // namespace

char *kel_new_variable_name(const char *prefix) {
    return new_variable_name(prefix, false);
}

char *kel_new_class_variable_name(KEL_type_class_s *klass) {
    if (klass == nullptr || klass->full_name == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "variable name asked for no class");
        return kel_new_variable_name("object");
    }
    mark_used(klass);
    return kel_new_variable_name(kel_short_name(klass->full_name));
}

void kel_new_arg_variable_name(Argument &argument) {
    Orv::Kel::Call *call = kel_current_call();
    if (argument.text != nullptr) {
        ERROR_internal(__FILE__, __LINE__, "trying to reallocate var for arg %d in %s",
                       argument_index(argument, call),
                       call != nullptr && call->method_name != nullptr ? call->method_name : "");
        kel_free_call_text(argument.text);
    }
    const char *prefix = nullptr;
    if (argument.IsScalar() && argument.journal_type != nullptr)
        prefix = argument.journal_type->short_name;
    else if (argument.name != nullptr && argument.name[0] != '\0')
        prefix = argument.name;
    else if (argument.type != nullptr)
        prefix = argument.type->type_name.c_str();
    argument.text = new_variable_name(prefix, is_current_call_argument(argument));
    mark_used(argument.journal_type);
}

namespace {

// A call whose implementation is running makes the object of the tag (an
// output of it holds the tag): a call made meanwhile names it by the
// variable that call's statement will declare, and waits for that
// statement. The variable belongs to that call's text. Null when no call
// is making it.
[[gnu::noinline]] const TagVariable *name_object_being_made(unsigned tag) {
    if (!kel_should_write_journal())
        return nullptr;
    for (int index = kel_call_depth() - 2; index >= 0; --index) {
        Orv::Kel::Call *call = kel_call_frame(index);
        if (call == nullptr || call->in_arguments || call->record == 0)
            continue;
        for (Argument &argument : call->args) {
            if (argument.mode != ARG_OUT || !argument.IsScalar() || argument.value == nullptr ||
                argument.type != Orv::Kel::kel_tag_type() ||
                *static_cast<const unsigned *>(argument.value) != tag)
                continue;
            const unsigned transaction = kel_transaction_of_call(call, index + 1);
            if (transaction == 0)
                return nullptr;
            if (argument.text == nullptr)
                kel_new_arg_variable_name(argument);
            Binding *binding = kel_bind(Binding::kTag, tag, nullptr, transaction);
            if (binding != nullptr)
                binding->name = argument.text;
            VariableTables &state = tables();
            bool inserted = false;
            TagVariable &entry = *state.tags.Insert(tag, TagVariable{}, inserted);
            entry = TagVariable{argument.text, argument.journal_type, nullptr};
            state.journalled.Add(tag);
            return &entry;
        }
    }
    return nullptr;
}

// An output named already, by a call its implementation made on the
// object it makes.
bool named_while_made(const Argument &argument) {
    if (argument.text == nullptr || !argument.IsScalar() || argument.value == nullptr ||
        argument.type != Orv::Kel::kel_tag_type())
        return false;
    const TagVariable *entry =
        Orv::Kel::internal::tag_variable_entry(*static_cast<const unsigned *>(argument.value));
    return entry != nullptr && entry->name == argument.text;
}

} // namespace

char *kel_null_variable(KEL_type_class_s *klass) {
    if (klass == nullptr || klass->full_name == nullptr)
        return SM_string_copy_persistent(kel_token(Orv::Kel::kTokenNull));
    std::string name = std::string("null") + klass->full_name;
    std::replace(name.begin(), name.end(), '.', '_');
    if (!klass->null_variable_declared && kel_should_write_journal()) {
        kel_language().DeclarePointerVariable(name.c_str(), klass->full_name,
                                              kel_token(Orv::Kel::kTokenNull));
        klass->null_variable_declared = 1;
        kel_bind(Binding::kNullVariable, reinterpret_cast<std::uintptr_t>(klass));
    } else if (klass->null_variable_declared) {
        kel_use_name(Binding::kNullVariable, reinterpret_cast<std::uintptr_t>(klass));
    }
    return SM_string_copy_persistent(name.c_str());
}

void kel_declare_output_variable(Argument &argument, const char *initializer) {
    if (!named_while_made(argument))
        kel_new_arg_variable_name(argument);
    Orv::Kel::ArgType *type = argument.type;
    const int token = type != nullptr ? type->token_index : -1;
    const char *type_class_name = type != nullptr ? type->journal_class_name.c_str() : "Object";
    Orv::Kel::LanguageFns &language = kel_language();
    if (argument.count_ptr != nullptr || argument.count >= 0) {
        if (MACH__checking_level > 0 && initializer != nullptr)
            ERROR_assertion_failed(__FILE__, __LINE__, "initializer == NULL");
        if (token < 0 && argument.journal_type != nullptr)
            language.DeclarePointerArray(argument.text, argument.journal_type->full_name, -1);
        else
            language.DeclareArray(argument.text, token >= 0 ? kel_token(token) : type_class_name,
                                  -1, 0);
        return;
    }
    Orv::UString value;
    if (output_string_value(argument, value))
        kel_note_output_string(value, argument.text);
    if (token >= 0)
        language.DeclareVariable(argument.text, kel_token(token), initializer);
    else if (argument.journal_type != nullptr)
        language.DeclarePointerVariable(argument.text, argument.journal_type->full_name,
                                        initializer);
    else
        language.DeclareVariable(argument.text, type_class_name, nullptr);
}

/* ---- lookups and table writes ---- */

KEL_type_class_s *kel_journal_class_of_tag(unsigned tag) {
    return tag != 0 ? kel_journal_class_of_live_tag(tag, TAG_ask_pointer_of_tag(tag)) : nullptr;
}

KEL_type_class_s *kel_journal_class_of_live_tag(unsigned tag, const void *object) {
    if (tag == 0 || object == nullptr)
        return nullptr;
    // The registry raises for objects it cannot name; here that only means
    // the object has no journal class.
    try {
        return kel_class_of_live_tag(tag, object);
    } catch (const std::exception &) {
        return nullptr;
    }
}

char *kel_lookup_tag_variable_name(unsigned tag, std::string_view *name, KEL_type_class_s **klass,
                                   const char **warning, bool *exact) {
    KEL_type_class_s *found_class = nullptr;
    const char *found_warning = nullptr;
    bool found_exact = false;
    *name = std::string_view();
    char *expression = kel_property_variable_of_tag(tag, &found_class);
    if (expression != nullptr) {
        found_exact = true;
    } else if (tag != 0) {
        const unsigned *selection = kel_sel_list();
        const int count = selection != nullptr ? kel_sel_list_count() : 0;
        for (int i = 0; i < count; ++i) {
            if (selection[i] != tag)
                continue;
            // The token is a library constant with one %d for the index.
            char *text = SM_sprintf(kel_token(Orv::Kel::kTokenSelectedObject), i);
            expression = SM_string_copy_persistent(text);
            SM_free(text);
            kel_declare_singleton_once("UI", "theUI");
            break;
        }
        if (expression == nullptr) {
            const TagVariable *entry = Orv::Kel::internal::tag_variable_entry(tag);
            if (entry == nullptr && kel_call_depth() > 1) [[unlikely]]
                entry = name_object_being_made(tag);
            if (entry != nullptr) {
                kel_use_name(Binding::kTag, tag);
                *name = std::string_view(entry->name.c_str(), entry->name.size());
                found_class = entry->klass;
                found_warning = entry->warning;
                // The tag's own class is asked for only by callers that
                // want to know.
                found_exact = exact != nullptr && entry->klass != nullptr &&
                              entry->klass == kel_journal_class_of_tag(tag);
            }
        }
    }
    if (klass != nullptr)
        *klass = found_class;
    if (warning != nullptr)
        *warning = found_warning;
    if (exact != nullptr)
        *exact = found_exact;
    return expression;
}

char *kel_lookup_tag_variable(unsigned tag, KEL_type_class_s **klass, const char **warning,
                              bool *exact) {
    std::string_view name;
    char *expression = kel_lookup_tag_variable_name(tag, &name, klass, warning, exact);
    return name.data() != nullptr ? SM_string_copy_persistent(name.data()) : expression;
}

void kel_set_tag_variable(const char *name, unsigned tag, KEL_type_class_s *klass,
                          const char *warning) {
    if (kel_journal_state().IsPaused() || !(KEL_is_recording() || KEL_test_is_printing()))
        return;
    // A variable for no object, or without a name, could only mislead later
    // lookups.
    if (name == nullptr || tag == 0)
        return;
    VariableTables &state = tables();
    Binding *binding = kel_bind(Binding::kTag, tag);
    if (binding != nullptr)
        binding->name = name;
    bool inserted = false;
    TagVariable *found = state.tags.Insert(tag, TagVariable{}, inserted);
    if (inserted) {
        *found = TagVariable{name, klass, warning};
        state.journalled.Add(tag);
        return;
    }
    if (binding != nullptr) {
        binding->had = true;
        binding->before_name = std::move(found->name);
        binding->before_class = found->klass;
        binding->before_warning = found->warning;
    }
    *found = TagVariable{name, klass, warning};
}

void kel_set_pointer_variable(const char *name, const void *pointer, KEL_type_class_s *klass) {
    if (!KEL_is_recording() || name == nullptr || pointer == nullptr)
        return;
    VariableTables &state = tables();
    auto found = state.pointers.find(pointer);
    if (Binding *binding = kel_bind(Binding::kPointer, reinterpret_cast<std::uintptr_t>(pointer))) {
        binding->name = name;
        if (found != state.pointers.end()) {
            binding->had = true;
            binding->before_name = found->second.name;
            binding->before_class = found->second.klass;
        }
    }
    if (found != state.pointers.end() && found->second.klass != klass) {
        const char *message =
            "ptr %p was deleted and its memory reused without recording the dispose in the journal";
        if (MACH__checking_level <= 0)
            ERROR_note(__FILE__, __LINE__, message, pointer);
        else
            ERROR_internal(__FILE__, __LINE__, message, pointer);
        state.pointers.erase(found);
    }
    state.pointers[pointer] = PointerVariable{name, klass};
}

const PointerVariable *kel_pointer_variable(const void *pointer) {
    VariableTables &state = tables();
    if (pointer == nullptr) {
        if (state.null_pointer.name.empty())
            reset_null_entry();
        return &state.null_pointer;
    }
    auto found = state.pointers.find(pointer);
    if (found == state.pointers.end())
        return nullptr;
    kel_use_name(Binding::kPointer, reinterpret_cast<std::uintptr_t>(pointer));
    return &found->second;
}

void kel_forget_pointer_variable(const void *pointer) {
    if (pointer == nullptr)
        return;
    VariableTables &state = tables();
    auto found = state.pointers.find(pointer);
    if (found == state.pointers.end())
        return;
    if (Binding *binding = kel_bind(Binding::kPointer, reinterpret_cast<std::uintptr_t>(pointer))) {
        binding->had = true;
        binding->before_name = std::move(found->second.name);
        binding->before_class = found->second.klass;
    }
    state.pointers.erase(found);
}

void kel_warn_variable_use(const char *warning, const char *variable) {
    if (warning == nullptr)
        return;
    // The warning names the variable at its one "%s"; the variable itself is
    // never read as a format.
    std::string text = nat110(warning);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, variable != nullptr ? variable : "");
    kel_add_trailing_comment("%s", text.c_str());
}

/* ---- objects and their naming tags ---- */

bool kel_class_has_subobject_attribute(KEL_type_class_s *klass) {
    for (int depth = 0; klass != nullptr && depth < 64; klass = klass->superclass, ++depth) {
        kel_resolve_class(klass);
        if ((klass->attributes & KEL_CLASS_SUBOBJECT) != 0)
            return true;
    }
    return false;
}

unsigned kel_naming_tag_of_object(const void *object, KEL_type_class_s *klass) {
    if (object == nullptr)
        return 0;
    const auto *om_object = static_cast<const Orv::OM::Object *>(object);
    if (Orv::OM::IsSubClass(om_object->ask_class_id(), Orv::OM::SubObjectClassId) ||
        kel_class_has_subobject_attribute(klass))
        return OM_ask_special_tag(om_object);
    return OM_ask_object_tag(om_object);
}

/* ---- known strings ---- */

void kel_note_output_string(const Orv::UString &value, const char *variable) {
    if (variable != nullptr)
        tables().call_strings[value.utf8()] = variable;
}

void kel_keep_output_strings() {
    VariableTables &state = tables();
    // Most calls have no output string; an empty map's clear still sweeps
    // its buckets.
    if (state.call_strings.empty())
        return;
    for (const auto &entry : state.call_strings)
        state.known_strings.Keep(entry.first, entry.second);
    state.call_strings.clear();
}

void kel_drop_output_strings() {
    if (!tables().call_strings.empty())
        tables().call_strings.clear();
}

const char *kel_known_string_variable(const Orv::UString &value) {
    return tables().known_strings.Variable(value.utf8());
}

/* ---- pending property calls ---- */

void kel_add_pending_property_call(unsigned result_tag, Orv::Kel::Call *call) {
    // Tag 0 is no object: nothing can ask for its call, which is freed.
    std::unique_ptr<Orv::Kel::Call> owned(call);
    bool inserted = false;
    if (auto *slot = owned ? tables().pending.Insert(result_tag, nullptr, inserted) : nullptr)
        *slot = std::move(owned);
}

bool kel_has_pending_property_call(unsigned result_tag) {
    return tables().pending.Find(result_tag) != nullptr;
}

Orv::Kel::Call *kel_take_pending_property_call(unsigned result_tag) {
    auto *slot = tables().pending.Find(result_tag);
    if (slot == nullptr)
        return nullptr;
    Orv::Kel::Call *call = slot->release();
    tables().pending.Erase(result_tag);
    return call;
}

void kel_drop_pending_property_call(unsigned result_tag) {
    tables().pending.Erase(result_tag);
}

/* ---- exported entries ---- */

char *KEL_ask_variable_of_object(unsigned tag) {
    return kel_c_entry(
        "KEL_ask_variable_of_object",
        [&]() -> char * { return kel_lookup_tag_variable(tag, nullptr, nullptr, nullptr); },
        [](int) -> char * { return nullptr; });
}

void KEL_associate_new_var_to_object(unsigned tag) {
    kel_c_entry(
        "KEL_associate_new_var_to_object",
        [&] {
            if (tag == 0)
                return;
            SmString expression(kel_lookup_tag_variable(tag, nullptr, nullptr, nullptr));
            if (!expression)
                return;
            KEL_type_class_s *klass = kel_journal_class_of_tag(tag);
            if (klass == nullptr) {
                if (MACH__checking_level > 0)
                    ERROR_assertion_failed(__FILE__, __LINE__, "clss != NULL");
                return;
            }
            // The same naming as every other variable, so that the new name cannot
            // meet one made for another class.
            SmString name(kel_new_class_variable_name(klass));
            kel_set_tag_variable(name.get(), tag, klass, nullptr);
            kel_language().DeclarePointerVariable(name.get(), klass->full_name, expression.get());
        },
        [](int) {});
}

/* ---- plain answers for the call and value stages ---- */

const char *kel_tag_variable_name(unsigned tag) {
    const TagVariable *entry = Orv::Kel::internal::tag_variable_entry(tag);
    return entry != nullptr ? entry->name.c_str() : nullptr;
}

const char *kel_pointer_variable_name(const void *pointer) {
    // The table answers a fixed entry for null; here null has no variable.
    if (pointer == nullptr)
        return nullptr;
    const PointerVariable *entry = kel_pointer_variable(pointer);
    return entry != nullptr ? entry->name.c_str() : nullptr;
}

KEL_type_class_s *kel_pointer_variable_class(const void *pointer) {
    const PointerVariable *entry = kel_pointer_variable(pointer);
    return entry != nullptr ? entry->klass : nullptr;
}

char *kel_subject_expression_for_pointer(const void *pointer) {
    if (pointer == nullptr)
        return SM_string_copy_persistent(kel_token(Orv::Kel::kTokenNull));
    const PointerVariable *entry = kel_pointer_variable(pointer);
    return entry != nullptr ? SM_string_copy_persistent(entry->name.c_str()) : nullptr;
}

void kel_finish_output_strings(bool keep) {
    if (keep)
        kel_keep_output_strings();
    kel_drop_output_strings();
}

const char *kel_debug_session_variable() {
    // The lookup hands out a new string each time; the last answer is kept
    // here so that callers need not free it.
    static auto *last = new std::string;
    KEL_type_class_s *klass = kel_find_class("DebugSession", false, true);
    const unsigned tag = klass != nullptr ? kel_singleton_tag(klass) : 0;
    SmString variable(tag != 0 ? kel_lookup_tag_variable(tag) : nullptr);
    if (!variable)
        return nullptr;
    *last = variable.get();
    return last->c_str();
}
