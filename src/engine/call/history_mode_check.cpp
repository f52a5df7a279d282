// The history-mode check. Creating or editing a feature gives a different
// model in history and history-free mode, so the first such call of a
// journal is preceded by a comment and a block that stops a playback in the
// other mode than the one recorded.
#include "engine/call/call_results.hpp"

#include <cxxabi.h>

#include <exception>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/sm.h"
#include "engine/journal/emitter.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/naming/property_variables.hpp"
#include "kelcore/emitter.h"
#include "kelcore/host_hooks.hpp"

namespace {

const char kHistoryModeComment[] = "Create or edit of a Feature is dependent on whether\n"
                                   "the part model is in History or History-Free Mode.  The\n"
                                   "following check is to inform the user that the mode the\n"
                                   "journal was recorded is different from the mode the journal\n"
                                   "is being played back.  The journal should be played back\n"
                                   "in the same mode it was recorded.\n"
                                   "\n"
                                   "Note: Create or edit of subsequent Features is\n"
                                   "mode dependent but this check is only added once per\n"
                                   "journaling session and the first time a Feature is\n"
                                   "created or edited.";

// The variable every back-end's check asks for the part's mode: the work
// part's, as the journal declares it when the host's work part is a Part.
const char kWorkPartVariable[] = "workPart";

const char kCheckLeftOut[] = "History-mode check left out: this journal declares no workPart "
                             "(no work part of class Part is set) to ask for the modeling mode.";

const void *subject_object(const Orv::Kel::Call &call) {
    if (call.subject_ptr != nullptr)
        return call.subject_ptr;
    return call.subject_tag != 0 ? TAG_ask_pointer_of_tag(call.subject_tag) : nullptr;
}

// Both questions go to the host before anything is written.
bool needs_check(const void *subject, const void *result) {
    return Orv::Kel::Modeling::IsPart(subject) &&
           Orv::Kel::Modeling::IsHistoryModeDependent(result);
}

// Whether the journal has declared the work-part variable the check names,
// holding a part.
bool work_part_declared() {
    const Orv::Kel::internal::PropertyVariable *work =
        Orv::Kel::internal::find_property_variable("theSession.Parts.Work");
    return work != nullptr && work->variable == kWorkPartVariable;
}

} // namespace

bool kel_check_history_mode(const Orv::Kel::Call &call) {
    Orv::Kel::LanguageFns &language = kel_language();
    if (language.HistoryWarning())
        return false;
    const void *result = kel_call_result_object(call, false);
    if (result == nullptr)
        return false;
    const void *subject = subject_object(call);
    if (subject == nullptr)
        return false;
    try {
        if (!needs_check(subject, result))
            return false;
        // The block asks the host for the history mode while it is written:
        // it is collected first, so a failing hook leaves no half of it. It
        // stands before the statement, which is written already.
        Orv::Kel::JournalRedirect redirect;
        redirect.Begin();
        // A check naming a variable the journal lacks would not compile:
        // the journal says why it has none instead.
        if (work_part_declared()) {
            kel_comment("%s", kHistoryModeComment);
            language.WriteHistoryModeCheck(subject);
        } else {
            kel_comment("%s", kCheckLeftOut);
        }
        char *block = redirect.End();
        kel_write_before_statement(block);
        SM_free(block);
    } catch (const std::exception &error) {
        ERROR_internal(__FILE__, __LINE__, "history-mode check skipped: %s", error.what());
        return false;
    } catch (abi::__forced_unwind &) {
        throw; // a cancelled thread unwinds through
    } catch (...) {
        // A host hook may throw anything; the statement is written all the same.
        ERROR_internal(__FILE__, __LINE__, "history-mode check skipped: unknown exception");
        return false;
    }
    return true;
}
