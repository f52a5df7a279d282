// A small host of kelcore: it binds its own classes from descriptions
// (defs/, bound at build time by kelcore_add_bindings), starts the library,
// records a short session into a C# and a Java journal, shows what a native
// caller gets from a failing call, and undoes and redoes a step. Each
// journal is written beside a list of the calls made while it recorded
// (<journal>.calls), which check_journals.sh compares with what the journal
// does when compiled against the stubs of the same classes and run.
//
//     example_host [FOLDER]     (default: journals)
#include <sys/stat.h>

#include <cstdio>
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

namespace {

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

// A native caller (no KEL_start_wrapped_call) gets a failing call's error
// rethrown, as C++ code expects; a host that does not catch it terminates.
bool show_native_failure() {
    unsigned gauge = 0;
    XWJ_EXSESSION_create_gauge(host::Session(), "Probe", 1.0, &gauge);
    try {
        XWJ_GAUGE_calibrate(gauge, 0.0);
    } catch (const Orv::Error::Exception &error) {
        std::printf("  Calibrate(0) from a native caller threw %d: %s\n", error.askCode(),
                    error.what());
        return true;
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

    std::printf("example host: recording\n");
    bool ok = record_journal(KEL_LANGUAGE_CS, folder) && record_journal(KEL_LANGUAGE_JAVA, folder);
    ok = show_native_failure() && ok;
    ok = undo_and_redo() && ok;
    // Notes and internal errors of the library and the platform went here.
    const char *log = ERROR_ask_system_log_name();
    std::printf("system log: %s\n", log != nullptr ? log : "standard error");
    return ok ? 0 : 1;
}
