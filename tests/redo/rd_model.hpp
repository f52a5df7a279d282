// The objects behind the redo test bindings: blocks (tagged objects named
// "Block<n>" in the order they were made, found by that name in the
// session) and cursors (transient handles).
#ifndef KELCORE_TESTS_REDO_RD_MODEL_HPP
#define KELCORE_TESTS_REDO_RD_MODEL_HPP

#include <map>
#include <string>
#include <vector>

struct RdCursorHandle {
    int steps = 0;
    bool disposed = false;
};

struct RdModel {
    std::map<unsigned, std::string> names;
    std::map<unsigned, int> positions;
    std::map<unsigned, std::string> labels;
    std::map<const RdCursorHandle *, int> cursor_steps;
    // The parts made inside each block, in the order they were made.
    std::map<unsigned, std::vector<unsigned>> parts;
    int blocks_made = 0;
    // When set, Status answers this instead of its code; SetUndoMarkName
    // answers mark_name_status.
    bool override_status = false;
    int status = 0;
    int mark_name_status = 0;
    // When set, Status throws an exception outside the standard hierarchy.
    bool throw_other = false;
    // When set, Status faults for real.
    bool fault = false;
    // The status of each managed journal RunJournal ran.
    std::vector<int> run_statuses;
};
RdModel &rd_model();

// The session object, the this-accessor of RdSession.
unsigned rd_session_tag();
// A new block in the session (outside any journalled call).
unsigned rd_make_block();
// Makes the session find another object under a block's name, or none.
void rd_rename_in_session(const std::string &name, unsigned tag);
// Cursors stay allocated until the test ends, so that a disposed one can
// still be looked at.
RdCursorHandle *rd_make_cursor();

#endif
