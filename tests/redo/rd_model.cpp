// The implementations behind the redo test bindings.
#include "rd_model.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing_om.h"
#include "bindings/rd_block.hpp"
#include "bindings/rd_cursor.hpp"
#include "bindings/rd_session.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/execute.h"
#include "kelcore/property_framework.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/string_substitutions.hpp"

namespace {

// The dynamic_cast gives nullptr if the object behind the session tag is not a SidObject.
basalt_test::SidObject *session_object() {
    return dynamic_cast<basalt_test::SidObject *>(fake_host::ObjectOf(fake_host::SessionTag()));
}

// sizeof kBlockPrefix - 1 is 5, the prefix length without its terminator; adding it to a name
// skips to the digits, so "Block12" gives "12".
constexpr char kBlockPrefix[] = "Block";

// A block answers the number in its name as the property "Number".
class BlockOwner : public Orv::Kel::TaggedObjectPropertyOwner {
public:
    // Answers only "Number", and only for tags kept in rd_model().names; any other name or object
    // gets nullptr.
    Orv::Property::Value *GetProperty(Orv::OM::Object *object, const char *name) const override {
        auto found = rd_model().names.find(OM_ask_object_tag(object));
        if (std::strcmp(name, "Number") != 0 || found == rd_model().names.end())
            return nullptr;
        // "Block12" gives std::atoi("12"), so the property is 12.
        const char *number = found->second.c_str() + sizeof kBlockPrefix - 1;
        return new Orv::Property::Integer(std::atoi(number));
    }
};

// The number of every "Block<n>" in a label is that block's number.
void find_block_names(Orv::Kel::StringSubstitutions &substitutions) {
    // Every occurrence of every known block name is marked, so one label can name several blocks.
    const char *text = substitutions.GetOriginalString();
    for (const auto &entry : rd_model().names) {
        const std::string &name = entry.second;
        // The search restarts one character past each match, so no occurrence is skipped.
        for (const char *at = std::strstr(text, name.c_str()); at != nullptr;
             at = std::strstr(at + 1, name.c_str())) {
            // A digit after the match means a longer name. "Block1" inside "Block12" is skipped,
            // and "Block12" is matched on its own entry.
            const char after = at[name.size()];
            if (after >= '0' && after <= '9')
                continue;
            const char *number = name.c_str() + sizeof kBlockPrefix - 1;
            // The offset is where the digits start in the text. In "move Block3", at - text is 5,
            // so the offset is 10.
            KEL_substitute_property_var(substitutions,
                                        static_cast<int>(at - text) + sizeof kBlockPrefix - 1,
                                        number, entry.first, "Number");
        }
    }
}

// Registration runs only once per process, however many blocks are made. The owner is static, so
// the pointer handed to the mapper stays valid.
void register_block_class() {
    static bool done = false;
    if (done)
        return;
    done = true;
    static BlockOwner owner;
    Orv::Kel::PropertyMapper::RegisterPropertyOwner("RdBlock", &owner);
    KEL_register_substitution_fn("RdBlock", find_block_names);
}

} // namespace

RdModel &rd_model() {
    static RdModel model;
    return model;
}

unsigned rd_session_tag() { return fake_host::SessionTag(); }

// The class is registered before the first block exists. The counter is pre-incremented, so the
// first block is "Block1". The session child entry lets the session find the block by name, and
// the names entry lets the property and substitution code find it.
unsigned rd_make_block() {
    register_block_class();
    basalt_test::SidObject *block = basalt_test::MakeSidObject("RdBlock");
    const std::string name = kBlockPrefix + std::to_string(++rd_model().blocks_made);
    block->config().has_sid = true;
    block->config().sid = name;
    block->config().context = session_object();
    session_object()->config().children.emplace_back(block, name);
    const unsigned tag = OM_ask_object_tag(block);
    rd_model().names[tag] = name;
    return tag;
}

void rd_rename_in_session(const std::string &name, unsigned tag) {
    auto &children = session_object()->config().children;
    // Every child with this name is dropped, so the name ends up bound to at most one object.
    for (auto it = children.begin(); it != children.end();) {
        if (it->second == name)
            it = children.erase(it);
        else
            ++it;
    }
    // A tag of 0 leaves the name unbound in the session.
    if (tag == 0)
        return;
    auto *object = dynamic_cast<basalt_test::SidObject *>(fake_host::ObjectOf(tag));
    object->config().sid = name;
    object->config().context = session_object();
    children.emplace_back(object, name);
    rd_model().names[tag] = name;
}

RdCursorHandle *rd_make_cursor() {
    // The vector is static and never cleared, so handed-out pointers stay valid for the whole
    // test.
    static std::vector<std::unique_ptr<RdCursorHandle>> cursors;
    cursors.push_back(std::make_unique<RdCursorHandle>());
    return cursors.back().get();
}

int WJX_RDSESSION_set_undo_mark(const char *, int *mark) {
    *mark = fake_host::SetUndoMark();
    return 0;
}

int WJX_RDSESSION_set_undo_mark_name(int) { return rd_model().mark_name_status; }

int WJX_RDSESSION_new_block(unsigned *block) {
    *block = rd_make_block();
    return 0;
}

int WJX_RDSESSION_new_cursor(RdCursorHandle **cursor) {
    *cursor = rd_make_cursor();
    return 0;
}

// throw_other is checked first, then fault, then the status override.
int WJX_RDSESSION_status(int code) {
    if (rd_model().throw_other)
        throw 42;
    if (rd_model().fault)
        fake_host::RealFault();
    return rd_model().override_status ? rd_model().status : code;
}

int WJX_RDSESSION_run_journal(const char *file) {
    std::string session = std::to_string(fake_host::SessionTag());
    char *argv[] = {session.data()};
    // status starts at -1, and whatever the run leaves there is recorded in run_statuses before
    // the info is freed.
    KEL_execute_error_info_s info{-1, 0, nullptr, nullptr};
    const int code = KEL_execute_with_args(file, 1, argv, 1, true, &info);
    rd_model().run_statuses.push_back(info.status);
    KEL_execute_error_info_free(&info);
    return code;
}

int WJX_RDBLOCK_move(unsigned block, int by) {
    OM_check_tag_class(__FILE__, __LINE__, block, Orv::OM::TaggedObjectClassId);
    // The map's operator[] starts an unseen block at 0, so moves add up. Two moves of 3 give 6.
    rd_model().positions[block] += by;
    return 0;
}

int WJX_RDBLOCK_label(unsigned block, const char *text) {
    OM_check_tag_class(__FILE__, __LINE__, block, Orv::OM::TaggedObjectClassId);
    // A null text is stored as the empty string.
    rd_model().labels[block] = text != nullptr ? text : "";
    return 0;
}

int WJX_RDBLOCK_shift(unsigned block, int by) { return WJX_RDBLOCK_move(block, by); }

// Returns 1 when the tag is not a SidObject. Part names are counted per block ("Part1", "Part2",
// ...) and are not added to names, so parts have no "Number" property.
int WJX_RDBLOCK_add_part(unsigned block) {
    auto *owner = dynamic_cast<basalt_test::SidObject *>(fake_host::ObjectOf(block));
    if (owner == nullptr)
        return 1;
    std::vector<unsigned> &parts = rd_model().parts[block];
    basalt_test::SidObject *part = basalt_test::MakeSidObject("RdBlock");
    const std::string name = "Part" + std::to_string(parts.size() + 1);
    part->config().has_sid = true;
    part->config().sid = name;
    part->config().context = owner;
    owner->config().children.emplace_back(part, name);
    parts.push_back(OM_ask_object_tag(part));
    return 0;
}

int WJX_RDCURSOR_dispose(RdCursorHandle *cursor) {
    cursor->disposed = true;
    return 0;
}

int WJX_RDCURSOR_step(RdCursorHandle *cursor, int by) {
    cursor->steps += by;
    // The steps are kept both on the handle and in the model, keyed by the handle's address.
    rd_model().cursor_steps[cursor] += by;
    return 0;
}
