// Running a managed journal: the managed utilities library is found and
// loaded, the journal state says replaying while its runner works, and the
// strings the runner answers become the caller's result record. The report
// of a record, and its release.
#include "kelcore/execute.h"

#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/loader.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "engine/call/c_entry_guard.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/call/fault_guard.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/redo_journal.hpp"
#include "redo/managed_library_search.hpp"
#include "redo/redo_state.hpp"

using Orv::Kel::JournalState;

namespace {

// The loader's code of a run that failed without saying why.
constexpr int kRunFailedSilently = 8;
// The most results whose arrays of pointers can be sized in an int.
constexpr int kMaxResults = INT_MAX / static_cast<int>(sizeof(char *));

enum Status { kSucceeded = 0, kCompileErrors = 1, kRunErrors = 2, kNoMain = 3, kFailed = 4,
              kNotLoaded = 5 };

// What the "view" switch said; asked until the command line answers.
int g_viewer_switch = -1;

void refuse_in_viewer() {
    if (g_viewer_switch == -1)
        ARG_get_switch("view", ARG_SWITCH_INT, &g_viewer_switch);
    if (g_viewer_switch == 0 || g_viewer_switch == 1)
        ERROR_raise(__FILE__, __LINE__, 945003, "QX Viewer does not support running scripts");
}

void check_arguments(const char *file, int argc, char **argv, const KEL_execute_error_info_s *info) {
    if (file == nullptr)
        ERROR_raise(__FILE__, __LINE__, 3520001, "The journal file is null");
    if (argc < 0)
        ERROR_raise(__FILE__, __LINE__, 3520002, "The argument count %d is negative", argc);
    // The runner gets two arguments of its own before them.
    if (argc > INT_MAX - 2)
        ERROR_raise(__FILE__, __LINE__, 3520002, "The argument count %d is too large", argc);
    if (argc > 0 && argv == nullptr)
        ERROR_raise(__FILE__, __LINE__, 3520003, "%d arguments are given without an array",
                    argc);
    for (int i = 0; i < argc; ++i)
        if (argv[i] == nullptr)
            ERROR_raise(__FILE__, __LINE__, 3520003, "Argument %d is null", i);
    if (info == nullptr)
        ERROR_raise(__FILE__, __LINE__, 3520006, "The result record is null");
}

struct SmFree {
    void operator()(void *block) const { SM_free(block); }
};
using SmString = std::unique_ptr<char, SmFree>;

// The strings a run answered. Each is taken over when it is used; whatever
// is left, and the array, go when the run's results are done with.
class RunResults {
public:
    RunResults() = default;
    RunResults(const RunResults &) = delete;
    RunResults &operator=(const RunResults &) = delete;
    ~RunResults() {
        for (int i = 0; i < m_count; ++i)
            SM_free(m_strings[i]);
        SM_free(m_strings);
    }
    int *count() { return &m_count; }
    char ***strings() { return &m_strings; }
    int size() const { return m_count; }
    const char *at(int i) const { return m_strings[i] != nullptr ? m_strings[i] : ""; }
    char *take(int i) {
        char *text = m_strings[i];
        m_strings[i] = nullptr;
        return text != nullptr ? text : SM_string_copy("");
    }

private:
    int m_count = 0;
    char **m_strings = nullptr;
};

// A message of the run in the locale's encoding; the run's UTF-8 string is
// used up. A message the locale cannot hold is kept as it came, so that
// nothing the run said is lost.
char *kel_execute_message_to_locale(char *text) {
    TEXT_s *utf8 = TEXT_create_string(text);
    char *locale = TEXT_to_locale(utf8);
    if (locale == nullptr) {
        TEXT_free(utf8);
        ERROR_note(__FILE__, __LINE__,
                   "A journal message is kept as the run gave it: it cannot be converted to the "
                   "locale");
        return text;
    }
    SM_free(text);
    char *message = SM_string_copy(locale);
    TEXT_free_locale(locale);
    TEXT_free(utf8);
    return message;
}

// A line read as atoi reads it (blanks, a sign, the digits that follow), so
// that "-5" is -5. Text without a number reads as 0 and a number beyond an
// int is cut to the nearest int (where atoi's answer is undefined); both
// are noted.
int compile_error_line(const char *text) {
    char *end = nullptr;
    errno = 0;
    const long line = std::strtol(text, &end, 10);
    if (end == text) {
        ERROR_note(__FILE__, __LINE__,
                   "The line \"%s\" of a compile error is not a line number; 0 is used", text);
        return 0;
    }
    if (errno == ERANGE || line < INT_MIN || line > INT_MAX) {
        const int cut = line < 0 ? INT_MIN : INT_MAX;
        ERROR_note(__FILE__, __LINE__,
                   "The line \"%s\" of a compile error is out of range; %d is used", text, cut);
        return cut;
    }
    return static_cast<int>(line);
}

// The record gets its arrays before its entries, and its count grows with
// each entry filled, so that a record left by an error is still freed whole.
void fill_messages(KEL_execute_error_info_s *info, RunResults &results, int first, int count) {
    if (count == 0)
        return;
    info->messages = static_cast<char **>(SM_alloc_persistent(count * int(sizeof(char *))));
    for (int i = 0; i < count; ++i) {
        info->messages[i] = kel_execute_message_to_locale(results.take(first + i));
        info->count = i + 1;
    }
}

void fill_compile_errors(KEL_execute_error_info_s *info, RunResults &results) {
    const int n = results.size();
    const int pairs = (n - 1) / 2;
    if (MACH__checking_level > 0 && 2 * pairs + 1 != n)
        ERROR_assertion_failed(__FILE__, __LINE__, "n * 2 + 1 == n_results");
    info->status = kCompileErrors;
    if (pairs == 0)
        return;
    info->lines = static_cast<int *>(SM_alloc_persistent(pairs * int(sizeof(int))));
    info->messages = static_cast<char **>(SM_alloc_persistent(pairs * int(sizeof(char *))));
    for (int i = 0; i < pairs; ++i) {
        info->lines[i] = compile_error_line(results.at(2 * i + 1));
        info->messages[i] = kel_execute_message_to_locale(results.take(2 * i + 2));
        info->count = i + 1;
    }
}

void map_results(int code, RunResults &results, KEL_execute_error_info_s *info) {
    const int n = results.size();
    if (code == 0 && n == 0) {
        info->status = kSucceeded;
        return;
    }
    if (code == kRunFailedSilently || n == 0) {
        info->status = kFailed;
        return;
    }
    // Every array of the record is sized from n: a count whose array could
    // not be sized in an int is a failed run.
    if (n > kMaxResults) {
        ERROR_note(__FILE__, __LINE__,
                   "The journal run answered %d results, more than a record can hold", n);
        info->status = kFailed;
        return;
    }
    const std::string keyword = results.at(0);
    if (keyword == "COMPILE") {
        fill_compile_errors(info, results);
    } else if (keyword == "NO_MAIN") {
        info->status = kNoMain;
    } else if (keyword == "SCRIPT_RUN") {
        info->status = kRunErrors;
        fill_messages(info, results, 1, n - 1);
    } else {
        info->status = kFailed;
        fill_messages(info, results, 0, n);
    }
}

// The journal state for the run: replaying, and recording when asked. A
// journal already being recorded stays open; when the run is not to be
// recorded it is paused for the run instead of closed, since opening it
// again would start it from nothing. A run made by a call that a redo
// replays records nothing of its own: its calls were journalled when the
// work was first done, and the redo keeps the journal as it stands.
JournalState run_state(const JournalState &saved, bool record) {
    if (Orv::Kel::RedoJournal::IsRedoing()) {
        JournalState state = saved;
        state.SetReplaying(true);
        return state;
    }
    JournalState state;
    state.SetRecording(saved.IsRecording() || record);
    state.SetReplaying(true);
    state.SetPaused(saved.IsRecording() && !record);
    state.SetInternallyPaused(false);
    return state;
}

// While a run made inside a call that will be kept for redo is under way,
// the run's own calls are not kept: the redo of that call runs the journal
// again, and replaying its calls besides would do their work twice. Outside
// any call, or in a call redo does not keep, the run's calls are the only
// record of its work and are kept.
class RunInsideKeptCall {
public:
    explicit RunInsideKeptCall(const JournalState &saved) {
        const Orv::Kel::Call *call = kel_current_call();
        m_inside = call != nullptr && !call->in_arguments && call->record &&
                   (call->method_attributes & KEL_METHOD_EXCLUDED_FROM_REDO) == 0 && !saved.IsPaused();
        if (m_inside)
            ++Orv::Kel::internal::redo_state().runsInsideKeptCall;
    }
    ~RunInsideKeptCall() {
        if (m_inside)
            --Orv::Kel::internal::redo_state().runsInsideKeptCall;
    }
    RunInsideKeptCall(const RunInsideKeptCall &) = delete;
    RunInsideKeptCall &operator=(const RunInsideKeptCall &) = delete;

private:
    bool m_inside = false;
};

// Sets the saved journal state again after a run that failed: an error of
// its own is noted, so that the run's error is the one raised.
void restore_after_failure(const JournalState &saved) {
    try {
        KEL_set_journal_state(saved);
    } catch (const std::exception &error) {
        ERROR_note(__FILE__, __LINE__,
                   "The journal state after a failed run could not be set back: %s", error.what());
    }
}

void run_journal(LDR_module_t module, const char *file, int argc, char **argv,
                 KEL_execute_type_t type, KEL_execute_error_info_s *info) {
    char cs[] = "CS";
    char vb[] = "VB";
    std::vector<char *> arguments;
    arguments.reserve(argc + 2);
    arguments.push_back(const_cast<char *>(file));
    arguments.push_back(KEL_get_replay_language() == KEL_LANGUAGE_CS ? cs : vb);
    arguments.insert(arguments.end(), argv, argv + argc);

    const char *entry = type != 0 ? "RunQXJournal" : "RunInternalQXJournal";
    RunResults results;
    int code = 0;
    // The runner is code of the managed library: a fault in it ends the run
    // with an error, so that the state of the run is put back.
    const unsigned fault = Orv::Kel::internal::RunFaultGuarded([&] {
        code = LDR_invoke_string_array(module, entry, argc + 2, arguments.data(),
                                       results.count(), results.strings());
    });
    if (fault != 0)
        ERROR_raise(__FILE__, __LINE__, static_cast<int>(fault),
                    "The journal run failed with exception %08x", fault);
    map_results(code, results, info);
}

// Code of the managed library may stay registered with this library after
// a run (a tag-event handler, a callback, an event-loop function) and be
// called at any later time, so the library is kept mapped for the life of
// the process: unloading it after a run only drops the loader's hold. It
// is the host's own library, loaded from the host's own directories.
bool keep_mapped(const char *path) {
    void *handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

void print_report(const KEL_execute_error_info_s *info, bool also_stderr) {
    if (info == nullptr) {
        ERROR_note(__FILE__, __LINE__, "No journal execution results to print");
        return;
    }
    std::string report;
    const char *journal = KEL_get_executing_journal();
    if (journal != nullptr) {
        report = "\n\nJournal execution results for ";
        report += journal;
        report += "...\n";
    } else {
        report = "\n\nJournal execution results...\n";
    }
    const int count = info->messages != nullptr ? info->count : 0;
    auto message = [info](int i) { return info->messages[i] != nullptr ? info->messages[i] : ""; };
    switch (info->status) {
    case kSucceeded:
        report += "Execution was successful.\n";
        break;
    case kCompileErrors:
        report += "Syntax errors:\n";
        for (int i = 0; i < count; ++i) {
            report += "Line ";
            report += std::to_string(info->lines != nullptr ? info->lines[i] : 0);
            report += ": ";
            report += message(i);
            report += "\n";
        }
        break;
    case kNoMain:
        report += "No main found.\n";
        break;
    case kNotLoaded:
        report += "Error loading libraries needed to run a journal.\n";
        break;
    default:
        report += "Runtime error:\n";
        for (int i = 0; i < count; ++i) {
            report += message(i);
            report += "\n";
        }
        break;
    }
    report += "\n";
    ERROR_lprintf("%s", report.c_str());
    if (also_stderr)
        std::fputs(info->status == kCompileErrors ? "Compilation failed\n" : report.c_str(), stderr);
}

void free_record(KEL_execute_error_info_s *info) {
    if (info == nullptr)
        return;
    SM_free(info->lines);
    if (info->messages != nullptr) {
        for (int i = 0; i < info->count; ++i)
            SM_free(info->messages[i]);
        SM_free(info->messages);
    }
}

// Runs the journal; errors are raised, with the record at status 5 when
// they stop it before its outcome is known.
void execute_journal(const char *file, int argc, char **argv, KEL_execute_type_t type,
                     bool record, KEL_execute_error_info_s *info) {
    check_arguments(file, argc, argv, info);
    const JournalState saved = KEL_get_journal_state();
    SmString path(kel_find_managed_library(kel_managed_utilities_library_name()));
    *info = KEL_execute_error_info_s{kNotLoaded, 0, nullptr, nullptr};
    refuse_in_viewer();
    if (!path)
        ERROR_raise(__FILE__, __LINE__, 3520020, "Could not find library %s",
                    kel_managed_utilities_library_name());

    int load_status = 0;
    LDR_module_t module = LDR_load_imageEx(path.get(), 2, nullptr, 4, true, &load_status);
    if (module == nullptr)
        return; // reported by the loader; the record says the libraries did not load
    if (!keep_mapped(path.get())) {
        const char *why = dlerror();
        ERROR_note(__FILE__, __LINE__, "%s cannot be kept loaded, so it is not run: %s",
                   path.get(), why != nullptr ? why : "unknown");
        LDR_unload_image(module, 0);
        return;
    }
    path.reset();

    // From here on the library is unloaded and the saved state set again
    // on every path; an error of the run is raised after that.
    std::unique_ptr<Orv::Error::Exception> raised;
    try {
        const RunInsideKeptCall kept(saved);
        KEL_set_journal_state(run_state(saved, record));
        run_journal(module, file, argc, argv, type, info);
    } catch (const std::exception &error) {
        raised = std::make_unique<Orv::Error::Exception>(Orv::Error::Severe::Convert(error));
        raised->addLocation(__FILE__, __LINE__);
    } catch (...) {
        LDR_unload_image(module, 0);
        restore_after_failure(saved);
        throw;
    }
    LDR_unload_image(module, 0);
    if (raised) {
        restore_after_failure(saved);
        raised->reThrow();
    }
    KEL_set_journal_state(saved);
}

} // namespace

int KEL_execute_with_args(const char *file, int argc, char **argv, KEL_execute_type_t type,
                          bool record, KEL_execute_error_info_s *info) {
    return kel_c_entry(
        "KEL_execute_with_args",
        [&] {
            execute_journal(file, argc, argv, type, record, info);
            return 0;
        },
        [](int code) { return code; });
}

int KEL_execute(const char *file, KEL_execute_type_t type, bool record,
                KEL_execute_error_info_s *info) {
    return KEL_execute_with_args(file, 0, nullptr, type, record, info);
}

void KEL_print_error_info(const KEL_execute_error_info_s *info, bool also_stderr) {
    kel_c_entry(
        "KEL_print_error_info", [&] { print_report(info, also_stderr); }, [](int) {});
}

void KEL_execute_error_info_free(KEL_execute_error_info_s *info) {
    kel_c_entry("KEL_execute_error_info_free", [&] { free_record(info); }, [](int) {});
}
