/*
 * Keeps one current journal language back-end and the language asked for it. A request through
 * KEL_set_journal_language replaces the back-end at once, unless kel_language_request_must_wait
 * says a journal is in progress; then it is only stored, and kel_apply_requested_language replaces
 * the back-end later. Each replacement selects the new back-end's token table and, for C++,
 * requests the ASCII file format. A back-end replaced while the emitter holds text is kept in
 * retired_backends until kel_free_retired_backends runs. The remaining entries answer extensions,
 * filter strings and journal file name checks, most of them through kel_c_entry with a fallback
 * value.
 */
#include "engine/journal/language_select.hpp"

#include <cstring>
#include <memory>
#include <vector>

#include "basalt/cfi.h"
#include "basalt/error.h"
#include "basalt/sm.h"
#include "basalt/str.h"
#include "engine/call/c_entry_guard.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_file.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/journal/languages/cs_language.hpp"
#include "engine/journal/languages/java_language.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/journal/languages/vb_language.hpp"
#include "engine/process_state.hpp"

using Orv::Kel::LanguageFns;

// Set while a replaced back-end waits to be freed.
bool Orv::Kel::internal::g_retired_backends_wait = false;

namespace {

// Created on first use by kel_language, as VB when nothing was applied before.
LanguageFns *current_backend = nullptr; // the last one is never freed
// Back-ends replaced while the emitter held text written through them:
// the writer of that text (a statement of a journal closed by host code it
// asked something) may still be inside one of them. Freed once the emitter
// lets go.
ProcessState<std::vector<std::unique_ptr<LanguageFns>>> retired_backends;
KEL_journal_language_t requested_language = KEL_LANGUAGE_VB;

// Parallel to filter_languages: entry i of one matches entry i of the other, so both ".cxx" and
// ".cpp" mean C++; kFilterCount is the length of each.
const char *const filter_strings[] = {"*.vb", "*.cxx", "*.cpp", "*.java", "*.cs"};
const KEL_journal_language_t filter_languages[] = {KEL_LANGUAGE_VB, KEL_LANGUAGE_CPP,
                                                   KEL_LANGUAGE_CPP, KEL_LANGUAGE_JAVA,
                                                   KEL_LANGUAGE_CS};
constexpr unsigned kFilterCount = 5;

LanguageFns *new_backend(KEL_journal_language_t language) {
    LanguageFns *backend = nullptr;
    // C# and VB are built directly; C++ and Java come from factories that may answer null, and
    // then VB is used after an internal error. Any other value, KEL_LANGUAGE_NONE included, gives
    // VB.
    switch (language) {
    case KEL_LANGUAGE_CPP:
        backend = kel_new_cpp_language();
        break;
    case KEL_LANGUAGE_JAVA:
        backend = kel_new_java_language();
        break;
    case KEL_LANGUAGE_CS:
        return new Orv::Kel::CsLanguageFns;
    default:
        return new Orv::Kel::VbLanguageFns;
    }
    if (backend == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "no journal back-end for language %d", language);
        backend = new Orv::Kel::VbLanguageFns;
    }
    return backend;
}

// The back-end is replaced at once, so that the next journal is written in
// the language asked for; the old one stays alive while text written
// through it is held.
void replace_backend(KEL_journal_language_t language) {
    std::unique_ptr<LanguageFns> old(current_backend);
    current_backend = nullptr;
    // Kept only while the emitter holds text; otherwise the reset below frees it at once.
    if (old != nullptr && kel_emitter_holds_text()) {
        retired_backends->push_back(std::move(old));
        Orv::Kel::internal::g_retired_backends_wait = true;
    }
    old.reset();
    current_backend = new_backend(language);
    // Chosen from the new back-end's Language(), which is VB when a factory failed, whatever was
    // asked.
    kel_select_token_table(kel_token_table_of(current_backend->Language()));
    if (current_backend->Language() == KEL_LANGUAGE_CPP)
        kel_set_requested_file_format(KEL_FILE_FORMAT_ASCII);
}

bool is_java_identifier(const char *begin, const char *end) {
    if (begin == end)
        return false;
    // ASCII letters and '_' start a name, digits may follow: "Part_2" passes, "2Part" fails at its
    // first character, "a-b" at '-'.
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(*begin))
        return false;
    for (const char *p = begin + 1; p < end; ++p) {
        if (!letter(*p) && !(*p >= '0' && *p <= '9'))
            return false;
    }
    return true;
}

} // namespace

LanguageFns &kel_language() {
    if (current_backend == nullptr)
        replace_backend(KEL_LANGUAGE_VB);
    return *current_backend;
}

KEL_journal_language_t kel_current_backend_language() { return kel_language().Language(); }

KEL_journal_language_t kel_requested_language() { return requested_language; }

void kel_set_requested_language(KEL_journal_language_t language) { requested_language = language; }

bool kel_language_request_must_wait() {
    // Also inside an unrecorded call while a journal file is open: replacing
    // the back-end then would end a journal in another language.
    return kel_is_journal_being_written() ||
           (kel_journal_file() != nullptr && kel_journal_state().IsRecording());
}

void kel_free_retired_backends() {
    // The flag is cleared before the retired back-ends are destroyed.
    Orv::Kel::internal::g_retired_backends_wait = false;
    retired_backends->clear();
}

void kel_apply_requested_language() {
    // Replaces only when no back-end exists yet or its language differs, so a request for the
    // current language keeps the back-end.
    if (current_backend == nullptr || current_backend->Language() != requested_language)
        replace_backend(requested_language);
}

void KEL_set_journal_language(KEL_journal_language_t language) {
    kel_c_entry(
        "KEL_set_journal_language",
        [&] {
            // Stored even when replacement must wait, so KEL_get_journal_language reports it and
            // kel_apply_requested_language can apply it later.
            requested_language = language;
            // Requested at once, also when the back-end replacement waits.
            if (language == KEL_LANGUAGE_CPP)
                kel_set_requested_file_format(KEL_FILE_FORMAT_ASCII);
            if (kel_language_request_must_wait())
                return;
            replace_backend(language);
        },
        [](int) {});
}

KEL_journal_language_t KEL_get_journal_language() {
    // While a request must wait, the stored request is answered, not the language of the back-end
    // in use.
    if (kel_language_request_must_wait())
        return requested_language;
    return kel_current_backend_language();
}

const char *KEL_get_journal_extension() { return kel_language().Extension(); }

void KEL_get_journal_filter_string(char *out) { kel_language().FileFilter(out); }

TEXT_s *KEL_get_boilerplate_iti() {
    return kel_c_entry(
        "KEL_get_boilerplate_iti",
        [&]() -> TEXT_s * {
            return kel_language().NewJournalTemplate();
        },
        [](int) -> TEXT_s * { return nullptr; });
}

KEL_journal_language_t KEL_get_replay_language() { return kel_language().ReplayLanguage(); }

void KEL_set_replay_language(KEL_journal_language_t language) {
    kel_language().SetReplayLanguage(language);
}

unsigned KEL_get_all_journal_filter_strings(const char *const *&filters,
                                            const KEL_journal_language_t *&languages) {
    // Hands out the static arrays themselves; the caller neither frees nor changes them.
    filters = filter_strings;
    languages = filter_languages;
    return kFilterCount;
}

const char *const *KEL_get_all_journal_filter_strings(unsigned *count) {
    if (count != nullptr)
        *count = kFilterCount;
    return filter_strings;
}

bool KEL_is_journal_replayable(const char *path) {
    return kel_c_entry(
        "KEL_is_journal_replayable",
        [&]() -> bool {
            char *name = nullptr;
            // A null path, a failure of CFI_get_simple_name or no name answers false; the name is
            // freed on every path.
            if (path == nullptr || CFI_get_simple_name(path, 0, &name) != 0 || name == nullptr) {
                SM_free(name);
                return false;
            }
            const char *dot = std::strrchr(name, '.');
            // Only ".vb" and ".cs" names count, compared case-insensitively.
            bool replayable = dot != nullptr && (STR_compare_i(dot, ".vb") == 0 || STR_compare_i(dot, ".cs") == 0);
            SM_free(name);
            return replayable;
        },
        [](int) -> bool { return false; });
}

int KEL_is_valid_journal_filename(const char *path, KEL_journal_language_t language) {
    return kel_c_entry(
        "KEL_is_valid_journal_filename",
        [&]() -> int {
            // The CFI validation code is returned as it stands before any language check.
            int code = CFI_validate_file_specification(path, 0);
            if (code != 0)
                return code;
            // The language comes from the extension, compared case-sensitively with each filter
            // entry past its '*': "a.java" gives Java, an unknown extension keeps the current
            // journal language.
            if (language == KEL_LANGUAGE_NONE) {
                language = KEL_get_journal_language();
                if (const char *dot = std::strrchr(path, '.')) {
                    for (unsigned i = 0; i < kFilterCount; ++i) {
                        if (std::strcmp(dot, filter_strings[i] + 1) == 0) {
                            language = filter_languages[i];
                            break;
                        }
                    }
                }
            }
            // Only Java file names need further checks.
            if (language != KEL_LANGUAGE_JAVA)
                return 0;
            // The file part follows the last separator, '\\' or '/'.
            const char *base = path;
            for (const char *p = path; *p != '\0'; ++p) {
                if (*p == '\\' || *p == '/')
                    base = p + 1;
            }
            const char *end = base + std::strlen(base);
            // "dir/My.java" leaves "My", "dir/My.txt" is invalid, and "dir/My" without a dot
            // checks the whole file part.
            if (const char *dot = std::strrchr(base, '.')) {
                if (std::strcmp(dot, ".java") != 0)
                    return KEL_INVALID_JAVA_FILENAME;
                end = dot;
            }
            // The name becomes the journal's class name, which a reserved word cannot be.
            if (!is_java_identifier(base, end) || kel_is_java_reserved_word(std::string(base, end)))
                return KEL_INVALID_JAVA_FILENAME;
            return 0;
        },
        [](int code) -> int { return code; });
}
