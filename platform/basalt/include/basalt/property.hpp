// Property framework: values, ordered lists of named values, property owners
// (which answer the properties of the objects of one class) and the
// framework that finds an object's owner and hands property calls to it.
//
// Values, owners and frameworks live in memory of Orv::Memory::CppMemory
// (their operator new and delete). A value handed to a caller is the
// caller's to delete; a value put into a List belongs to the list.
#ifndef BASALT_PROPERTY_HPP
#define BASALT_PROPERTY_HPP

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "basalt/export.h"

namespace Orv {
namespace OM {
class Object;
}

namespace Property {

class List;

// Type codes of GetType.
enum ValueType { TypeEmpty = 0, TypeInteger = 1, TypeEnum = 2, TypeTag = 11, TypeSubobject = 12 };

// CppMemory for the framework's objects.
struct BASALT_API Allocated {
    static void *operator new(std::size_t size);
    static void operator delete(void *p);
};

// The empty value: no data, "" as text.
class BASALT_API Value : public Allocated {
public:
    Value() = default;
    Value(const Value &) = default;
    Value &operator=(const Value &) = default;
    virtual ~Value();
    virtual int GetType() const;
    // The value as text: a storage-manager string the caller frees. The
    // argument selects a form; the stand-in has one and ignores it.
    virtual char *GetDataInStringForm(int form) const;
    // Sets the value from text; false (value unchanged) when the text is not
    // a value of this type.
    virtual bool SetDataFromStringForm(const char *text);
};

class BASALT_API Integer : public Value {
public:
    Integer() = default;
    explicit Integer(int value) : m_value(value) {}
    int GetType() const override;
    char *GetDataInStringForm(int form) const override;
    bool SetDataFromStringForm(const char *text) override;
    void SetValue(int value) { m_value = value; }
    int GetValue() const { return m_value; }

private:
    int m_value = 0;
};

class BASALT_API Tag : public Value {
public:
    Tag() = default;
    explicit Tag(unsigned tag) : m_tag(tag) {}
    int GetType() const override;
    char *GetDataInStringForm(int form) const override;
    bool SetDataFromStringForm(const char *text) override;
    void SetTag(unsigned tag) { m_tag = tag; }
    unsigned GetTag() const { return m_tag; }

private:
    unsigned m_tag = 0;
};

// A value of a named set. The names and the map are made once by the owner
// (CreateStringVector, CreateEnumMap), kept by it, and only referred to by
// the values.
class BASALT_API Enum : public Value {
public:
    typedef std::vector<std::string> StringVector;
    typedef std::map<int, std::size_t> EnumMap; // value -> position of its name

    // The names of a comma-separated list, blanks around names removed.
    static StringVector *CreateStringVector(const char *comma_list);
    // Maps values[i] to names[i]; values must hold names->size() entries.
    static EnumMap *CreateEnumMap(const StringVector *names, const int *values);

    Enum(const EnumMap *map, const StringVector *names) : m_map(map), m_names(names) {}
    int GetType() const override;
    // The name of the value; the number for a value outside the set.
    char *GetDataInStringForm(int form) const override;
    // Accepts a name of the set only.
    bool SetDataFromStringForm(const char *text) override;
    void SetValue(int value) { m_value = value; }
    int GetValue() const { return m_value; }
    // The name of a value of the set, or null.
    const char *NameOf(int value) const;
    bool IsKnownValue(int value) const { return NameOf(value) != nullptr; }

private:
    const EnumMap *m_map;
    const StringVector *m_names;
    int m_value = 0;
};

// Named values in insertion order. Not copyable.
class BASALT_API List : public Allocated {
public:
    List() = default;
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    ~List();
    // The value under the name (the list keeps it), or null.
    Value *GetProperty(const char *name) const;
    // Takes the value. A name already present keeps its place and gets the
    // new value (the old one is deleted). A null name deletes the value.
    void SetValue(const char *name, Value *value);
    int Count() const { return static_cast<int>(m_entries.size()); }
    const char *NameAt(int i) const;
    Value *ValueAt(int i) const;
    void Clear();

private:
    std::vector<std::pair<std::string, Value *>> m_entries;
};

// The properties of a sub-object: the object and, once asked for, its own
// property list (Framework::GetSubobjectProperties).
class BASALT_API Subobject : public Value {
public:
    explicit Subobject(OM::Object *object = nullptr) : m_object(object) {}
    Subobject(const Subobject &) = delete;
    Subobject &operator=(const Subobject &) = delete;
    int GetType() const override;
    OM::Object *GetObject() const { return m_object; }
    void SetObject(OM::Object *object) { m_object = object; }
    List &GetList() { return m_list; }
    const List &GetList() const { return m_list; }

private:
    OM::Object *m_object;
    List m_list;
};

// Answers the properties of objects of one class. The defaults find and
// change nothing.
class BASALT_API Owner : public Allocated {
public:
    Owner() = default;
    Owner(const Owner &) = default;
    Owner &operator=(const Owner &) = default;
    virtual ~Owner();
    virtual void GetProperties(OM::Object *object, List *list) const;
    virtual void SetProperties(OM::Object *object, const List *list);
    virtual Value *GetProperty(OM::Object *object, const char *name) const;
    virtual void SetProperty(OM::Object *object, const char *name, const Value *value);
};

// Finds owners (the first two operations, supplied by a derived framework)
// and hands every other call to the owner it finds; no owner: nothing is
// found or changed.
class BASALT_API Framework : public Allocated {
public:
    Framework() = default;
    Framework(const Framework &) = delete;
    Framework &operator=(const Framework &) = delete;
    virtual Owner *GetPropertyOwner(const char *class_name);
    virtual Owner *GetPropertyOwner(OM::Object *object);
    // The properties of a class without an object (the owner gets null).
    virtual void GetProperties(const char *class_name, List *list);
    virtual void GetProperties(OM::Object *object, List *list);
    virtual void SetProperties(OM::Object *object, const List *list);
    virtual Value *GetProperty(OM::Object *object, const char *name);
    virtual void SetProperty(OM::Object *object, const char *name, const Value *value);
    // Fills the list of every sub-object value in the list that has an
    // object and an empty list, with that object's properties.
    virtual void GetSubobjectProperties(List *list);
    virtual ~Framework();
};

} // namespace Property
} // namespace Orv

#endif
