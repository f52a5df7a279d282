// Where the journal meets other subsystems: the autotest test log, the
// statement writer's argument writers, journal variables, the id-class
// creators and the host's history mode. Each is a plain function named for
// what it does. The test-log functions call the autotest module; the others
// answer, until their subsystem exists, as if it had nothing to add (no
// variable known, nothing written), and the issue that builds the subsystem
// replaces the body, or moves the function into its own file and drops it
// here.
//
// The per-journal tables of other subsystems are emptied at every start of
// recording by reset steps that those subsystems add themselves.
#ifndef KELCORE_ENGINE_JOURNAL_SEAMS_HPP
#define KELCORE_ENGINE_JOURNAL_SEAMS_HPP

#include "kelcore/export.h"
#include "kelcore/records.hpp"

namespace Orv {
namespace Kel {
class IdClassObjectCreator;
} // namespace Kel
} // namespace Orv

// ---- autotest test log ----
KEL_INTERNAL bool kel_autotest_enabled();
// Autotest is on and its XML stream is active: comments become log lines.
KEL_INTERNAL bool kel_autotest_xml_stream_active();
KEL_INTERNAL bool kel_autotest_monitoring_update();
// New persistent copies of the log names that the caller frees, or null.
KEL_INTERNAL char *kel_autotest_new_log_name();
KEL_INTERNAL char *kel_autotest_master_log_name();
KEL_INTERNAL void kel_autotest_set_new_log_name(const char *spec, bool file_part_only,
                                                const char *suffix);
KEL_INTERNAL void kel_autotest_set_master_log_name(const char *spec, bool file_part_only,
                                                   const char *suffix);
// Opens the library's own test output; raises when the file cannot be opened.
KEL_INTERNAL void kel_autotest_set_output_file(const char *path, int version);
// The pass run when a journal closes: prints the journaled objects between
// undo marks and closes the test output.
KEL_INTERNAL void kel_autotest_print_at_close();

// ---- statement writer and journal variables ----
KEL_INTERNAL void kel_write_in_argument(Argument &argument);
KEL_INTERNAL void kel_write_out_argument(Argument &argument, bool after_error);
KEL_INTERNAL void kel_declare_output_variable(Argument &argument);
// The journal variable of a tag, or code that finds it: new persistent
// strings the caller frees, or null.
KEL_INTERNAL char *kel_lookup_tag_variable(unsigned tag);
KEL_INTERNAL char *kel_ask_tag_expression(unsigned tag);

// ---- id-class creators ----
KEL_INTERNAL unsigned kel_id_class_owning_object(Orv::Kel::IdClassObjectCreator *creator);
KEL_INTERNAL const char *kel_id_class_method(Orv::Kel::IdClassObjectCreator *creator);
// A storage-manager string the caller frees, or null.
KEL_INTERNAL char *kel_id_class_method_args(Orv::Kel::IdClassObjectCreator *creator, int value);

// ---- host hooks ----
KEL_INTERNAL bool kel_host_history_mode(const void *part);

// ---- per-journal reset ----
namespace Orv {
namespace Kel {
namespace internal {
constexpr int kJournalResetSteps = 8;
} // namespace internal
} // namespace Kel
} // namespace Orv
// Adds an emptying function to one of the eight ordered reset steps.
KEL_INTERNAL void kel_add_journal_reset_step(int step, void (*fn)());
// Runs the reset steps in order (at every start of recording).
KEL_INTERNAL void kel_reset_journal();

#endif
