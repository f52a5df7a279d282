// Bodies of the journal's seams (see the header), and the ordered reset.
#include "engine/journal/journal_seams.hpp"

#include <vector>

#include "basalt/error.h"
#include "kelcore/autotest.hpp"
#include "kelcore/test_print.hpp"
#include "kelcore/types.hpp"

bool kel_autotest_enabled() { return Orv::Kel::Autotest::IsEnabled(); }
bool kel_autotest_xml_stream_active() {
    return Orv::Kel::Autotest::IsEnabled() && KEL_IsAutotestXMLStreamActive();
}
bool kel_autotest_monitoring_update() { return Orv::Kel::Autotest::IsMonitoringUpdate(); }
char *kel_autotest_new_log_name() { return Orv::Kel::Autotest::GetNewXMLFilename(); }
char *kel_autotest_master_log_name() { return Orv::Kel::Autotest::GetMasterXMLFilename(); }
void kel_autotest_set_new_log_name(const char *spec, bool file_part_only, const char *suffix) {
    Orv::Kel::Autotest::SetNewXMLFilename(spec, file_part_only, suffix);
}
void kel_autotest_set_master_log_name(const char *spec, bool file_part_only, const char *suffix) {
    Orv::Kel::Autotest::SetMasterXMLFilename(spec, file_part_only, suffix);
}
void kel_autotest_set_output_file(const char *path, int version) {
    KEL_test_set_output_file(path, version);
}
// The printing of the journaled objects between undo marks belongs to the
// object printer; until it exists the pass only closes the test output.
void kel_autotest_print_at_close() {
    if (Orv::Kel::Autotest::IsEnabled())
        KEL_test_close_output_file();
}

// kel_declare_output_variable, kel_lookup_tag_variable and
// kel_ask_tag_expression live with the journal variables.

// A missing creator writes the null object with an empty call rather than
// crash the statement.
unsigned kel_id_class_owning_object(Orv::Kel::IdClassObjectCreator *creator) {
    return creator != nullptr ? creator->GetCreatorOwningObject() : 0;
}
const char *kel_id_class_method(Orv::Kel::IdClassObjectCreator *creator) {
    return creator != nullptr ? creator->GetCreatorMethod() : nullptr;
}
char *kel_id_class_method_args(Orv::Kel::IdClassObjectCreator *creator, int value) {
    return creator != nullptr ? creator->GetCreatorMethodArgs(value) : nullptr;
}

bool kel_host_history_mode(const void *) { return false; }

namespace {

// Built on first use and never destroyed: static initialisers of other files
// may add their steps before this file's statics exist.
std::vector<void (*)()> *reset_steps() {
    static auto *steps = new std::vector<void (*)()>[Orv::Kel::internal::kJournalResetSteps];
    return steps;
}

} // namespace

void kel_add_journal_reset_step(int step, void (*fn)()) {
    if (step < 1 || step > Orv::Kel::internal::kJournalResetSteps || fn == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "bad journal reset step %d", step);
        return;
    }
    reset_steps()[step - 1].push_back(fn);
}

void kel_reset_journal() {
    std::vector<void (*)()> *steps = reset_steps();
    for (int step = 0; step < Orv::Kel::internal::kJournalResetSteps; ++step) {
        for (void (*fn)() : steps[step])
            fn();
    }
}
