// The object printer: finds the journal class that prints an object and
// calls its print function, and the exported entries built on it.
#include "autotest/object_printer.hpp"
#include "autotest/test_log_stream.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/seh.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/call/call_frames.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/registry/tag_relation_map.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/exception_filters.h"
#include "kelcore/registry.hpp"
#include "kelcore/test_print.hpp"
#include "kelcore/vh_helper.hpp"

namespace {

constexpr int kFaultStatus = 65;
// Objects printed inside one another deeper than this are taken for a
// chain too long to print: the rest is left out rather than overflowing the
// stack.
constexpr std::size_t kMaxPrintDepth = 1000;

// The tags of the objects being printed right now, outermost first. A
// sub-object already on the way is not printed again, so a property graph
// that leads back to an object prints each object once.
std::vector<unsigned> &print_path() {
    static auto *path = new std::vector<unsigned>;
    return *path;
}

class OnPrintPath {
public:
    explicit OnPrintPath(unsigned tag) : m_on(tag != 0) {
        if (m_on)
            print_path().push_back(tag);
    }
    ~OnPrintPath() {
        if (m_on)
            print_path().pop_back();
    }
    OnPrintPath(const OnPrintPath &) = delete;
    OnPrintPath &operator=(const OnPrintPath &) = delete;

    static bool Holds(unsigned tag) {
        return std::find(print_path().begin(), print_path().end(), tag) != print_path().end();
    }

private:
    bool m_on;
};

struct SmFree {
    void operator()(char *block) const { SM_free(block); }
};
using SmString = std::unique_ptr<char, SmFree>;

// The object of a tag, tested to be a methodic object when the checking
// level asks for it; null (after a note) when the tag has no object.
Orv::OM::MethodicObject *methodic_object_of_tag(unsigned tag) {
    auto *object = static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
    if (object == nullptr) {
        ERROR_note(__FILE__, __LINE__, "Tag %u has no object; not printed\n", tag);
        return nullptr;
    }
    if (MACH__checking_level > 0)
        OM_check_tag_class(__FILE__, __LINE__, tag, Orv::OM::MethodicObjectClassId);
    return dynamic_cast<Orv::OM::MethodicObject *>(object);
}

SmString journal_class_name(const Orv::OM::MethodicObject *object) {
    return SmString(object != nullptr ? object->ask_journal_class_name() : nullptr);
}

// The class of a name, by its short name, resolved; a template instance
// gives its template class.
KEL_type_class_s *print_class(const char *class_name) {
    KEL_type_class_s *klass = KEL_lookup_class(kel_short_name(class_name));
    if (klass == nullptr)
        return nullptr;
    kel_resolve_class(klass);
    if (klass->template_class != nullptr) {
        klass = klass->template_class;
        kel_resolve_class(klass);
    }
    return klass;
}

// Sets the automation language to "no automation caller" and puts the old
// one back however the print is left.
class NoAutomationCaller {
public:
    NoAutomationCaller() : m_saved(kel_swap_automation_language(KEL_LANGUAGE_NONE)) {}
    ~NoAutomationCaller() { kel_swap_automation_language(m_saved); }
    NoAutomationCaller(const NoAutomationCaller &) = delete;
    NoAutomationCaller &operator=(const NoAutomationCaller &) = delete;

private:
    KEL_journal_language_t m_saved;
};

// A builder asked of a rule-language helper, released however the print of
// it is left.
class HeldBuilder {
public:
    HeldBuilder(VhHelper *helper, Orv::OM::Object *builder) : m_helper(helper), m_builder(builder) {}
    ~HeldBuilder() {
        if (m_builder != nullptr)
            m_helper->ReleaseBuilder(m_builder);
    }
    HeldBuilder(const HeldBuilder &) = delete;
    HeldBuilder &operator=(const HeldBuilder &) = delete;

private:
    VhHelper *m_helper;
    Orv::OM::Object *m_builder;
};

// Step 7 of the printer: the class's print function, or the builder of the
// object in its place, then the recorded sub-objects.
void run_print_function(KEL_type_class_s *klass, void *slot, bool is_tag, Orv::OM::Object *object,
                        const char *variable, int line) {
    VhHelper *helper =
        KEL_test_get_custom_print_fn(klass->full_name) == nullptr ? klass->helper : nullptr;
    const bool version2 = KEL_get_test_print_version() == 2;
    if (version2 && helper != nullptr) {
        if (MACH__checking_level != 0 && !is_tag)
            ERROR_assertion_failed(__FILE__, __LINE__, "is_tag");
        Orv::OM::Object *asked = helper->AskBuilder(dynamic_cast<Orv::OM::MethodicObject *>(object));
        auto *builder = dynamic_cast<Orv::OM::MethodicObject *>(asked);
        // No builder means the object prints itself.
        if (builder != nullptr && builder != object) {
            HeldBuilder held(helper, builder);
            unsigned builder_tag = OM_ask_object_tag(builder);
            SmString name = journal_class_name(builder);
            kel_print_object_of_class(&builder_tag, is_tag, name.get(), variable, line);
        } else {
            klass->test_print_fn(slot, variable, line);
        }
    } else {
        klass->test_print_fn(slot, variable, line);
    }
    if (is_tag && variable != nullptr && version2 &&
        Orv::Kel::Autotest::m_subobjectNesting == Orv::Kel::PrintTestDataOptions::AfterObject)
        KEL_test_print_subobjects_of_object(slot, variable, line);
}

// A print known by tag names the tag, also when its class printed it from
// the pointer.
[[noreturn]] void raise_print_failure(const std::exception &caught, unsigned tag, bool is_tag,
                                      Orv::OM::Object *object, const char *class_name) {
    Orv::Error::Severe error = Orv::Error::Severe::Convert(caught);
    error.addLocation(__FILE__, __LINE__);
    if (is_tag) {
        ERROR_lprintf("Failed to print tag %d\n", static_cast<int>(tag));
        OM_error_print_object_in_full(object);
    } else {
        ERROR_lprintf("Failed to print TransientObject %p of class %s\n", object, class_name);
    }
    error.reThrow();
}

// The managed entries: the code of a caught error, 65 after a fault. A fault
// skips the printer's destructors, so the automation language is put back
// here.
template <class Print> int guarded_print(Print print) {
    const KEL_journal_language_t saved = kel_swap_automation_language(KEL_LANGUAGE_NONE);
    kel_swap_automation_language(saved);
    // The elements the print opened are closed and the print path is cut
    // back, so the log stays well-formed and the next print starts afresh.
    const std::size_t depth = Orv::Kel::internal::kel_open_depth();
    const std::size_t path_depth = print_path().size();
    auto restore = [saved, depth, path_depth] {
        kel_swap_automation_language(saved);
        Orv::Kel::internal::kel_close_elements_to(depth);
        print_path().resize(path_depth);
    };
    return basalt::seh::Guarded(
        &KEL_wnt_exception, kFaultStatus,
        [&print]() -> int {
            try {
                print();
                return 0;
            } catch (const std::exception &caught) {
                Orv::Error::Severe error = Orv::Error::Severe::Convert(caught);
                error.addLocation(__FILE__, __LINE__);
                return error.askCode();
            }
        },
        restore);
}

} // namespace

void kel_print_object_of_class(void *slot, bool is_tag, const char *class_name,
                               const char *variable, int line) {
    if (line < 0)
        line = 0;
    const bool by_tag = is_tag;
    const unsigned tag = is_tag ? *static_cast<unsigned *>(slot) : 0;
    Orv::OM::Object *object = nullptr;
    SmString own_name;
    void *pointer_slot = nullptr;
    if (is_tag) {
        Orv::OM::MethodicObject *methodic = methodic_object_of_tag(tag);
        object = static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
        if (object == nullptr)
            return;
        own_name = journal_class_name(methodic);
        if (class_name == nullptr || std::strcmp(class_name, "VhTest") == 0)
            class_name = own_name.get();
    } else {
        object = *static_cast<Orv::OM::Object **>(slot);
    }
    if (class_name == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Classname is null");
        return;
    }
    KEL_type_class_s *klass = print_class(class_name);
    NoAutomationCaller no_caller;
    if (klass == nullptr) {
        if (std::strcmp(class_name, "Object") != 0)
            ERROR_note(__FILE__, __LINE__, "Cannot find class %s\n", class_name);
        return;
    }
    if (klass->test_print_fn == nullptr)
        return;
    // An object whose element would start past the deepest the writers open
    // is written as its start element alone (its type and sid), with a note
    // unless it is inside an element left out of the log.
    if (variable != nullptr &&
        Orv::Kel::internal::kel_open_depth() >= Orv::Kel::internal::kel_max_open_depth) {
        if (!Orv::Kel::internal::kel_writing_left_out())
            ERROR_note(__FILE__, __LINE__,
                       "Object %s not printed in full: objects nested in the test log deeper "
                       "than %zu elements\n",
                       variable, Orv::Kel::internal::kel_max_open_depth);
        FILE *stream = Orv::Kel::internal::kel_test_log_stream();
        if (by_tag)
            Orv::Kel::internal::kel_tag_object_start(stream, tag, nullptr, -1);
        else
            Orv::Kel::internal::kel_ptr_object_start(stream, object, class_name, nullptr, -1);
        return;
    }
    // Objects of sub-object classes are printed from their pointer.
    if (is_tag && kel_class_has_subobject_attribute(klass)) {
        pointer_slot = object;
        slot = &pointer_slot;
        is_tag = false;
    }
    const OnPrintPath on_the_path(by_tag ? tag : 0);
    try {
        // A print that fails closes what it opened before it is logged.
        const Orv::Kel::internal::OpenElementsGuard close_on_failure;
        run_print_function(klass, slot, is_tag, object, variable, line);
    } catch (const std::exception &caught) {
        raise_print_failure(caught, tag, by_tag, object, class_name);
    }
}

void KEL_test_print_tag_of_class(unsigned tag, const char *class_name, const char *variable,
                                 int line) {
    kel_print_object_of_class(&tag, true, class_name, variable, line);
}

void KEL_test_print_ptr_of_class(void *object, const char *class_name, const char *variable,
                                 int line) {
    kel_print_object_of_class(&object, false, class_name, variable, line);
}

int KEL_clr_test_print_tag_of_class(unsigned tag, const char *class_name, const char *variable,
                                    int line) {
    return guarded_print([&] {
        SmString own(tag != 0 && TAG_ask_pointer_of_tag(tag) != nullptr
                         ? KEL_ask_object_class_name(tag)
                         : nullptr);
        const char *name = class_name;
        if (name != nullptr && own != nullptr &&
            std::strcmp(name, "QXOpen.Features.SectionSurface") == 0 &&
            std::strcmp(own.get(), "BodyFeature") == 0)
            name = "QXOpen.Features.BodyFeature";
        kel_print_object_of_class(&tag, true, name, variable, line);
    });
}

int KEL_clr_test_print_ptr_of_class(void *object, const char *class_name, const char *variable,
                                    int line) {
    return guarded_print([&] { kel_print_object_of_class(&object, false, class_name, variable, line); });
}

void KEL_test_print_subobjects_of_object(void *slot, const char *variable, int line) {
    if (variable == nullptr)
        return;
    const unsigned owner = *static_cast<unsigned *>(slot);
    Orv::Kel::TagRelationMap &relation = kel_subobject_relation();
    if (relation.Relations(owner) != nullptr && print_path().size() >= kMaxPrintDepth) {
        ERROR_note(__FILE__, __LINE__,
                   "Sub-objects of %s not printed: objects printed inside one another deeper "
                   "than %zu\n",
                   variable, kMaxPrintDepth);
        return;
    }
    // The list is read again for every index: printing may add relations.
    for (std::size_t index = 0;; ++index) {
        const Orv::Kel::TagRelationMap::Tags *subobjects = relation.Relations(owner);
        if (subobjects == nullptr || index >= subobjects->size())
            return;
        unsigned sub = (*subobjects)[index];
        if (sub == 0 || OnPrintPath::Holds(sub))
            continue;
        Orv::OM::MethodicObject *object = methodic_object_of_tag(sub);
        if (object == nullptr)
            continue;
        SmString label(kel_lookup_tag_variable(sub));
        if (label == nullptr)
            continue;
        std::string text = label.get();
        if (text.compare(0, 2, "##") == 0) {
            const char *dot = std::strchr(variable, '.');
            text = std::string(variable, dot != nullptr ? dot - variable : std::strlen(variable)) +
                   text.substr(2);
        }
        SmString name = journal_class_name(object);
        kel_print_object_of_class(&sub, true, name.get(), text.c_str(), line);
    }
}
