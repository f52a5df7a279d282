// A host killed between two calls loses no statement: when a call returns,
// its statement is whole in the journal file, in every encoding.
#include <gtest/gtest.h>

#include <string>

#include "basalt/om.hpp"
#include "basalt/testing.h"
#include "journal_fixture.hpp"
#include "kelcore/call.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "support/child_process.hpp"

namespace journal_test {
namespace {

struct CrashCase {
    const char *name;
    KEL_journal_language_t language;
    KEL_file_format_t format;
    const char *last_statement; // what the second call writes, as UTF-8
};

void PrintTo(const CrashCase &c, std::ostream *os) { *os << c.name; }

KEL_type_class_s *HostClass() {
    static KEL_type_class_s *const host = KEL_create_class("CrashHost", "TaggedObject");
    return host;
}

// The host hands an object over: the journal names it by a variable.
unsigned HandOver() {
    unsigned tag = OM_ask_object_tag(basalt_test::MakeSidObject("CrashHost"));
    KEL_start_static_call(HostClass(), "GetHost", nullptr);
    KEL_result_tag(HostClass(), &tag, "host");
    KEL_end_of_arguments();
    KEL_end_call(0);
    return tag;
}

// A call on that object with an integer and a string that is not ASCII,
// reported through the protocol entries as a binding would.
void Call(unsigned subject, int number) {
    KEL_start_call(HostClass(), "Mark", nullptr);
    KEL_this(subject);
    KEL_in_int(&number, "number");
    KEL_in_string("Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80", "note");
    KEL_end_of_arguments();
    KEL_end_call(0);
}

class CrashSurvival : public JournalTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashSurvival, TheStatementOfAReturnedCallIsWholeInTheFileOfAKilledHost) {
    const CrashCase &c = GetParam();
    // The host: records two calls, then is killed.
    ASSERT_EQ(kel_test::RunThenKill([&] {
                  StartJournal(c.language, c.format, "killed");
                  const unsigned subject = HandOver();
                  Call(subject, 1);
                  Call(subject, 2);
              }),
              "");

    m_path = PathOf("killed");
    const std::string text = DecodeJournal(ReadBytes(m_path), c.format);
    // Both statements are there, the last one whole with its line ends, and
    // nothing after it: the file ends where the second call left it.
    ASSERT_GE(text.size(), std::string(c.last_statement).size()) << text;
    EXPECT_EQ(text.substr(text.size() - std::string(c.last_statement).size()), c.last_statement)
        << text;
    EXPECT_NE(text.find("Mark(1, "), std::string::npos) << text;
}

const CrashCase kCases[] = {
    {"vb_ascii", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII,
     "crashHost1.Mark(2, \"Gr\" & ChrW(252) & ChrW(223) & \" \" & ChrW(55357) & ChrW(56832))"
     "\r\n\r\n"},
    {"vb_utf16le", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE,
     "crashHost1.Mark(2, \"Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80\")\r\n\r\n"},
    {"vb_utf16be", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16BE,
     "crashHost1.Mark(2, \"Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80\")\r\n\r\n"},
    {"vb_utf8", KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8,
     "crashHost1.Mark(2, \"Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80\")\r\n\r\n"},
    {"cs_utf8", KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8,
     "    crashHost1.Mark(2, \"Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80\");\r\n    \r\n"},
    {"cpp_ascii", KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII,
     "  crashHost1->Mark(2, QXString(\"Gr\\303\\274\\303\\237 \\360\\237\\230\\200\", "
     "QXString::UTF8));\r\n  \r\n"},
};

INSTANTIATE_TEST_SUITE_P(EveryEncoding, CrashSurvival, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace journal_test
