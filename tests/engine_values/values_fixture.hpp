// A fixture that records a journal in a private directory, opens a call
// frame and captures the journal text that marshalling and value types
// write.
#ifndef KELCORE_TESTS_ENGINE_VALUES_VALUES_FIXTURE_HPP
#define KELCORE_TESTS_ENGINE_VALUES_VALUES_FIXTURE_HPP

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "engine/journal/emitter.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "support/reports.hpp"

namespace values_test {

using kel_test::ReportTexts;

// The record appended last to the current frame.
inline Argument &Last() { return kel_current_call()->args.back(); }

class JournalValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kel_values_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        while (kel_current_call() != nullptr)
            KEL_recover_from_non_orv_exception_from_wj_call();
        KEL_set_journal_state(Orv::Kel::JournalState());
        std::string command = "rm -rf '" + dir_ + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << dir_;
    }

    // Starts recording a journal of the language and opens a call frame.
    void StartRecording(KEL_journal_language_t language) {
        KEL_set_journal_language(language);
        KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
        const std::string path = dir_ + "/journal" + KEL_get_journal_extension();
        KEL_set_journal_file(path.c_str());
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
        KEL_start_call(nullptr, "Method", nullptr);
    }

    // The journal text that body writes.
    template <typename Body> std::string Captured(Body body) {
        kel_push_capture();
        body();
        char *text = kel_pop_capture();
        std::string result = text != nullptr ? text : "";
        SM_free(text);
        return result;
    }

    std::string dir_;
};

} // namespace values_test

#endif
