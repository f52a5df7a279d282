// The printing passes of an autotest journal: at its close, at the end of a
// call that modified objects (validation mode 2) and on request. Each prints
// between the setting and the undoing of a host undo mark, so that property
// calls made while printing leave no trace in the model, and journals the
// same mark steps so that a replay prints at the same points.
#include <set>
#include <string>
#include <vector>

#include "autotest/object_printer.hpp"
#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "engine/call/fault_guard.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_reset.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/journal/language_fns.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/process_state.hpp"
#include "engine/registry/chained_hash_map.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/emitter.h"
#include "kelcore/host_hooks.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/test_print.hpp"

namespace {

using Orv::Kel::Autotest;

struct PrintTables {
    PrintTables() { excluded.Init(2); }
    Orv::Kel::UnsignedHashSet excluded;
    // Membership of the modified objects, and the same tags in the order of
    // their first report.
    std::set<unsigned> modified;
    std::vector<unsigned> modified_order;
};

ProcessState<PrintTables> g_tables;

inline PrintTables &tables() { return *g_tables; }

void reset_excluded() {
    tables().excluded.Clear();
    tables().excluded.Init(2);
}

// The tables are made when the library loads, not inside the first call.
const bool g_reset_registered = [] {
    tables();
    kel_add_journal_reset_step(5, reset_excluded);
    return true;
}();

const char kRule[] = "---------------------------------------------------------------";

enum class MarkStatement { Declare, Set };

// One pass: the mark statement, the mark, each tag printed, then the mark
// undone and deleted with their statements. The mark is undone and deleted
// also when a print raises or faults; then the error goes on.
template <class PrintEach>
void run_undo_mark_pass(const char *variable, const char *mark_name, MarkStatement statement,
                        PrintEach print_each) {
    if (statement == MarkStatement::Declare)
        kel_language().DeclareUndoMark(variable, mark_name);
    else
        kel_language().WriteSetUndoMark(variable, mark_name);
    const int mark = Orv::Kel::Undo::SetMark();
    auto finish = [&] {
        Orv::Kel::Undo::UndoToMark(mark);
        kel_language().WriteUndoToMark(variable, mark_name);
        Orv::Kel::Undo::DeleteMark(mark);
        kel_language().WriteDeleteUndoMark(variable, mark_name);
    };
    try {
        // The printing runs the host's print functions: a fault in them is
        // raised as an error here, where the mark can still be undone and
        // deleted, instead of jumping past the pass.
        Orv::Kel::internal::RunHostCode("the printing of an undo-mark pass", print_each);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace

void kel_autotest_print_tag(unsigned tag) {
    const Orv::Kel::internal::TagVariable *entry = Orv::Kel::internal::tag_variable_entry(tag);
    if (entry == nullptr || tables().excluded.Contains(tag))
        return;
    // The entry may move while the object is printed.
    const std::string variable = entry->name;
    const bool is_interface = entry->klass != nullptr && entry->klass->is_interface != 0;
    auto *object = static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
    if (object == nullptr) {
        ERROR_note(__FILE__, __LINE__, "Tag %u of %s has no object; not printed\n", tag,
                   variable.c_str());
        return;
    }
    auto *methodic = dynamic_cast<Orv::OM::MethodicObject *>(object);
    // The host's code, in the middle of a printing pass: a fault in it is
    // raised as an error, which ends the pass as any error does.
    char *type = methodic != nullptr
                     ? Orv::Kel::internal::RunHostCode(
                           "ask_journal_class_name",
                           [methodic] { return methodic->ask_journal_class_name(); })
                     : nullptr;
    ERROR_lprintf("autotest_print %s (type %s), is_interface = %d\n", variable.c_str(),
                  type != nullptr ? type : "(null)", is_interface ? 1 : 0);
    try {
        KEL_test_print_tag_of_class(tag, type, variable.c_str(), kel_journal_line());
    } catch (...) {
        SM_free(type);
        throw;
    }
    SM_free(type);
    kel_language().WritePrintTestData(variable.c_str(), is_interface);
}

void kel_autotest_print_at_close() {
    if (!Autotest::IsEnabled())
        return;
    try {
        if (Autotest::GetValidationMode() != Orv::Kel::AutotestMode::NoPrinting) {
            const std::vector<unsigned> tags = Orv::Kel::internal::journalled_tags().InOrder();
            run_undo_mark_pass("autotestUndoMarkId", "AutotestUndoMark", MarkStatement::Declare,
                               [&tags] {
                                   for (unsigned tag : tags) {
                                       if (tag != 0)
                                           kel_autotest_print_tag(tag);
                                   }
                               });
        }
    } catch (...) {
        // The print's own error is the one raised; a log that could not be
        // written is said in the system log all the same.
        try {
            KEL_test_close_output_file();
        } catch (...) {
        }
        throw;
    }
    KEL_test_close_output_file();
}

void kel_clear_modified_objects() {
    // Cleared at every call's start and end: clearing an empty hash set
    // still sweeps its buckets.
    if (tables().modified_order.empty())
        return;
    tables().modified.clear();
    tables().modified_order.clear();
}

void kel_print_modified_objects() {
    PrintTables &t = tables();
    if (t.modified_order.empty() || !kel_should_write_journal() || !Autotest::IsEnabled() ||
        Autotest::GetValidationMode() != Orv::Kel::AutotestMode::PrintAfterEachCall) {
        kel_clear_modified_objects();
        return;
    }
    const std::vector<unsigned> tags = t.modified_order;
    kel_clear_modified_objects();
    KEL_comment("%s\n", kRule);
    KEL_comment("Objects modified in update\n");
    auto close_frame = [] {
        KEL_comment("End objects modified in update\n");
        KEL_comment("%s\n\n", kRule);
    };
    try {
        run_undo_mark_pass("autotestUpdateUndoMarkId", "autotestUpdateUndoMark", MarkStatement::Set,
                           [&tags] {
                               for (unsigned tag : tags)
                                   kel_autotest_print_tag(tag);
                           });
    } catch (...) {
        close_frame();
        throw;
    }
    close_frame();
}

void KEL_exclude_from_autotest_print(unsigned tag) {
    if (KEL_is_recording() && Autotest::IsEnabled())
        tables().excluded.Insert(tag);
}

void KEL_log_object_updated(Orv::OM::MethodicObject *object) {
    if (object == nullptr || !kel_should_write_journal())
        return;
    const unsigned tag = OM_ask_object_tag(object);
    if (tag == 0 || Orv::Kel::internal::tag_variable_entry(tag) == nullptr)
        return;
    if (tables().modified.insert(tag).second)
        tables().modified_order.push_back(tag);
}

void KEL_JournalPrintTestData(int count, unsigned *tags) {
    if (!Autotest::IsEnabled())
        return;
    const std::vector<unsigned> given =
        tags != nullptr && count > 0 ? std::vector<unsigned>(tags, tags + count)
                                     : std::vector<unsigned>();
    run_undo_mark_pass("validateUndoMarkId", "ValidateUndoMark", MarkStatement::Set, [&given] {
        for (unsigned tag : given) {
            if (tag == 0)
                continue;
            if (TAG_ask_pointer_of_tag(tag) == nullptr) {
                ERROR_note(__FILE__, __LINE__, "Tag %u has no object; not printed\n", tag);
                continue;
            }
            // A tag the journal never named gets its expression first.
            if (Orv::Kel::internal::tag_variable_entry(tag) == nullptr)
                SM_free(kel_ask_tag_expression(nullptr, tag));
            kel_autotest_print_tag(tag);
        }
    });
}
