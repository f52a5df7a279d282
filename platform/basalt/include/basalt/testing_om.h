// Test hooks of the object manager: tags, deletion and restore, tag events,
// files and handles, the undo log, printed objects, extra test classes and
// two ready-made configurable classes. Not for production callers.
#ifndef BASALT_TESTING_OM_H
#define BASALT_TESTING_OM_H

#include <string>
#include <utility>
#include <vector>

#include "basalt/export.h"
#include "basalt/om.hpp"

namespace basalt_test {

// ---- objects and tags -------------------------------------------------------

// Destroys every object except roots and meta-objects (live and deleted, no
// events), forgets printed objects and saved undo bytes, and lets the next
// tag be first_tag (or the tag after the highest one still in use, when that
// is higher). Answers the next tag.
BASALT_API unsigned ResetObjects(unsigned first_tag = 1);
// The next new tag takes this number, when no object has it (deleted objects
// keep theirs until purged). False when the tag is in use.
BASALT_API bool ReuseTag(unsigned tag);
// OM_delete_object of the tag's object; false for a dead tag.
BASALT_API bool DeleteTag(unsigned tag);
// Brings a deleted object back with its old tag (event 3), together with the
// deleted sub-objects it owns. False when the tag is not a deleted one.
BASALT_API bool RestoreTag(unsigned tag);
// Destroys the deleted objects; their tags become free for ReuseTag. Each
// tag is then announced as purged (event 4).
BASALT_API void PurgeDeleted();
BASALT_API int DeletedCount();
BASALT_API bool IsDeleted(const Orv::OM::Object *object);
// Runs the registered tag-event callbacks as the object manager would.
BASALT_API void FireTagEvent(int event, unsigned tag);
BASALT_API void ClearTagEventCallbacks();
BASALT_API void SetNewlyCreated(Orv::OM::Object *object, bool newly_created);

// ---- files and handles ------------------------------------------------------

// Puts a live tag in the file of that name in data manager "RM" (made when
// missing) with the given sub-file id. False for a dead tag or a null name.
BASALT_API bool AssignFile(unsigned tag, const char *name, int sub_file_id);
// The file of that name in the data manager (made when missing); 0 for an
// unknown data manager.
BASALT_API int MakeFile(int dm, const char *name);

// ---- undo log, undo bytes, printing -------------------------------------------

// How often OM__log ran for the object.
BASALT_API int LogCount(const Orv::OM::Object *object);
// An undo mark: every object's logged flag is cleared.
BASALT_API void ClearLoggedFlags();

struct SavedUndoBytes {
    const void *address;
    std::vector<unsigned char> bytes;
};
BASALT_API std::vector<SavedUndoBytes> SavedUndo();
BASALT_API void ClearSavedUndo();

struct PrintedObject {
    const Orv::OM::Object *object;
    bool full; // OM_error_print_object_in_full
};
// Objects given to OM_error_print_object*, OM_print_object, in order.
BASALT_API std::vector<PrintedObject> PrintedObjects();
BASALT_API void ClearPrintedObjects();

// ---- test classes -------------------------------------------------------------

// Registers a class of that full name under a parent (full or short name)
// in schema "BASALT_TEST", for names such as "WJX_BUILDER" or
// "Orv::ZYTL_node". Objects of it are SidObjects when the parent is a tagged
// class and SubObjs when it is another methodic class; other parents give a
// class without objects. Answers the class id, or -1 for an unknown parent.
BASALT_API int RegisterTestClass(const char *name, const char *parent);

// What the configurable classes answer to the library's questions.
struct SidConfig {
    bool has_journal_class = false;
    std::string journal_class;
    bool has_sid = false;
    std::string sid;
    Orv::OM::MethodicObject *context = nullptr;
    std::vector<std::pair<const Orv::OM::MethodicObject *, std::string>> children;
};

// A tagged object ("basalt_test::SidObject") with a configurable journal
// class name, sid, sid context and table of child sids. Attributes: "owned"
// (an owning sub-object pointer), "value" (int), "label" (string).
class BASALT_API SidObject : public Orv::OM::TaggedObject {
public:
    static Orv::OM::AttributeId ownedAttId;
    static Orv::OM::AttributeId valueAttId;
    static Orv::OM::AttributeId labelAttId;

    ~SidObject() override;
    SidConfig &config() { return m_config; }
    Orv::OM::Object *owned() const { return m_owned; }
    int value() const { return m_value; }
    const char *label() const { return m_label; }

    char *ask_journal_class_name() const override;
    Orv::OM::MethodicObject *ask_sid_context() const override;
    char *ask_sid() const override;
    char *ask_sid_of_object(const Orv::OM::MethodicObject *child) const override;
    Orv::OM::MethodicObject *ask_object_of_sid(const char *sid) const override;

protected:
    SidObject(int memory_kind, void *data);

private:
    friend struct TestClassAccess;
    Orv::OM::Object *m_owned;
    int m_value;
    char *m_label;
    SidConfig m_config;
};

// A sub-object ("basalt_test::SubObj") with the same configurable answers
// and an int attribute "value".
class BASALT_API SubObj : public Orv::OM::SubObject {
public:
    static Orv::OM::AttributeId valueAttId;

    ~SubObj() override;
    SidConfig &config() { return m_config; }
    int value() const { return m_value; }

    char *ask_journal_class_name() const override;
    Orv::OM::MethodicObject *ask_sid_context() const override;
    char *ask_sid() const override;
    char *ask_sid_of_object(const Orv::OM::MethodicObject *child) const override;
    Orv::OM::MethodicObject *ask_object_of_sid(const char *sid) const override;

protected:
    SubObj(int memory_kind, void *data);

private:
    friend struct TestClassAccess;
    int m_value;
    SidConfig m_config;
};

// Class ids of the two classes (registered on first use).
BASALT_API int SidObjectClassId();
BASALT_API int SubObjClassId();
// New objects of them; a journal class name when not null.
BASALT_API SidObject *MakeSidObject(const char *journal_class = nullptr);
BASALT_API SubObj *MakeSubObj(const char *journal_class = nullptr);

} // namespace basalt_test

#endif
