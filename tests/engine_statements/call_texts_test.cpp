// The texts of a call (its subject expression, the journal texts of its
// arguments) kept in its frame's own room: written whole, kept apart from
// the texts of a nested call, and made storage-manager blocks when the room
// is full or a text is longer than the room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/call/call_frames.hpp"
#include "engine/naming/journal_variables.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "statement_fixture.hpp"

using statement_test::InternalErrors;
using statement_test::StatementTest;

namespace {

class CallTexts : public StatementTest {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        fake_host::Start();
    }

    // A widget the journal knows by the given variable.
    unsigned Widget(const std::string &variable) {
        const unsigned widget = fake_host::NewObject("Demo.Widget");
        kel_set_tag_variable(variable.c_str(), widget, m_class, nullptr);
        return widget;
    }

    // Opens widget.Connect(others...) and reports its arguments.
    void StartConnect(unsigned widget, const std::vector<unsigned> &others) {
        KEL_start_call(m_class, "Connect", nullptr);
        KEL_this(widget);
        for (const unsigned &other : others)
            KEL_in_tag(m_class, &other, "other");
        KEL_end_of_arguments();
    }
};

TEST_F(CallTexts, ShortTextsLiveInTheFrameRoom) {
    Record();
    const unsigned a = Widget("widget1"), b = Widget("widget2");
    StartConnect(a, {b});
    const Orv::Kel::Call *call = kel_current_call();
    EXPECT_TRUE(kel_is_call_text(call->subject_expression));
    EXPECT_TRUE(kel_is_call_text(call->args[0].text));
    KEL_end_call(0);
    EXPECT_EQ(Written(), "widget1.Connect(widget2)\n\n");
    EXPECT_TRUE(InternalErrors().empty());
}

// A name longer than the room, and names that no longer fit beside the
// others, are blocks of their own; every one is written whole.
TEST_F(CallTexts, TextsThatDoNotFitAreBlocks) {
    Record();
    const std::string long_name = "widget" + std::string(2 * Orv::Kel::internal::kCallTextRoom, 'x');
    const unsigned subject = Widget(long_name);
    std::vector<unsigned> others;
    std::string expected = long_name + ".Connect(";
    for (int i = 0; i < 40; ++i) {
        const std::string name = "otherWidgetNamedAtLength" + std::to_string(i);
        others.push_back(Widget(name));
        expected += (i > 0 ? ", " : "") + name;
    }
    expected += ")\n\n";
    StartConnect(subject, others);
    const Orv::Kel::Call *call = kel_current_call();
    EXPECT_FALSE(kel_is_call_text(call->subject_expression));
    EXPECT_TRUE(kel_is_call_text(call->args.front().text));
    EXPECT_FALSE(kel_is_call_text(call->args.back().text));
    KEL_end_call(0);
    EXPECT_EQ(Written(), expected);
    EXPECT_TRUE(InternalErrors().empty());
}

// Each text takes its length, a byte before it and its zero: texts that
// fill the room to its last byte are in it, one byte more is a block; each
// is written whole, by the length kept before it or measured.
TEST_F(CallTexts, TheRoomIsFilledToItsLastByte) {
    constexpr std::size_t kRoom = Orv::Kel::internal::kCallTextRoom;
    struct Case {
        std::size_t subject, other; // lengths of the two names
        bool subject_in_room, other_in_room;
    };
    const Case cases[] = {
        {kRoom - 2, 0, true, false},
        {kRoom - 1, 0, false, false},
        {kRoom / 2 - 2, kRoom / 2 - 2, true, true},
        {kRoom / 2 - 2, kRoom / 2 - 1, true, false},
    };
    int round = 0;
    for (const Case &c : cases) {
        Record();
        const std::string tag = "r" + std::to_string(round++);
        const std::string subject_name = tag + std::string(c.subject - tag.size(), 's');
        std::vector<unsigned> others;
        std::string other_name;
        if (c.other > 0) {
            other_name = tag + std::string(c.other - tag.size(), 'o');
            others.push_back(Widget(other_name));
        }
        StartConnect(Widget(subject_name), others);
        const Orv::Kel::Call *call = kel_current_call();
        EXPECT_EQ(kel_is_call_text(call->subject_expression), c.subject_in_room) << c.subject;
        if (c.other > 0) {
            EXPECT_EQ(kel_is_call_text(call->args[0].text), c.other_in_room) << c.other;
        }
        KEL_end_call(0);
        EXPECT_EQ(Written(), subject_name + ".Connect(" + other_name + ")\n\n") << c.subject;
    }
    EXPECT_TRUE(InternalErrors().empty());
}

// A call made inside another has a room of its own: the outer call's texts,
// reported before the inner call ran, are still its own at its end.
TEST_F(CallTexts, NestedCallKeepsTheOuterTexts) {
    Record();
    const unsigned a = Widget("outerWidget1"), b = Widget("outerWidget2");
    const unsigned c = Widget("innerWidget1"), d = Widget("innerWidget2");
    StartConnect(a, {b});
    for (int i = 0; i < 3; ++i) {
        StartConnect(c, {d});
        KEL_end_call(0);
    }
    KEL_end_call(0);
    const std::string inner = "innerWidget1.Connect(innerWidget2)\n\n";
    EXPECT_EQ(Written(), inner + inner + inner + "outerWidget1.Connect(outerWidget2)\n\n");
}

// A call that is not recorded makes no text at all.
TEST_F(CallTexts, UnrecordedCallKeepsNothing) {
    const unsigned a = fake_host::NewObject("Demo.Widget"), b = fake_host::NewObject("Demo.Widget");
    StartConnect(a, {b});
    const Orv::Kel::Call *call = kel_current_call();
    EXPECT_EQ(call->subject_expression, nullptr);
    EXPECT_EQ(call->args[0].text, g_unrecorded_argument);
    KEL_end_call(0);
    EXPECT_TRUE(InternalErrors().empty());
}

} // namespace
