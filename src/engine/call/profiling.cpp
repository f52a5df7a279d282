// Profiling of wrapped calls: three call callbacks count and time every call
// per class, method and method type while profiling runs, and the stop
// writes the table as an XML profile.
#include "kelcore/profiling.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "autotest/test_log_stream.hpp"
#include "basalt/callback.h"
#include "basalt/clock.h"
#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/replacement_file.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "kelcore/call.hpp"

using Orv::Kel::internal::kel_xml_escape;

namespace {

// The figures of one class, method and method type. Kept in a persistent
// block that also holds copies of the two names, so that a caller's name
// may go away before the profile is written.
struct kel_call_stats_s {
    // Links the entries of one bucket; find_entry pushes new ones at the head, so a chain runs
    // newest first.
    kel_call_stats_s *next;
    // Both names point into the entry's own persistent block, just past this struct, where
    // new_entry copied them.
    const char *method;
    const char *klass;
    KEL_method_type_t type;
    // Raised at each start; fails at each error callback, and exceptions only for those whose call
    // data marks an exception.
    int calls;
    int fails;
    int exceptions;
    // Seconds summed over finished calls, from slots 0 and 2 of the timer reading taken at each
    // end.
    double cpu;
    double elapsed;
    // A fresh timer per start; timer_going stays 1 until the end callback reads it, and error and
    // end callbacks report an entry where it is 0.
    CLOCK_timer_t timer;
    unsigned char timer_going;
};

// Must stay 256: find_entry picks the bucket with a mask of 0xFF.
constexpr int kBuckets = 256;

// The profiler's whole state: the table, the output name, the overall timer and the three
// registrations that stop removes.
struct Profiler {
    kel_call_stats_s *buckets[kBuckets];
    // The entry of the latest call start.
    kel_call_stats_s *current;
    // Persistent copy set by KEL_set_profile_filename; null makes write_profile generate a name.
    char *file_name;
    // Counts generated names only: the first unnamed profile is kel1.profile, the next
    // kel2.profile.
    int counter;
    CLOCK_timer_t total;
    bool running;
    CALLBACK_registered_fn_s *start_cb;
    CALLBACK_registered_fn_s *error_cb;
    CALLBACK_registered_fn_s *end_cb;
};

Profiler g_profiler = {};

// A null method name keys as the empty string and a null class as "<null>", so every call has
// names to hash and compare.
const char *method_of(const KEL_call_cb_data_s &call) {
    return call.method_name != nullptr ? call.method_name : "";
}

const char *class_of(const KEL_call_cb_data_s &call) {
    return call.class_name != nullptr ? call.class_name : "<null>";
}

// One persistent block holds the struct, then the method name, then the class name, each with its
// terminator: method "Commit" and class "Part" ask for sizeof plus 7 plus 5 bytes. Freeing the
// entry frees its names too.
kel_call_stats_s *new_entry(const char *klass, const char *method, KEL_method_type_t type) {
    const std::size_t method_size = std::strlen(method) + 1;
    const std::size_t class_size = std::strlen(klass) + 1;
    auto *entry = static_cast<kel_call_stats_s *>(
        SM_alloc_persistent(static_cast<int>(sizeof(kel_call_stats_s) + method_size + class_size)));
    // The struct is reset after the copies; the names lie past entry + 1, so the reset leaves them
    // intact.
    char *names = reinterpret_cast<char *>(entry + 1);
    std::memcpy(names, method, method_size);
    std::memcpy(names + method_size, klass, class_size);
    *entry = kel_call_stats_s{};
    entry->method = names;
    entry->klass = names + method_size;
    entry->type = type;
    return entry;
}

// The entry of a call; a new one goes to the head of its bucket.
kel_call_stats_s *find_entry(const KEL_call_cb_data_s &call) {
    const char *method = method_of(call);
    const char *klass = class_of(call);
    // Only the method name is hashed, so one method of several classes shares a bucket; head
    // refers into the array, so the push below updates the table.
    kel_call_stats_s *&head = g_profiler.buckets[OM_hash_string(method) & 0xFF];
    for (kel_call_stats_s *entry = head; entry != nullptr; entry = entry->next)
        if (entry->type == call.method_type && std::strcmp(entry->method, method) == 0 &&
            std::strcmp(entry->klass, klass) == 0)
            return entry;
    kel_call_stats_s *entry = new_entry(klass, method, call.method_type);
    entry->next = head;
    head = entry;
    return entry;
}

// The current entry when it is the call's, else the call's own: the end of
// an outer call finds its entry again after its inner calls.
kel_call_stats_s *rematch(const KEL_call_cb_data_s &call) {
    // Callers check current for null first. After inner calls moved current, the lookup finds this
    // call's entry again; for a call never started it makes a fresh entry whose timer is not
    // going, which the caller reports.
    kel_call_stats_s *current = g_profiler.current;
    if (current->type != call.method_type || std::strcmp(current->method, method_of(call)) != 0 ||
        std::strcmp(current->klass, class_of(call)) != 0)
        g_profiler.current = find_entry(call);
    return g_profiler.current;
}

// Frees each entry with its names and empties every bucket; current is reset so a later error or
// end callback is reported rather than reaching a freed entry.
void clear_table() {
    for (kel_call_stats_s *&head : g_profiler.buckets) {
        while (head != nullptr) {
            kel_call_stats_s *next = head->next;
            SM_free(head);
            head = next;
        }
    }
    g_profiler.current = nullptr;
}

// Counts the call, makes its entry current and starts its timer; a start while that timer runs
// fails the assertion only when the checking level is non-zero.
void profile_start(int, const void *data, void *) {
    const auto &call = *static_cast<const KEL_call_cb_data_s *>(data);
    kel_call_stats_s *entry = find_entry(call);
    ++entry->calls;
    g_profiler.current = entry;
    if (MACH__checking_level != 0 && entry->timer_going)
        ERROR_assertion_failed(__FILE__, __LINE__, "!current_call_stats->timer_going");
    entry->timer = CLOCK_create_timer(true);
    entry->timer_going = 1;
}

// Counts a failure without stopping the timer: the end callback of the same call still reads it.
void profile_error(int, const void *data, void *) {
    const auto &call = *static_cast<const KEL_call_cb_data_s *>(data);
    if (g_profiler.current == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "unexpected error call back for %s.%s", class_of(call),
                       method_of(call));
        return;
    }
    kel_call_stats_s *entry = rematch(call);
    if (!entry->timer_going) {
        ERROR_internal(__FILE__, __LINE__, "unexpected error call back for %s.%s with no start callback",
                       class_of(call), method_of(call));
        return;
    }
    ++entry->fails;
    if (call.exception)
        ++entry->exceptions;
}

// Adds the call's CPU and elapsed seconds and marks the timer stopped, as the next start of the
// entry expects.
void profile_end(int, const void *data, void *) {
    const auto &call = *static_cast<const KEL_call_cb_data_s *>(data);
    if (g_profiler.current == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "unexpected end call back for %s.%s", class_of(call),
                       method_of(call));
        return;
    }
    kel_call_stats_s *entry = rematch(call);
    if (!entry->timer_going) {
        ERROR_internal(__FILE__, __LINE__, "unexpected end call back for %s.%s with no start callback",
                       class_of(call), method_of(call));
        return;
    }
    double values[3] = {0, 0, 0};
    CLOCK_read_timer(entry->timer, CLOCK_READ_SECONDS, values);
    entry->cpu += values[0];
    entry->elapsed += values[2];
    entry->timer_going = 0;
}

const char *type_name(KEL_method_type_t type) {
    switch (type) {
    case KEL_METHOD_CALL: return "method";
    case KEL_METHOD_PROPERTY_GET: return "property_get";
    case KEL_METHOD_PROPERTY_SET: return "property_set";
    default: return "???";
    }
}

// A time as the profile shows it: three decimals, at least six wide.
std::string seconds(double value) {
    // For example 1.5 gives " 1.500" and 12.3456 gives "12.346".
    char text[64];
    std::snprintf(text, sizeof text, "%6.3f", value);
    return text;
}

// Attributes are XML-escaped; methods follow in bucket order, newest first within a bucket, not
// sorted by name or time.
std::string profile_text(const double total[3]) {
    ENV_version_t version = {};
    ENV_ask_version(&version);
    std::string text = "<JournalProfile version=\"" + kel_xml_escape(version.text) + "\" user=\"" +
                       kel_xml_escape(MACH_ask_username()) + "\" time=\"" +
                       kel_xml_escape(ERROR_timestamp()) + "\">\n";
    text += "<TotalTime cpu_time=\"" + seconds(total[0]) + "\" elapsed_time=\"" +
            seconds(total[2]) + "\"/>\n";
    for (const kel_call_stats_s *head : g_profiler.buckets) {
        for (const kel_call_stats_s *entry = head; entry != nullptr; entry = entry->next) {
            // Reported, but the entry is still written with the figures its finished calls left.
            if (entry->timer_going)
                ERROR_internal(__FILE__, __LINE__, "timer should not still be going");
            text += "<Method class=\"" + kel_xml_escape(entry->klass) + "\" name=\"" +
                    kel_xml_escape(entry->method) + "\" type=\"" + type_name(entry->type) +
                    "\" call_count=\"" + std::to_string(entry->calls) + "\" fail_count=\"" +
                    std::to_string(entry->fails) + "\" exception_count=\"" +
                    std::to_string(entry->exceptions) + "\"\n";
            text += "    cpu_time=\"" + seconds(entry->cpu) + "\" elapsed_time=\"" +
                    seconds(entry->elapsed) + "\"/>\n";
        }
    }
    text += "</JournalProfile>\n";
    return text;
}

// The profile is written beside its name and renamed over it once whole: a
// full disk or a link planted at the name costs no earlier profile and no
// other file.
void write_profile(const double total[3]) {
    // Declared outside the if, since name points into it when no file name was set.
    std::string generated;
    const char *name = g_profiler.file_name;
    if (name == nullptr) {
        generated = "kel" + std::to_string(++g_profiler.counter) + ".profile";
        name = generated.c_str();
    }
    const std::string text = profile_text(total);
    Orv::System::ReplacementFile file(name, text.size());
    if (file.Stream() == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "could not %s profile file %s: %s",
                       file.InPlace() ? "write" : "open", name, file.Failure().c_str());
        return;
    }
    // Commit is tried only when the write succeeded.
    if (!(file.Write(text) && file.Commit()))
        ERROR_internal(__FILE__, __LINE__, "could not write profile file %s: %s", name,
                       file.Failure().c_str());
}

// Clears the table when a stop's scope ends, whether write_profile returns or unwinds.
struct TableClearer {
    ~TableClearer() { clear_table(); }
};

} // namespace

// Frees the previous copy and keeps a persistent copy that every later stop uses.
void KEL_set_profile_filename(const char *name) {
    SM_free(g_profiler.file_name);
    g_profiler.file_name = SM_string_copy_persistent(name);
}

// Registers the three call callbacks, then clears the table and starts the overall timer.
void KEL_start_profiling() {
    if (g_profiler.running) {
        ERROR_note(__FILE__, __LINE__, "Profiling is already running; the start is ignored");
        return;
    }
    g_profiler.start_cb = KEL_add_start_cb(profile_start, nullptr);
    g_profiler.error_cb = KEL_add_error_cb(profile_error, nullptr);
    g_profiler.end_cb = KEL_add_end_cb(profile_end, nullptr);
    g_profiler.running = true;
    clear_table();
    g_profiler.total = CLOCK_create_timer(true);
}

// The overall time is read first; then the callbacks are removed, running is cleared and the table
// is written, then freed.
void KEL_stop_profiling() {
    if (!g_profiler.running) {
        ERROR_note(__FILE__, __LINE__, "Profiling is not running; the stop is ignored");
        return;
    }
    double total[3] = {0, 0, 0};
    CLOCK_read_timer(g_profiler.total, CLOCK_READ_SECONDS, total);
    for (CALLBACK_registered_fn_s **registration :
         {&g_profiler.start_cb, &g_profiler.error_cb, &g_profiler.end_cb}) {
        CALLBACK_remove_function(*registration);
        *registration = nullptr;
    }
    g_profiler.running = false;
    // Declared before the write, so the table is cleared only after the profile has been written
    // from it.
    TableClearer clear;
    write_profile(total);
}
