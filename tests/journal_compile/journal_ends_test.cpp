// Journals that host code ends or disturbs, proved by the compilers as the
// other sessions are: the history-mode check with and without a work part
// the journal declares, journals stopped while recording is paused, a call
// on an object whose making was left out, and a journal that host code
// stops and starts again in another language in the middle of a call. Each
// journal compiles in its language against the stubs and replays the calls
// the host made.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "demo_classes.hpp"
#include "fake_host/fake_host.hpp"
#include "journal_recorder.hpp"
#include "kelcore/call.h"
#include "kelcore/call.hpp"
#include "kelcore/host_hooks.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "shell_text.hpp"

namespace {

using Orv::Kel::JournalState;
using Orv::Kel::Modeling;

const JournalState kRecording(true, false, false);

// Where host code runs in the middle of a call: the three history-mode
// hooks, and the call's implementation.
enum class Point { IsPart, IsHistoryModeDependent, GetHistoryMode, Implementation };

const char *point_name(Point point) {
    switch (point) {
    case Point::IsPart:
        return "IsPart";
    case Point::IsHistoryModeDependent:
        return "IsHistoryModeDependent";
    case Point::GetHistoryMode:
        return "GetHistoryMode";
    case Point::Implementation:
        return "Implementation";
    }
    return "?";
}

// The host: every subject is a part, the widgets it makes depend on the
// history mode while dependent is set, and its parts are in history-free
// mode unless history is set (the stubs answer history-free). Armed, the
// host code at the point runs the action once.
struct Host {
    bool dependent = false;
    bool history = false;
    bool armed = false;
    Point point = Point::IsPart;
    void (*action)() = nullptr;
};
Host g_host;

void host_code_at(Point point) {
    if (!g_host.armed || g_host.point != point)
        return;
    g_host.armed = false;
    g_host.action();
}

bool is_part(const void *) {
    host_code_at(Point::IsPart);
    return true;
}

bool is_dependent(const void *) {
    host_code_at(Point::IsHistoryModeDependent);
    return g_host.dependent;
}

int get_history_mode(unsigned, bool *history) {
    host_code_at(Point::GetHistoryMode);
    *history = g_host.history;
    return 0;
}

// theSession.CreateWidget(name, size), its implementation the host's code.
unsigned create_widget(const char *name, int size) {
    unsigned widget = 0;
    KEL_start_wrapped_call();
    KEL_start_call(KEL_lookup_class("Session"), "CreateWidget", nullptr);
    KEL_this(fake_host::SessionTag());
    KEL_in_string(name, "name");
    KEL_in_int(&size, "size");
    KEL_result_tag(KEL_lookup_class("Demo.Widget"), &widget, "widget");
    KEL_end_of_arguments();
    host_code_at(Point::Implementation);
    widget = fake_host::NewObject("Demo.Widget");
    KEL_end_call(0);
    return widget;
}

void set_size(unsigned widget, int size) {
    KEL_start_wrapped_call();
    EXPECT_EQ(demo::WJ_Widget_SetSize(widget, size), 0);
}

void get_name(unsigned widget) {
    const char *name = nullptr;
    KEL_start_wrapped_call();
    EXPECT_EQ(demo::WJ_Widget_GetName(widget, &name), 0);
}

// The lines with their objects numbered again in the order they are met.
std::vector<std::string> Renumbered(const std::vector<std::string> &lines) {
    static const std::regex kObject("#([0-9]+)");
    std::map<std::string, int> numbers;
    std::vector<std::string> out;
    for (const std::string &line : lines) {
        std::string renumbered;
        auto at = line.cbegin();
        for (std::sregex_iterator it(line.begin(), line.end(), kObject), end; it != end; ++it) {
            const auto inserted =
                numbers.emplace((*it)[1].str(), static_cast<int>(numbers.size()) + 1);
            renumbered.append(at, (*it)[0].first);
            renumbered += "#" + std::to_string(inserted.first->second);
            at = (*it)[0].second;
        }
        renumbered.append(at, line.cend());
        out.push_back(renumbered);
    }
    return out;
}

// The calls of a run that the host made: without those the journal makes of
// its own to declare its work part (Session.Parts, PartCollection.Work) and
// for its history-mode check.
std::vector<std::string> HostCalls(const std::string &log) {
    static const char *const kOwn[] = {
        "Session.Parts:get ", "PartCollection.Work:get ", "Part.Preferences:get ",
        "Preferences.PartPreferences.Modeling:get ", "Preferences.PartModeling.GetHistoryMode "};
    std::vector<std::string> calls;
    for (const std::string &line : Lines(log)) {
        bool own = false;
        for (const char *prefix : kOwn)
            own = own || line.rfind(prefix, 0) == 0;
        if (!own)
            calls.push_back(line);
    }
    return Renumbered(calls);
}

int Count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

const char kCheckComment[] = "Create or edit of a Feature is dependent on whether";
const char kCheckLeftOut[] = "History-mode check left out";

class JournalEnds : public JournalRecorder, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        JournalRecorder::SetUp();
        g_host = Host();
        Modeling::InitIsPartFunction(is_part);
        Modeling::InitIsHistoryModeDependentFunction(is_dependent);
        Modeling::InitGetHistoryModeFunction(get_history_mode);
        m_toolchain = MakeToolchain(GetParam().language);
        ASSERT_EQ(m_toolchain->Prepare(m_dir), "") << "the stubs could not be compiled";
    }
    void TearDown() override {
        fake_host::InstallHooks();
        JournalRecorder::TearDown();
    }

    // Starts a journal of the language (ASCII) named name, logging the
    // calls the host makes.
    std::string Start(const Language &language, const std::string &name) {
        KEL_set_journal_language(language.language);
        KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
        const std::string path = m_dir + "/" + name + KEL_get_journal_extension();
        KEL_set_journal_file(path.c_str());
        m_log.Begin();
        KEL_set_journal_state(kRecording);
        return path;
    }

    void Stop() {
        KEL_set_journal_state(JournalState());
        m_log.End();
    }

    // The journal compiles and replays the calls (those the host made that
    // the journal leaves out dropped from them).
    void ExpectReplays(const std::string &path, const std::vector<std::string> &calls,
                       Toolchain *toolchain = nullptr, const Language *language = nullptr) {
        const JournalRun run = Prove(toolchain != nullptr ? *toolchain : *m_toolchain,
                                     language != nullptr ? *language : GetParam(), path, kAscii);
        if (run.ok) {
            EXPECT_EQ(HostCalls(run.log), Renumbered(calls)) << ReadAll(path);
        }
    }

    std::unique_ptr<Toolchain> m_toolchain;
};

// A host whose hooks answer that a widget's making depends on the history
// mode: with a work part, the journal declares workPart and writes the
// check, which asks it (and stops a playback in the other mode); without
// one, a comment says the check was left out. Either journal compiles.
TEST_P(JournalEnds, TheHistoryModeCheckNamesOnlyAWorkPartTheJournalDeclared) {
    for (bool work_part : {true, false}) {
        for (bool history : {false, true}) {
            if (!work_part && history)
                continue;
            SCOPED_TRACE(std::string(work_part ? "with" : "without") + " a work part, " +
                         (history ? "history mode" : "history-free mode"));
            fake_host::SetWorkPart(work_part ? fake_host::NewObject("Part") : 0);
            g_host.dependent = true;
            g_host.history = history;
            const std::string path =
                Start(GetParam(), std::string("history_") + (work_part ? "work" : "none") +
                                      (history ? "_history" : ""));
            const unsigned gear = create_widget("Gear", 12);
            set_size(gear, 13);
            create_widget("Shaft", 40);
            get_name(gear);
            Stop();
            const std::string text = ReadAll(path);
            EXPECT_EQ(Count(text, kCheckComment), work_part ? 1 : 0) << text;
            EXPECT_EQ(Count(text, kCheckLeftOut), work_part ? 0 : 1) << text;
            EXPECT_EQ(Count(text, "workPart.") + Count(text, "workPart->"), work_part ? 1 : 0)
                << text;
            if (!history) {
                ExpectReplays(path, m_log.Lines());
                continue;
            }
            // The stubs' parts are in history-free mode: the check stops
            // the journal recorded in history mode.
            const JournalRun run = m_toolchain->Run(path, KEL_FILE_FORMAT_ASCII);
            EXPECT_FALSE(run.ok) << run.log;
            EXPECT_NE(run.failure.find("Exception"), std::string::npos) << run.failure;
        }
    }
}

// Ways of stopping a journal while recording is paused: between calls, in
// a pauser's scope, and after a hook paused in the middle of a call (whose
// statement is left out). The journal keeps its closing lines and
// compiles.
enum class PausedBy { Caller, Pauser, Hook };

TEST_P(JournalEnds, AJournalStoppedWhilePausedKeepsItsEnd) {
    for (PausedBy by : {PausedBy::Caller, PausedBy::Pauser, PausedBy::Hook}) {
        SCOPED_TRACE(static_cast<int>(by));
        const std::string path = Start(GetParam(), "paused" + std::to_string(static_cast<int>(by)));
        const unsigned gear = create_widget("Gear", 12);
        set_size(gear, 13);
        Orv::Kel::JournalPauser pauser;
        switch (by) {
        case PausedBy::Caller:
            KEL_pause_recording();
            break;
        case PausedBy::Pauser:
            pauser.Pause();
            break;
        case PausedBy::Hook:
            g_host.point = Point::IsPart;
            g_host.action = [] { KEL_pause_recording(); };
            g_host.armed = true;
            g_host.dependent = true;
            create_widget("Shaft", 40);
            EXPECT_FALSE(g_host.armed) << "the hook was not asked";
            break;
        }
        EXPECT_FALSE(KEL_is_recording());
        Stop();
        g_host.dependent = false;
        ExpectReplays(path, m_log.Lines());
    }
}

// The call that made a widget is left out (a hook paused in its middle),
// and the widget has no code to find it by: the next call on it has no
// subject to name, and is written as a comment.
TEST_P(JournalEnds, ACallOnAnObjectNothingNamesIsWrittenAsAComment) {
    const std::string path = Start(GetParam(), "unnamed");
    const unsigned gear = create_widget("Gear", 12);
    g_host.point = Point::IsPart;
    static JournalState before_pause;
    g_host.action = [] { before_pause = KEL_pause_recording(); };
    g_host.armed = true;
    g_host.dependent = true;
    const unsigned shaft = create_widget("Shaft", 40);
    KEL_unpause_recording(before_pause);
    set_size(shaft, 5);
    get_name(gear);
    Stop();
    std::vector<std::string> calls = m_log.Lines();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].rfind("Demo.Widget.Size:set ", 0), 0u) << calls[1];
    calls.erase(calls.begin() + 1);
    const std::string text = ReadAll(path);
    EXPECT_EQ(Count(text, "No object found for the subject of the next call."), 1) << text;
    ExpectReplays(path, calls);
}

// The language a journal that host code starts in the middle of a call is
// written in: the one asked for before the old journal stopped, or once it
// had.
enum class Asked { BeforeTheStop, AfterTheStop };

struct Restart {
    const Language *next = nullptr;
    Asked asked = Asked::BeforeTheStop;
    std::string path;
};
Restart g_restart;

void restart_in_other_language() {
    if (g_restart.asked == Asked::BeforeTheStop)
        KEL_set_journal_language(g_restart.next->language);
    KEL_set_journal_state(JournalState());
    if (g_restart.asked == Asked::AfterTheStop)
        KEL_set_journal_language(g_restart.next->language);
    g_restart.path.replace(g_restart.path.rfind('.'), std::string::npos,
                           KEL_get_journal_extension());
    KEL_set_journal_file(g_restart.path.c_str());
    KEL_set_journal_state(kRecording);
    ActiveCallLog()->Begin();
}

// Host code stops the journal in the middle of a call and starts another,
// with another language asked for before or after the stop. A hook's call
// is left out of both journals (its statement was being written when the
// first closed); a call whose implementation restarts the journal ends in
// the second, which writes it whole. The second journal is written in the
// new language throughout, and each compiles in its own language.
class RestartedJournal : public JournalEnds {
protected:
    void RestartAtEveryPoint(Asked asked);
};

void RestartedJournal::RestartAtEveryPoint(Asked asked) {
    const Language &language = GetParam();
    // The next language of the table, the first after the last.
    const Language *next = kLanguages;
    for (const Language &each : kLanguages) {
        if (each.language == language.language && &each + 1 != std::end(kLanguages))
            next = &each + 1;
    }
    std::unique_ptr<Toolchain> next_toolchain = MakeToolchain(next->language);
    ASSERT_EQ(next_toolchain->Prepare(m_dir), "") << "the stubs could not be compiled";
    fake_host::SetWorkPart(fake_host::NewObject("Part"));
    for (Point point : {Point::IsPart, Point::IsHistoryModeDependent, Point::GetHistoryMode,
                        Point::Implementation}) {
        {
            const std::string name = std::string(point_name(point)) +
                                     (asked == Asked::BeforeTheStop ? "_before" : "_after");
            SCOPED_TRACE(name);
            const std::string first = Start(language, "first_" + name);
            const unsigned gear = create_widget("Gear", 12);
            set_size(gear, 13);
            const std::vector<std::string> first_calls = m_log.Lines();
            g_restart = {next, asked, m_dir + "/second_" + name + "."};
            g_host.point = point;
            g_host.action = restart_in_other_language;
            g_host.armed = true;
            g_host.dependent = true;
            create_widget("Shaft", 40);
            EXPECT_FALSE(g_host.armed) << "the host code was not asked";
            const bool left_out = point != Point::Implementation;
            const unsigned wheel = create_widget("Wheel", 7);
            set_size(wheel, 8);
            get_name(wheel);
            Stop();
            g_host.dependent = false;
            EXPECT_EQ(Count(ReadAll(first), "The statement of Session.CreateWidget was left out"),
                      left_out ? 1 : 0)
                << ReadAll(first);
            ExpectReplays(first, first_calls);
            std::vector<std::string> second_calls = m_log.Lines();
            ASSERT_EQ(second_calls.size(), 4u);
            EXPECT_NE(second_calls[0].find("CreateWidget"), std::string::npos);
            if (left_out)
                second_calls.erase(second_calls.begin());
            ExpectReplays(g_restart.path, second_calls, next_toolchain.get(), next);
            KEL_set_journal_language(language.language);
        }
    }
}

TEST_P(RestartedJournal, ALanguageAskedBeforeTheStopIsTheNewJournals) {
    RestartAtEveryPoint(Asked::BeforeTheStop);
}

TEST_P(RestartedJournal, ALanguageAskedAfterTheStopIsTheNewJournals) {
    RestartAtEveryPoint(Asked::AfterTheStop);
}

std::string language_name(const ::testing::TestParamInfo<Language> &info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, JournalEnds, ::testing::ValuesIn(kLanguages),
                         language_name);
INSTANTIATE_TEST_SUITE_P(EveryLanguage, RestartedJournal, ::testing::ValuesIn(kLanguages),
                         language_name);

} // namespace
