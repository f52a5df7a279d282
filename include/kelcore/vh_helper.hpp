// Rule-language helpers: per-class objects through which the host's rule
// language reads and sets attributes, finds objects and drives builders.
// Other libraries define helpers as static objects that register themselves
// by automation class name; the engine binds them to their classes, chains
// each to its superclass's helper and lets later overrides go in front.
// Every operation of the base forwards to the super helper, so the helper of
// the topmost class in a chain must override whatever can be asked of it.
#ifndef KELCORE_VH_HELPER_HPP
#define KELCORE_VH_HELPER_HPP

#include <map>
#include <set>
#include <string>

#include "kelcore/export.h"

namespace Orv {
class TRELLIS;
namespace IM {
class InstanceValue;
class Instance;
} // namespace IM
namespace OM {
class Object;
class MethodicObject;
class VersionedObject;
} // namespace OM
} // namespace Orv

// Helpers belong to the libraries that define them and are never deleted
// through a VhHelper pointer, hence no virtual destructor.
class KEL_API VhHelper {
public:
    VhHelper() : m_super(nullptr) {}
    VhHelper(const VhHelper &other) : m_super(other.m_super) {}
    VhHelper &operator=(const VhHelper &other) {
        m_super = other.m_super;
        return *this;
    }
    // Registers the helper for the class; both names are kept, not copied.
    VhHelper(const char *class_name, const char *superclass_name);

    virtual void AskKbeAttributes(int *count, unsigned **ids, int **types);
    virtual int AskKbeAttributeValue(Orv::OM::Object *object, unsigned id,
                                     Orv::OM::Object *value);
    virtual int SetKbeAttributeValue(Orv::OM::Object *object, unsigned id,
                                     Orv::OM::Object *value);
    // The non-builder forms use this helper's own builder forms.
    virtual void AskNonBuilderAttributes(int *count, unsigned **ids, int **types);
    virtual int SetNonBuilderAttributeValue(Orv::OM::Object *object, unsigned id,
                                            Orv::OM::Object *value);
    virtual char *AskRuleText(Orv::TRELLIS *trellis, const char *name, unsigned id, int index,
                              Orv::OM::Object *object);
    virtual bool IsEqual(Orv::TRELLIS *trellis, unsigned id, Orv::IM::InstanceValue *a,
                         Orv::IM::InstanceValue *b);
    virtual Orv::OM::VersionedObject *AskObjectInPart(Orv::TRELLIS *trellis,
                                                      Orv::IM::Instance *instance);
    virtual void DisplayZyObject(Orv::TRELLIS *trellis);
    virtual Orv::OM::VersionedObject *CreateZyObject(Orv::TRELLIS *trellis);
    virtual Orv::OM::Object *AskBuilder(Orv::OM::MethodicObject *object);
    virtual void CommitBuilder(Orv::OM::Object *builder);
    virtual void ReleaseBuilder(Orv::OM::Object *builder);
    // Does nothing in the base.
    virtual void Initialize();

    VhHelper *getSuper() const { return m_super; }
    void setSuper(VhHelper *super) { m_super = super; }

private:
    VhHelper *m_super;
};

struct VhHelperData {
    VhHelper *helper;
    const char *superclass_name;   // not copied; may be null
};

// The helpers registered so far. The map is ordered by the address of the
// class-name text, as the registrations passed it.
class KEL_API VhHelperMap {
public:
    typedef std::map<const char *, VhHelperData *> HelperMap;
    typedef std::set<std::string> NamespaceSet;

    static HelperMap &GetHelperMap();
    static NamespaceSet &GetNamespaceSet();
    static void RegisterHelper(const char *class_name, const char *superclass_name,
                               VhHelper *helper);
};

// The helper of a class (found by full or short name, without regard to
// case), or null.
KEL_API VhHelper *KEL_ask_vh_helper(const char *class_name);
// Puts helper in front of the class's helper.
KEL_API void KEL_register_override_vh_helper(const char *class_name, VhHelper *helper);

#endif
