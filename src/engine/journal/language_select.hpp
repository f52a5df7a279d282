// The current language back-end and its token table, the requested journal
// language, and choosing or replacing the back-end.
#ifndef KELCORE_ENGINE_LANGUAGE_SELECT_HPP
#define KELCORE_ENGINE_LANGUAGE_SELECT_HPP

#include "engine/journal/language_fns.hpp"
#include "kelcore/export.h"
#include "kelcore/language.h"

// The current back-end. Before any language is chosen the Visual Basic
// back-end is built on first need.
KEL_INTERNAL Orv::Kel::LanguageFns &kel_language();
KEL_INTERNAL KEL_journal_language_t kel_current_backend_language();

// The requested journal language (kept across back-ends).
KEL_INTERNAL KEL_journal_language_t kel_requested_language();
KEL_INTERNAL void kel_set_requested_language(KEL_journal_language_t language);
// A language request must wait for the journal to close: a journal is being
// written, or a journal file is open and recording is on.
KEL_INTERNAL bool kel_language_request_must_wait();
// Replaces the back-end when the requested language differs from it (when
// recording stops, and when a journal opens). While the emitter holds text
// (a statement, set aside or not, or a capture) the back-end that text is
// written with is not freed: it is retired until the emitter lets go.
KEL_INTERNAL void kel_apply_requested_language();
// Called by the emitter when it lets go, if retired back-ends wait: they
// are freed.
KEL_INTERNAL void kel_free_retired_backends();
namespace Orv {
namespace Kel {
namespace internal {
// Retired back-ends wait for the emitter to let go.
KEL_INTERNAL extern bool g_retired_backends_wait;
} // namespace internal
} // namespace Kel
} // namespace Orv

// Back-ends of C++ and Java journals, made by their own files
// (languages/cpp_language.cpp and languages/java_language.cpp). A null
// answer is reported and Visual Basic written instead.
KEL_INTERNAL Orv::Kel::LanguageFns *kel_new_cpp_language();
KEL_INTERNAL Orv::Kel::LanguageFns *kel_new_java_language();

#endif
