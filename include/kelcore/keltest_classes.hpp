// The object-manager test classes of schema "KELTEST": two parallel
// families (plain, reached by tag, and OM++, reached by pointer) of tagged
// objects that each own one sub-object, and derived classes with two extra
// attributes and a type code. Objects are made by the factories; the object
// manager owns and deletes them.
//
// Ids: the n-th tagged object of a family initialised gets id n, and every
// new sub-object of a family the next sub-object id from 1001 on.
#ifndef KELCORE_KELTEST_CLASSES_HPP
#define KELCORE_KELTEST_CLASSES_HPP

#include <cstddef>

#include "basalt/om.hpp"
#include "kelcore/export.h"

namespace Orv {

// Class ids, filled in by the object manager when it registers the classes.
KEL_API extern int KELTEST_subobjectClassId;
KEL_API extern int KELTEST_subobject_omppClassId;
KEL_API extern int KELTEST_tagged_objectClassId;
KEL_API extern int KELTEST_tagged_ompp_objectClassId;
KEL_API extern int KELTEST_tagged2_objectClassId;
KEL_API extern int KELTEST_tagged2_ompp_objectClassId;
KEL_API extern int KELTEST_tagged2b_objectClassId;
KEL_API extern int KELTEST_tagged2b_ompp_objectClassId;
// Only the OM++ family has a 2c class: there is no plain 2c class id, class or factory.
KEL_API extern int KELTEST_tagged2c_ompp_objectClassId;

// Sub-object of the plain family, held by a KELTEST_tagged_object through its my_subobject
// pointer; its only state is the id, registered as the attribute idAttId and read and written
// through the virtual accessors.
class KEL_API KELTEST_subobject : public OM::SubObject {
public:
    // A reference, not a copy: each read gives the current value of the int it is bound to, so it
    // shows a class id filled in at registration even after this header's statics were set up.
    static int &ThisClassId;
    static OM::AttributeId idAttId;

    ~KELTEST_subobject() override;
    char *ask_journal_class_name() const override;
    virtual int get_id();
    virtual void set_id(int value);

protected:
    // Protected, so outside code cannot build one directly; only the class's own static callbacks,
    // its friends and subclasses can.
    KELTEST_subobject(int memory_kind, void *data);

private:
    // The create callback and the size callback work as a pair: the size answers how much room an
    // object of exactly this class takes, and the create callback receives the memory, its kind
    // and the data, which match the constructor's parameters.
    static OM::Object *CreateKELTEST_subobjectCallback(void *memory, int kind, void *data);
    static std::size_t SizeOfKELTEST_subobjectCallback(void *);
    static OM::ClassRegistrant *make_registrant();
    // A const pointer fixed where it is defined, holding this class's registration with the object
    // manager; it cannot be reassigned later.
    static OM::ClassRegistrant *const registrant;

    int id;
};

// OM++ twin of KELTEST_subobject with the same members; the two are unrelated types, so a pointer
// to one is never accepted where the other is expected.
class KEL_API KELTEST_subobject_ompp : public OM::SubObject {
public:
    static int &ThisClassId;
    static OM::AttributeId idAttId;

    ~KELTEST_subobject_ompp() override;
    char *ask_journal_class_name() const override;
    virtual int get_id();
    virtual void set_id(int value);

protected:
    KELTEST_subobject_ompp(int memory_kind, void *data);

private:
    static OM::Object *CreateKELTEST_subobject_omppCallback(void *memory, int kind, void *data);
    static std::size_t SizeOfKELTEST_subobject_omppCallback(void *);
    static OM::ClassRegistrant *make_registrant();
    static OM::ClassRegistrant *const registrant;

    int id;
};

// Plain-family tagged object, named by tag in the bindings; it keeps one sub-object pointer and an
// id, each registered under its own attribute id.
class KEL_API KELTEST_tagged_object : public OM::TaggedObject {
public:
    static int &ThisClassId;
    static OM::AttributeId my_subobjectAttId;
    static OM::AttributeId idAttId;

    ~KELTEST_tagged_object() override;
    char *ask_journal_class_name() const override;
    virtual int get_id();
    // Raises 3520022 when the object has no sub-object.
    virtual int get_subobject_id();
    virtual KELTEST_subobject *get_subobject();
    // Replaces the sub-object by a new one with the family's next id.
    virtual void new_subobject();

protected:
    // The factory is a friend so that make_one can reach the protected initialisation members.
    friend class KELTEST_tagged_objectFactory;
    KELTEST_tagged_object(int memory_kind, void *data);
    // Not virtual: a derived class that declares its own init_make_one hides this one, so each
    // factory runs the version visible from the class it makes.
    void init_make_one(int n);
    void log();
    void set_id_member(int value);

private:
    static OM::Object *CreateKELTEST_tagged_objectCallback(void *memory, int kind, void *data);
    static std::size_t SizeOfKELTEST_tagged_objectCallback(void *);
    static OM::ClassRegistrant *make_registrant();
    static OM::ClassRegistrant *const registrant;

    KELTEST_subobject *my_subobject;
    int id;
};

// Mirror of KELTEST_tagged_object for the OM++ family, named by pointer; it declares its two
// attribute ids in the other order, which changes nothing about them.
class KEL_API KELTEST_tagged_ompp_object : public OM::TaggedObject {
public:
    static int &ThisClassId;
    static OM::AttributeId idAttId;
    static OM::AttributeId my_subobjectAttId;

    ~KELTEST_tagged_ompp_object() override;
    char *ask_journal_class_name() const override;
    virtual int get_id();
    // Raises 3520022 when the object has no sub-object.
    virtual int get_subobject_id();
    virtual KELTEST_subobject_ompp *get_subobject();
    virtual void new_subobject();

protected:
    friend class KELTEST_tagged_ompp_objectFactory;
    KELTEST_tagged_ompp_object(int memory_kind, void *data);
    void init_make_one(int n);
    void log();
    void set_id_member(int value);

private:
    static OM::Object *CreateKELTEST_tagged_ompp_objectCallback(void *memory, int kind, void *data);
    static std::size_t SizeOfKELTEST_tagged_ompp_objectCallback(void *);
    static OM::ClassRegistrant *make_registrant();
    static OM::ClassRegistrant *const registrant;

    KELTEST_subobject_ompp *my_subobject;
    int id;
};

// Adds the attributes i and d to the plain tagged object, each with its own attribute id;
// subclasses keep these fields and change only get_type and add a divide method.
class KEL_API KELTEST_tagged2_object : public KELTEST_tagged_object {
public:
    static int &ThisClassId;
    static OM::AttributeId iAttId;
    static OM::AttributeId dAttId;

    ~KELTEST_tagged2_object() override;
    char *ask_journal_class_name() const override;
    // Both in 32-bit two's complement, as the platform's int arithmetic.
    virtual int negate_and_add_id(int x); // get_id() - x
    // Worked numbers: with id 5, negate_and_add_id(7) gives -2 and add_to_id(7) gives 12; with id
    // 1, add_to_id(2147483647) wraps to -2147483648.
    virtual int add_to_id(int x);         // x + get_id()
    virtual int get_type() const;         // 0
    // set_attributes stores both values; get_attributes hands them back through the two pointers,
    // which are written, not read.
    virtual void set_attributes(int i, double d);
    virtual void get_attributes(int *i, double *d) const;

protected:
    friend class KELTEST_tagged2_objectFactory;
    KELTEST_tagged2_object(int memory_kind, void *data);
    // Hides KELTEST_tagged_object::init_make_one for this class and for subclasses that declare
    // none.
    void init_make_one(int n);

private:
    static OM::Object *CreateKELTEST_tagged2_objectCallback(void *memory, int kind, void *data);
    static std::size_t SizeOfKELTEST_tagged2_objectCallback(void *);
    static OM::ClassRegistrant *make_registrant();
    static OM::ClassRegistrant *const registrant;

    double d;
    int i;
};

// OM++ counterpart of KELTEST_tagged2_object, with the same extra fields, attribute ids and
// methods.
class KEL_API KELTEST_tagged2_ompp_object : public KELTEST_tagged_ompp_object {
public:
    static int &ThisClassId;
    static OM::AttributeId iAttId;
    static OM::AttributeId dAttId;

    ~KELTEST_tagged2_ompp_object() override;
    char *ask_journal_class_name() const override;
    virtual int negate_and_add_id(int x);
    virtual int add_to_id(int x);
    virtual int get_type() const;
    virtual void set_attributes(int i, double d);
    virtual void get_attributes(int *i, double *d) const;

protected:
    friend class KELTEST_tagged2_ompp_objectFactory;
    KELTEST_tagged2_ompp_object(int memory_kind, void *data);
    void init_make_one(int n);

private:
    static OM::Object *CreateKELTEST_tagged2_ompp_objectCallback(void *memory, int kind,
                                                                 void *data);
    static std::size_t SizeOfKELTEST_tagged2_ompp_objectCallback(void *);
    static OM::ClassRegistrant *make_registrant();
    static OM::ClassRegistrant *const registrant;

    double d;
    int i;
};

// Declares no fields or attribute ids of its own, so its stored state is exactly that of
// KELTEST_tagged2_object.
class KEL_API KELTEST_tagged2b_object : public KELTEST_tagged2_object {
public:
    static int &ThisClassId;

    ~KELTEST_tagged2b_object() override;
    char *ask_journal_class_name() const override;
    int get_type() const override; // 1
    // x times the double nearest 0.1 (a product, not a quotient).
    virtual double divide_by_10(int x);

protected:
    friend class KELTEST_tagged2b_objectFactory;
    KELTEST_tagged2b_object(int memory_kind, void *data);

private:
    static OM::Object *CreateKELTEST_tagged2b_objectCallback(void *memory, int kind, void *data);
    static std::size_t SizeOfKELTEST_tagged2b_objectCallback(void *);
    static OM::ClassRegistrant *make_registrant();
    static OM::ClassRegistrant *const registrant;
};

// OM++ counterpart of KELTEST_tagged2b_object: no own state, type code 1 and a divide_by_10
// method.
class KEL_API KELTEST_tagged2b_ompp_object : public KELTEST_tagged2_ompp_object {
public:
    static int &ThisClassId;

    ~KELTEST_tagged2b_ompp_object() override;
    char *ask_journal_class_name() const override;
    int get_type() const override; // 1
    virtual double divide_by_10(int x);

protected:
    friend class KELTEST_tagged2b_ompp_objectFactory;
    KELTEST_tagged2b_ompp_object(int memory_kind, void *data);

private:
    static OM::Object *CreateKELTEST_tagged2b_ompp_objectCallback(void *memory, int kind,
                                                                  void *data);
    static std::size_t SizeOfKELTEST_tagged2b_ompp_objectCallback(void *);
    static OM::ClassRegistrant *make_registrant();
    static OM::ClassRegistrant *const registrant;
};

// The third type code of the OM++ family; like 2b it adds no fields, only get_type and a divide
// method.
class KEL_API KELTEST_tagged2c_ompp_object : public KELTEST_tagged2_ompp_object {
public:
    static int &ThisClassId;

    ~KELTEST_tagged2c_ompp_object() override;
    char *ask_journal_class_name() const override;
    int get_type() const override; // 2
    // x times the double nearest 1/30.
    virtual double divide_by_30(int x);

protected:
    friend class KELTEST_tagged2c_ompp_objectFactory;
    KELTEST_tagged2c_ompp_object(int memory_kind, void *data);

private:
    static OM::Object *CreateKELTEST_tagged2c_ompp_objectCallback(void *memory, int kind,
                                                                  void *data);
    static std::size_t SizeOfKELTEST_tagged2c_ompp_objectCallback(void *);
    static OM::ClassRegistrant *make_registrant();
    static OM::ClassRegistrant *const registrant;
};

// Factories: a new object of the class, initialised (null when the object
// manager could not make one).
class KEL_API KELTEST_tagged_objectFactory {
public:
    // Each make_one returns a pointer typed as the exact class it makes, so callers need no cast,
    // but every result must be checked for null first.
    static KELTEST_tagged_object *make_one(int n);
};
class KEL_API KELTEST_tagged_ompp_objectFactory {
public:
    static KELTEST_tagged_ompp_object *make_one(int n);
};
class KEL_API KELTEST_tagged2_objectFactory {
public:
    static KELTEST_tagged2_object *make_one(int n);
};
class KEL_API KELTEST_tagged2_ompp_objectFactory {
public:
    static KELTEST_tagged2_ompp_object *make_one(int n);
};
class KEL_API KELTEST_tagged2b_objectFactory {
public:
    // KELTEST_tagged2b_object declares no init_make_one, so initialisation from this factory goes
    // through KELTEST_tagged2_object's version.
    static KELTEST_tagged2b_object *make_one(int n);
};
class KEL_API KELTEST_tagged2b_ompp_objectFactory {
public:
    static KELTEST_tagged2b_ompp_object *make_one(int n);
};
class KEL_API KELTEST_tagged2c_ompp_objectFactory {
public:
    // The only way to make a 2c object, as the class exists in the OM++ family alone.
    static KELTEST_tagged2c_ompp_object *make_one(int n);
};

} // namespace Orv

#endif
