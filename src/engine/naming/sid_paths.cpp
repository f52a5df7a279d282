// Sid paths: writing and splitting them, the sid path of an object, finding
// an object from a path, handle sids and the orderings by sid.
#include "engine/naming/sid_paths.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/call/c_entry_guard.hpp"
#include "engine/call/fault_guard.hpp"
#include "engine/call/property_accessor_calls.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/sids.hpp"

namespace {

// Deleter that frees with SM_free, so each SmString releases its storage-manager text on every
// return path, early ones included.
struct SmFree {
    void operator()(char *text) const { SM_free(text); }
};
using SmString = std::unique_ptr<char, SmFree>;

// Deeper chains than this are taken for a loop in the host's contexts.
constexpr int kMaxContextDepth = 64;

// Whether the reader would take the sid for one plain sid: every ")" and
// "]" closes an open partner and nothing is left open.
bool brackets_balanced(const char *sid) {
    // Each opener raises its count and each closer lowers it. A closer met while its count is zero
    // fails at once, so "a)b(" is unbalanced even though the totals net to zero.
    int parens = 0;
    int brackets = 0;
    for (const char *p = sid; *p != '\0'; ++p) {
        if (*p == '(') {
            ++parens;
        } else if (*p == '[') {
            ++brackets;
        } else if (*p == ')') {
            if (parens-- == 0)
                return false;
        } else if (*p == ']') {
            if (brackets-- == 0)
                return false;
        }
    }
    return parens == 0 && brackets == 0;
}

// A plain sid is appended after a bare "|". One that begins with "(" would then read as the "|("
// opening of a quoted sid, and one with "|" or unbalanced brackets would split wrongly. For
// example, "f(x)" stays plain, but "(x)" and "a|b" are quoted.
bool needs_quotes(const char *sid) {
    return std::strchr(sid, '|') != nullptr || sid[0] == '(' || !brackets_balanced(sid);
}

// The length is narrowed to int because SM_string_ncopy takes an int count.
char *copy_range(const char *begin, size_t length) {
    return SM_string_ncopy(begin, static_cast<int>(length));
}

// The object of a tag as a methodic object, or null.
Orv::OM::MethodicObject *methodic_of_tag(unsigned tag) {
    // A null pointer, or an object that is not methodic, both come out as null from the
    // dynamic_cast.
    return dynamic_cast<Orv::OM::MethodicObject *>(
        static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag)));
}

// failed is set when the walk had to give up (a loop in the contexts), so
// that no level answers a partial path.
char *sid_path(Orv::OM::MethodicObject *root, Orv::OM::MethodicObject *object, bool tolerant,
               int depth, bool &failed) {
    // Builds the path from the top down. The context's own path is found first by recursion, then
    // this object's sid (as its context names it) is appended. A context equal to root ends the
    // recursion with a null prefix, so the sid becomes the first component.
    if (object == nullptr)
        return nullptr;
    // A chain of 64 contexts is reported as an internal error and treated as a loop, not walked
    // further.
    if (depth >= kMaxContextDepth) {
        ERROR_internal(__FILE__, __LINE__, "Context path unexpectedly deep");
        failed = true;
        return nullptr;
    }
    Orv::OM::MethodicObject *context = object->ask_sid_context();
    if (context == nullptr)
        return nullptr;
    SmString sid(context->ask_sid_of_object(object));
    // Ancestors are always asked strictly (tolerant false), so a missing sid above the object
    // asserts even from the tolerant entry point.
    SmString context_path(context != root ? sid_path(root, context, false, depth + 1, failed)
                                          : nullptr);
    // Released only after both the sid and the context's path are taken, and before any return
    // below.
    KEL_release_naming_context(context);
    // A loop found at any depth sets failed, and each level above returns null rather than a path
    // missing its top.
    if (failed)
        return nullptr;
    if (sid) {
        // The first sid is quoted like any other, or a "|" in it would
        // split it when the path is read.
        return kel_append_sid_component(sid.get(), context_path.get());
    }
    // In tolerant mode an object without a sid just yields null. Otherwise the assertion names the
    // context path, the class and the address, truncated to the 512-byte buffer.
    if (!tolerant) {
        const char *class_name = OM_ask_class_name(object->ask_class_id());
        char text[512];
        std::snprintf(text, sizeof text, "context has a sid \"%s\" but %s &%p doesn't",
                      context_path ? context_path.get() : "(null)",
                      class_name != nullptr ? class_name : "(unknown class)",
                      static_cast<void *>(object));
        ERROR_assertion_failed(__FILE__, __LINE__, text);
    }
    return nullptr;
}

// The part-file name of a tagged object, or null.
const char *part_file_name(Orv::OM::MethodicObject *object) {
    auto *tagged = dynamic_cast<Orv::OM::TaggedObject *>(object);
    if (tagged == nullptr)
        return nullptr;
    // A file id of 0 means the tag has no part file, so there is no name.
    const int file = TAG_ask_file_id_of_tag(tagged->ask_tag());
    return file != 0 ? TAG_ask_filename_of_file_id(file) : nullptr;
}

// "Less than" of two sids, either may be null (no sid is less).
bool sid_less(const char *a, const char *b) {
    // A null a sorts first; a non-null a is never less than a null b.
    if (a == nullptr)
        return true;
    if (b == nullptr)
        return false;
    return std::strcmp(a, b) < 0; // strcmp compares as unsigned char
}

} // namespace

/* ---- the format ---- */

char *kel_append_sid_component(const char *sid, const char *path) {
    // With no sid the result is still a fresh copy of path (or null), so the caller always owns
    // what comes back.
    if (sid == nullptr)
        return path != nullptr ? SM_string_copy(path) : nullptr;
    std::string out = path != nullptr ? path : "";
    // Quoted form: "|(", the sid with each "|" doubled, then "|)". It starts with its own bar, so
    // no separator is added. For example, "a|b" after "P" gives "P|(a||b|)".
    if (needs_quotes(sid)) {
        out += "|(";
        for (const char *p = sid; *p != '\0'; ++p) {
            out += *p;
            if (*p == '|')
                out += '|';
        }
        out += "|)";
    } else {
        // Plain form: the separator is added only when there is a prefix, so "x" after "P" gives
        // "P|x", and "x" alone gives "x".
        if (path != nullptr)
            out += '|';
        out += sid;
    }
    return SM_string_copy(out.c_str());
}

// Both outs are nulled first, so every false return leaves the caller nothing to free.
bool kel_split_sid(const char *path, char **first, char **rest) {
    *first = nullptr;
    *rest = nullptr;
    if (path == nullptr)
        return false;
    const char *after = nullptr; // where the text after the first sid starts
    if (std::strncmp(path, "|(", 2) == 0) {
        const char *body = path + 2;
        const char *end = nullptr;
        // Inside a quoted sid, "||" is a literal bar and "|)" closes it. Any other bar is
        // malformed. With no "|)" at all, the sid runs to the end of the text.
        for (const char *p = body; *p != '\0'; ++p) {
            if (*p != '|')
                continue;
            if (p[1] == '|') {
                ++p;
            } else if (p[1] == ')') {
                end = p;
                break;
            } else {
                return false;
            }
        }
        const char *stop = end != nullptr ? end : body + std::strlen(body);
        std::string sid;
        // Unescapes by keeping one bar of each "||" pair. For example, "|(a||b|)|c" gives first
        // "a|b" and rest "c".
        for (const char *p = body; p < stop; ++p) {
            sid += *p;
            if (*p == '|')
                ++p; // "||" is one bar
        }
        *first = SM_string_copy(sid.c_str());
        after = end != nullptr ? end + 2 : stop;
        // The separator after "|)" is dropped unless it begins another quoted sid ("|("), whose
        // bar must stay for the next split.
        if (after[0] == '|' && after[1] != '(')
            ++after;
    } else {
        // A plain sid ends at the first "|" outside parentheses and brackets. So "f(a|b)|c" gives
        // "f(a|b)" and "c", while an unmatched closer fails.
        int parens = 0;
        int brackets = 0;
        const char *p = path;
        for (; *p != '\0'; ++p) {
            if (*p == '(') {
                ++parens;
            } else if (*p == '[') {
                ++brackets;
            } else if (*p == ')') {
                if (parens-- == 0)
                    return false;
            } else if (*p == ']') {
                if (brackets-- == 0)
                    return false;
            } else if (*p == '|' && parens == 0 && brackets == 0) {
                break;
            }
        }
        *first = copy_range(path, static_cast<size_t>(p - path));
        // With no bar, the whole path is the one sid and rest stays null.
        if (*p == '\0')
            return true;
        // The bar is kept when it opens a quoted sid, so the rest starts "|(" and splits as
        // quoted.
        after = p[1] == '(' ? p : p + 1;
    }
    // An empty tail, as in "x|", gives a null rest rather than an empty string.
    if (after != nullptr && *after != '\0')
        *rest = SM_string_copy(after);
    return true;
}

KEL_type_class_s *kel_journal_class_of_object(const Orv::OM::MethodicObject *object) {
    if (object == nullptr)
        return nullptr;
    // The name is the host's code, asked while a statement or a capture may
    // be open: a fault in it is raised as an error.
    SmString name(Orv::Kel::internal::RunHostCode(
        "ask_journal_class_name", [object] { return object->ask_journal_class_name(); }));
    // A missing journal class name gives null. The name text is freed by SmString after the
    // lookup.
    return name ? KEL_lookup_class(name.get()) : nullptr;
}

/* ---- paths of objects ---- */

char *KEL_get_sid_path(Orv::OM::MethodicObject *root, Orv::OM::MethodicObject *object) {
    // The second lambda's null is the result kel_c_entry falls back to when the work does not
    // complete.
    return kel_c_entry(
        "KEL_get_sid_path",
        [&]() -> char * {
            // failed is fresh for each call. Strict mode asserts on any object in the chain that
            // has no sid.
            bool failed = false;
            return sid_path(root, object, false, 0, failed);
        },
        [](int) -> char * { return nullptr; });
}

char *KEL_get_sid_path_tolerant(Orv::OM::MethodicObject *root, Orv::OM::MethodicObject *object) {
    return kel_c_entry(
        "KEL_get_sid_path_tolerant",
        [&]() -> char * {
            bool failed = false;
            return sid_path(root, object, true, 0, failed);
        },
        [](int) -> char * { return nullptr; });
}

Orv::OM::MethodicObject *KEL_find_object_from_sid(Orv::OM::MethodicObject *root,
                                                  const char *path) {
    return kel_c_entry(
        "KEL_find_object_from_sid",
        [&]() -> Orv::OM::MethodicObject * {
            // Walks the path one sid at a time from root, keeping the current object and the
            // journal class used to resolve the next sid.
            if (root == nullptr || path == nullptr)
                return nullptr;
            Orv::OM::MethodicObject *current = root;
            KEL_type_class_s *klass = kel_journal_class_of_object(root);
            // Copied so that each step can replace remaining with the split's rest, freeing the
            // text already consumed.
            SmString remaining(SM_string_copy(path));
            // An intermediate object without a journal class goes on through its
            // own ask_object_of_sid: the class is only needed for property sids and
            // find functions, and stopping there would answer the wrong object.
            while (remaining) {
                char *first_raw = nullptr;
                char *rest_raw = nullptr;
                // A malformed remainder stops the walk with an internal error and no object.
                if (!kel_split_sid(remaining.get(), &first_raw, &rest_raw)) {
                    ERROR_internal(__FILE__, __LINE__, "malformed sid \"%s\"", remaining.get());
                    return nullptr;
                }
                SmString sid(first_raw);
                remaining.reset(rest_raw);
                Orv::OM::MethodicObject *found = nullptr;
                KEL_type_class_s *next_class = nullptr;
                // A sid beginning "." names a property. If the class owns a class of that name,
                // the object stays the same and only the class narrows for the next sid. Otherwise
                // the property accessor on the object's naming tag gives the tag of the next
                // object.
                if (sid.get()[0] == '.') {
                    KEL_type_class_s *owned =
                        klass != nullptr ? KEL_get_owned_class(klass, sid.get() + 1) : nullptr;
                    if (owned != nullptr) {
                        found = current;
                        next_class = owned;
                    } else {
                        unsigned result = 0;
                        const unsigned tag = kel_naming_tag_of_object(current, klass);
                        // The accessor needs both a class and a nonzero naming tag; lacking
                        // either, nothing is found.
                        if (klass == nullptr || tag == 0)
                            return nullptr;
                        // An accessor that raises finds no object.
                        try {
                            if (kel_call_tag_property_accessor(klass, tag, sid.get() + 1,
                                                               &result) != 0)
                                return nullptr;
                        } catch (const std::exception &) {
                            return nullptr;
                        }
                        found = methodic_of_tag(result);
                        next_class = kel_journal_class_of_object(found);
                    }
                } else {
                    // Any other sid goes first to the class's find function, which counts only
                    // when it returns 0 with a nonzero tag. Otherwise the current object's own
                    // ask_object_of_sid is asked.
                    KEL_find_object_fn_t find = klass != nullptr ? KEL_get_find_object_fn(klass) : nullptr;
                    if (find != nullptr) {
                        unsigned result = 0;
                        const unsigned tag = kel_naming_tag_of_object(current, klass);
                        if (find(tag, sid.get(), &result) == 0 && result != 0)
                            found = methodic_of_tag(result);
                    }
                    if (found == nullptr)
                        found = current->ask_object_of_sid(sid.get());
                    next_class = kel_journal_class_of_object(found);
                }
                // Any step that finds nothing makes the whole lookup answer null, never a partial
                // match.
                if (found == nullptr)
                    return nullptr;
                current = found;
                klass = next_class;
            }
            return current;
        },
        [](int) -> Orv::OM::MethodicObject * { return nullptr; });
}

/* ---- handle sids ---- */

char *KEL_ask_sid_by_handle(Orv::OM::MethodicObject *object) {
    return kel_c_entry(
        "KEL_ask_sid_by_handle",
        [&]() -> char * {
            // Handle sids exist only for tagged objects. Any other object is printed and reported,
            // and the call answers null.
            auto *tagged = dynamic_cast<Orv::OM::TaggedObject *>(object);
            if (tagged == nullptr) {
                OM_error_print_object(object);
                ERROR_internal(__FILE__, __LINE__, "Asking handle of non-tagged object &%p",
                               static_cast<void *>(object));
                return nullptr;
            }
            const char *file_name = part_file_name(object);
            // The handle uses the last blank-separated word of the part-file name. For example,
            // "db part7" with sub-file id 12 gives "HANDLE part7-12". A name with no blank gives
            // null.
            const char *blank = file_name != nullptr ? std::strrchr(file_name, ' ') : nullptr;
            if (blank == nullptr)
                return nullptr;
            return SM_sprintf("HANDLE %s-%d", blank + 1, TAG_ask_sub_file_id_of_tag(tagged->ask_tag()));
        },
        [](int) -> char * { return nullptr; });
}

Orv::OM::MethodicObject *KEL_ask_object_of_sid_by_handle(Orv::OM::MethodicObject *context,
                                                         const char *sid) {
    return kel_c_entry(
        "KEL_ask_object_of_sid_by_handle",
        [&]() -> Orv::OM::MethodicObject * {
            const char *file_name = part_file_name(context);
            // Only the six-letter prefix is checked; the rest is parsed below.
            if (sid == nullptr || file_name == nullptr || std::strncmp(sid, "HANDLE", 6) != 0)
                return nullptr;
            const char *sid_blank = std::strchr(sid, ' ');
            const char *file_blank = std::strrchr(file_name, ' ');
            // The file word may itself hold "-": the number follows the last one.
            const char *dash = std::strrchr(sid, '-');
            if (sid_blank == nullptr || file_blank == nullptr || dash == nullptr || dash < sid_blank)
                return nullptr;
            // The file name is rebuilt from the context's name up to its last blank, then a blank
            // and the sid's word. For example, context file "db other" and sid "HANDLE part7-12"
            // look up "db part7" with number 12.
            std::string name(file_name, static_cast<size_t>(file_blank - file_name));
            name += ' ';
            name.append(sid_blank + 1, static_cast<size_t>(dash - (sid_blank + 1)));
            // The file is looked up by name under "RM" through the tolerant call. A file id of 0
            // means no such file.
            const int file = TAG_ask_file_id_of_filename_tol(TAG_ask_dm_of_name("RM"), name.c_str());
            if (file == 0)
                return nullptr;
            const char *digits = dash + 1;
            if (*digits == '\0')
                return nullptr;
            // Only decimal digits are accepted, and the check after each digit stops at 0x7fffffff
            // so the int cast cannot wrap. For example, "12" gives 12, while "12a" and "" give
            // null.
            long number = 0;
            for (const char *p = digits; *p != '\0'; ++p) {
                if (*p < '0' || *p > '9')
                    return nullptr;
                number = number * 10 + (*p - '0');
                if (number > 0x7fffffffL)
                    return nullptr;
            }
            const unsigned tag = TAG_ask_tag_of_handle_info_tol(file, static_cast<int>(number), 0);
            auto *object = static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
            auto *methodic = dynamic_cast<Orv::OM::MethodicObject *>(object);
            // A tag whose object is not methodic answers null. The assertion fires only when the
            // checking level is above 0.
            if (object != nullptr && methodic == nullptr && MACH__checking_level > 0)
                ERROR_assertion_failed(__FILE__, __LINE__, "object is an OM_methodic_object");
            return methodic;
        },
        [](int) -> Orv::OM::MethodicObject * { return nullptr; });
}

bool KEL_can_use_handle_sid(Orv::OM::MethodicObject *object) {
    return kel_c_entry(
        "KEL_can_use_handle_sid",
        [&]() -> bool {
            // The class-id check comes first. Then the object must be tagged and not reported by
            // the host as newly created.
            if (object == nullptr ||
                !Orv::OM::IsSubClass(object->ask_class_id(), Orv::OM::TaggedObjectClassId))
                return false;
            auto *tagged = dynamic_cast<Orv::OM::TaggedObject *>(object);
            return tagged != nullptr && !tagged->IsNewlyCreated();
        },
        [](int) -> bool { return false; });
}

/* ---- orderings ---- */

bool KEL_compare_objects_by_sid(Orv::OM::MethodicObject *a, Orv::OM::MethodicObject *b) {
    return kel_c_entry(
        "KEL_compare_objects_by_sid",
        [&]() -> bool {
            // Each sid from ask_sid is owned and freed here, and a null object counts as having no
            // sid.
            SmString sid_a(a != nullptr ? a->ask_sid() : nullptr);
            SmString sid_b(b != nullptr ? b->ask_sid() : nullptr);
            return sid_less(sid_a.get(), sid_b.get());
        },
        [](int) -> bool { return false; });
}

bool KEL_compare_tags_by_sid(unsigned a, unsigned b) {
    return kel_c_entry(
        "KEL_compare_tags_by_sid",
        [&]() -> bool {
            // Tags go through methodic_of_tag, so a tag with no methodic object compares as a null
            // sid.
            return KEL_compare_objects_by_sid(methodic_of_tag(a), methodic_of_tag(b));
        },
        [](int) -> bool { return false; });
}

bool KEL_compare_tags_by_handle(unsigned a, unsigned b) {
    return kel_c_entry(
        "KEL_compare_tags_by_handle",
        [&]() -> bool {
            Orv::OM::MethodicObject *object_a = methodic_of_tag(a);
            Orv::OM::MethodicObject *object_b = methodic_of_tag(b);
            // The handle strings are compared as text, so "HANDLE a-10" sorts before "HANDLE a-9",
            // since '1' is less than '9'.
            SmString sid_a(object_a != nullptr ? KEL_ask_sid_by_handle(object_a) : nullptr);
            SmString sid_b(object_b != nullptr ? KEL_ask_sid_by_handle(object_b) : nullptr);
            return sid_less(sid_a.get(), sid_b.get());
        },
        [](int) -> bool { return false; });
}
