/*
 * Finds, keeps and uses string substitutions: places where a string argument holds text taken from
 * an object's property, each recorded with its position, replaced length, property name and object
 * tag. StringSubstitutions owns a persistent copy of the original string and persistent name
 * slots. The substitution function of the current call, its own or one up its class chain, fills
 * one made from the string. During a call, kel_search_string_substitutions keeps a copy per frame
 * depth and argument index until kel_drop_string_substitutions clears that depth, and writing
 * first checks that the kept original still equals the argument. On redo, substitutions collected
 * into a record context are later used to rebuild the string from the current property values of
 * the mapped objects.
 */
#include "engine/values/string_substitutions.hpp"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/om.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "engine/call/call_frames.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/emitter.h"
#include "kelcore/property_framework.hpp"
#include "kelcore/redo_journal.hpp"
#include "engine/process_state.hpp"

namespace {

// Where a failed copy is handled, as the error's handling log records it.
const char *const kHandlingFile = "KEL_StringSubstitutions";
// Handling position recorded with the error when the copy constructor fails; kAssignLine is the
// one for assignment.
constexpr int kCopyLine = 55;
constexpr int kAssignLine = 106;
// Bounds the walk up a class chain, so a chain that loops back on itself ends after this many
// classes instead of never.
constexpr int kMaxClassChain = 64;

// A persistent, zeroed array of count name slots.
char **new_name_array(int count) {
    // Every slot starts zeroed, so slots not yet filled hold null when the whole array is later
    // freed by capacity.
    return static_cast<char **>(SM_calloc_persistent(count, static_cast<int>(sizeof(char *))));
}

// Frees all capacity slots, not just the used ones, which relies on unused slots staying zero.
void free_names(char **names, int capacity) {
    if (names == nullptr)
        return;
    for (int i = 0; i < capacity; ++i)
        SM_free(names[i]);
    SM_free(names);
}

// Takes a caught error as a basalt error, notes where it was handled and
// raises it again with its code.
[[noreturn]] void rethrow_handled(const std::exception &caught, int line) {
    // A caught basalt exception is rethrown as a copy of itself; any other std::exception is first
    // converted to a severe basalt error, so callers see a basalt exception either way.
    const auto *raised = dynamic_cast<const Orv::Error::Exception *>(&caught);
    Orv::Error::Exception error =
        raised != nullptr ? *raised : Orv::Error::Exception(Orv::Error::Severe::Convert(caught));
    error.startHandling(kHandlingFile, line, 0);
    error.reThrow();
}

// Substitution tracing is printed only under checking and with the REDO debug flag answering 1.
bool tracing_redo() { return MACH__checking_level > 0 && RDEBUG_ask_flag("REDO", 1) == 1; }

// True when substitution i lies inside the string and after the end of the
// previous one (pos); the search functions come from host code, so nothing
// they report is trusted.
bool usable(const Orv::Kel::StringSubstitutions &substitutions, int i, int pos, int size) {
    const int at = substitutions.GetPosition(i);
    const int length = substitutions.GetLength(i);
    // Example with size 20 and pos 4: at 8 with length 6 passes (6 <= 12); at 2 fails as it starts
    // before the end of the previous one; at 18 with length 5 fails as it runs past the end.
    // Comparing length with size - at avoids overflowing at + length.
    if (at >= pos && length >= 0 && at <= size && length <= size - at)
        return true;
    if (MACH__checking_level > 0)
        ERROR_assertion_failed(__FILE__, __LINE__,
                               "substitution in order and inside the original string");
    return false;
}

KEL_substitution_fn_t class_chain_fn(KEL_type_class_s *klass) {
    // A class's own function wins; otherwise the walk follows the superclass pointer, or looks the
    // parent up by name when only that is set, and gives null when the chain ends or the limit is
    // reached.
    for (int depth = 0; klass != nullptr && depth < kMaxClassChain; ++depth) {
        if (klass->substitution_fn != nullptr)
            return klass->substitution_fn;
        if (klass->superclass != nullptr)
            klass = klass->superclass;
        else if (klass->parent_name != nullptr)
            klass = kel_find_class(klass->parent_name, false, true);
        else
            return nullptr;
    }
    return nullptr;
}

// The substitutions each frame keeps, by argument index.
using FrameSubstitutions = std::vector<std::unique_ptr<Orv::Kel::StringSubstitutions>>;

// One vector per call depth, indexed by argument number; a null element means that argument kept
// no substitutions.
struct FrameStores {
    FrameSubstitutions of_depth[Orv::Kel::internal::kMaxCallDepth];
};
ProcessState<FrameStores> g_frame_stores;

inline FrameSubstitutions &frame_store(int depth) { return g_frame_stores->of_depth[depth]; }

// Frames are matched by address at every depth, so only the live Call object of a frame matches,
// not a copy of it.
int depth_of(const Orv::Kel::Call &call) {
    for (int depth = 0; depth < Orv::Kel::internal::kMaxCallDepth; ++depth) {
        if (kel_call_frame(depth) == &call)
            return depth;
    }
    return -1;
}

} // namespace

namespace Orv {
namespace Kel {

StringSubstitutions::StringSubstitutions()
    : m_names(nullptr), m_capacity(0), m_count(0), m_originalString(nullptr) {}

StringSubstitutions::StringSubstitutions(const char *original)
    : m_names(nullptr), m_capacity(0), m_count(0),
      m_originalString(SM_string_copy_persistent(original)) {}

StringSubstitutions::StringSubstitutions(const StringSubstitutions &other)
    : m_names(nullptr), m_capacity(0), m_positions(other.m_positions),
      m_lengths(other.m_lengths), m_tags(other.m_tags), m_count(0), m_originalString(nullptr) {
    // m_count is set only after every name is copied, so on failure FreeMemory frees the slots by
    // capacity while the count stays 0.
    try {
        m_originalString = SM_string_copy_persistent(other.m_originalString);
        if (other.m_count > 0) {
            m_names = new_name_array(other.m_count);
            m_capacity = other.m_count;
            for (int i = 0; i < other.m_count; ++i)
                m_names[i] = SM_string_copy_persistent(other.m_names[i]);
        }
        m_count = other.m_count;
    } catch (const std::exception &caught) {
        FreeMemory();
        rethrow_handled(caught, kCopyLine);
    }
}

StringSubstitutions &StringSubstitutions::operator=(const StringSubstitutions &other) {
    if (this == &other)
        return *this;
    // Everything is copied before anything of the target is given up, so a
    // failure leaves the target as it was.
    std::vector<int> positions = other.m_positions;
    std::vector<int> lengths = other.m_lengths;
    std::vector<unsigned> tags = other.m_tags;
    char *original = nullptr;
    char **names = nullptr;
    try {
        original = SM_string_copy_persistent(other.m_originalString);
        if (other.m_count > 0) {
            names = new_name_array(other.m_count);
            for (int i = 0; i < other.m_count; ++i)
                names[i] = SM_string_copy_persistent(other.m_names[i]);
        }
    } catch (const std::exception &caught) {
        free_names(names, other.m_count);
        SM_free(original);
        rethrow_handled(caught, kAssignLine);
    }
    // Only now is the old state released, after every allocation that could fail has succeeded.
    FreeMemory();
    m_names = names;
    // The new array holds exactly count slots, so the next AddSubstitution grows it.
    m_capacity = other.m_count > 0 ? other.m_count : 0;
    m_positions.swap(positions);
    m_lengths.swap(lengths);
    m_tags.swap(tags);
    m_count = other.m_count;
    m_originalString = original;
    return *this;
}

StringSubstitutions::~StringSubstitutions() { FreeMemory(); }

void StringSubstitutions::FreeMemory() {
    free_names(m_names, m_capacity);
    m_names = nullptr;
    m_capacity = 0;
    SM_free(m_originalString);
    m_originalString = nullptr;
    m_count = 0;
}

void StringSubstitutions::AddSubstitution(unsigned tag, const char *property,
                                          const char *replaced, int position) {
    // Nothing is recorded without an original string, since growth is sized from its length.
    if (m_originalString == nullptr) {
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "m_originalString != NULL");
        return;
    }
    if (m_count == m_capacity) {
        // A string of k characters rarely holds more than k substitutions,
        // but an empty string, a function reporting more, or a copy (which
        // has exactly count slots) must not write past the array: it grows.
        const int length = static_cast<int>(std::strlen(m_originalString));
        // Example: the first substitution in a 12-character string makes 12 slots, in an empty
        // string 1 slot; a full copy with 3 slots grows to 6. The old name pointers move to the
        // new array, so only the old array itself is freed.
        const int capacity = m_capacity == 0 ? (length > 0 ? length : 1) : 2 * m_capacity;
        char **names = new_name_array(capacity);
        for (int i = 0; i < m_count; ++i)
            names[i] = m_names[i];
        SM_free(m_names);
        m_names = names;
        m_capacity = capacity;
    }
    // The property name is copied (an empty one for null), and the recorded length is that of the
    // replaced text, so position plus length marks where the original text resumes.
    m_names[m_count] = SM_string_copy_persistent(property != nullptr ? property : "");
    m_positions.push_back(position);
    m_lengths.push_back(replaced != nullptr ? static_cast<int>(std::strlen(replaced)) : 0);
    m_tags.push_back(tag);
    ++m_count;
}

} // namespace Kel
} // namespace Orv

void KEL_substitute_property_var(Orv::Kel::StringSubstitutions &substitutions, int position,
                                 const char *replaced, unsigned tag, const char *property) {
    // The argument order differs: the tag comes last here and first in AddSubstitution.
    substitutions.AddSubstitution(tag, property, replaced, position);
}

void KEL_use_string_substitution_fn(KEL_type_class_s *klass) {
    Orv::Kel::Call *call = kel_current_call();
    if (call == nullptr) {
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "current_call != NULL");
        return;
    }
    // A null class, or a chain with no function, sets null, which lets kel_call_substitution_fn
    // fall back to the call's own class.
    call->substitution_fn = class_chain_fn(klass);
}

KEL_substitution_fn_t kel_call_substitution_fn() {
    Orv::Kel::Call *call = kel_current_call();
    if (call == nullptr)
        return nullptr;
    // A function set on the call takes precedence over its class chain.
    if (call->substitution_fn != nullptr)
        return call->substitution_fn;
    return class_chain_fn(call->klass);
}

bool kel_find_string_substitutions(const char *string, Orv::Kel::StringSubstitutions &found) {
    KEL_substitution_fn_t fn = kel_call_substitution_fn();
    if (string == nullptr || fn == nullptr)
        return false;
    // The function fills a local object built from the string, so found changes only when at least
    // one substitution was recorded.
    Orv::Kel::StringSubstitutions substitutions(string);
    fn(substitutions);
    if (substitutions.GetNumSubstitutions() < 1)
        return false;
    found = substitutions;
    if (tracing_redo())
        ERROR_lprintf("Noted %d substitutions in \"%s\"\n", found.GetNumSubstitutions(), string);
    return true;
}

void kel_search_string_substitutions(Orv::Kel::Call &call, int index, const char *string) {
    // Only a live frame keeps substitutions; a call not on the frame stack or a negative index
    // records nothing.
    const int depth = depth_of(call);
    if (depth < 0 || index < 0)
        return;
    Orv::Kel::StringSubstitutions found;
    if (!kel_find_string_substitutions(string, found))
        return;
    FrameSubstitutions &store = frame_store(depth);
    // The store grows to index + 1 with null slots in between, and an earlier entry for the same
    // index is replaced by a fresh copy.
    if (store.size() <= static_cast<size_t>(index))
        store.resize(static_cast<size_t>(index) + 1);
    store[static_cast<size_t>(index)] = std::make_unique<Orv::Kel::StringSubstitutions>(found);
}

const Orv::Kel::StringSubstitutions *kel_string_substitutions_of(const Orv::Kel::Call &call,
                                                                 int index) {
    const int depth = depth_of(call);
    if (depth < 0 || index < 0)
        return nullptr;
    FrameSubstitutions &store = frame_store(depth);
    if (store.size() <= static_cast<size_t>(index))
        return nullptr;
    return store[static_cast<size_t>(index)].get();
}

void kel_drop_string_substitutions(int depth) {
    // Clearing destroys every copy kept at that depth, so the next call at the same depth starts
    // empty.
    if (depth >= 0 && depth < Orv::Kel::internal::kMaxCallDepth)
        frame_store(depth).clear();
}

void kel_write_substituted_string(const Orv::Kel::StringSubstitutions &substitutions,
                                  KelTagExpressionFn expression_of) {
    // By default the expression is the journal variable of the tag's object.
    if (expression_of == nullptr)
        expression_of = [](unsigned tag) { return kel_lookup_tag_variable(tag); };
    Orv::Kel::LanguageFns &language = kel_language();
    const char *original =
        substitutions.GetOriginalString() != nullptr ? substitutions.GetOriginalString() : "";
    // With no substitutions the whole original is written as a single literal.
    if (substitutions.GetNumSubstitutions() < 1) {
        if (MACH__checking_level > 0)
            ERROR_assertion_failed(__FILE__, __LINE__, "subst.GetNumSubstitutions() > 0");
        language.WriteStringLiteral(original, -1);
        return;
    }
    const int size = static_cast<int>(std::strlen(original));
    int pos = 0;
    bool first = true;
    // Example: "Size of Block1 is 5" with one substitution at 8, length 6: the literal "Size of "
    // is written, then a join, then the expression, the member token and the property's getter;
    // pos becomes 14, and after the loop a join and the literal " is 5" close the string.
    for (int i = 0; i < substitutions.GetNumSubstitutions(); ++i) {
        if (!usable(substitutions, i, pos, size))
            continue;
        // Without an expression the replaced text stays in the next literal.
        char *expression = expression_of(substitutions.GetTag(i));
        if (expression == nullptr)
            continue;
        const int at = substitutions.GetPosition(i);
        // A join precedes every piece except the very first.
        if (!first)
            language.WriteConcatenation();
        if (at != pos) {
            language.WriteStringLiteral(original + pos, at - pos);
            language.WriteConcatenation();
        }
        char *getter = language.PropertyGetterName(substitutions.GetPropertyName(i));
        KEL_printf("%s%s%s", expression, kel_token(Orv::Kel::kTokenMember),
                   getter != nullptr ? getter : "");
        // The getter and the expression are new strings owned here, freed once written.
        SM_free(getter);
        SM_free(expression);
        pos = at + substitutions.GetLength(i);
        first = false;
    }
    // The rest of the string; a string nothing was written for yet is one
    // literal, even an empty one.
    if (first) {
        language.WriteStringLiteral(original, size);
    } else if (pos < size) {
        language.WriteConcatenation();
        language.WriteStringLiteral(original + pos, size - pos);
    }
}

char *kel_rebuild_substituted_string(const Orv::Kel::StringSubstitutions &substitutions,
                                     KelMapTagFn map_tag, void *context) {
    const char *original =
        substitutions.GetOriginalString() != nullptr ? substitutions.GetOriginalString() : "";
    const int size = static_cast<int>(std::strlen(original));
    std::string result;
    int pos = 0;
    for (int i = 0; i < substitutions.GetNumSubstitutions(); ++i) {
        if (!usable(substitutions, i, pos, size))
            continue;
        const unsigned recorded = substitutions.GetTag(i);
        // With no map function the recorded tag is used as it stands; a mapped 0 means the
        // recorded object has no counterpart, so its text stays.
        const unsigned tag = map_tag != nullptr ? map_tag(recorded, context) : recorded;
        if (tag == 0)
            continue;
        // A tag without a live object has no value to read: its recorded
        // text stays.
        void *object = TAG_allocated_tag(tag) ? TAG_ask_pointer_of_tag(tag) : nullptr;
        if (object == nullptr) {
            if (MACH__checking_level > 0)
                ERROR_assertion_failed(__FILE__, __LINE__, "object of mapped tag");
            continue;
        }
        char *value = nullptr;
        // The property's current value comes back as a new string; a null value replaces the old
        // text with nothing.
        KEL_ask_named_attribute_value(static_cast<Orv::OM::Object *>(object),
                                      substitutions.GetPropertyName(i), &value);
        const int at = substitutions.GetPosition(i);
        // Example: "Size of Block1 is 5" whose object is now named Block7 gives "Size of Block7 is
        // 5": "Size of " is appended, then the value, and pos moves to 14.
        result.append(original + pos, static_cast<size_t>(at - pos));
        result += value != nullptr ? value : "";
        SM_free(value);
        pos = at + substitutions.GetLength(i);
    }
    // The tail after the last replaced text is appended, which is the whole original when nothing
    // was replaced.
    result.append(original + pos);
    if (tracing_redo())
        ERROR_lprintf("String modified from \"%s\" to \"%s\"\n", original, result.c_str());
    // The result is a new storage-manager string the caller must free.
    return SM_string_copy(result.c_str());
}

namespace {

// The substitutions kept for argument index, when they were found in the
// string that argument holds now.
const Orv::Kel::StringSubstitutions *current_substitutions(const Orv::Kel::Call &call, int index) {
    const Orv::Kel::StringSubstitutions *found = kel_string_substitutions_of(call, index);
    // The argument may hold a different string than when its substitutions were found, so they are
    // used only while the texts still match exactly.
    if (found == nullptr || found->GetOriginalString() == nullptr || index < 0 ||
        index >= call.ArgumentCount())
        return nullptr;
    const Argument &argument = call.args[static_cast<size_t>(index)];
    if (argument.value == nullptr || !argument.IsScalar())
        return nullptr;
    // A text is compared through its locale form, the form that was searched; the conversion is
    // freed either way.
    if (argument.type == Orv::Kel::kel_utf8_string_type()) {
        char *locale = TEXT_to_locale(static_cast<const TEXT_s *>(argument.value));
        const bool same = locale != nullptr && std::strcmp(locale, found->GetOriginalString()) == 0;
        TEXT_free_locale(locale);
        return same ? found : nullptr;
    }
    if (argument.type == Orv::Kel::kel_string_type())
        return std::strcmp(static_cast<const char *>(argument.value), found->GetOriginalString()) == 0
                   ? found
                   : nullptr;
    // Arguments of any other type never have substitutions.
    return nullptr;
}

} // namespace

bool kel_has_string_substitutions(const Orv::Kel::Call &call, int index) {
    return current_substitutions(call, index) != nullptr;
}

void kel_write_string_substitutions(const Orv::Kel::Call &call, int index) {
    if (const Orv::Kel::StringSubstitutions *found = current_substitutions(call, index))
        kel_write_substituted_string(*found);
}

void kel_collect_string_substitutions(const char *string, Orv::Kel::RecordContext &context) {
    Orv::Kel::StringSubstitutions found;
    // The record context gets the string with its substitutions only when some were found.
    if (kel_find_string_substitutions(string, found))
        context.AddSubstitutions(string, found);
}

namespace {

// Adapts ReplayContext::MapTag to the plain function pointer kel_rebuild_substituted_string takes,
// the context passing through void *.
unsigned map_replayed_tag(unsigned tag, void *context) {
    return static_cast<Orv::Kel::ReplayContext *>(context)->MapTag(tag);
}

} // namespace

char *kel_rebuild_replayed_string(const char *string, Orv::Kel::ReplayContext &context) {
    // Recorded substitutions are looked up by the exact text of the string among the current
    // recorded strings; null tells the caller to keep its value.
    const Orv::Kel::StringArgMap *strings = context.CurrentStrings();
    if (string == nullptr || strings == nullptr)
        return nullptr;
    auto entry = strings->find(string);
    if (entry == strings->end())
        return nullptr;
    return kel_rebuild_substituted_string(entry->second, map_replayed_tag, &context);
}
