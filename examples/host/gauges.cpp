#include "gauges.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "basalt/error.h"
#include "basalt/om.h"
#include "basalt/sm.h"
#include "basalt/testing_om.h"
#include "bindings/gauge.hpp"
#include "bindings/session.hpp"
#include "kelcore/host_hooks.hpp"
#include "kelcore/redo_journal.hpp"

namespace host {

namespace {

// The error a gauge answers when it cannot be calibrated.
constexpr int kBadReference = 1650001;

std::map<unsigned, Gauge> g_gauges;
std::vector<unsigned> g_made;                   // gauges in the order they were made
std::vector<std::pair<int, size_t>> g_marks;    // mark, gauges made before it
int g_last_mark = 0;

// The platform stand-in's configurable tagged object stands in for the
// host's own classes: a real host's objects answer their journal class name
// themselves.
unsigned new_object(const char *journal_class) {
    return OM_ask_object_tag(basalt_test::MakeSidObject(journal_class));
}

unsigned new_gauge(const std::string &name, double reading) {
    const unsigned tag = new_object("Example.Gauge");
    g_gauges[tag] = {name, reading};
    g_made.push_back(tag);
    return tag;
}

Gauge &gauge_of(unsigned tag) {
    auto found = g_gauges.find(tag);
    if (found == g_gauges.end())
        ERROR_raise(__FILE__, __LINE__, 3520012, "Object no longer exists");
    return found->second;
}

} // namespace

unsigned Session() {
    static const unsigned session = new_object("Session");
    return session;
}

const Gauge *FindGauge(unsigned tag) {
    auto found = g_gauges.find(tag);
    return found != g_gauges.end() ? &found->second : nullptr;
}

unsigned NewGaugeInSession(const std::string &name, double reading, const std::string &sid) {
    const unsigned tag = new_gauge(name, reading);
    // The stand-in objects answer what a real host's objects answer
    // themselves: the session is the gauge's sid context, and the session
    // gives the gauge's sid and finds the gauge by it.
    auto *session = static_cast<basalt_test::SidObject *>(TAG_ask_pointer_of_tag(Session()));
    auto *gauge = static_cast<basalt_test::SidObject *>(TAG_ask_pointer_of_tag(tag));
    gauge->config().context = session;
    session->config().children.emplace_back(gauge, sid);
    return tag;
}

void Rename(unsigned tag, const std::string &name) { gauge_of(tag).name = name; }

unsigned GaugeNamed(const std::string &name) {
    unsigned newest = 0;
    for (const auto &gauge : g_gauges) {
        if (gauge.second.name == name)
            newest = std::max(newest, gauge.first);
    }
    return newest;
}

void InstallHooks() {
    using namespace Orv::Kel;
    // No gauge is a part of a model with history.
    Modeling::InitIsPartFunction([](const void *) { return false; });
    Modeling::InitIsHistoryModeDependentFunction([](const void *) { return false; });
    Modeling::InitGetHistoryModeFunction([](unsigned, bool *) { return 1; });
    Undo::InitSetMarkFunction(SetUndoMark);
    Undo::InitUndoToMarkFunction(UndoToMark);
    Undo::InitDeleteMarkFunction([](int mark) {
        g_marks.erase(std::remove_if(g_marks.begin(), g_marks.end(),
                                     [mark](const auto &m) { return m.first == mark; }),
                      g_marks.end());
        RedoJournal::DeleteMark(mark);
    });
    Update::InitIsInUpdateFunction([] { return false; });
}

void StartRedo() {
    using Orv::Kel::RedoJournal;
    RedoJournal::SetUndoFunction(UndoToMark);
    RedoJournal::AllowRedoOfUndo(true);
    RedoJournal::EnableForCommand(true);
    RedoJournal::Enable(true);
}

int SetUndoMark() {
    const int mark = ++g_last_mark;
    g_marks.emplace_back(mark, g_made.size());
    Orv::Kel::RedoJournal::SetMark(mark);
    return mark;
}

void UndoToMark(int mark) {
    auto found = std::find_if(g_marks.begin(), g_marks.end(),
                              [mark](const auto &m) { return m.first == mark; });
    if (found == g_marks.end())
        return;
    for (size_t i = g_made.size(); i > found->second; --i) {
        g_gauges.erase(g_made[i - 1]);
        basalt_test::DeleteTag(g_made[i - 1]);
    }
    g_made.resize(found->second);
    g_marks.erase(found + 1, g_marks.end());
    Orv::Kel::RedoJournal::Undo(mark);
}

} // namespace host

/* ---- the implementations of the bound methods (declared by the generated
   headers); they know nothing of the recorder ---- */

int WJX_EXSESSION_create_gauge(unsigned, const char *name, double reading, unsigned *gauge) {
    *gauge = host::new_gauge(name != nullptr ? name : "", reading);
    return 0;
}

int WJX_GAUGE_get_name(unsigned subject, char **name) {
    // Strings handed out are storage-manager blocks the caller frees.
    *name = SM_string_copy(host::gauge_of(subject).name.c_str());
    return 0;
}

int WJX_GAUGE_set_name(unsigned subject, const char *name) {
    host::gauge_of(subject).name = name != nullptr ? name : "";
    return 0;
}

int WJX_GAUGE_split(unsigned subject, int parts, int *gauges_count, unsigned **gauges) {
    const host::Gauge whole = host::gauge_of(subject);
    if (parts < 1)
        ERROR_raise(__FILE__, __LINE__, host::kBadReference, "a gauge splits into 1 or more");
    // Arrays handed out are storage-manager blocks too.
    *gauges = static_cast<unsigned *>(SM_alloc(parts * static_cast<int>(sizeof(unsigned))));
    for (int i = 0; i < parts; ++i)
        (*gauges)[i] = host::new_gauge(whole.name + " " + std::to_string(i + 1),
                                       whole.reading / parts);
    *gauges_count = parts;
    return 0;
}

int WJX_GAUGE_calibrate(unsigned subject, double reference) {
    host::Gauge &gauge = host::gauge_of(subject);
    if (!(reference > 0))
        ERROR_raise(__FILE__, __LINE__, host::kBadReference,
                    "a gauge is calibrated against a positive reference");
    gauge.reading = reference;
    return 0;
}
