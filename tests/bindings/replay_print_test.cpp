// Replay callbacks and print functions of generated bindings.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "basalt/error.h"
#include "bg_types.hpp"
#include "bindings/bg_fixture.hpp"
#include "bindings_fixture.hpp"
#include "kelcore/bindings.hpp"
#include "kelcore/test_print.hpp"

namespace {

using Orv::Kel::Call;
namespace Bind = Orv::Kel::Bind;

// The callback given to XWJ_BG_in_callback. Replay must not call it, so replayed stays -1 instead
// of becoming 8.
int Twice(int x) { return 2 * x; }

// count defaults to -1, which ReplayInCount reads as 1. count_ptr defaults to null.
Argument Record(void *value, int count = -1, int *count_ptr = nullptr) {
    Argument arg;
    arg.value = value;
    arg.count = count;
    arg.count_ptr = count_ptr;
    return arg;
}

class Replay : public BindingTest {};

TEST_F(Replay, CallbackMethodReplaysWithAnAdapterThatRaisesInsteadOfCalling) {
    BgHandle handle;
    int y = 0;
    // The first call records a replay function in bg_seen().
    ASSERT_EQ(XWJ_BG_in_callback(&handle, Twice, 4, &y), 0);
    ASSERT_NE(bg_seen().replay, nullptr);

    // A replay call built by hand: the same handle as subject, 4 as input and an output slot
    // seeded with -1. Inside a wrapped call the adapter's raise becomes return_code 3520011.
    Call call;
    call.subject_ptr = &handle;
    int x = 4, replayed = -1;
    call.args.push_back(Record(&x));
    call.args.push_back(Record(&replayed));
    KEL_start_wrapped_call();
    bg_seen().replay(call);
    KEL_end_wrapped_call();
    EXPECT_EQ(call.return_code, 3520011);
    EXPECT_EQ(replayed, -1);
}

TEST_F(Replay, CountsOfArrays) {
    Call call;
    int shared = 5;
    call.args.push_back(Record(nullptr, -1));
    call.args.push_back(Record(nullptr, 3, &shared));
    call.args.push_back(Record(nullptr, 2));
    // Argument 0 has count -1 and reads as 1. Argument 1 has count 3 but a count_ptr to 5, and
    // reads as 5.
    EXPECT_EQ(Bind::ReplayInCount(call, 0), 1) << "a negative count counts as 1";
    EXPECT_EQ(Bind::ReplayInCount(call, 1), 5) << "the count pointer wins";
    // ReplayOutCount points argument 2's count_ptr at its own count. ReplayShareCount(0, 2) then
    // makes argument 0 read argument 2's count.
    int *out = Bind::ReplayOutCount(call, 2);
    EXPECT_EQ(out, &call.args[2].count);
    EXPECT_EQ(call.args[2].count_ptr, &call.args[2].count);
    Bind::ReplayShareCount(call, 0, 2);
    EXPECT_EQ(call.args[0].count_ptr, &call.args[2].count);
    // Index 3 is past the three arguments, so it throws.
    EXPECT_THROW(Bind::ReplayInCount(call, 3), std::out_of_range);
}

class PrintFunction : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        char pattern[] = "/tmp/kel_bindings_XXXXXX";
        // Each test gets its own directory from mkdtemp, and the log is log.xml inside it.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/log.xml";
    }
    void TearDown() override {
        // The file is removed first because rmdir removes only an empty directory.
        std::remove(m_path.c_str());
        rmdir(m_dir.c_str());
        BindingTest::TearDown();
    }
    // The test log written while the class's print function prints the handle.
    std::string Print(BgHandle &handle) {
        // Looks up the print function of "BgFixture" and passes it the address of a pointer to the
        // handle, the name "fixture1" and 3. The output is closed before the whole file is read
        // back.
        KEL_type_class_s *klass = KEL_lookup_class("BgFixture");
        EXPECT_NE(klass, nullptr);
        EXPECT_NE(klass->test_print_fn, nullptr);
        KEL_test_set_output_file(m_path.c_str(), 2);
        BgHandle *slot = &handle;
        klass->test_print_fn(&slot, "fixture1", 3);
        KEL_test_close_output_file();
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string m_dir, m_path;
};

TEST_F(PrintFunction, GettersArePrintedUnderTheirNamesInOrder) {
    BgHandle handle;
    handle.level = 2;
    const std::string log = Print(handle);
    // The getters must appear in the order Level, Name, Mode, Next. The value 2 must follow the
    // GetLevel name.
    const size_t level = log.find("GetLevel"), name = log.find("GetName"),
                 mode = log.find("GetMode"), next = log.find("GetNext");
    ASSERT_NE(level, std::string::npos) << log;
    EXPECT_LT(level, name);
    EXPECT_LT(name, mode);
    EXPECT_LT(mode, next);
    EXPECT_NE(log.find("<object type=\"int\" value = \"2\" />", level), std::string::npos) << log;
    EXPECT_NE(log.find("fixture 2"), std::string::npos);
    EXPECT_NE(log.find("Mode.On"), std::string::npos);
    EXPECT_NE(log.find("fixture1"), std::string::npos);
}

TEST_F(PrintFunction, FailingGetterIsPrintedAsItsErrorAndPrintingGoesOn) {
    BgHandle handle;
    // A level of -1 makes a getter fail. Its code 3520012 is written, and the later getter GetMode
    // is still printed.
    handle.level = -1;
    std::string log;
    EXPECT_NO_THROW(log = Print(handle));
    EXPECT_NE(log.find("3520012"), std::string::npos) << log;
    EXPECT_NE(log.find("GetMode"), std::string::npos);
}

// The value's writer checks the object it prints: an error there is the
// getter's error in the log, not an exception out of the printing pass.
TEST_F(PrintFunction, ErrorWhileWritingAValueIsTheGettersError) {
    KEL_test_set_output_file(m_path.c_str(), 2);
    // The getter writes 77 and the writer raises 3615009. PrintGetter puts that code in the log
    // instead of throwing.
    EXPECT_NO_THROW(Bind::PrintGetter<unsigned>(
        "GetOwner", __FILE__, __LINE__,
        [](unsigned *tag) {
            *tag = 77;
            return 0;
        },
        [](unsigned tag) { ERROR_raise(__FILE__, __LINE__, 3615009, "passed deleted tag %u", tag); }));
    KEL_test_close_output_file();
    std::ifstream in(m_path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("3615009"), std::string::npos) << text.str();
}

} // namespace
