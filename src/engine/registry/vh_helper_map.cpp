// The registry of rule-language helpers and its binding to class records.
#include "engine/registry/vh_helper_map.hpp"

#include <cstring>

#include "basalt/error.h"
#include "basalt/settings.h"
#include "engine/ascii_case.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/vh_helper.hpp"

namespace {

// Zero before any constructor runs: helpers register from other libraries'
// static initialisers, possibly before this library's own. Never freed.
VhHelperMap::HelperMap *g_helper_map = nullptr;
VhHelperMap::NamespaceSet *g_namespace_set = nullptr;

} // namespace

// Created on first use and never freed; unlike RegisterHelper, this path does not seed the
// namespace set.
VhHelperMap::HelperMap &VhHelperMap::GetHelperMap() {
    if (g_helper_map == nullptr)
        g_helper_map = new HelperMap;
    return *g_helper_map;
}

// Created on first use and never freed, with no entries.
VhHelperMap::NamespaceSet &VhHelperMap::GetNamespaceSet() {
    if (g_namespace_set == nullptr)
        g_namespace_set = new NamespaceSet;
    return *g_namespace_set;
}

void VhHelperMap::RegisterHelper(const char *class_name, const char *superclass_name,
                                 VhHelper *helper) {
    if (class_name == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "VH helper registered without a class name");
        return;
    }
    // Runs only when no map exists yet; if GetHelperMap created it first, this branch is skipped
    // and "qx_core" is not added here.
    if (g_helper_map == nullptr) {
        g_helper_map = new HelperMap;
        // The namespace set starts afresh with the map (an earlier one is
        // dropped, as it was never bound).
        g_namespace_set = new NamespaceSet;
        g_namespace_set->insert("qx_core");
    }
    // An earlier record under the same pointer is replaced, not freed: a
    // helper may still refer to it.
    (*g_helper_map)[class_name] = new VhHelperData{helper, superclass_name};
    // Namespace from the part before the last dot, dots turned to underscores and letters lowered.
    // Example: "Geo.Solid.Block" gives "Geo.Solid", then "geo_solid", then "qx_geo_solid". A name
    // without a dot adds nothing.
    const char *last_dot = std::strrchr(class_name, '.');
    if (last_dot != nullptr) {
        std::string ns(class_name, static_cast<size_t>(last_dot - class_name));
        for (char &c : ns)
            c = c == '.' ? '_' : kel_ascii_lower(c);
        GetNamespaceSet().insert("qx_" + ns);
    }
}

// Pass 1 creates a class record for any registered class not yet known, so pass 2 can find each
// one.
void kel_attach_vh_helper() {
    for (const auto &entry : VhHelperMap::GetHelperMap()) {
        if (KEL_type_class_s *klass = KEL_lookup_or_create_class(entry.first))
            klass->helper = entry.second->helper;
    }
}

void kel_link_vh_helper_super() {
    for (const auto &entry : VhHelperMap::GetHelperMap()) {
        const char *class_name = entry.first;
        const char *super_name = entry.second->superclass_name;
        if (super_name == nullptr)
            continue;
        KEL_type_class_s *klass = KEL_lookup_class(class_name);
        // Both names are looked up before the checks; a missing superclass is an error, while a
        // missing class is skipped silently.
        KEL_type_class_s *super = KEL_lookup_class(super_name);
        if (super == nullptr) {
            ERROR_internal(__FILE__, __LINE__, "Cannot find superclass %s for KEL class %s\n",
                           super_name, class_name);
            continue;
        }
        if (klass == nullptr)
            continue;
        // An existing superclass is kept even if it differs from super_name, and the super helper
        // is then taken from that superclass.
        if (klass->superclass == nullptr)
            klass->superclass = super;
        VhHelper *super_helper = klass->superclass->helper;
        // A missing super helper is noted only when checking is on; setSuper is still called with
        // null.
        if (super_helper == nullptr && MACH__checking_level > 0)
            ERROR_note(__FILE__, __LINE__, "No VH helper defined for superclass %s of %s\n",
                       super_name, class_name);
        if (klass->helper != nullptr)
            klass->helper->setSuper(super_helper);
    }
}

void kel_bind_vh_helpers() {
    kel_attach_vh_helper();
    kel_link_vh_helper_super();
}

// If the class is unknown, its file is initialised quietly by short name and the search repeated
// once before giving up.
VhHelper *KEL_ask_vh_helper(const char *class_name) {
    if (class_name == nullptr) {
        ERROR_lprintf("KEL: NULL  class \"%s\"\n", "(null)");
        return nullptr;
    }
    KEL_type_class_s *klass = kel_find_class(class_name, false, false);
    if (klass == nullptr) {
        Orv::Kel::FileInitializer::InitializeQuiet(kel_short_name(class_name));
        klass = kel_find_class(class_name, false, false);
    }
    if (klass == nullptr) {
        ERROR_lprintf("KEL: NULL  class \"%s\"\n", class_name);
        return nullptr;
    }
    return klass->helper;
}

// An override needs an existing helper on a known class, and a non-null new one; otherwise an
// internal error and nothing changes.
void KEL_register_override_vh_helper(const char *class_name, VhHelper *helper) {
    KEL_type_class_s *klass = class_name != nullptr ? KEL_lookup_class(class_name) : nullptr;
    VhHelper *old = klass != nullptr ? klass->helper : nullptr;
    if (old == nullptr || helper == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "Cannot find original helper for class %s",
                       class_name ? class_name : "(null)");
        return;
    }
    // Registering the current helper again changes nothing and is only noted when checking and the
    // debug flag are on.
    if (helper == old) {
        if (MACH__checking_level > 0 && RDEBUG_ask_flag("TRELLIS_weftwork", 1) == 1)
            ERROR_note(__FILE__, __LINE__, "Attempt to reregister overrride helper for class %s",
                       class_name);
        return;
    }
    // Every helper whose super was the old helper is pointed at the new one, which then takes the
    // old one as its super. Example: Block's super was Solid's helper H; overriding Solid with N
    // gives Block → N → H.
    for (KEL_type_class_s *record = kel_class_list(); record != nullptr; record = record->next) {
        if (record->helper != nullptr && record->helper->getSuper() == old)
            record->helper->setSuper(helper);
    }
    klass->helper = helper;
    helper->setSuper(old);
}
