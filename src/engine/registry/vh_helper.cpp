// The helper base: every operation forwards to the super helper.
#include "kelcore/vh_helper.hpp"

// m_super stays null until the binding pass or an override sets it; every forwarding method below
// dereferences it, so a helper must be linked before use.
VhHelper::VhHelper(const char *class_name, const char *superclass_name) : m_super(nullptr) {
    VhHelperMap::RegisterHelper(class_name, superclass_name, this);
}

// Forwards unchanged to the super helper; the base adds no attributes of its own.
void VhHelper::AskKbeAttributes(int *count, unsigned **ids, int **types) {
    m_super->AskKbeAttributes(count, ids, types);
}

int VhHelper::AskKbeAttributeValue(Orv::OM::Object *object, unsigned id, Orv::OM::Object *value) {
    return m_super->AskKbeAttributeValue(object, id, value);
}

int VhHelper::SetKbeAttributeValue(Orv::OM::Object *object, unsigned id, Orv::OM::Object *value) {
    return m_super->SetKbeAttributeValue(object, id, value);
}

// Calls AskKbeAttributes on this helper rather than going straight to m_super.
void VhHelper::AskNonBuilderAttributes(int *count, unsigned **ids, int **types) {
    AskKbeAttributes(count, ids, types);
}

// Like AskNonBuilderAttributes, goes through this helper's own SetKbeAttributeValue.
int VhHelper::SetNonBuilderAttributeValue(Orv::OM::Object *object, unsigned id,
                                          Orv::OM::Object *value) {
    return SetKbeAttributeValue(object, id, value);
}

char *VhHelper::AskRuleText(Orv::TRELLIS *trellis, const char *name, unsigned id, int index,
                            Orv::OM::Object *object) {
    return m_super->AskRuleText(trellis, name, id, index, object);
}

bool VhHelper::IsEqual(Orv::TRELLIS *trellis, unsigned id, Orv::IM::InstanceValue *a,
                       Orv::IM::InstanceValue *b) {
    return m_super->IsEqual(trellis, id, a, b);
}

Orv::OM::VersionedObject *VhHelper::AskObjectInPart(Orv::TRELLIS *trellis,
                                                    Orv::IM::Instance *instance) {
    return m_super->AskObjectInPart(trellis, instance);
}

void VhHelper::DisplayZyObject(Orv::TRELLIS *trellis) { m_super->DisplayZyObject(trellis); }

Orv::OM::VersionedObject *VhHelper::CreateZyObject(Orv::TRELLIS *trellis) {
    return m_super->CreateZyObject(trellis);
}

Orv::OM::Object *VhHelper::AskBuilder(Orv::OM::MethodicObject *object) {
    return m_super->AskBuilder(object);
}

void VhHelper::CommitBuilder(Orv::OM::Object *builder) { m_super->CommitBuilder(builder); }

void VhHelper::ReleaseBuilder(Orv::OM::Object *builder) { m_super->ReleaseBuilder(builder); }

// Nothing to set up in the base.
void VhHelper::Initialize() {}
