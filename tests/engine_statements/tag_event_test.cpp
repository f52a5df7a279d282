// Handlers of tag events: newest first, removable from inside a handler,
// safe across nested events; and the library's own bookkeeping of a deleted
// and restored object's journal variable.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "basalt/seh.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/naming/journal_variables.hpp"
#include "engine/call/tag_events.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/exception_filters.h"
#include "kelcore/module.h"
#include "kelcore/naming.h"
#include "statement_fixture.hpp"

namespace {

std::vector<std::string> g_calls;
int g_id_a = 0;
int g_id_b = 0;
int g_id_c = 0;

std::string Entry(const char *who, TAG_event_t event, unsigned tag) {
    return std::string(who) + ":" + std::to_string(static_cast<int>(event)) + ":" +
           std::to_string(tag);
}

void HandlerA(TAG_event_t event, unsigned tag) { g_calls.push_back(Entry("A", event, tag)); }
void HandlerB(TAG_event_t event, unsigned tag) { g_calls.push_back(Entry("B", event, tag)); }
void HandlerC(TAG_event_t event, unsigned tag) { g_calls.push_back(Entry("C", event, tag)); }

// Unregisters A (not yet called: it is older) and causes a nested event.
void UnregisteringHandler(TAG_event_t event, unsigned tag) {
    g_calls.push_back(Entry("U", event, tag));
    if (tag == 1) {
        KEL_unregister_tag_event_handler(g_id_a);
        kel_tag_event_callback(static_cast<TAG_event_t>(99), 2, nullptr);
    }
}

void FaultingHandler(TAG_event_t event, unsigned tag) {
    g_calls.push_back(Entry("F", event, tag));
    fake_host::RealFault();
}

class TagEvents : public statement_test::StatementTest {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        g_calls.clear();
    }
};

TEST_F(TagEvents, HandlersRunNewestFirstWithIdsCountingUp) {
    EXPECT_EQ(KEL_register_tag_event_handler(HandlerA, &g_id_a), 0);
    EXPECT_EQ(KEL_register_managed_tag_event_handler(HandlerB, &g_id_b), 0);
    EXPECT_EQ(g_id_a, 1);
    EXPECT_EQ(g_id_b, 2);
    kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B:77:5", "A:77:5"}));
}

TEST_F(TagEvents, UnregisteredIdIsNeverReused) {
    KEL_register_tag_event_handler(HandlerA, &g_id_a);
    EXPECT_EQ(KEL_unregister_tag_event_handler(g_id_a), 0);
    EXPECT_EQ(KEL_unregister_tag_event_handler(99), 0);
    KEL_register_tag_event_handler(HandlerB, &g_id_b);
    EXPECT_EQ(g_id_b, 2);
    kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
    EXPECT_EQ(g_calls, std::vector<std::string>{"B:77:5"});
    EXPECT_EQ(kel_tag_event_handler_nodes(), 1) << "the inactive node is freed at the next event";
}

// The nested event sees A already gone; the outer walk skips A, whose turn
// had not come, and goes on safely over the handlers the nested event
// pruned.
TEST_F(TagEvents, UnregisteringInsideAHandlerWithANestedEvent) {
    KEL_register_tag_event_handler(HandlerA, &g_id_a);
    int id_u = 0;
    KEL_register_tag_event_handler(UnregisteringHandler, &id_u);
    KEL_register_managed_tag_event_handler(HandlerC, &g_id_c);
    kel_tag_event_callback(static_cast<TAG_event_t>(77), 1, nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C:77:1", "U:77:1", "C:99:2", "U:99:2"}));
    EXPECT_EQ(kel_tag_event_handler_nodes(), 2);
}

TEST_F(TagEvents, HandlerWithoutFunctionIsRefused) {
    basalt_test::ScopedCheckingLevel level(1);
    int id = -5;
    EXPECT_NE(KEL_register_tag_event_handler(nullptr, &id), 0);
    EXPECT_EQ(id, -5);
    EXPECT_EQ(kel_tag_event_handler_nodes(), 0);
    ASSERT_EQ(basalt_test::Reports().size(), 1u);
    EXPECT_EQ(basalt_test::Reports()[0].text, "handler != NULL || managed_handler != NULL");
    kel_tag_event_callback(TAG_EVENT_CREATED, 5, nullptr);
}

void LateRegistration() { g_calls.push_back("loop"); }

TEST_F(TagEvents, EventLoopFunctionsRunOnUiEvents) {
    KEL_init_module();
    basalt_test::FireUiEvent();
    EXPECT_TRUE(g_calls.empty());
    KEL_register_managed_event_loop_fn(LateRegistration);
    KEL_register_managed_event_loop_fn(LateRegistration);
    basalt_test::FireUiEvent();
    EXPECT_EQ(g_calls.size(), 2u);
    KEL_unregister_managed_event_loop_fns();
    basalt_test::FireUiEvent();
    EXPECT_EQ(g_calls.size(), 2u);
}

// Through the object manager: a deleted object's variable is kept aside
// and comes back with the object.
TEST_F(TagEvents, DeletedObjectGetsItsVariableBackOnRestore) {
    fake_host::Start();
    Record();
    const unsigned tag = fake_host::NewObject("Demo.Widget");
    KEL_register_tag_event_handler(HandlerA, &g_id_a);
    kel_set_tag_variable("widget7", tag, nullptr, nullptr);
    char *before = KEL_ask_variable_of_object(tag);
    ASSERT_NE(before, nullptr);
    const std::string name = before;
    SM_free(before);
    EXPECT_EQ(name, "widget7");
    ASSERT_TRUE(basalt_test::DeleteTag(tag));
    EXPECT_EQ(KEL_ask_variable_of_object(tag), nullptr);
    ASSERT_TRUE(basalt_test::RestoreTag(tag));
    char *after = KEL_ask_variable_of_object(tag);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(name, after);
    SM_free(after);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:2:" + std::to_string(tag),
                                                 "A:3:" + std::to_string(tag)}));
}

// A handler that faults for real: the fault still reaches the host's guard,
// and the handler's call has ended, so another thread can unregister it
// (an unregistration waits for calls under way) and later events skip it.
TEST_F(TagEvents, HandlerThatFaultsEndsItsCall) {
    int id = 0;
    ASSERT_EQ(KEL_register_tag_event_handler(FaultingHandler, &id), 0);
    const int guarded = basalt::seh::Guarded(&KEL_wnt_exception, 65, [] {
        kel_tag_event_callback(static_cast<TAG_event_t>(77), 5, nullptr);
        return 0;
    });
    EXPECT_EQ(guarded, 65) << "the fault did not reach the host's guard";
    EXPECT_EQ(g_calls, std::vector<std::string>{"F:77:5"});

    auto unregistered = std::async(std::launch::async,
                                   [id] { return KEL_unregister_tag_event_handler(id); });
    if (unregistered.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the unregistration waits for a call that ended in a fault";
        std::_Exit(1);
    }
    EXPECT_EQ(unregistered.get(), 0);
    kel_tag_event_callback(static_cast<TAG_event_t>(77), 6, nullptr);
    EXPECT_EQ(g_calls.size(), 1u);
}

} // namespace
