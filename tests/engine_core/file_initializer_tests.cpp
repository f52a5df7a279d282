// Binding files' registration: names, repeated runs, unknown files, the
// listing, and the term function at destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "basalt/testing.h"
#include "kelcore/file_initializer.hpp"
#include "test_binding_files.hpp"
#include "test_support.hpp"

using engine_core_test::InternalErrors;
using Orv::Kel::FileInitializer;

namespace {

int g_first_inits = 0;
int g_second_inits = 0;
int g_terms = 0;

TEST(FileInitializer, InitRunsEveryTimeItIsAsked) {
    EXPECT_TRUE(FileInitializer::InitializeQuiet("Widget"));
    EXPECT_TRUE(FileInitializer::InitializeQuiet("Widget"));
    EXPECT_EQ(engine_core_test::g_widget_inits, 2);
    EXPECT_FALSE(FileInitializer::InitializeQuiet("KELTEST_Widget")) << "registered without prefix";
}

TEST(FileInitializer, UnknownFilesAreQuietOnlyWhenAskedQuietly) {
    basalt_test::ClearReports();
    EXPECT_FALSE(FileInitializer::InitializeQuiet("Nope"));
    EXPECT_TRUE(InternalErrors().empty());
    EXPECT_FALSE(FileInitializer::Initialize("Nope"));
    EXPECT_EQ(InternalErrors(),
              std::vector<std::string>{"Trying to initialize KEL file Nope which is not registered"});
}

TEST(FileInitializer, FirstRegistrationOfANameWins) {
    {
        FileInitializer first("X_Same", [] { ++g_first_inits; }, [] { ++g_terms; });
        EXPECT_STREQ(first.GetName(), "Same");
        FileInitializer second("Same", [] { ++g_second_inits; }, nullptr);
        EXPECT_TRUE(FileInitializer::InitializeQuiet("Same"));
        EXPECT_EQ(g_first_inits, 1);
        EXPECT_EQ(g_second_inits, 0);
    }
    // Destroying the initialisers ran the term registered under the name and
    // unregistered it.
    EXPECT_EQ(g_terms, 1);
    EXPECT_FALSE(FileInitializer::InitializeQuiet("Same"));
}

// The library registers binding files of its own, so the listing is checked
// for the test's files and for its order, not for an exact set.
TEST(FileInitializer, ListAllNamesTheRegisteredFilesInOrder) {
    basalt_test::ClearSyslog();
    FileInitializer::ListAll();
    const std::string text = basalt_test::SyslogText();
    const std::string head = "KEL::FileInitializer: known classes\n";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    std::vector<std::string> names;
    for (size_t at = head.size(); at < text.size();) {
        size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "unterminated line in " << text;
        ASSERT_EQ(text.compare(at, 2, "  "), 0) << text;
        names.push_back(text.substr(at + 2, end - at - 2));
        at = end + 1;
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << text;
    EXPECT_NE(std::find(names.begin(), names.end(), "Gadget"), names.end()) << text;
    EXPECT_NE(std::find(names.begin(), names.end(), "Widget"), names.end()) << text;
}

} // namespace
