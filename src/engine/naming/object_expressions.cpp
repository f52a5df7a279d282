// The journal expression of a tag passed where a class is expected: its
// variable (cast to the class when declared as another), a pending property
// call run now, or code that finds it through its owners.
#include <memory>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "engine/call/call_frames.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/naming/sid_paths.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_state.h"
#include "kelcore/redo_journal.hpp"
#include "kelcore/registry.hpp"

namespace {

struct SmFree {
    void operator()(char *text) const { SM_free(text); }
};
using SmString = std::unique_ptr<char, SmFree>;

constexpr int kMaxChain = 64;

char *persistent(const char *text) { return SM_string_copy_persistent(text); }

// The expression of an object nothing names: a call on it as its subject
// has none (its statement is written as a comment); an argument passes the
// null object.
char *unnamed(bool subject) {
    return subject ? nullptr : persistent(kel_token(Orv::Kel::kTokenNull));
}

bool frame_class_is_template() {
    const Orv::Kel::Call *call = kel_current_call();
    if (call == nullptr || call->klass == nullptr)
        return false;
    return call->klass->template_class != nullptr || call->klass->is_template;
}

// The topmost owner along the owner chain (the class itself when unowned).
KEL_type_class_s *topmost_owner(KEL_type_class_s *klass) {
    KEL_type_class_s *top = klass;
    for (int steps = 0; top != nullptr && top->owner != nullptr && steps < kMaxChain; ++steps)
        top = top->owner;
    return top;
}

// Runs a property getter kept while recording was paused, so that its
// result gets a variable now.
void run_pending_property_call(unsigned tag) {
    std::unique_ptr<Orv::Kel::Call> call(kel_take_pending_property_call(tag));
    if (!call || call->callback == nullptr)
        return;
    call->InvokeAndJournal(true);
}

// "<expression>.<getter>..." from the owner O down to klass.
char *append_getter_chain(char *expression, KEL_type_class_s *klass, KEL_type_class_s *owner) {
    Orv::Kel::LanguageFns &language = kel_language();
    std::vector<std::string> getters; // innermost first
    int steps = 0;
    for (KEL_type_class_s *current = klass; current != nullptr && current != owner &&
                                            steps < kMaxChain;
         current = current->owner, ++steps) {
        current->used = 1;
        SmString getter(language.PropertyGetterName(
            current->member_name != nullptr ? current->member_name : ""));
        getters.push_back(getter ? getter.get() : "");
    }
    std::string chain;
    for (auto it = getters.rbegin(); it != getters.rend(); ++it) {
        if (!chain.empty())
            chain += kel_token(Orv::Kel::kTokenMember);
        chain += *it;
    }
    std::string result = expression;
    result += kel_token(Orv::Kel::kTokenMember);
    result += chain;
    SM_free(expression);
    return persistent(result.c_str());
}

} // namespace

// The expression of an input tag of a call that is not recorded: a call
// nobody records makes no copy of it.
char g_unrecorded_argument[] = "X";

char *kel_ask_tag_expression(KEL_type_class_s *expected, unsigned tag, bool for_call,
                             bool check_subject, std::string_view *in_place) {
    if (tag == 0) {
        if (expected != nullptr && frame_class_is_template() &&
            expected == KEL_lookup_class("TaggedObject"))
            expected = nullptr;
        return kel_null_variable(expected);
    }
    // One look-up of the tag serves the liveness test, the class and the
    // object searched for below.
    auto *object = static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
    const bool allocated = object != nullptr;
    KEL_type_class_s *tag_class = nullptr;
    // The class the subject's check found compatible, when it found one.
    KEL_type_class_s *checked = nullptr;
    if (check_subject && expected != nullptr) {
        // The subject's check finds the class the expression needs: the
        // tag is looked up once for both, and the compatible class found
        // once.
        tag_class = kel_class_of_live_tag(tag, object);
        if (tag_class == nullptr) {
            kel_check_tag_class(tag, tag_class, expected);
        } else {
            checked = kel_find_compatible_class(tag_class, expected);
            if (checked == nullptr)
                kel_report_type_check_failure(tag, expected);
        }
        if (!allocated)
            tag_class = nullptr;
    } else if (allocated) {
        tag_class = kel_journal_class_of_live_tag(tag, object);
    }
    KEL_type_class_s *klass = tag_class;
    if (allocated && expected != nullptr)
        klass = checked != nullptr ? checked : kel_find_compatible_class(tag_class, expected);
    else if (!allocated)
        klass = expected; // nothing to check a dead tag against
    if (allocated && klass == nullptr) {
        kel_report_type_check_failure(tag, expected);
        return persistent("** type check failed **");
    }
    const Orv::Kel::Call *frame = kel_current_call();
    if (!KEL_get_journal_state().IsRecording() || (frame != nullptr && !frame->record))
        return for_call ? g_unrecorded_argument : persistent("X");
    if (!allocated)
        ERROR_internal(__FILE__, __LINE__, "bad tag %u passed to API routine", tag);

    KEL_type_class_s *owner = topmost_owner(klass);
    KEL_type_class_s *found_class = nullptr;
    const char *warning = nullptr;
    // A variable of the tag table is read in place (name) and copied once,
    // at the end; other expressions are made as blocks (expression).
    std::string_view name;
    SmString expression(kel_lookup_tag_variable_name(tag, &name, &found_class, &warning));
    if (expression && found_class == nullptr && owner != nullptr) {
        // A selected object: typed by a cast, kept persistent like every
        // expression handed out.
        SmString cast(kel_language().CastExpression(expression.get(), owner->full_name));
        expression.reset(persistent(cast.get()));
        found_class = owner;
    }
    if (!expression && name.data() == nullptr && kel_has_pending_property_call(tag)) {
        run_pending_property_call(tag);
        expression.reset(kel_lookup_tag_variable(tag, &found_class, &warning, nullptr));
    }

    char *result = nullptr;
    if (expression || name.data() != nullptr) {
        const char *text = expression ? expression.get() : name.data();
        if (owner == nullptr || found_class == owner || kel_is_subclass(found_class, owner)) {
            kel_warn_variable_use(warning, text);
            if (owner == nullptr || owner == klass) {
                // The common case: the variable as it is, copied once, or
                // not at all for a caller that writes it at once.
                if (!expression) {
                    if (in_place != nullptr) {
                        *in_place = name;
                        return nullptr;
                    }
                    return for_call ? kel_call_text(name.data(), name.size())
                                    : persistent(name.data());
                }
                return expression.release();
            }
            result = expression ? expression.release() : persistent(name.data());
        } else {
            Orv::Kel::LanguageFns &language = kel_language();
            char *variable = kel_new_class_variable_name(owner);
            kel_warn_variable_use(warning, text);
            SmString cast(language.CastExpression(text, owner->full_name));
            language.DeclarePointerVariable(variable, owner->full_name, cast.get());
            // The table's text of the old variable is not read after this.
            kel_set_tag_variable(variable, tag, owner, nullptr);
            result = variable;
        }
    } else {
        // Naming can run the host's code (a pending property call), which
        // may have deleted the object since it was looked up.
        object = static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
        if (object == nullptr) {
            ERROR_internal(__FILE__, __LINE__, "Tag %u resolves to NULL is it deleted?", tag);
            KEL_printf("%s can not output code to find tag %u\n",
                       kel_token(Orv::Kel::kTokenComment), tag);
            return unnamed(check_subject);
        }
        auto *methodic = dynamic_cast<Orv::OM::MethodicObject *>(object);
        result = methodic != nullptr ? kel_find_code_by_context_path(methodic, tag_class) : nullptr;
        if (result == nullptr) {
            SmString debug_name(OM_ask_debug_object_name(object));
            // The host's debug name is any text: a line end in it must not
            // end the comment.
            SmString note(
                SM_sprintf("can not output code to find %s", debug_name ? debug_name.get() : ""));
            kel_write_plain_comment(note.get());
            return unnamed(check_subject);
        }
    }
    if (owner != nullptr && owner != klass)
        result = append_getter_chain(result, klass, owner);
    return result;
}
