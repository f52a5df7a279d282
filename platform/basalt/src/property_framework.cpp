// Property lists, owners and the framework's delegation to owners.
#include <cstring>

#include "basalt/error.h"
#include "basalt/property.hpp"

namespace Orv {
namespace Property {

// Deleting the list deletes every value it holds.
List::~List() {
    Clear();
}

// Linear search by name. The first entry with that name wins. Entries keep the order in which they
// were added.
Value *List::GetProperty(const char *name) const {
    if (!name)
        return nullptr;
    for (const auto &entry : m_entries)
        if (entry.first == name)
            return entry.second;
    return nullptr;
}

// The list takes ownership of value. An existing entry with the same name has its old value
// deleted, unless it is the same pointer. A new name is appended. A null name reports an internal
// error and deletes value, so the pointer must not be used afterwards.
void List::SetValue(const char *name, Value *value) {
    if (!name) {
        ERROR_internal(__FILE__, __LINE__, "property value without a name");
        delete value;
        return;
    }
    for (auto &entry : m_entries) {
        if (entry.first == name) {
            if (entry.second != value)
                delete entry.second;
            entry.second = value;
            return;
        }
    }
    m_entries.emplace_back(name, value);
}

// Indices outside 0..Count()-1 give null.
const char *List::NameAt(int i) const {
    return i >= 0 && i < Count() ? m_entries[static_cast<std::size_t>(i)].first.c_str() : nullptr;
}

Value *List::ValueAt(int i) const {
    return i >= 0 && i < Count() ? m_entries[static_cast<std::size_t>(i)].second : nullptr;
}

void List::Clear() {
    // Swapping first leaves m_entries empty while the values are deleted, so a value destructor
    // that looks at this list sees no entries.
    std::vector<std::pair<std::string, Value *>> entries;
    entries.swap(m_entries);
    for (auto &entry : entries)
        delete entry.second;
}

// The base owner ignores writes and returns no properties.
Owner::~Owner() = default;
void Owner::GetProperties(OM::Object *, List *) const {}
void Owner::SetProperties(OM::Object *, const List *) {}
Value *Owner::GetProperty(OM::Object *, const char *) const {
    return nullptr;
}
void Owner::SetProperty(OM::Object *, const char *, const Value *) {}

Framework::~Framework() = default;
// With no owner found, every delegation below does nothing or returns null.
Owner *Framework::GetPropertyOwner(const char *) {
    return nullptr;
}
Owner *Framework::GetPropertyOwner(OM::Object *) {
    return nullptr;
}

void Framework::GetProperties(const char *class_name, List *list) {
    if (!list)
        return;
    if (Owner *owner = GetPropertyOwner(class_name))
        owner->GetProperties(nullptr, list);
}

void Framework::GetProperties(OM::Object *object, List *list) {
    if (!list)
        return;
    if (Owner *owner = GetPropertyOwner(object))
        owner->GetProperties(object, list);
}

void Framework::SetProperties(OM::Object *object, const List *list) {
    if (!list)
        return;
    if (Owner *owner = GetPropertyOwner(object))
        owner->SetProperties(object, list);
}

Value *Framework::GetProperty(OM::Object *object, const char *name) {
    if (!name)
        return nullptr;
    Owner *owner = GetPropertyOwner(object);
    return owner ? owner->GetProperty(object, name) : nullptr;
}

void Framework::SetProperty(OM::Object *object, const char *name, const Value *value) {
    if (!name)
        return;
    if (Owner *owner = GetPropertyOwner(object))
        owner->SetProperty(object, name, value);
}

// Fills only Subobject entries that have an object and an empty list, so lists already filled are
// left alone. Only the entries of this list are visited, not those of the lists it fills.
void Framework::GetSubobjectProperties(List *list) {
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        auto *sub = dynamic_cast<Subobject *>(list->ValueAt(i));
        if (sub && sub->GetObject() && sub->GetList().Count() == 0)
            GetProperties(sub->GetObject(), &sub->GetList());
    }
}

} // namespace Property
} // namespace Orv
