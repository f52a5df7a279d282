// The host's managed utilities library as the tests need it: a real shared
// library named "QXOpen.Utilities.dll", loaded by the library under test and
// asked to run a journal through one of its two string-array entries.
//
// A journal here is a small script, one directive a line, that says what
// the run does and answers:
//   code N      the loader code the entry answers (0 unless given)
//   say TEXT    one result string, TEXT up to the end of the line
//   null        one null result string
//   entry       the name of the entry that runs, as a result string
//   args        each argument the entry got, one result string each
//   state       the journal state during the run, as a result string
//   call        a wrapped call through the library's own guarded entry
//               XWJ_OM_get_object_name on the tag given as the first of the
//               caller's arguments; answers "call <code> <name>"
//   throw TEXT  throws a std::runtime_error
//   raise N     raises a basalt error with code N
//   fault       faults for real (a write through a null pointer)
//   handler     registers a managed tag-event handler of this library,
//               which writes "managed handler saw event <event> on <tag>"
//               to the system log; answers "handler <code>"
//   claim N     the count the entry answers is N, whatever the strings
//               (the array and its strings then stay the library's)
// The entries first check the arguments they get: the journal file (which
// must be readable), "VB" or "CS", then the caller's own; a bad vector
// answers "BAD_ARGUMENTS" with what was wrong.
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/sm.h"
#include "bindings/wj_iomname_kel.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.h"
#include "kelcore/export.h"
#include "kelcore/journal_state.h"
#include "kelcore/module.h"

namespace {

struct Answer {
    int code = 0;
    std::vector<const char *> strings; // SM strings, or null
    int claimed = -1;                  // the count to answer, when not -1
};

// The results of the last run that claimed a count of its own: kept, so
// that they are neither leaked nor freed while the caller may look.
char **g_claimed = nullptr;
int g_claimed_count = 0;

void drop_claimed() {
    for (int i = 0; i < g_claimed_count; ++i)
        SM_free(g_claimed[i]);
    SM_free(g_claimed);
    g_claimed = nullptr;
    g_claimed_count = 0;
}

void add(Answer &answer, const std::string &text) {
    answer.strings.push_back(SM_string_copy(text.c_str()));
}

std::string state_text() {
    const Orv::Kel::JournalState state = KEL_get_journal_state();
    return std::string("recording=") + (state.IsRecording() ? "1" : "0") +
           " replaying=" + (state.IsReplaying() ? "1" : "0") +
           " paused=" + (state.IsPaused() ? "1" : "0") +
           " internally_paused=" + (state.IsInternallyPaused() ? "1" : "0");
}

std::string wrapped_call(int argc, char **argv) {
    if (argc < 3)
        return "call: no tag argument";
    const unsigned tag = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    char *name = nullptr;
    KEL_start_wrapped_call(); // the managed layer marks its calls
    const int code = XWJ_OM_get_object_name(tag, &name);
    std::string text = "call " + std::to_string(code) + " " + (name != nullptr ? name : "");
    SM_free(name);
    return text;
}

void on_tag_event(TAG_event_t event, unsigned tag) {
    ERROR_lprintf("managed handler saw event %d on %u\n", static_cast<int>(event), tag);
}

std::string register_handler() {
    int id = 0;
    return "handler " + std::to_string(KEL_register_managed_tag_event_handler(on_tag_event, &id));
}

bool bad_arguments(int argc, char **argv, Answer &answer) {
    std::string why;
    if (argc < 2 || argv == nullptr)
        why = "fewer than two arguments";
    else if (argv[0] == nullptr || !std::ifstream(argv[0]))
        why = "no readable journal file";
    else if (argv[1] == nullptr || (std::string(argv[1]) != "VB" && std::string(argv[1]) != "CS"))
        why = "the language is neither VB nor CS";
    for (int i = 2; why.empty() && i < argc; ++i)
        if (argv[i] == nullptr)
            why = "a null argument";
    if (why.empty())
        return false;
    add(answer, "BAD_ARGUMENTS");
    add(answer, why);
    return true;
}

void run(const char *entry, int argc, char **argv, Answer &answer) {
    if (bad_arguments(argc, argv, answer))
        return;
    std::ifstream journal(argv[0]);
    std::string line;
    while (std::getline(journal, line)) {
        const std::string::size_type space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "code")
            answer.code = std::atoi(rest.c_str());
        else if (word == "say")
            add(answer, rest);
        else if (word == "null")
            answer.strings.push_back(nullptr);
        else if (word == "entry")
            add(answer, entry);
        else if (word == "args")
            for (int i = 0; i < argc; ++i)
                add(answer, argv[i]);
        else if (word == "state")
            add(answer, state_text());
        else if (word == "call")
            add(answer, wrapped_call(argc, argv));
        else if (word == "throw")
            throw std::runtime_error(rest);
        else if (word == "raise")
            ERROR_raise(__FILE__, __LINE__, std::atoi(rest.c_str()), "raised by the journal");
        else if (word == "fault")
            fake_host::RealFault();
        else if (word == "handler")
            add(answer, register_handler());
        else if (word == "claim")
            answer.claimed = std::atoi(rest.c_str());
    }
}

int answer_run(const char *entry, int argc, char **argv, int *n, char ***results) {
    Answer answer;
    try {
        run(entry, argc, argv, answer);
    } catch (...) {
        for (const char *text : answer.strings)
            SM_free(const_cast<char *>(text));
        throw;
    }
    *n = static_cast<int>(answer.strings.size());
    *results = nullptr;
    if (*n > 0) {
        *results = static_cast<char **>(SM_alloc(*n * static_cast<int>(sizeof(char *))));
        for (int i = 0; i < *n; ++i)
            (*results)[i] = const_cast<char *>(answer.strings[i]);
    }
    if (answer.claimed != -1) {
        drop_claimed();
        g_claimed = *results;
        g_claimed_count = *n;
        *n = answer.claimed;
    }
    return answer.code;
}

} // namespace

extern "C" {

KEL_API int RunQXJournal(int argc, char **argv, int *n, char ***results) {
    return answer_run("RunQXJournal", argc, argv, n, results);
}

KEL_API int RunInternalQXJournal(int argc, char **argv, int *n, char ***results) {
    return answer_run("RunInternalQXJournal", argc, argv, n, results);
}

} // extern "C"
