// What the end of a call knows of its result: the object the call made or
// returned, and the history-mode check written before its statement.
#ifndef KELCORE_ENGINE_CALL_CALL_RESULTS_HPP
#define KELCORE_ENGINE_CALL_CALL_RESULTS_HPP

#include "kelcore/call.hpp"
#include "kelcore/export.h"

namespace Orv {
namespace OM {
class Object;
} // namespace OM
} // namespace Orv

// The object of the call's result argument (its own result index, whatever
// the back-end chose to write): a single object passed by pointer or by
// tag; null for no result, an array, any other value type or a null object.
// With check_tag, a tag result at checking levels above 0 is first checked
// to be a methodic object (a mismatch is reported, not raised).
KEL_INTERNAL Orv::OM::Object *kel_call_result_object(const Orv::Kel::Call &call, bool check_tag);

// Once per journal, before the statement of a successful call whose subject
// is a part and whose result depends on the part's history mode: a comment
// and the language's block that stops a playback in the other mode. Only
// while journal text may be written. A failing host hook skips the check
// (reported) and leaves the journal as it was. True when the check was
// written into the statement: the language counts it as written (its
// history warning) once the statement reaches the file.
KEL_INTERNAL bool kel_check_history_mode(const Orv::Kel::Call &call);

#endif
