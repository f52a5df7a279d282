// The test fixture's replay callbacks, run on calls rebuilt from recorded
// values (counts shared between arrays, callbacks that cannot be replayed),
// and the print functions of the fixture and the colour, called as the
// object printer calls them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "basalt/sm.h"
#include "basalt/text.h"
#include "bindings/wj_kel_qxcolor_kel.hpp"
#include "engine/call/call_frames.hpp"
#include "kelcore/call.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/test_print.hpp"
#include "keltest_session.hpp"

namespace {

using Orv::Kel::Call;
using Orv::Kel::KelTest::TransientClass;

// The replay callback and subject of the last call that ended.
struct Recorded {
    KEL_replay_fn_t replay = nullptr;
    void *ptr = nullptr;
};
Recorded g_last;

void RememberCall(int, const void *, void *) {
    const Call *call = kel_current_call();
    g_last = {call->callback, call->subject_ptr};
}

// A recorded value: a scalar, or an array with its element count.
struct RecordedValue {
    const void *value;
    int count = -1;
};

class FixtureReplay : public KelTestSession {
protected:
    void SetUp() override {
        KelTestSession::SetUp();
        KEL_add_end_cb(RememberCall, nullptr);
    }
    // Replays the last call on records of the values, in call. The records
    // own nothing: what the replay hands out lands in the test's variables.
    static void Replay(Call &call, std::initializer_list<RecordedValue> values) {
        call.subject_ptr = g_last.ptr;
        for (const RecordedValue &v : values) {
            Argument arg;
            arg.value = const_cast<void *>(v.value);
            arg.count = v.count;
            call.args.push_back(std::move(arg));
        }
        call.return_code = -99;
        EXPECT_NE(g_last.replay, nullptr);
        if (g_last.replay != nullptr)
            g_last.replay(call);
    }
    // Its status.
    static int Replay(std::initializer_list<RecordedValue> values) {
        Call call;
        Replay(call, values);
        return call.return_code;
    }
};

TEST_F(FixtureReplay, ScalarsStringsAndTextsAreReplayedFromTheirRecords) {
    WJ_KELTEST_s *h = Fixture();
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_in_simple(h, 1, 2.0, "Two", false); }), 0);
    int i1 = 1;
    double d1 = 2.0;
    bool l1 = false;
    EXPECT_EQ(Replay({{&i1}, {&d1}, {"Two"}, {&l1}}), 0);
    EXPECT_EQ(SyslogCount("InSimple 1 2 Two False\n"), 2);
    i1 = 2;
    EXPECT_EQ(Replay({{&i1}, {&d1}, {"Two"}, {&l1}}), 65);

    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_set_prime_color(h, 3); }), 0);
    int color = 1;
    EXPECT_EQ(Replay({{&color}}), 0);
    int read = -1;
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_get_prime_color(h, &read); }), 0);
    EXPECT_EQ(read, 1);
    read = -1;
    EXPECT_EQ(Replay({{&read}}), 0);
    EXPECT_EQ(read, 1);

    TEXT_s *greek = TEXT_create_string("It's all greek to me: \xce\xa0\xcf\x81\xce\xb5\xcf\x83"
                                       "\xce\xb2\xce\xb5\xce\xaf\xce\xb1 \xcf\x84\xce\xb7\xcf\x82 "
                                       "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xbf\xcf\x82");
    TEXT_s *more = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_ret_text(h, greek, &more); }), 0);
    TEXT_free(more);
    more = nullptr;
    EXPECT_EQ(Replay({{greek}, {&more}}), 0);
    ASSERT_NE(more, nullptr);
    TEXT_free(more);
    TEXT_free(greek);
}

TEST_F(FixtureReplay, ArraysGetTheirOwnOrSharedCounts) {
    WJ_KELTEST_s *h = Fixture();
    int n = 0;
    int *ints = nullptr;
    double *doubles = nullptr;
    bool *logicals = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_out_arrays(h, &n, &ints, &doubles, &logicals); }),
              0);
    Received(ints);
    Received(doubles);
    Received(logicals);
    ints = nullptr;
    Call out;
    Replay(out, {{&ints}, {&doubles}, {&logicals}});
    Received(ints);
    Received(doubles);
    Received(logicals);
    EXPECT_EQ(out.return_code, 0);
    EXPECT_EQ(out.args[0].count, 7) << "the first array's record receives the count";
    EXPECT_EQ(out.args[1].count_ptr, &out.args[0].count);
    EXPECT_EQ(out.args[2].count_ptr, &out.args[0].count);
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ints[6], 30);

    WJ_KELTEST_ENUM3 *e = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_out_enum_array(h, 4, &e); }), 0);
    Received(e);
    int c = 5;
    e = nullptr;
    EXPECT_EQ(Replay({{&c}, {&e}}), 0);
    Received(e);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(SM_length(e), 5 * static_cast<int>(sizeof(WJ_KELTEST_ENUM3)));

    const int some[] = {4, 5, 6};
    const double some_d[] = {1, 2, 3};
    const bool some_b[] = {true, true, false};
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_in_arrays2(h, 3, some, some_d, some_b); }), 0);
    EXPECT_EQ(Replay({{some, 2}, {some_d, 2}, {some_b, 2}}), 0);
    EXPECT_EQ(SyslogCount("2 logicals: True True\n"), 1);

    KEL_variant_s in[2];
    KEL_init_variant(&in[0]);
    KEL_init_variant(&in[1]);
    in[1].type = KEL_variant_int;
    in[1].value.int_value = 8;
    KEL_variant_s *reversed = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_variants_in_and_out(h, 2, in, &reversed); }), 0);
    ReceivedVariants(reversed, 2);
    reversed = nullptr;
    EXPECT_EQ(Replay({{in, 2}, {&reversed}}), 0);
    ReceivedVariants(reversed, 2);
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed[0].value.int_value, 8);
}

int Answer(int x) {
    return x + 100000;
}
void Nothing() {}
double Zero(const char *, unsigned) {
    return 0;
}
bool Negate(bool b, double, WJ_KELTEST_ENUM1) {
    return !b;
}
WJ_KELTEST_ENUM1 Second() {
    return WJ_KELTEST_ENUM1_Val2;
}
char *Copy(const char *s) {
    return SM_string_copy(s);
}
TransientClass *g_handed = nullptr;
int Take(TransientClass *object) {
    g_handed = object;
    return 0;
}

// A recorded call has no callback: its replay raises 3520011 instead of
// calling, and the transient object made for the callback is deleted.
TEST_F(FixtureReplay, CallbackMethodsReplayWithoutACallback) {
    WJ_KELTEST_s *h = Fixture();
    const std::pair<const char *, std::function<int()>> calls[] = {
        {"InCallback", [&] { return XWJ_KELTEST_in_callback(h, Answer); }},
        {"InMemberCallback", [&] { return XWJ_KELTEST_in_member_callback(h, Answer); }},
        {"InCallback2", [&] { return XWJ_KELTEST_in_callback2(h, Nothing, Zero); }},
        {"InCallback3", [&] { return XWJ_KELTEST_in_callback3(h, Negate, Second, Copy); }},
        {"InCallbackError", [&] { return XWJ_KELTEST_in_callback_error(h, Nothing); }},
        {"InCallbackTransient", [&] { return XWJ_KELTEST_in_callback_transient(h, Take); }},
    };
    basalt_test::ClearReports();
    for (const auto &[name, call] : calls) {
        ASSERT_EQ(Managed(call), 0) << name;
        const int live = TransientClass::live_count;
        KEL_start_wrapped_call();
        EXPECT_EQ(Replay({}), 3520011) << name;
        KEL_end_wrapped_call();
        EXPECT_EQ(TransientClass::live_count, live) << name;
    }
    ASSERT_NE(g_handed, nullptr);
    EXPECT_EQ(XWJ_KELTEST_TRANSIENT_OBJ_dispose(g_handed), 0);
}

// ---- print functions -----------------------------------------------------------------

class FixturePrint : public KelTestSession {
protected:
    void SetUp() override {
        KelTestSession::SetUp();
        char pattern[] = "/tmp/kel_fixture_print_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/log.xml";
    }
    void TearDown() override {
        std::remove(m_path.c_str());
        rmdir(m_dir.c_str());
        KelTestSession::TearDown();
    }
    // The test log's document written while the class prints the slot.
    template <class Slot> std::string Print(const char *file, Slot slot, const char *variable) {
        Orv::Kel::FileInitializer::Initialize(file);
        KEL_type_class_s *klass = KEL_lookup_class(file);
        EXPECT_TRUE(klass != nullptr && klass->test_print_fn != nullptr) << file;
        if (klass == nullptr || klass->test_print_fn == nullptr)
            return "";
        KEL_test_set_output_file(m_path.c_str(), 2);
        klass->test_print_fn(&slot, variable, 12);
        KEL_test_close_output_file();
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string log = text.str();
        const std::size_t start = log.find("<document>\n");
        const std::size_t end = log.find("</document>");
        if (start == std::string::npos || end == std::string::npos)
            return log;
        return log.substr(start + 11, end - start - 11);
    }
    std::string m_dir, m_path;
};

TEST_F(FixturePrint, TheFixtureShowsThePrimeColourAndTheLiveTransientObjects) {
    WJ_KELTEST_s *h = Fixture();
    ASSERT_EQ(Managed([&] { return XWJ_KELTEST_set_prime_color(h, 3); }), 0);
    TransientClass kept;
    const int live = TransientClass::live_count;
    EXPECT_EQ(Print("KelTest", h, "kelTest1"),
              "<object type=\"KelTest\" value = \"NOT NULL\"  >\n"
              "  <context variable_name=\"kelTest1\" line_number=\"12\" />\n"
              "<method name=\"GetPrimeColor\">\n"
              "  <result>\n"
              "    <object type=\"int\" value = \"3\" />\n"
              "  </result>\n"
              "</method>\n"
              "<method name=\"GetNumberOfSubspaceTransientObjs\">\n"
              "  <result>\n"
              "    <object type=\"int\" value = \"" +
                  std::to_string(live) +
                  "\" />\n"
                  "  </result>\n"
                  "</method>\n"
                  "</object>\n\n");
    const std::string bare = Print("KelTest", h, nullptr);
    EXPECT_EQ(bare.find("<object type=\"KelTest\""), std::string::npos) << bare;
    EXPECT_NE(bare.find("<method name=\"GetPrimeColor\">"), std::string::npos) << bare;
    WJ_KELTEST_s bad = *h;
    bad.first_code = 1;
    const std::string failed = Print("KelTest", &bad, "kelTest2");
    EXPECT_NE(failed.find("3520001"), std::string::npos) << failed;
    EXPECT_NE(failed.find("GetNumberOfSubspaceTransientObjs"), std::string::npos) << failed;
}

TEST_F(FixturePrint, AColourShowsItsIdAndName) {
    const std::string log = Print("KelQXColor", 2, "kelQXColor1");
    EXPECT_NE(log.find("<method name=\"GetId\">"), std::string::npos) << log;
    EXPECT_NE(log.find("value = \"2\""), std::string::npos) << log;
    EXPECT_NE(log.find("<method name=\"GetName\">"), std::string::npos) << log;
    EXPECT_NE(log.find("GREEN"), std::string::npos) << log;
    EXPECT_EQ(log.find("GetRgb"), std::string::npos) << log;
}

} // namespace
