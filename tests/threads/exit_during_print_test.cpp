// A worker ends the process with exit() while the main thread prints the
// test log. A main thread that goes on printing is stopped at its next
// write and the log is closed well-formed behind it; one held up in host
// code in the middle of a print leaves the log as a kill would: every
// element printed before that print whole, nothing of that print. Either
// way the log is never cut inside an element and the process ends at once.
// Each host runs in a child, many times, so that the exit meets the print
// at different points.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "kelcore/test_print.hpp"
#include "support/exiting_child.hpp"
#include "support/temp_dir.hpp"

namespace {

enum class MainThread {
    Printing,       // prints one object after another
    HeldUpMidPrint, // waits in host code in the middle of a print
};

struct PrintCase {
    const char *name;
    MainThread main;
    int runs;
};

const PrintCase kCases[] = {
    {"Printing", MainThread::Printing, 20},
    {"HeldUpMidPrint", MainThread::HeldUpMidPrint, 3},
};

// The objects printed before the worker may end the process.
constexpr int kFirstObjects = 3;

std::atomic<int> g_printed{0};

// A value long enough that an object fills the stream's buffer in its
// middle more than once. Plain characters: the main thread goes on printing
// while the exit destroys static objects.
char g_long_value[3001];

const char *LongValue() {
    if (g_long_value[0] == '\0')
        std::memset(g_long_value, 'v', sizeof g_long_value - 1);
    return g_long_value;
}

void PrintObject(int i) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", i);
    KEL_test_print_object_start("Widget", number, i);
    KEL_test_print_method_start("Size");
    KEL_test_print_param_int(i, "n", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_string(LongValue(), "s", KEL_TEST_PRINT_RESULT);
    KEL_test_print_struct_start("box", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_int(4, "w", KEL_TEST_PRINT_ELEMENT);
    KEL_test_print_struct_end("box", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_method_end("Size");
    KEL_test_print_tag_end();
    KEL_test_print_custom_data("printed", number);
}

[[noreturn]] void RunHost(const PrintCase &c, const std::string &path, int run) {
    KEL_test_set_output_file(path.c_str(), 2);
    std::thread([run] {
        while (g_printed.load() < kFirstObjects)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(run * 150));
        kel_test::SayAndExit();
    }).detach();
    if (c.main == MainThread::HeldUpMidPrint) {
        for (int i = 0; i < kFirstObjects - 1; ++i)
            PrintObject(i);
        KEL_test_print_object_start("Widget", "held", 99);
        KEL_test_print_method_start("Held");
        for (int i = 0; i < 10; ++i)
            KEL_test_print_param_string(LongValue(), "s", KEL_TEST_PRINT_OUTPUT);
        g_printed = kFirstObjects;
        for (;;)
            pause();
    }
    for (int i = 0;; ++i) {
        PrintObject(i);
        ++g_printed;
    }
}

bool IsWellFormed(const std::string &text) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "log.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool ok = doc != nullptr;
    xmlFreeDoc(doc);
    return ok;
}

// A log left open: whole up to an element of the document, so that its end
// makes it a whole document.
bool IsWholeUpToAnElement(const std::string &text) {
    return text.rfind("</document>") == std::string::npos && IsWellFormed(text + "</document>\n");
}

class ExitWhileTheMainThreadPrints : public ::testing::TestWithParam<PrintCase> {};

TEST_P(ExitWhileTheMainThreadPrints, LeavesTheLogWholeAndEndsAtOnce) {
    const PrintCase &c = GetParam();
    TempDir folder;
    for (int run = 0; run < c.runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string path = folder.file("log" + std::to_string(run) + ".xml");
        const kel_test::ChildEnd end = kel_test::RunExitingHost(
            [&] { RunHost(c, path, run); }, std::chrono::seconds(10));
        ASSERT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
            << "the host ended with status " << end.status << " (-1: it never ended)";
        EXPECT_LT(end.after_exit.count(), 1000) << "milliseconds from exit() to the end of its handlers";
        const std::string text = TempDir::read(path);
        EXPECT_NE(text.find("<custom_data name=\"printed\" value=\"1\" />"), std::string::npos)
            << text;
        if (c.main == MainThread::Printing) {
            EXPECT_TRUE(IsWellFormed(text) || IsWholeUpToAnElement(text)) << text;
            continue;
        }
        // The print under way is not in the log, nor is the log's end.
        EXPECT_TRUE(IsWholeUpToAnElement(text)) << text;
        EXPECT_EQ(text.find("held"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, ExitWhileTheMainThreadPrints, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PrintCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
