// A session of the fake host with redo switched on, and views of the
// journal's marks for the redo tests.
#ifndef KELCORE_TESTS_REDO_REDO_FIXTURE_HPP
#define KELCORE_TESTS_REDO_REDO_FIXTURE_HPP

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/redo_journal.hpp"
#include "redo/redo_marks.hpp"

namespace redo_test {

using Orv::Kel::RedoJournal;

// The ids of a list's marks, first to last (empty for no list).
inline std::vector<int> Ids(const RedoJournal::MarkList *list) {
    std::vector<int> ids;
    if (list != nullptr) {
        for (const RedoJournal::Mark *mark : list->Marks())
            ids.push_back(mark->Id());
    }
    return ids;
}

// The method names of a mark's recorded calls.
inline std::vector<std::string> Calls(const RedoJournal::Mark *mark) {
    std::vector<std::string> names;
    if (mark != nullptr) {
        for (const RedoJournal::RecordedCall &recorded : mark->Journal())
            names.push_back(recorded.m_call.method_name != nullptr ? recorded.m_call.method_name
                                                                   : "");
    }
    return names;
}

inline RedoJournal::Mark *Newest() {
    return RedoJournal::m_markList != nullptr ? RedoJournal::m_markList->Back() : nullptr;
}

// The system log with every pointer value replaced by "P".
inline std::string MaskedSyslog() {
    return std::regex_replace(basalt_test::SyslogText(), std::regex("0x[0-9a-f]+|\\(nil\\)"),
                              "P");
}

inline std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The error a call raises, or code 0 when it raises none.
template <class Body> Orv::Error::Exception Raised(Body body) {
    try {
        body();
    } catch (const Orv::Error::Exception &error) {
        return error;
    }
    return Orv::Error::Exception(0, "", nullptr, 0);
}

class RedoSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_host::Start();
        fake_host::StartRedo();
        basalt_test::ClearSyslog();
        basalt_test::ClearReports();
    }
    void TearDown() override {
        EXPECT_EQ(kel_call_depth(), 0) << "frames left open";
        EXPECT_FALSE(RedoJournal::IsRedoing());
        EXPECT_FALSE(KEL_get_journal_state().IsPaused());
    }
};

} // namespace redo_test

#endif
