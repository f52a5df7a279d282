// A small host of kelcore: it binds its own classes from descriptions
// (defs/, bound at build time by kelcore_add_bindings), starts the library,
// registers the messages of its own error codes, records a short session
// into a Visual Basic, C#, Java and C++ journal (one step edits a gauge that
// existed before recording, which the journal finds through the session by
// its name), shows what a native caller gets from a failing call, undoes and
// redoes a step, and prints test logs and compares them. Each journal is
// written beside a list of the calls made while it recorded
// (<journal>.calls), which check_journals.sh compares with what the journal
// does when compiled against the stubs of the same classes and run (Visual
// Basic: read into C# by the installed checker and run against the C#
// stubs); the file existing_objects tells the
// stubs the class of each object the journals find.
//
//     example_host [FOLDER]     (default: journals)
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/sm.h"
#include "bindings/gauge.hpp"
#include "bindings/session.hpp"
#include "call_log.hpp"
#include "gauges.hpp"
#include "kelcore/call.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/module.h"
#include "kelcore/redo_journal.hpp"
#include "kelcore/session_tags.h"
#include "kelcore/test_compare.hpp"
#include "kelcore/test_print.hpp"

namespace {

// The host's own error codes: registered once, their messages appear in the
// journal's comment of a failed call and in what callers are told.
const ERROR_message_t kGaugeMessages[] = {
    {1650001, "The reference of a calibration must be positive"},
    {0, nullptr},
};

// The gauge that existed before any journal, and its sid in the session.
const char *const kPipeSid = "PIPE 7";
unsigned g_pipe = 0;

// Every call comes from a managed caller, as the host's automation
// interface makes them: KEL_start_wrapped_call before each entry, and a
// failing call answers its error code.
void record_session(CallLog &log) {
    const unsigned session = host::Session();
    const std::string name = "Tank \"A\" f\xC3\xBCr \xC3\x96l"; // quotes and non-ASCII
    unsigned tank = 0;
    KEL_start_wrapped_call();
    XWJ_EXSESSION_create_gauge(session, name.c_str(), 2.5, &tank);
    log.Call("Session.CreateGauge", session, {log.String(name), log.Double(2.5)});

    // A gauge the journal has not met: it is found through its owner, the
    // session, by its sid (theSession.Find("PIPE 7")).
    KEL_start_wrapped_call();
    XWJ_GAUGE_set_name(g_pipe, "Pipe 7 (checked)");
    log.Call("Example.Gauge.Name:set", g_pipe, {log.String("Pipe 7 (checked)")});

    char *read = nullptr;
    KEL_start_wrapped_call();
    XWJ_GAUGE_get_name(tank, &read);
    SM_free(read);
    log.Call("Example.Gauge.Name:get", tank);

    KEL_start_wrapped_call();
    XWJ_GAUGE_set_name(tank, "Tank B");
    log.Call("Example.Gauge.Name:set", tank, {log.String("Tank B")});

    int count = 0;
    unsigned *parts = nullptr;
    KEL_start_wrapped_call();
    XWJ_GAUGE_split(tank, 3, &count, &parts);
    log.Call("Example.Gauge.Split", tank, {log.Int(3)});

    // Fails: the journal wraps the call in a try block that expects its code.
    KEL_start_wrapped_call();
    const int status = XWJ_GAUGE_calibrate(parts[2], -1.0);
    log.Call("Example.Gauge.Calibrate", parts[2], {log.Double(-1.0)});
    std::printf("  Calibrate(-1) from a managed caller answered %d\n", status);
    SM_free(parts);
}

bool record_journal(KEL_journal_language_t language, const std::string &folder) {
    KEL_set_journal_language(language);
    const std::string path = folder + "/gauge_session" + KEL_get_journal_extension();
    std::remove(path.c_str());
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    CallLog log;
    record_session(log);
    // Closes the journal: recording off.
    KEL_set_journal_state(Orv::Kel::JournalState());
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !log.Write(path + ".calls")) {
        std::fprintf(stderr, "example_host: no journal at %s\n", path.c_str());
        return false;
    }
    std::printf("  journal %s\n", path.c_str());
    return true;
}

// The part of the system log written since offset, or empty when the log
// goes to standard error.
std::string system_log_since(long offset) {
    const char *name = ERROR_ask_system_log_name();
    if (name == nullptr)
        return std::string();
    std::fflush(ERROR_ask_system_log_stream());
    std::ifstream in(name, std::ios::binary);
    in.seekg(offset);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Prints the gauges into a test log at path (print version 2), each through
// the print function bindgen made for its class.
void print_gauges(const std::string &path, const unsigned *gauges, int count) {
    KEL_test_set_output_file(path.c_str(), 2);
    for (int i = 0; i < count; ++i) {
        const std::string label = "gauge" + std::to_string(i + 1);
        KEL_test_print_tag_of_class(gauges[i], "Example.Gauge", label.c_str(), i + 1);
    }
    KEL_test_close_output_file();
}

// A test-log round trip: a master log, a new log of the same gauges
// (compares equal), and one with a gauge renamed (the comparison raises
// 3520033 and the system log holds the difference).
bool compare_test_logs(const std::string &folder) {
    unsigned gauges[2] = {0, 0};
    XWJ_EXSESSION_create_gauge(host::Session(), "Left", 1.0, &gauges[0]);
    XWJ_EXSESSION_create_gauge(host::Session(), "Right", 2.0, &gauges[1]);
    const std::string master = folder + "/gauges--master.xml";
    const std::string same = folder + "/gauges--new.xml";
    const std::string changed = folder + "/gauges--changed.xml";
    print_gauges(master, gauges, 2);
    print_gauges(same, gauges, 2);
    host::Rename(gauges[1], "Right (renamed)");
    print_gauges(changed, gauges, 2);
    try {
        KEL_test_compare_output(master.c_str(), same.c_str());
        std::printf("  %s and %s: no differences\n", master.c_str(), same.c_str());
    } catch (const Orv::Error::Exception &error) {
        std::printf("  the same gauges compared unequal: %s\n", error.what());
        return false;
    }
    const long offset = std::ftell(ERROR_ask_system_log_stream());
    try {
        KEL_test_compare_output(master.c_str(), changed.c_str());
    } catch (const Orv::Error::Exception &error) {
        std::printf("  %s and %s differ (%d: %s)\n", master.c_str(), changed.c_str(),
                    error.askCode(), error.what());
        const std::string report = system_log_since(offset);
        const size_t at = report.find("Nodes differ");
        if (at != std::string::npos) {
            const std::string line = report.substr(at, report.find('\n', at) - at);
            std::printf("  the system log says: %s\n", line.c_str());
        }
        return error.askCode() == 3520033 &&
               (ERROR_ask_system_log_name() == nullptr || at != std::string::npos);
    }
    std::printf("  a renamed gauge compared equal\n");
    return false;
}

// A native caller (no KEL_start_wrapped_call) of the wrapper gets a failing
// call's error rethrown, as C++ code expects; a host that does not catch it
// terminates. Through the guarded C entry no exception ever comes: the
// error's code is the status, and the system log has the error.
bool show_native_failure() {
    unsigned gauge = 0;
    XWJ_EXSESSION_create_gauge(host::Session(), "Probe", 1.0, &gauge);
    const int status = XWJ_GAUGE_calibrate(gauge, 0.0);
    std::printf("  Calibrate(0) through its C entry answered %d\n", status);
    try {
        WJ_GAUGE_calibrate(gauge, 0.0);
    } catch (const Orv::Error::Exception &error) {
        std::printf("  Calibrate(0) from a native caller threw %d: %s\n", error.askCode(),
                    error.what());
        return status == error.askCode();
    }
    return false;
}

// A gauge made and renamed under an undo mark is undone (deleted) and
// redone: the redo journal replays the recorded calls, which make a new
// gauge and rename that one.
bool undo_and_redo() {
    host::StartRedo();
    const int mark = host::SetUndoMark();
    unsigned spare = 0;
    KEL_start_wrapped_call();
    XWJ_EXSESSION_create_gauge(host::Session(), "Spare", 7.0, &spare);
    KEL_start_wrapped_call();
    XWJ_GAUGE_set_name(spare, "Spare 2");
    host::UndoToMark(mark);
    if (host::FindGauge(spare) != nullptr)
        return false;
    const int status = Orv::Kel::RedoJournal::Redo();
    const unsigned redone = host::GaugeNamed("Spare 2");
    std::printf("  undone to mark %d, redone (status %d): gauge %u became gauge %u\n", mark,
                status, spare, redone);
    return status == 0 && redone != 0 && redone != spare &&
           host::FindGauge(redone)->reading == 7.0;
}

} // namespace

int main(int argc, char **argv) {
    const std::string folder = argc > 1 ? argv[1] : "journals";
    mkdir(folder.c_str(), 0755);

    // 1. Start the library once, before any other call of it.
    KELCORE_init_zyytun();
    // 2. Install the hooks through which the library asks the host about its
    //    model, its undo marks and its update.
    host::InstallHooks();
    // 3. Hand over the session objects journals start from.
    KEL_set_static_session_tags(host::Session(), 0, 0, 0, 0);
    // 4. Register the messages of the host's own error codes.
    ERROR_register_decoder_fn(1650000, 1000, ERROR_decode_in_table, kGaugeMessages);

    // A gauge the host had before recording, and the table that tells the
    // journal stubs its class.
    g_pipe = host::NewGaugeInSession("Pipe 7", 4.0, kPipeSid);
    std::ofstream(folder + "/existing_objects") << "Example.Gauge " << kPipeSid << "\n";

    std::printf("example host: recording\n");
    bool ok = true;
    for (KEL_journal_language_t language :
         {KEL_LANGUAGE_VB, KEL_LANGUAGE_CS, KEL_LANGUAGE_JAVA, KEL_LANGUAGE_CPP})
        ok = record_journal(language, folder) && ok;
    ok = show_native_failure() && ok;
    ok = undo_and_redo() && ok;
    std::printf("example host: test logs\n");
    ok = compare_test_logs(folder) && ok;
    // Notes and internal errors of the library and the platform went here.
    const char *log = ERROR_ask_system_log_name();
    std::printf("system log: %s\n", log != nullptr ? log : "standard error");
    return ok ? 0 : 1;
}
