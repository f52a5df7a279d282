// A journal stopped or ended by exit() while recording is paused (by its
// caller between calls, in a pauser's scope, or by a hook in the middle of a
// call) keeps its closing lines: its end is written exactly when its head
// was. Every language.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fake_host/fake_host.hpp"
#include "host_fixture.hpp"
#include "kelcore/call.hpp"
#include "kelcore/host_hooks.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/marshal.hpp"

using host_test::HostTest;

namespace {

enum class PausedBy { Caller, Pauser, Hook };
enum class EndedBy { Stop, Exit };

struct Case {
    PausedBy paused_by;
    EndedBy ended_by;
};

const char *paused_name(PausedBy by) {
    switch (by) {
    case PausedBy::Caller:
        return "Caller";
    case PausedBy::Pauser:
        return "Pauser";
    case PausedBy::Hook:
        return "Hook";
    }
    return "?";
}

class PausedEnd : public HostTest, public ::testing::WithParamInterface<Case> {
protected:
    // Pauses as the case says, the pause still held when this returns; a
    // hook pauses in the middle of Part.CreateBlock, which is left out.
    void Pause(Orv::Kel::JournalPauser &pauser) {
        switch (GetParam().paused_by) {
        case PausedBy::Caller:
            KEL_pause_recording();
            return;
        case PausedBy::Pauser:
            pauser.Pause();
            return;
        case PausedBy::Hook: {
            Orv::Kel::Modeling::InitIsPartFunction([](const void *) {
                KEL_pause_recording();
                return true;
            });
            const unsigned part = fake_host::NewObject("Part");
            unsigned block = fake_host::NewObject("Features.Block");
            KEL_start_call(m_part, "CreateBlock", nullptr);
            KEL_this(part);
            KEL_result_tag(m_feature, &block, "block");
            KEL_end_of_arguments();
            KEL_end_call(0);
            return;
        }
        }
    }
};

// The empty journal as the next one is written (a Java journal's class is
// named after its file).
std::string as_next(std::string journal, int number) {
    const std::string name = "journal" + std::to_string(number);
    const std::string next = "journal" + std::to_string(number + 1);
    for (size_t at = journal.find(name); at != std::string::npos; at = journal.find(name, at))
        journal.replace(at, name.size(), next);
    return journal;
}

// The journal's last lines: its end.
std::string closing_lines(const std::string &journal) {
    size_t at = journal.size();
    for (int lines = 0; lines < 4 && at != std::string::npos && at > 0; ++lines)
        at = journal.rfind('\n', at - 1);
    return at == std::string::npos ? journal : journal.substr(at);
}

// The journal has the header comment, the first line of the prologue and
// the end of the empty one (a C++ journal's head may include more
// headers).
void expect_head_and_end(const std::string &journal, const std::string &empty) {
    size_t at = 0;
    for (int lines = 0; lines < 4 && at != std::string::npos; ++lines)
        at = empty.find('\n', at + 1);
    const std::string head = empty.substr(0, at);
    EXPECT_EQ(journal.compare(0, head.size(), head), 0) << journal;
    const std::string end = closing_lines(empty);
    ASSERT_GE(journal.size(), end.size()) << journal;
    EXPECT_EQ(journal.substr(journal.size() - end.size()), end) << journal;
}

TEST_P(PausedEnd, TheJournalKeepsItsClosingLines) {
    for (KEL_journal_language_t language :
         {KEL_LANGUAGE_VB, KEL_LANGUAGE_CS, KEL_LANGUAGE_JAVA, KEL_LANGUAGE_CPP}) {
        SCOPED_TRACE(language);
        // Nothing is written while paused: the journal is the empty one.
        Record(language);
        const std::string empty = as_next(Stop(), m_journals);
        fake_host::InstallHooks();
        if (GetParam().ended_by == EndedBy::Stop) {
            Record(language);
            Orv::Kel::JournalPauser pauser;
            Pause(pauser);
            ASSERT_FALSE(KEL_is_recording());
            expect_head_and_end(Stop(), empty);
            continue;
        }
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            Record(language);
            Orv::Kel::JournalPauser pauser;
            Pause(pauser);
            std::exit(KEL_is_recording() ? 3 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        ++m_journals;
        expect_head_and_end(Stop(), empty);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, PausedEnd,
    ::testing::Values(Case{PausedBy::Caller, EndedBy::Stop}, Case{PausedBy::Pauser, EndedBy::Stop},
                      Case{PausedBy::Hook, EndedBy::Stop}, Case{PausedBy::Caller, EndedBy::Exit},
                      Case{PausedBy::Pauser, EndedBy::Exit}, Case{PausedBy::Hook, EndedBy::Exit}),
    [](const ::testing::TestParamInfo<Case> &info) {
        return std::string(paused_name(info.param.paused_by)) +
               (info.param.ended_by == EndedBy::Stop ? "_Stop" : "_Exit");
    });

} // namespace
