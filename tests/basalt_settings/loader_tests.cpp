// The image loader over the fake module built beside these tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basalt/loader.h"
#include "basalt/sm.h"
#include "basalt/testing.h"

namespace {

// Each test starts from a fresh load of the fake module, whose path is given by
// BASALT_FAKE_MODULE_PATH, and from an empty report list. The fifth argument decides whether a
// failed load is reported (see LoaderLoad).
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        basalt_test::ClearReports();
        module_ = LDR_load_imageEx(BASALT_FAKE_MODULE_PATH, 2, nullptr, 4, true, &status_);
        ASSERT_NE(module_, nullptr);
        ASSERT_EQ(status_, LDR_OK);
    }
    // Unloads only if the test has not already done so; UnloadTwiceIsReported clears module_
    // itself.
    void TearDown() override {
        if (module_) {
            EXPECT_EQ(LDR_unload_image(module_, 0), 0);
        }
    }

    // Takes the results over: checks they are SM blocks, copies and frees them.
    static std::vector<std::string> take(int n, char **results) {
        // For n = 0 and null results this returns an empty list without freeing anything.
        std::vector<std::string> texts;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(SM_validate(results[i]), 0) << i;
            texts.emplace_back(results[i]);
            SM_free(results[i]);
        }
        if (results) {
            EXPECT_EQ(SM_validate(results), 0);
            SM_free(results);
        }
        return texts;
    }

    LDR_module_t module_ = nullptr;
    int status_ = -1;
};

// RunEcho returns its argument count as the code and answers "ECHO" followed by the arguments, so
// 3 arguments give 4 results. argv points into `args`, which outlives the call.
TEST_F(Loader, InvokesStringArrayEntry) {
    std::vector<std::string> args = {"case1.vb", "VB", "extra"};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    int n = -1;
    char **results = nullptr;
    int code = LDR_invoke_string_array(module_, "RunEcho", 3, argv.data(), &n, &results);
    EXPECT_EQ(code, 3);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(take(n, results), (std::vector<std::string>{"ECHO", "case1.vb", "VB", "extra"}));
    EXPECT_TRUE(basalt_test::Reports().empty());
}

// results starts out non-null (&n) so the test can see it cleared to null on failure.
TEST_F(Loader, MissingEntryGivesCodeEightWithoutResults) {
    int n = -1;
    char **results = reinterpret_cast<char **>(&n);
    EXPECT_EQ(LDR_invoke_string_array(module_, "RunQXJournal", 0, nullptr, &n, &results),
              LDR_NO_ENTRY);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(results, nullptr);
    // A null module and a null entry name fail in the same way as an unknown name.
    EXPECT_EQ(LDR_invoke_string_array(nullptr, "RunEcho", 0, nullptr, &n, &results), LDR_NO_ENTRY);
    EXPECT_EQ(LDR_invoke_string_array(module_, nullptr, 0, nullptr, &n, &results), LDR_NO_ENTRY);
    // Arguments the entry could not read are refused before it runs.
    basalt_test::ClearReports();
    EXPECT_EQ(LDR_invoke_string_array(module_, "RunEcho", 2, nullptr, &n, &results), LDR_NO_ENTRY);
    EXPECT_EQ(LDR_invoke_string_array(module_, "RunEcho", -1, nullptr, &n, &results), LDR_NO_ENTRY);
    // Each of the two refused argument lists adds one report.
    EXPECT_EQ(basalt_test::Reports().size(), 2u);
}

// RunStatic answers the library's own static texts. take() checks every result is a
// storage-manager block and frees it, which passes only because the loader answers copies.
TEST_F(Loader, ResultsOfTheLibrarysOwnMemoryAreCopied) {
    int n = 0;
    char **results = nullptr;
    EXPECT_EQ(LDR_invoke_string_array(module_, "RunStatic", 0, nullptr, &n, &results), 0);
    ASSERT_EQ(n, 3);
    // The null entry became "" and was reported.
    EXPECT_EQ(take(n, results),
              (std::vector<std::string>{"SCRIPT_RUN", "message from the library", ""}));
    // The single report is for the null entry.
    EXPECT_EQ(basalt_test::Reports().size(), 1u);
}

// RunBroken claims 2 results with no array. The call still returns the entry's code 0, reports
// once, and answers none.
TEST_F(Loader, InconsistentAndEmptyResults) {
    int n = -1;
    char **results = nullptr;
    EXPECT_EQ(LDR_invoke_string_array(module_, "RunBroken", 0, nullptr, &n, &results), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(results, nullptr);
    EXPECT_EQ(basalt_test::Reports().size(), 1u);

    // An honest empty answer gives the same outcome as RunBroken's, without a report.
    EXPECT_EQ(LDR_invoke_string_array(module_, "RunQuiet", 0, nullptr, &n, &results), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(results, nullptr);
}

// Sizing the copy of 2^29 + 1 pointers in an int would wrap around to 8
// bytes: such a count is refused before anything is read.
TEST_F(Loader, CountTooLargeForItsArrayIsRefused) {
    // RunTooMany's array holds one pointer, so reading its claimed count would go past the end.
    // The whole call fails instead, and the count is named in the report.
    int n = -1;
    char **results = reinterpret_cast<char **>(&n);
    EXPECT_EQ(LDR_invoke_string_array(module_, "RunTooMany", 0, nullptr, &n, &results),
              LDR_NO_ENTRY);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(results, nullptr);
    ASSERT_EQ(basalt_test::Reports().size(), 1u);
    EXPECT_NE(basalt_test::Reports()[0].text.find("536870913 results"), std::string::npos)
        << basalt_test::Reports()[0].text;
}

// Only the second unload adds a report; the invoke through the unloaded handle fails with
// LDR_NO_ENTRY and adds none.
TEST_F(Loader, UnloadTwiceIsReported) {
    ASSERT_EQ(LDR_unload_image(module_, 0), 0);
    EXPECT_NE(LDR_unload_image(module_, 0), 0);
    int n = -1;
    char **results = nullptr;
    EXPECT_EQ(LDR_invoke_string_array(module_, "RunEcho", 0, nullptr, &n, &results), LDR_NO_ENTRY);
    // Cleared so TearDown does not unload a third time.
    module_ = nullptr;
    EXPECT_EQ(basalt_test::Reports().size(), 1u);
}

// A failed load sets LDR_LOAD_FAILED and reports the path when the fifth argument is true. With
// false and a null status pointer it fails silently. A null path gives LDR_BAD_ARGUMENT.
TEST(LoaderLoad, MissingLibraryFailsWithStatusAndNote) {
    basalt_test::ClearReports();
    int status = -1;
    EXPECT_EQ(LDR_load_imageEx("/no/such/QXOpen.Utilities.dll", 2, nullptr, 4, true, &status),
              nullptr);
    EXPECT_EQ(status, LDR_LOAD_FAILED);
    ASSERT_EQ(basalt_test::Reports().size(), 1u);
    EXPECT_NE(basalt_test::Reports()[0].text.find("/no/such/QXOpen.Utilities.dll"),
              std::string::npos);

    basalt_test::ClearReports();
    EXPECT_EQ(LDR_load_imageEx("/no/such/lib.so", 2, nullptr, 4, false, nullptr), nullptr);
    EXPECT_TRUE(basalt_test::Reports().empty());
    EXPECT_EQ(LDR_load_imageEx(nullptr, 2, nullptr, 4, true, &status), nullptr);
    EXPECT_EQ(status, LDR_BAD_ARGUMENT);
}

} // namespace
