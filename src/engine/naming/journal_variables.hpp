// Objects as journal variables: the per-journal tables that map tags and
// transient pointers to the variables a journal declared for them, the one
// naming function every new variable goes through, the journal expression of
// a tag expected as a class, null variables and output declarations.
//
// Strings answered as "persistent" are persistent storage-manager blocks the
// caller frees. Everything runs on the main thread; every table belongs to
// one journal and is emptied by the reset at the start of recording.
#ifndef KELCORE_ENGINE_JOURNAL_VARIABLES_HPP
#define KELCORE_ENGINE_JOURNAL_VARIABLES_HPP

#include <string>
#include <string_view>
#include <vector>

#include "basalt/sm.h"
#include "basalt/ustring.hpp"
#include "engine/call/call_frames.hpp"
#include "kelcore/call.hpp"
#include "kelcore/export.h"
#include "engine/naming/journalled_tags.hpp"
#include "kelcore/records.hpp"

namespace Orv {
namespace Kel {
namespace internal {

// One entry of the tag table.
struct TagVariable {
    std::string name;
    KEL_type_class_s *klass = nullptr;
    // A message format with one "%s" for the variable name (a library
    // constant), or null.
    const char *warning = nullptr;
};

// One entry of the pointer table.
struct PointerVariable {
    std::string name;
    KEL_type_class_s *klass = nullptr;
};

// The tag-table entry of a tag, or null.
KEL_INTERNAL const TagVariable *tag_variable_entry(unsigned tag);
// Takes the tag's entry out of the table (false when it has none).
KEL_INTERNAL bool take_tag_variable(unsigned tag, TagVariable &out);
// Every tag that got an entry in this journal, in order.
KEL_INTERNAL JournalledTags &journalled_tags();

} // namespace internal
} // namespace Kel
} // namespace Orv

// ---- names ----

// The counter of a variable stem, 1 the first time, then one more each time.
// Stems are compared without case ("Part" and "part" share one counter).
KEL_INTERNAL int kel_next_prefix_number(const char *prefix);
// Empties the counters (a back-end that starts its names afresh per method).
KEL_INTERNAL void kel_clear_variable_counters();
// The one naming function: the prefix with its first letter lower-cased,
// "_" when it ends in a decimal digit, then the stem's next number
// ("bodyFeature1", "item2_1"). Persistent.
KEL_INTERNAL char *kel_new_variable_name(const char *prefix);
// A fresh variable for a class (the text after the last "." of its full
// name); marks the class used. Persistent.
KEL_INTERNAL char *kel_new_class_variable_name(KEL_type_class_s *klass);
// Gives the argument a fresh variable as its text; marks its class used.
KEL_INTERNAL void kel_new_arg_variable_name(Argument &argument);
// The null variable of a class ("nullA_B"), declared once per journal; the
// null token for no class. Persistent.
KEL_INTERNAL char *kel_null_variable(KEL_type_class_s *klass);
// Declares the variable of an output argument (named afresh) before the
// statement is written.
KEL_INTERNAL void kel_declare_output_variable(Argument &argument,
                                              const char *initializer = nullptr);

// ---- lookups and table writes ----

// The variable or expression naming a tag, first hit of: the session's
// property variables, the selection list, the tag table. Persistent, or
// null. Any of the outs may be null.
KEL_INTERNAL char *kel_lookup_tag_variable(unsigned tag, KEL_type_class_s **klass = nullptr,
                                           const char **warning = nullptr,
                                           bool *exact = nullptr);
// The same, but a variable of the tag table is not copied: *name is the
// table's own text with its length (valid until the table changes; its data
// ends in a zero) and the answer null. Otherwise *name is empty with null
// data and the answer as above.
KEL_INTERNAL char *kel_lookup_tag_variable_name(unsigned tag, std::string_view *name,
                                                KEL_type_class_s **klass, const char **warning,
                                                bool *exact = nullptr);
// Only while recording (or printing autotest output) and not paused.
KEL_INTERNAL void kel_set_tag_variable(const char *name, unsigned tag, KEL_type_class_s *klass,
                                       const char *warning);
KEL_INTERNAL void kel_set_pointer_variable(const char *name, const void *pointer,
                                           KEL_type_class_s *klass);
// The entry of a pointer, the fixed null entry for null, or null.
KEL_INTERNAL const Orv::Kel::internal::PointerVariable *kel_pointer_variable(const void *pointer);
KEL_INTERNAL void kel_forget_pointer_variable(const void *pointer);
// The variable the tag table holds for a tag, or null (not a copy; valid
// until the table changes).
KEL_INTERNAL const char *kel_tag_variable_name(unsigned tag);
// The variable recorded for a transient object's pointer, or null for a
// null pointer and a pointer without one (not a copy).
KEL_INTERNAL const char *kel_pointer_variable_name(const void *pointer);
// The class recorded with a transient object's variable, or null.
KEL_INTERNAL KEL_type_class_s *kel_pointer_variable_class(const void *pointer);
// The subject expression of a transient object: its variable, the null
// token for null, or null when it has none. Persistent.
KEL_INTERNAL char *kel_subject_expression_for_pointer(const void *pointer);
// The journal variable of the debug-session singleton, or null (not a copy;
// valid until the next call).
KEL_INTERNAL const char *kel_debug_session_variable();
// Writes a replay warning about a variable as a trailing comment.
KEL_INTERNAL void kel_warn_variable_use(const char *warning, const char *variable);

// ---- the expression of a tag ----

// The journal expression of a tag passed where class expected (null: any
// class) is expected. A persistent string the caller frees;
// with for_call, a text of the current call (kel_call_text) that
// kel_free_call_text gives up: for a call that is not recorded (nothing will
// be written) that is the shared placeholder.
// With check_subject (a call's subject), the tag is first checked against
// expected as kel_check_tag_type checks a call's subject, and an object that
// no variable or code names gives null: the call has no subject to write.
// Otherwise never null: such an object is the null object.
// With in_place, an expression that is a variable of the tag table as it
// stands is not copied: null is answered and in_place views the variable's
// name (ended by a zero), valid until the table next changes. An array of
// many objects writes each element's name so, at once.
KEL_INTERNAL char *kel_ask_tag_expression(KEL_type_class_s *expected, unsigned tag,
                                          bool for_call = false, bool check_subject = false,
                                          std::string_view *in_place = nullptr);
// The shared placeholder text of the subjects and arguments of unrecorded
// calls.
KEL_INTERNAL extern char g_unrecorded_argument[];
// Gives up a text of a call (its subject expression, an argument's journal
// text) and clears it: a storage-manager block is freed; a text in a frame's
// room and the shared placeholder are not. Inline: every text of every call
// ends here.
inline void kel_free_call_text(char *&text) {
    if (text != nullptr && text != g_unrecorded_argument && !kel_is_call_text(text))
        SM_free(text);
    text = nullptr;
}

// ---- objects and their naming tags ----

KEL_INTERNAL bool kel_class_has_subobject_attribute(KEL_type_class_s *klass);
// The tag that names an object: 0 for null, the special tag for sub-objects
// and classes with the sub-object attribute, else the object's tag.
KEL_INTERNAL unsigned kel_naming_tag_of_object(const void *object, KEL_type_class_s *klass);
// The class record of a tag's journal class, or null (tag 0, a dead tag, no
// journal class).
KEL_INTERNAL KEL_type_class_s *kel_journal_class_of_tag(unsigned tag);
// The same for a tag whose object the caller has just asked the tag table
// for (null: a dead tag).
KEL_INTERNAL KEL_type_class_s *kel_journal_class_of_live_tag(unsigned tag, const void *object);

// ---- known strings ----

// Output strings of the current call, kept under their value until the call
// succeeds (then they become known values) or fails (then dropped).
KEL_INTERNAL void kel_note_output_string(const Orv::UString &value, const char *variable);
KEL_INTERNAL void kel_keep_output_strings();
KEL_INTERNAL void kel_drop_output_strings();
// At the end of a call: its output strings become known values (keep) or are
// dropped.
KEL_INTERNAL void kel_finish_output_strings(bool keep);
// The variable holding an earlier output string of that value, or null.
KEL_INTERNAL const char *kel_known_string_variable(const Orv::UString &value);

// ---- pending property calls ----

// Keeps a copy of a property getter run while recording was paused, for the
// result tag that has no variable yet (the table owns the call).
KEL_INTERNAL void kel_add_pending_property_call(unsigned result_tag, Orv::Kel::Call *call);
KEL_INTERNAL bool kel_has_pending_property_call(unsigned result_tag);
// Takes the pending call of a tag out of the table (null when none); the
// caller owns it.
KEL_INTERNAL Orv::Kel::Call *kel_take_pending_property_call(unsigned result_tag);
// Removes and frees the pending call of a tag, if any.
KEL_INTERNAL void kel_drop_pending_property_call(unsigned result_tag);

#endif
