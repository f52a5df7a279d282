// The hook holders with and without the fake host's hooks installed.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "basalt/testing_error.h"
#include "basalt/testing_settings.h"
#include "fake_host/fake_host.hpp"
#include "kelcore/host_hooks.hpp"
#include "support/reports.hpp"

using Orv::Kel::Modeling;
using Orv::Kel::Undo;
using Orv::Kel::Update;

namespace {

class HookHolders : public ::testing::Test {
protected:
    // Each test starts the fake host without hooks and with no reports; TearDown removes any hooks
    // a test installed.
    void SetUp() override {
        fake_host::Start();
        basalt_test::ClearReports();
    }
    void TearDown() override { fake_host::RemoveHooks(); }
};

// One holder query, the assertion text expected when its hook is missing, and the neutral answer
// it must give without a hook.
struct MissingHookCase {
    const char *assertion;
    std::function<bool()> ask;
    bool answer;
};

TEST_F(HookHolders, MissingModelingAndUpdateHooksGiveNeutralAnswersAndAssertUnlessLevelZero) {
    const unsigned part = fake_host::NewObject("Part");
    const void *object = fake_host::ObjectOf(part);
    const MissingHookCase cases[] = {
        {"m_doIsPart != NULL", [&] { return Modeling::IsPart(object); }, false},
        {"m_doIsHistoryModeDependent != NULL",
         [&] { return Modeling::IsHistoryModeDependent(object); }, false},
        {"m_doGetHistoryMode != NULL", [&] { return Modeling::GetHistoryMode(object); }, true},
        {"m_doIsInUpdateFunction != NULL", [] { return Update::IsInUpdate(); }, false},
    };
    // At checking level 0 a missing hook must stay silent; at levels 1 and -1 each query must
    // report exactly its own assertion text.
    for (int level : {0, 1, -1}) {
        basalt_test::ScopedCheckingLevel checking(level);
        for (const MissingHookCase &c : cases) {
            SCOPED_TRACE(std::string(c.assertion) + " at level " + std::to_string(level));
            // Cleared per case, so each case sees only the assertion its own query raised.
            basalt_test::ClearReports();
            EXPECT_EQ(c.ask(), c.answer);
            const std::vector<std::string> asserted = kel_test::ReportTexts(basalt_test::ReportKind::Assertion);
            if (level == 0)
                EXPECT_TRUE(asserted.empty());
            else
                EXPECT_EQ(asserted, std::vector<std::string>{c.assertion});
        }
    }
}

TEST_F(HookHolders, InstalledModelingAndUpdateHooksAnswer) {
    fake_host::InstallHooks();
    const unsigned part = fake_host::NewObject("Part");
    const unsigned feature = fake_host::NewObject("Features.Block");
    fake_host::SetPart(part, true);
    fake_host::SetHistoryModeDependent(feature, true);
    const void *part_object = fake_host::ObjectOf(part);
    const void *feature_object = fake_host::ObjectOf(feature);

    EXPECT_TRUE(Modeling::IsPart(part_object));
    EXPECT_FALSE(Modeling::IsPart(feature_object));
    EXPECT_TRUE(Modeling::IsHistoryModeDependent(feature_object));
    EXPECT_FALSE(Modeling::IsHistoryModeDependent(part_object));
    // The fake host starts in history mode, so the part answers true until SetHistoryMode(false).
    EXPECT_TRUE(Modeling::GetHistoryMode(part_object));
    fake_host::SetHistoryMode(false);
    EXPECT_FALSE(Modeling::GetHistoryMode(part_object));
    // A hook that leaves the flag alone (here: not a part) keeps it true.
    EXPECT_TRUE(Modeling::GetHistoryMode(feature_object));
    EXPECT_FALSE(Update::IsInUpdate());
    fake_host::SetInUpdate(true);
    EXPECT_TRUE(Update::IsInUpdate());
    EXPECT_TRUE(basalt_test::Reports().empty());
}

TEST_F(HookHolders, UndoHooksKeepAStackOfMarks) {
    fake_host::InstallHooks();
    // Marks stack in the order they are set. UndoToMark(first) drops every mark above first but
    // keeps first itself, and DeleteMark then removes that one.
    const int first = Undo::SetMark();
    const int second = Undo::SetMark();
    const int third = Undo::SetMark();
    EXPECT_EQ(fake_host::UndoMarks(), (std::vector<int>{first, second, third}));
    Undo::UndoToMark(first);
    EXPECT_EQ(fake_host::UndoMarks(), std::vector<int>{first});
    Undo::DeleteMark(first);
    EXPECT_TRUE(fake_host::UndoMarks().empty());
    Undo::DeleteMark(second); // long gone: nothing changes
    // The log shows the numbers the fake host issued (1, 2, 3) and records the delete of mark 2
    // even though that mark was already gone.
    EXPECT_EQ(fake_host::UndoLog(), (std::vector<std::string>{"set 1", "set 2", "set 3", "undo 1",
                                                              "delete 1", "delete 2"}));
    EXPECT_TRUE(basalt_test::Reports().empty());
}

TEST_F(HookHolders, MissingUndoHooksAreReportedNotCalled) {
    // Without undo hooks, SetMark answers 0 and each call leaves an internal report naming its
    // action and mark instead of calling anything.
    EXPECT_EQ(Undo::SetMark(), 0);
    Undo::UndoToMark(4);
    Undo::DeleteMark(4);
    EXPECT_EQ(kel_test::ReportTexts(basalt_test::ReportKind::Internal),
              (std::vector<std::string>{"no undo hook installed to set a mark",
                                        "no undo hook installed to undo to mark 4",
                                        "no undo hook installed to delete mark 4"}));
}

TEST_F(HookHolders, AThrowingHookReachesTheCaller) {
    fake_host::InstallHooks();
    fake_host::SetHooksThrow(true);
    // The holders pass a hook's exception through to the caller unchanged rather than catching it.
    EXPECT_THROW(Modeling::IsPart(nullptr), std::runtime_error);
    EXPECT_THROW(Undo::SetMark(), std::runtime_error);
    fake_host::SetHooksThrow(false);
    // The throwing SetMark hook left no mark behind.
    EXPECT_TRUE(fake_host::UndoMarks().empty());
}

} // namespace
