// Callback adapters: managed function pointers reach the implementation
// through adapters built by the guarded entry; replay has no callback.
#include <memory>
#include <string>

#include "basalt/exception.hpp"
#include "bg_types.hpp"
#include "bindings/bg_fixture.hpp"
#include "bindings_fixture.hpp"
#include "kelcore/callback_adapters.hpp"

namespace {

// Two functions of one signature, so adapters over them differ only in the function they hold;
// Twice(21) is the 42 checked below.
int Twice(int x) { return 2 * x; }
int Negate(int x) { return -x; }

// Counts calls of CountCall; the test resets it to 0 so that only the entry's call is counted.
int g_void_calls = 0;
void CountCall() { ++g_void_calls; }

bool g_seen_flag = false;
double g_seen_value = 0;
WJ_BG_MODE g_seen_mode = WJ_BG_MODE_Off;
// Stores each argument in a global so the test can check that true, 2.5 and On arrived unchanged.
bool Remember(bool flag, double value, WJ_BG_MODE mode) {
    g_seen_flag = flag;
    g_seen_value = value;
    g_seen_mode = mode;
    return true;
}

class IntAdapter final : public Orv::Kel::Bind::CallbackAdapter<IntAdapter, int, int> {
public:
    using CallbackAdapter::CallbackAdapter;
};
// Same signature as IntAdapter but another class, so adapters of the two classes over Twice must
// still compare unequal.
class OtherIntAdapter final : public Orv::Kel::Bind::CallbackAdapter<OtherIntAdapter, int, int> {
public:
    using CallbackAdapter::CallbackAdapter;
};

class CallbackAdapters : public BindingTest {
protected:
    BgHandle handle;
};

TEST_F(CallbackAdapters, EntryPassesTheFunctionThroughItsAdapter) {
    int y = 0;
    EXPECT_EQ(XWJ_BG_in_callback(&handle, Twice, 21, &y), 0);
    EXPECT_EQ(y, 42);
}

TEST_F(CallbackAdapters, ArgumentsAndResultsOfEveryArityPassUnchanged) {
    g_void_calls = 0;
    EXPECT_EQ(XWJ_BG_in_callbacks(&handle, CountCall, Remember), 0);
    EXPECT_EQ(g_void_calls, 1);
    EXPECT_TRUE(g_seen_flag);
    EXPECT_DOUBLE_EQ(g_seen_value, 2.5);
    EXPECT_EQ(g_seen_mode, WJ_BG_MODE_On);
}

TEST_F(CallbackAdapters, NullFunctionIsAnErrorNotACall) {
    int y = -1;
    KEL_start_wrapped_call();
    // A wrapped caller's null function yields status 3520011 and is never called.
    EXPECT_EQ(XWJ_BG_in_callback(&handle, nullptr, 1, &y), 3520011);
    KEL_end_wrapped_call();
    // A native caller of the C entry gets the error's code too: no
    // exception leaves a C entry.
    EXPECT_EQ(XWJ_BG_in_callback(&handle, nullptr, 1, &y), 3520011);
    // y keeps -1 because the implementation never wrote a result.
    EXPECT_EQ(y, -1);
    EXPECT_EQ(SyslogCount("+++"), 0) << "no fault reached the guard";
}

TEST_F(CallbackAdapters, CloneAndEqualityFollowClassAndFunction) {
    const IntAdapter adapter(Twice);
    std::unique_ptr<QXOpen::BaseCallback> clone(adapter.clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->equals(adapter));
    EXPECT_TRUE(adapter.equals(*clone));
    // invoke belongs to the adapter class, hence the cast from the base clone; Twice(5) gives 10.
    EXPECT_EQ(static_cast<IntAdapter &>(*clone).invoke(5), 10);
    EXPECT_FALSE(adapter.equals(IntAdapter(Negate)));
    EXPECT_FALSE(adapter.equals(OtherIntAdapter(Twice))) << "another adapter class";
}

} // namespace
