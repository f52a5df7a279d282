// Data managers, files, roots and the handle information of tags (the file
// of a tag and its sub-file id within that file).
#include "basalt/error.h"
#include "basalt/om.hpp"
#include "om_state.hpp"

using Orv::OM::Object;
using Orv::OM::ObjectAccess;
using Orv::OM::RootObject;

namespace basalt_om {

namespace {

// File ids are one-based positions in state().files, so 0, negatives and ids past the end give
// null; with three files, id 3 maps to files[2] and id 4 to null.
FileInfo *find_file(int file) {
    State &s = state();
    if (file <= 0 || static_cast<std::size_t>(file) > s.files.size())
        return nullptr;
    return &s.files[static_cast<std::size_t>(file - 1)];
}

// An entry marked deleted counts as absent here, so every handle query that uses this answers 0
// for the tag of a deleted object.
TagInfo *live_tag(unsigned tag) {
    State &s = state();
    TagInfo *info = s.tags.find(tag);
    return info == nullptr || info->deleted ? nullptr : info;
}

} // namespace

// Data-manager ids are one-based positions in the name list, and 0 means not found. The State
// constructor seeds "RM" and "OM", so those two answer 1 and 2 without creating anything. With
// create set, an unknown name is appended and its id is the new list size.
int data_manager(const std::string &name, bool create) {
    State &s = state();
    for (std::size_t i = 0; i < s.data_managers.size(); ++i)
        if (s.data_managers[i] == name)
            return static_cast<int>(i + 1);
    if (!create)
        return 0;
    s.data_managers.push_back(name);
    return static_cast<int>(s.data_managers.size());
}

// A file is keyed by its data manager and name together, so the same name under two managers makes
// two files. A new file starts handing out sub-file ids at 1. An unknown data manager yields 0 and
// creates nothing.
int establish_file(int dm, const std::string &name) {
    State &s = state();
    if (dm <= 0 || static_cast<std::size_t>(dm) > s.data_managers.size())
        return 0;
    for (std::size_t i = 0; i < s.files.size(); ++i)
        if (s.files[i].dm == dm && s.files[i].name == name)
            return static_cast<int>(i + 1);
    s.files.push_back(FileInfo{dm, name, 1});
    return static_cast<int>(s.files.size());
}

} // namespace basalt_om

namespace Orv {
namespace OM {

// Places this tagged object in the root's file and gives it the next sub-file id of that file, so
// the pair (file, sub_file) names it within the file. A dead or non-root root is reported, a null
// one is ignored, and in both cases nothing changes.
void TaggedObject::init_object(RootObject *root) {
    if (!root || !basalt_om::is_live(root) ||
        !IsSubClass(root->ask_class_id(), RootObjectClassId)) {
        if (root)
            ERROR_internal(__FILE__, __LINE__, "init_object with &%p, which is not a root",
                           static_cast<void *>(root));
        return;
    }
    basalt_om::TagInfo *t = basalt_om::live_tag(m_tag);
    basalt_om::FileInfo *f = basalt_om::find_file(root->ask_file());
    if (!t || !f)
        return;
    t->file = root->ask_file();
    // Sub-file ids only count up within a file: the first two objects placed in a new file get 1
    // and 2, and ids are not handed out again.
    t->sub_file = f->next_sub_file++;
}

} // namespace OM
} // namespace Orv

extern "C" {

int TAG_ask_dm_of_name(const char *name) {
    return name ? basalt_om::data_manager(name, false) : 0;
}

int OM_ask_tag_data_manager_id(void) {
    // Answers 1 as long as "RM" stays the first name State seeds.
    return basalt_om::data_manager("RM", true);
}

int TAG_establish_file(int dm, const char *name) {
    return name ? basalt_om::establish_file(dm, name) : 0;
}

// Unlike TAG_establish_file this never creates a file; it needs an exact (dm, name) match and does
// not check that dm exists.
int TAG_ask_file_id_of_filename_tol(int dm, const char *name) {
    if (!name)
        return 0;
    const basalt_om::State &s = basalt_om::state();
    for (std::size_t i = 0; i < s.files.size(); ++i)
        if (s.files[i].dm == dm && s.files[i].name == name)
            return static_cast<int>(i + 1);
    return 0;
}

const char *TAG_ask_filename_of_file_id(int file) {
    const basalt_om::FileInfo *f = basalt_om::find_file(file);
    return f ? f->name.c_str() : nullptr;
}

int TAG_ask_file_id_of_tag(unsigned tag) {
    const basalt_om::TagInfo *t = basalt_om::live_tag(tag);
    return t ? t->file : 0;
}

int TAG_ask_sub_file_id_of_tag(unsigned tag) {
    const basalt_om::TagInfo *t = basalt_om::live_tag(tag);
    return t ? t->sub_file : 0;
}

// The third argument is ignored. File 0 means no file and always answers 0. Every tag is scanned,
// and when several live tags share the pair, the lowest one wins.
unsigned TAG_ask_tag_of_handle_info_tol(int file, int sub_file_id, int) {
    if (file == 0)
        return 0;
    // The lowest live tag with that handle information.
    unsigned found = 0;
    basalt_om::state().tags.for_each([&](unsigned tag, const basalt_om::TagInfo &info) {
        if (!info.deleted && info.file == file && info.sub_file == sub_file_id &&
            (found == 0 || tag < found))
            found = tag;
    });
    return found;
}

// A head that is not a live object is reported and replaced by null rather than refusing the root.
// A file id not in the file list is stored as 0. Each root is appended to state().roots, which
// fixes the order OM_next_root_object walks.
RootObject *OM_create_root_object(Object *head, int file) {
    if (head && !basalt_om::is_live(head)) {
        ERROR_internal(__FILE__, __LINE__, "OM_create_root_object with head &%p, not an object",
                       static_cast<void *>(head));
        head = nullptr;
    }
    auto *root = static_cast<RootObject *>(
        basalt_om::create_object(Orv::OM::RootObjectClassId, 1, nullptr, false));
    if (!root)
        return nullptr;
    ObjectAccess::set_root(root, head, basalt_om::find_file(file) ? file : 0);
    basalt_om::state().roots.push_back(root);
    return root;
}

// Walks roots in creation order. A null argument starts the walk and first makes every schema's
// meta-object, so schema roots exist before the first one is returned. A pointer not in the list
// ends the walk with null.
RootObject *OM_next_root_object(RootObject *previous) {
    basalt_om::State &s = basalt_om::state();
    if (!previous) {
        basalt_om::materialise_schemas();
        return s.roots.empty() ? nullptr : s.roots.front();
    }
    for (std::size_t i = 0; i < s.roots.size(); ++i)
        if (s.roots[i] == previous)
            return i + 1 < s.roots.size() ? s.roots[i + 1] : nullptr;
    return nullptr;
}

Object *OM_ask_file_head(RootObject *root) {
    if (!basalt_om::is_live(root) ||
        !Orv::OM::IsSubClass(root->ask_class_id(), Orv::OM::RootObjectClassId))
        return nullptr;
    return root->ask_head();
}

} // extern "C"
