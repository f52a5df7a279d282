// The services of the managed layer: error-code ranges, the tag of an
// object, callback exceptions and the cached autotest display switch.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "kelcore/managed_services.h"
#include "kelcore/module.h"

namespace {

int g_decoder_code = 0;

// Registered as the data-manager decoder: it records the code it gets in g_decoder_code, expects a
// null text, and answers a static buffer so the returned pointer stays valid after the call and
// can be compared with the expected string.
char *DataManagerDecoder(int code, const char *text) {
    g_decoder_code = code;
    EXPECT_EQ(text, nullptr);
    static char answer[] = "from the data manager";
    return answer;
}

// One row: the code passed to KEL_decode_error, whether the registered decoder must answer it, and
// the code whose answer is expected (the decoder's argument or the ERROR_decode table entry).
struct DecodeCase {
    int code;
    bool to_decoder;
    int decoded_as;
};

class DecodeError : public ::testing::TestWithParam<DecodeCase> {};

// The output pointer starts as the non-null value 1, so a call that left it unwritten would fail
// the comparisons; the returned pointer must also equal the written one.
TEST_P(DecodeError, RoutesByRange) {
    KEL_init_module();
    KEL_register_zymgr_error_decoder_fn(DataManagerDecoder);
    const DecodeCase &c = GetParam();
    char *text = reinterpret_cast<char *>(1);
    char *answered = KEL_decode_error(c.code, &text);
    EXPECT_EQ(answered, text);
    if (c.to_decoder) {
        EXPECT_STREQ(text, "from the data manager");
        EXPECT_EQ(g_decoder_code, c.decoded_as);
    } else {
        EXPECT_EQ(g_decoder_code, 0);
        EXPECT_EQ(text, ERROR_decode(c.decoded_as));
    }
}

// The rows mark range edges: 940100 goes to the error tables, 940101 and 942073 to the decoder,
// 942074 back to the tables; 100000000 and 100999999 go to the decoder but 99999999 does not; -5
// must give the table text of 1020005.
const DecodeCase kDecodeCases[] = {
    {940100, false, 940100},       {940101, true, 940101},       {942073, true, 942073},
    {942074, false, 942074},       {100000000, true, 100000000}, {100999999, true, 100999999},
    {-5, false, 1020005},          {3520011, false, 3520011},    {99999999, false, 99999999},
};

INSTANTIATE_TEST_SUITE_P(Ranges, DecodeError, ::testing::ValuesIn(kDecodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase> &info) {
                             // Test names may hold no minus sign, so a negative code is spelled
                             // out: -5 gives "CodeMinus5", 940100 gives "Code940100".
                             const int code = info.param.code;
                             return (code < 0 ? "CodeMinus" : "Code") + std::to_string(std::abs(code));
                         });

// A code in a decoder range with no answer must give null as the result and in the output.
TEST(ManagedServices, DataManagerCodeWithoutDecoderGivesNoText) {
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(KEL_decode_error(940101, &text), nullptr);
    EXPECT_EQ(text, nullptr);
    // The most negative code does not overflow.
    KEL_decode_error(INT_MIN, &text);
    // INT_MIN must also leave the output null rather than land in some range.
    EXPECT_EQ(text, nullptr);
}

// The setter answers the text it keeps; every check raises code 999 with the prefixed message,
// twice in a row, so raising does not consume the stored exception.
TEST(ManagedServices, CallbackExceptionRaisesUntilCleared) {
    const char *kept = KEL_set_callback_exception("boom");
    EXPECT_STREQ(kept, "boom");
    for (int i = 0; i < 2; ++i) {
        try {
            KEL_check_for_exception();
            ADD_FAILURE() << "no error raised";
        } catch (const Orv::Error::Exception &error) {
            EXPECT_EQ(error.askCode(), 999);
            EXPECT_STREQ(error.what(), "Exception in callback: boom");
        }
    }
    // Its own kept pointer handed back: copied before the old one is freed.
    kept = KEL_set_callback_exception(kept);
    EXPECT_STREQ(kept, "boom");
    KEL_clear_callback_exception();
    EXPECT_NO_THROW(KEL_check_for_exception());
    KEL_set_callback_exception("again");
    KEL_set_callback_exception(nullptr);
    EXPECT_NO_THROW(KEL_check_for_exception());
}

struct DisplayCase {
    const char *value;
    int expected;
};

class DisplayAutotest : public ::testing::TestWithParam<DisplayCase> {};

// The first reading happens under the parameter's value; the variable is then flipped to a value
// giving the other answer, and the result must stay the same, so the switch is read once and kept.
TEST_P(DisplayAutotest, OnlyExactlyTwoAndOnlyTheFirstReading) {
    {
        basalt_test::ScopedEnv env("QX_DISPLAY_AUTOTEST", GetParam().value);
        EXPECT_EQ(KEL_DisplayAutotest(), GetParam().expected);
    }
    basalt_test::ScopedEnv changed("QX_DISPLAY_AUTOTEST", GetParam().expected ? "0" : "2");
    EXPECT_EQ(KEL_DisplayAutotest(), GetParam().expected);
}

// Only the exact text "2" turns the display on: a trailing space, a leading zero, "1" and an unset
// variable all give 0.
const DisplayCase kDisplayCases[] = {{"2", 1}, {"2 ", 0}, {"02", 0}, {"1", 0}, {nullptr, 0}};

INSTANTIATE_TEST_SUITE_P(Values, DisplayAutotest, ::testing::ValuesIn(kDisplayCases),
                         [](const ::testing::TestParamInfo<DisplayCase> &info) {
                             // Test names allow no spaces, so each space becomes "Space": "2 "
                             // gives "Value2Space"; null gives "Unset".
                             const char *value = info.param.value;
                             if (value == nullptr)
                                 return std::string("Unset");
                             std::string name = "Value";
                             for (const char *p = value; *p != '\0'; ++p)
                                 name += *p == ' ' ? std::string("Space") : std::string(1, *p);
                             return name;
                         });

// No object gives tag 0; a tagged object gives the same tag as OM_ask_object_tag, a sub-object the
// one from OM_ask_special_tag, and KEL_lookup_tag maps the object's tag back to the same pointer.
TEST(ManagedServices, ObjectTagOfTaggedSubAndNoObject) {
    EXPECT_EQ(KEL_ask_object_tag(nullptr), 0u);
    basalt_test::SidObject *tagged = basalt_test::MakeSidObject("Demo.Widget");
    EXPECT_EQ(KEL_ask_object_tag(tagged), OM_ask_object_tag(tagged));
    EXPECT_NE(KEL_ask_object_tag(tagged), 0u);
    basalt_test::SubObj *sub = basalt_test::MakeSubObj("Demo.Part");
    EXPECT_NE(KEL_ask_object_tag(sub), 0u);
    EXPECT_EQ(KEL_ask_object_tag(sub), OM_ask_special_tag(sub));
    EXPECT_EQ(KEL_lookup_tag(OM_ask_object_tag(tagged)), static_cast<void *>(tagged));
}

TEST(ManagedServices, LogLineIsNotAFormat) {
    basalt_test::ClearSyslog();
    // The line holds %d and %s with no arguments; the log must contain it unchanged, so it is
    // written as text and not as a format.
    KEL_lprintf("100%d done %s\n");
    EXPECT_NE(basalt_test::SyslogText().find("100%d done %s\n"), std::string::npos);
}

// The allocated block reports the requested length 12; a text is built from UTF-8 bytes; the
// environment lookup answers the value of a set variable and null for an unset one.
TEST(ManagedServices, StorageAndTexts) {
    void *block = KEL_sm_alloc(12);
    EXPECT_EQ(KEL_sm_length(block), 12);
    KEL_sm_free(block);
    TEXT_s *text = KEL_text_create_string("gr\xC3\xBC\xC3\x9F");
    ASSERT_NE(text, nullptr);
    KEL_text_free(text);
    basalt_test::ScopedEnv env("KEL_SERVICE_TEST", "value");
    EXPECT_STREQ(KEL_env_translate_variable("KEL_SERVICE_TEST"), "value");
    EXPECT_EQ(KEL_env_translate_variable("KEL_SERVICE_TEST_UNSET"), nullptr);
}

} // namespace
