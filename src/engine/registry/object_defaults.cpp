// Object defaults: named attribute values, running a class's initialisation
// function with or without journaling, collecting the values it sets, and
// the hook that initialises the builders creator methods return.
#include "kelcore/object_defaults.hpp"

#include <cxxabi.h>

#include <exception>
#include <memory>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/property.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "engine/call/call_frames.hpp"
#include "engine/call/call_results.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/registry/object_defaults.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/property_framework.hpp"

namespace {

bool g_property_call_redo = true;
// Where named attribute values go while defaults are collected.
KEL_default_values_t *g_collecting = nullptr;
int g_builder_class = -1;

struct SmFree {
    void operator()(char *p) const { SM_free(p); }
};
using SmString = std::unique_ptr<char, SmFree>;

// Recording paused (when asked) and the redo flag set for the length of an
// initialisation; both come back however it ends.
class InitialisationScope {
public:
    InitialisationScope(bool pause, bool redo, bool redo_after)
        : m_paused(pause), m_redoAfter(redo_after) {
        if (m_paused)
            m_saved = KEL_pause_recording();
        g_property_call_redo = redo;
    }
    ~InitialisationScope() {
        g_property_call_redo = m_redoAfter;
        if (m_paused)
            KEL_unpause_recording(m_saved);
    }
    InitialisationScope(const InitialisationScope &) = delete;
    InitialisationScope &operator=(const InitialisationScope &) = delete;

private:
    bool m_paused;
    bool m_redoAfter;
    Orv::Kel::JournalState m_saved;
};

// Named attribute values go to the map for the length of a collection; a
// collection inside another one gives the outer map back when it ends.
class CollectingScope {
public:
    explicit CollectingScope(KEL_default_values_t *values) : m_outer(g_collecting) {
        g_collecting = values;
    }
    ~CollectingScope() { g_collecting = m_outer; }
    CollectingScope(const CollectingScope &) = delete;
    CollectingScope &operator=(const CollectingScope &) = delete;

private:
    KEL_default_values_t *m_outer;
};

// The library's error for anything an initialisation function throws.
// Inside a catch block: the error being handled, kept to be raised again
// once the scope around the initialisation is closed. An initialisation
// function is the host's and may throw anything: what is not a basalt
// error becomes a converted one.
std::unique_ptr<Orv::Error::Exception> hold_error() {
    try {
        throw;
    } catch (const Orv::Error::Exception &raised) {
        return std::make_unique<Orv::Error::Exception>(raised);
    } catch (const std::exception &caught) {
        return std::make_unique<Orv::Error::Exception>(Orv::Error::Severe::Convert(caught));
    } catch (...) {
        return std::make_unique<Orv::Error::Exception>(Orv::Error::Severe(
            Orv::Error::Severe::ConvertedCode, "unknown exception", __FILE__, __LINE__));
    }
}

} // namespace

bool kel_property_call_redo() {
    return g_property_call_redo;
}

void KEL_set_named_attribute_value(Orv::OM::Object *object, const char *name, const char *value) {
    if (name == nullptr || value == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "default value without %s",
                       name == nullptr ? "an attribute name" : "a value");
        return;
    }
    if (g_collecting != nullptr) {
        (*g_collecting)[name] = value;
        return;
    }
    if (object == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "default value of %s set on no object", name);
        return;
    }
    KelPropertyFramework *framework = KEL_get_property_framework();
    std::unique_ptr<Orv::Property::Value> property(framework->GetProperty(object, name));
    if (!property)
        return;
    if (MACH__checking_level > 0) {
        const int type = property->GetType();
        if (type == Orv::Property::TypeTag || type == Orv::Property::TypeSubobject) {
            SmString debug_name(OM_ask_debug_object_name(object));
            ERROR_internal(
                __FILE__, __LINE__,
                "You cannot set a WJ default for a tag or subobject property.\n"
                "However you may set a WJ default for a property inside a subobject.\n"
                "See the documentation for specifying WJ defaults.\n"
                "The name of the WJ property you are trying to set is %s and the object you are "
                "trying to set it on is %s.",
                name, debug_name ? debug_name.get() : "(null)");
        }
    }
    property->SetDataFromStringForm(value);
    framework->SetProperty(object, name, property.get());
}

void KEL_initialise_object(Orv::OM::MethodicObject *object, bool journal) {
    if (object == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "KEL_initialise_object called with no object");
        return;
    }
    std::unique_ptr<Orv::Error::Exception> held;
    {
        // The flag goes back to true, not to what it was: initialisations
        // do not nest inside the property calls that read it.
        InitialisationScope scope(!journal, journal, true);
        try {
            kel_call_initialisation_function(object, true);
        } catch (abi::__forced_unwind &) {
            throw;
        } catch (...) {
            held = hold_error();
            held->startHandling(__FILE__, __LINE__, 8);
            held->endHandling(8);
        }
    }
    if (held)
        held->reThrow();
}

KEL_default_values_t *KEL_get_default_values(Orv::OM::MethodicObject *object) {
    auto values = std::make_unique<KEL_default_values_t>();
    if (object == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "KEL_get_default_values called with no object");
        return values.release();
    }
    std::unique_ptr<Orv::Error::Exception> held;
    {
        InitialisationScope scope(true, false, g_property_call_redo);
        CollectingScope collecting(values.get());
        try {
            kel_call_initialisation_function(object, true);
        } catch (abi::__forced_unwind &) {
            throw;
        } catch (...) {
            held = hold_error();
            held->startHandling(__FILE__, __LINE__, 0);
        }
    }
    if (held)
        held->reThrow();
    return values.release();
}

void kel_creator_method_hook(int status) {
    if (status != 0)
        return;
    const Orv::Kel::Call *call = kel_current_call();
    if (call == nullptr)
        return;
    Orv::OM::Object *object = kel_call_result_object(*call, true);
    if (object == nullptr)
        return;
    if (g_builder_class == -1)
        g_builder_class = OM_lookup_class("WJX_BUILDER");
    if (g_builder_class != -1 && Orv::OM::IsSubClass(object->ask_class_id(), g_builder_class)) {
        kel_call_initialisation_function(object, false);
        return;
    }
    OM_error_print_object_in_full(object);
    ERROR_internal(__FILE__, __LINE__,
                   "Object %p is not a subclass of builder - it should not have an initialization "
                   "function",
                   static_cast<void *>(object));
}

void KEL_register_creator_method_name(const char *class_name, const char *method_name) {
    // The registry keeps its own copy of the method name.
    kel_register_end_call_hook(class_name, method_name, kel_creator_method_hook);
}
