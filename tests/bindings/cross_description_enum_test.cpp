// An enum of one description used by another: the first call of a process
// may be one of the class that uses it, before anything of the class that
// describes it ran. Its value is journalled by its member's name all the
// same, in every language (a number would replay, but says nothing).
// Each test runs in a process of its own, so the call is the first.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>

#include "bindings/bg_painter.hpp"
#include "bindings/wj_kel_session_kel.hpp"
#include "bindings_fixture.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/session_tags.h"

namespace {

struct LanguageCase {
    const char *label;
    KEL_journal_language_t language;
    const char *call; // the call's member and argument as the journal writes them
};

void PrintTo(const LanguageCase &c, std::ostream *os) { *os << c.label; }

class CrossDescriptionEnum : public BindingTest,
                             public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(CrossDescriptionEnum, IsJournalledByMemberNameWhenItsUserIsCalledFirst) {
    const LanguageCase &c = GetParam();
    char pattern[] = "/tmp/kel_cross_enum_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    fake_host::Start();
    // A static call is written on the class, reached from the session.
    const unsigned kel_session = fake_host::NewObject("KelSession");
    WJUTL_KEL_SESSION_set_session_tag(kel_session);
    KEL_set_static_session_tags(fake_host::SessionTag(), fake_host::PartCollectionTag(), 0, 0,
                                kel_session);
    KEL_set_journal_language(c.language);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    const std::string path = dir + "/painter" + KEL_get_journal_extension();
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    KEL_start_wrapped_call();
    EXPECT_EQ(XWJ_BGPAINTER_paint(WJ_BG_MODE_On), 0);
    KEL_set_journal_state(Orv::Kel::JournalState());
    std::ifstream in(path, std::ios::binary);
    const std::string journal((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_NE(journal.find(c.call), std::string::npos) << journal;
    const std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

const LanguageCase kLanguages[] = {
    {"VisualBasic", KEL_LANGUAGE_VB, ".Paint(BgFixture.Mode.On)\r\n"},
    {"CSharp", KEL_LANGUAGE_CS, ".Paint(QXOpen.BgFixture.Mode.On);"},
    {"Java", KEL_LANGUAGE_JAVA, ".paint(qxopen.BgFixture.Mode.ON);"},
    {"Cpp", KEL_LANGUAGE_CPP, "->Paint(BgFixture::ModeOn);"},
};

INSTANTIATE_TEST_SUITE_P(Languages, CrossDescriptionEnum, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase> &info) {
                             return std::string(info.param.label);
                         });

} // namespace
