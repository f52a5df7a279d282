// The module start as a host sees it: debug tokens, the journal language
// from the environment, decodable error tables, the root class and the
// callbacks the library adds to basalt; a second start changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "engine/call/module_init.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/language.h"
#include "kelcore/module.h"
#include "kelcore/registry.hpp"

namespace {

// Before the start, code 3520011 cannot be decoded. After it, WJ_calls and YT_calls are the last
// two tokens in that order, the journal language is VB, the error tables decode, and the resolved
// root class TaggedObject has no superclass.
TEST(ModuleInit, StartsInItsFixedOrder) {
    // The callback count is read first, because the checks are for an increase of exactly one.
    const int ui_callbacks = basalt_test::UiCallbackCount();
    EXPECT_EQ(ERROR_decode(3520011), nullptr) << "tables registered before the start";
    KELCORE_init_zyytun();
    const std::vector<std::string> tokens = basalt_test::RegisteredTokens();
    // At least two tokens are needed before the last two entries are indexed.
    ASSERT_GE(tokens.size(), 2u);
    EXPECT_EQ(tokens[tokens.size() - 2], "WJ_calls");
    EXPECT_EQ(tokens.back(), "YT_calls");
    EXPECT_EQ(KEL_get_journal_language(), KEL_LANGUAGE_VB);
    EXPECT_NE(ERROR_decode(3520011), nullptr);
    EXPECT_NE(ERROR_decode(3615001), nullptr);
    KEL_type_class_s *root = KEL_lookup_class("TaggedObject");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, kel_root_class());
    EXPECT_TRUE(root->resolved);
    EXPECT_EQ(root->superclass, nullptr);
    EXPECT_EQ(basalt_test::UiCallbackCount(), ui_callbacks + 1);
    EXPECT_EQ(kel_automation_language_word(), KEL_LANGUAGE_NONE);

    // A second start must add neither tokens nor UI callbacks.
    KEL_init_module();
    EXPECT_EQ(basalt_test::RegisteredTokens().size(), tokens.size());
    EXPECT_EQ(basalt_test::UiCallbackCount(), ui_callbacks + 1);
}

struct LanguageCase {
    const char *value;
    KEL_journal_language_t expected;
};

class LanguageFromEnvironment : public ::testing::TestWithParam<LanguageCase> {};

// "C#" and "c#" both give C#, "C++" gives C++, "java" gives Java; "Java", "c++", an empty value
// and an unset variable fall back to VB.
TEST_P(LanguageFromEnvironment, SelectsOnlyTheExactNames) {
    basalt_test::ScopedEnv env("ZYII_JOURNALING_LANGUAGE", GetParam().value);
    KEL_init_module();
    EXPECT_EQ(KEL_get_journal_language(), GetParam().expected);
}

const LanguageCase kLanguageCases[] = {
    {"C#", KEL_LANGUAGE_CS},     {"c#", KEL_LANGUAGE_CS},   {"C++", KEL_LANGUAGE_CPP},
    {"java", KEL_LANGUAGE_JAVA}, {"Java", KEL_LANGUAGE_VB}, {"c++", KEL_LANGUAGE_VB},
    {"", KEL_LANGUAGE_VB},       {nullptr, KEL_LANGUAGE_VB},
};

INSTANTIATE_TEST_SUITE_P(Values, LanguageFromEnvironment, ::testing::ValuesIn(kLanguageCases),
                         [](const ::testing::TestParamInfo<LanguageCase> &info) {
                             const char *value = info.param.value;
                             if (value == nullptr)
                                 return std::string("Unset");
                             // '#' and '+' may not stand in test names: "C#" becomes "CSharp",
                             // "C++" "CPlusPlus", and an empty value "Empty".
                             std::string name = *value == '\0' ? "Empty" : "";
                             for (const char *p = value; *p != '\0'; ++p)
                                 name += *p == '#' ? std::string("Sharp")
                                         : *p == '+' ? std::string("Plus")
                                                     : std::string(1, *p);
                             return name;
                         });

// The host chose a language before starting the module: it is kept.
TEST(ModuleInit, KeepsALanguageChosenBefore) {
    // The language set before the start must survive it rather than be reread from the
    // environment.
    KEL_set_journal_language(KEL_LANGUAGE_CS);
    KEL_init_module();
    EXPECT_EQ(KEL_get_journal_language(), KEL_LANGUAGE_CS);
}

// The autotest preferences are read at the start only for a display of
// autotest ("QX_DISPLAY_AUTOTEST" exactly "2").
class AutotestAtStart : public ::testing::TestWithParam<const char *> {};

TEST_P(AutotestAtStart, ReadsTheStoredPreferencesOnlyForDisplay) {
    basalt_test::SetRegistryFile(nullptr);
    // SetLanguage stores 3, then m_language is zeroed, so GetLanguage answers 3 again only if the
    // start reads the stored preference back.
    Orv::Kel::Autotest::SetLanguage(3);
    Orv::Kel::Autotest::m_language = 0;
    basalt_test::ScopedEnv env("QX_DISPLAY_AUTOTEST", GetParam());
    KEL_init_module();
    // Display holds only for the exact text "2"; "1" and unset expect the language to stay 0.
    const bool display = GetParam() != nullptr && std::string(GetParam()) == "2";
    EXPECT_EQ(Orv::Kel::Autotest::GetLanguage(), display ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(Display, AutotestAtStart, ::testing::Values("2", "1", nullptr),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // The names become "Display2", "Display1" and "Unset".
                             return info.param != nullptr ? "Display" + std::string(info.param)
                                                          : std::string("Unset");
                         });

} // namespace
