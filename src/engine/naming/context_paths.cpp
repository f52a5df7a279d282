// Code that finds an object the journal has not met, from its nearest
// owner (sid context) that has a journal variable, down through the sids.
#include <memory>
#include <string>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/sm.h"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/sid_paths.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/sids.hpp"

namespace {

struct SmFree {
    void operator()(char *text) const { SM_free(text); }
};
using SmString = std::unique_ptr<char, SmFree>;

// This caps the upward walk. A deeper chain is reported as an internal error and answers null.
constexpr int kMaxContexts = 64;

// The contexts met on the way up; whatever is still held when the walk ends
// is released.
struct ContextChain {
    Orv::OM::MethodicObject *contexts[kMaxContexts] = {};
    int count = 0;
    // The second loop lowers held as it releases each context, so an early return releases only
    // the contexts not yet released.
    int held = 0; // contexts[0 .. held-1] are not released yet

    ~ContextChain() {
        for (int i = held - 1; i >= 0; --i)
            KEL_release_naming_context(contexts[i]);
    }
};

// Declares a fresh variable of klass holding code cast to it, names the tag
// by it and answers it (persistent).
char *declare_cast_variable(const char *code, KEL_type_class_s *klass, unsigned tag) {
    // The caller owns the returned name. Binding the tag to it means later lookups of that tag
    // name the cast variable, not the original one.
    Orv::Kel::LanguageFns &language = kel_language();
    char *name = kel_new_class_variable_name(klass);
    SmString cast(language.CastExpression(code, klass->full_name));
    language.DeclarePointerVariable(name, klass->full_name, cast.get());
    kel_set_tag_variable(name, tag, klass, nullptr);
    return name;
}

// This is false when no class named QXObject is registered.
bool is_qx_object_class(KEL_type_class_s *klass) {
    KEL_type_class_s *qx_object = KEL_lookup_class("QXObject");
    return qx_object != nullptr && kel_is_subclass(klass, qx_object);
}

} // namespace

// The walk goes up the sid contexts until one whose tag has a journal variable (the anchor), then
// back down, appending each child's sid to that variable. For an object O in context B in context
// A, where A holds variable "a", the chain is [B, A]. The result is "a" plus A's sid of B, plus
// B's sid of O.
char *kel_find_code_by_context_path(Orv::OM::MethodicObject *object, KEL_type_class_s *klass) {
    if (object == nullptr)
        return nullptr;
    ContextChain chain;
    std::string code;
    const char *anchor_warning = nullptr;
    bool anchored = false;
    for (Orv::OM::MethodicObject *context = object->ask_sid_context(); context != nullptr;
         context = context->ask_sid_context()) {
        // This context is not in the chain yet, so it is released here rather than by the
        // destructor.
        if (chain.count == kMaxContexts) {
            ERROR_internal(__FILE__, __LINE__, "Context path unexpectedly deep");
            KEL_release_naming_context(context);
            return nullptr;
        }
        chain.contexts[chain.count++] = context;
        chain.held = chain.count;
        const unsigned tag = OM_ask_object_tag(context);
        if (tag == 0)
            continue;
        KEL_type_class_s *found_class = nullptr;
        SmString found(kel_lookup_tag_variable(tag, &found_class, &anchor_warning, nullptr));
        if (!found)
            continue;
        KEL_type_class_s *tag_class = kel_journal_class_of_tag(tag);
        // The variable found is of another class than the tag's journal class, so a variable cast
        // to the tag's class is declared and used as the anchor.
        if (found_class == tag_class || tag_class == nullptr) {
            code = found.get();
        } else {
            SmString name(declare_cast_variable(found.get(), tag_class, tag));
            code = name.get();
        }
        anchored = true;
        break;
    }
    // No context had a variable: the destructor releases every context met.
    if (!anchored)
        return nullptr;

    Orv::Kel::LanguageFns &language = kel_language();
    kel_warn_variable_use(anchor_warning, code.c_str());
    // typed is false after a Find or FindObject call, whose result has no known class. Before the
    // next step through a context of known class, the code is cast into a variable of that class.
    bool typed = true;
    for (int i = chain.count - 1; i >= 0; --i) {
        Orv::OM::MethodicObject *context = chain.contexts[i];
        Orv::OM::MethodicObject *child = i > 0 ? chain.contexts[i - 1] : object;
        SmString sid(context->ask_sid_of_object(child));
        KEL_type_class_s *context_class = kel_journal_class_of_object(context);
        if (context_class != nullptr)
            context_class->used = 1;
        // This return leaves contexts[0..i] held, and the destructor releases them.
        if (!sid) {
            ERROR_lprintf("Object has context but no sid\n");
            OM_error_print_object(child);
            return nullptr;
        }
        if (!typed && context_class != nullptr) {
            SmString name(declare_cast_variable(code.c_str(), context_class,
                                                kel_naming_tag_of_object(context, context_class)));
            code = name.get();
            typed = true;
        }
        // A sid that starts with a dot is a property path, written as a property chain. The owned
        // class is looked up by the sid without its dot.
        if (sid.get()[0] == '.') {
            SmString chain_text(language.PropertyChainExpression(sid.get()));
            code += chain_text.get();
            if (context_class != nullptr) {
                if (KEL_type_class_s *owned = KEL_get_owned_class(context_class, sid.get() + 1))
                    owned->used = 1;
            }
        } else {
            KEL_type_class_s *child_class = kel_journal_class_of_object(child);
            // A child without a journal class, or one derived from QXObject, is found with
            // FindObject; any other child is found with Find.
            const bool find_object = child_class == nullptr || is_qx_object_class(child_class);
            SmString member(language.MemberIdentifier(find_object ? "FindObject" : "Find"));
            // The literal is captured as text so it can be placed inside the call, rather than
            // written out.
            kel_push_capture();
            language.WriteStringLiteral(sid.get(), -1);
            SmString literal(kel_pop_capture());
            code += kel_token(Orv::Kel::kTokenMember);
            code += member.get();
            code += '(';
            code += literal.get();
            code += ')';
            typed = false;
        }
        KEL_release_naming_context(context);
        chain.held = i;
    }
    if (klass == nullptr)
        return SM_string_copy_persistent(code.c_str());
    klass->used = 1;
    // Untyped code is cast into a new variable of klass, bound to the object's naming tag.
    if (typed)
        return SM_string_copy_persistent(code.c_str());
    return declare_cast_variable(code.c_str(), klass, kel_naming_tag_of_object(object, klass));
}
