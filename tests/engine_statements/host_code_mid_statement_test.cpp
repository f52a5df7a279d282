// Host code that the library asks something while a statement is being
// written (the history-mode hooks, an id-class creator asked for a value's
// text) and that faults, throws, pauses or stops the journal (a language
// change waiting for the stop, or made after it), writes a comment, or
// records a call of its own (with an array, with a null object, while
// paused, on the object the statement's call makes): the statement is
// written whole or left out with a note; what the host code wrote stands
// whole before it, on lines of its own, but a call on the new object after
// it; every name is declared before it is used, also the object of a
// statement left out at its next use; the next call's statement is in the
// file when that call returns, and the journal keeps its closing lines.
// Every language and file format.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/om.h"
#include "basalt/seh.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/testing_error.h"
#include "basalt/testing_om.h"
#include "engine/call/call_frames.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_exit_gate.hpp"
#include "fake_host/fake_host.hpp"
#include "support/child_process.hpp"
#include "kelcore/bindings.hpp"
#include "kelcore/call.hpp"
#include "kelcore/host_hooks.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/types.hpp"

namespace {

using Orv::Kel::Modeling;

// Where the library runs host code: an id-class creator asked for a value's
// text, the history-mode hooks, and the implementation of the call itself.
enum class Source { Creator, IsPart, IsHistoryModeDependent, GetHistoryMode, Implementation };
enum class Misdeed {
    Fault,
    RealFault,
    Throw,
    Pause,
    PauseAndResume,
    Stop,
    RecordCall,
    Exit,
    // A bound call with an int array, with a null object; a call on the
    // object the statement's call makes; a call made while paused; a
    // comment.
    RecordArrayCall,
    RecordNullCall,
    CallOnNewObject,
    PausedCall,
    Comment,
    // The journal stopped while a language change waits for its close; a
    // language set once it is stopped.
    StopWithLanguagePending,
    LanguageAfterStop,
    // A bound call naming the part the user selected.
    RecordSelectedCall,
};

const char *source_name(Source source) {
    switch (source) {
    case Source::Creator:
        return "Creator";
    case Source::IsPart:
        return "IsPart";
    case Source::IsHistoryModeDependent:
        return "IsHistoryModeDependent";
    case Source::GetHistoryMode:
        return "GetHistoryMode";
    case Source::Implementation:
        return "Implementation";
    }
    return "?";
}

const char *misdeed_name(Misdeed misdeed) {
    switch (misdeed) {
    case Misdeed::Fault:
        return "Fault";
    case Misdeed::RealFault:
        return "RealFault";
    case Misdeed::Throw:
        return "Throw";
    case Misdeed::Pause:
        return "Pause";
    case Misdeed::PauseAndResume:
        return "PauseAndResume";
    case Misdeed::Stop:
        return "Stop";
    case Misdeed::RecordCall:
        return "RecordCall";
    case Misdeed::Exit:
        return "Exit";
    case Misdeed::RecordArrayCall:
        return "RecordArrayCall";
    case Misdeed::RecordNullCall:
        return "RecordNullCall";
    case Misdeed::CallOnNewObject:
        return "CallOnNewObject";
    case Misdeed::PausedCall:
        return "PausedCall";
    case Misdeed::Comment:
        return "Comment";
    case Misdeed::StopWithLanguagePending:
        return "StopWithLanguagePending";
    case Misdeed::LanguageAfterStop:
        return "LanguageAfterStop";
    case Misdeed::RecordSelectedCall:
        return "RecordSelectedCall";
    }
    return "?";
}

struct Format {
    const char *name;
    KEL_file_format_t format;
};

struct Language {
    const char *name;
    KEL_journal_language_t language;
    std::vector<Format> formats;
    // The journal's closing lines are the last lines of every journal of
    // the language (a C++ journal's head is rewritten at its close).
    int closing_lines;
};

const std::vector<Format> kAllFormats = {{"ascii", KEL_FILE_FORMAT_ASCII},
                                         {"utf8", KEL_FILE_FORMAT_UTF8},
                                         {"utf16le", KEL_FILE_FORMAT_UTF16LE},
                                         {"utf16be", KEL_FILE_FORMAT_UTF16BE}};

const Language kLanguages[] = {
    {"vb", KEL_LANGUAGE_VB, kAllFormats, 3},
    {"cs", KEL_LANGUAGE_CS, kAllFormats, 3},
    {"java", KEL_LANGUAGE_JAVA, kAllFormats, 5},
    {"cpp", KEL_LANGUAGE_CPP, {{"ascii", KEL_FILE_FORMAT_ASCII}}, 1},
};

// The text of a journal in any format, line ends as "\n"; characters
// outside ASCII (none are written here) as '?'.
std::string decode(const std::string &bytes) {
    std::string text;
    auto add = [&text](unsigned unit) {
        if (unit != '\r')
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
    };
    const auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && (byte(0) == 0xFF || byte(0) == 0xFE) && byte(0) + byte(1) == 0x1FD) {
        const bool little = byte(0) == 0xFF;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            add(little ? byte(i) | byte(i + 1) << 8 : byte(i) << 8 | byte(i + 1));
        return text;
    }
    const size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t i = start; i < bytes.size(); ++i)
        add(byte(i));
    return text;
}

std::string read_journal(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return decode(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::vector<std::string> lines_with(const std::string &text, const std::string &what) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(what) != std::string::npos)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// ---- the misbehaving host ----

struct HostPlan {
    Source source = Source::Creator;
    Misdeed misdeed = Misdeed::Fault;
    bool armed = false;
    Orv::Kel::JournalState paused_from;
    unsigned session = 0;
    unsigned part = 0;
    // The block the misbehaving call makes, and the language the journal
    // is written in.
    unsigned block = 0;
    KEL_journal_language_t language = KEL_LANGUAGE_VB;
};
HostPlan g_plan;
KEL_type_class_s *g_session_class = nullptr;
KEL_type_class_s *g_block_class = nullptr;
KEL_type_class_s *g_part_class = nullptr;

// The call host code makes in the middle of another's statement:
// theSession.Touch(), with an int array or a null part when asked.
enum class TouchWith { Nothing, IntArray, NullObject, Part };
void record_touch(TouchWith with = TouchWith::Nothing) {
    KEL_start_call(g_session_class, "Touch", nullptr);
    KEL_this(g_plan.session);
    const int values[] = {4, 5, 6};
    const unsigned none = 0;
    if (with == TouchWith::IntArray)
        KEL_in_int_array(3, values, "values");
    else if (with == TouchWith::NullObject)
        KEL_in_tag(g_part_class, &none, "part");
    else if (with == TouchWith::Part)
        KEL_in_tag(g_part_class, &g_plan.part, "part");
    KEL_end_of_arguments();
    KEL_end_call(0);
}

// block.<method>(): a call on a block.
void record_block_call(unsigned block, const char *method) {
    KEL_start_call(g_block_class, method, nullptr);
    KEL_this(block);
    KEL_end_of_arguments();
    KEL_end_call(0);
}

// Another language than the journal's.
KEL_journal_language_t other_language() {
    return g_plan.language == KEL_LANGUAGE_CS ? KEL_LANGUAGE_JAVA : KEL_LANGUAGE_CS;
}

void misbehave(Source source) {
    if (!g_plan.armed || g_plan.source != source)
        return;
    g_plan.armed = false;
    switch (g_plan.misdeed) {
    case Misdeed::Fault:
        basalt::seh::RaiseException(0xC0000005u);
        return;
    case Misdeed::RealFault:
        fake_host::RealFault();
        return;
    case Misdeed::Throw:
        throw std::runtime_error("host failure");
    case Misdeed::Pause:
        g_plan.paused_from = KEL_pause_recording();
        return;
    case Misdeed::PauseAndResume:
        KEL_unpause_recording(KEL_pause_recording());
        return;
    case Misdeed::Stop:
        KEL_set_journal_state(Orv::Kel::JournalState());
        return;
    case Misdeed::RecordCall:
        record_touch();
        return;
    case Misdeed::Exit:
        std::exit(0);
    case Misdeed::RecordArrayCall:
        record_touch(TouchWith::IntArray);
        return;
    case Misdeed::RecordNullCall:
        record_touch(TouchWith::NullObject);
        return;
    case Misdeed::RecordSelectedCall:
        record_touch(TouchWith::Part);
        return;
    case Misdeed::CallOnNewObject:
        record_block_call(g_plan.block, "Paint");
        return;
    case Misdeed::PausedCall: {
        const Orv::Kel::JournalState saved = KEL_pause_recording();
        record_touch(TouchWith::IntArray);
        KEL_unpause_recording(saved);
        return;
    }
    case Misdeed::Comment:
        KEL_comment("host note");
        return;
    case Misdeed::StopWithLanguagePending:
        KEL_set_journal_language(other_language());
        KEL_set_journal_state(Orv::Kel::JournalState());
        return;
    case Misdeed::LanguageAfterStop:
        KEL_set_journal_state(Orv::Kel::JournalState());
        KEL_set_journal_language(other_language());
        return;
    }
}

bool is_part(const void *object) {
    misbehave(Source::IsPart);
    return OM_ask_object_tag(static_cast<const Orv::OM::Object *>(object)) == g_plan.part;
}

bool is_dependent(const void *) {
    misbehave(Source::IsHistoryModeDependent);
    return true;
}

int get_history_mode(unsigned, bool *history) {
    misbehave(Source::GetHistoryMode);
    *history = true;
    return 0;
}

// Colours found by number through the palette that owns them.
class PaletteColors : public Orv::Kel::IdClassObjectCreator {
public:
    const char *GetCreatorMethod() override { return "Colors.Find"; }
    char *GetCreatorMethodArgs(int value) override {
        misbehave(Source::Creator);
        return SM_sprintf("%d", value);
    }
    unsigned GetCreatorOwningObject() override { return m_palette; }
    const char *GetCreatorClassName() override { return "Demo.Palette"; }

    unsigned m_palette = 0;
};

// ---- what each case gives ----

struct Expected {
    bool first_written; // the statement of the call the host code was asked in
    bool commented;     // a comment line names the call left out
    int status;         // the entry's status for that call
    // The system log names the call left out: only a statement begun is
    // noted (in its implementation the call has written none yet).
    bool noted = !first_written;
};

Expected expected(Source source, Misdeed misdeed) {
    const bool creator = source == Source::Creator;
    if (source == Source::Implementation) {
        // The call fails, or is not recorded, before its statement begins.
        switch (misdeed) {
        case Misdeed::Fault:
        case Misdeed::RealFault:
            return {false, false, 65, false};
        case Misdeed::Throw:
            return {false, false, Orv::Error::Severe::ConvertedCode, false};
        case Misdeed::Pause:
        case Misdeed::Stop:
        case Misdeed::Exit:
        case Misdeed::StopWithLanguagePending:
        case Misdeed::LanguageAfterStop:
            return {false, false, 0, false};
        default:
            break;
        }
    }
    switch (misdeed) {
    case Misdeed::Fault:
    case Misdeed::RealFault:
        // A failing hook skips the history-mode check; the creator's text
        // is part of the statement itself.
        return creator ? Expected{false, true, 65} : Expected{true, false, 0};
    case Misdeed::Throw:
        return creator ? Expected{false, true, Orv::Error::Severe::ConvertedCode}
                       : Expected{true, false, 0};
    case Misdeed::Pause:
        return {false, false, 0};
    case Misdeed::PauseAndResume:
    case Misdeed::RecordCall:
    case Misdeed::RecordArrayCall:
    case Misdeed::RecordNullCall:
    case Misdeed::RecordSelectedCall:
    case Misdeed::CallOnNewObject:
    case Misdeed::PausedCall:
    case Misdeed::Comment:
        return {true, false, 0};
    case Misdeed::Stop:
    case Misdeed::Exit:
    case Misdeed::StopWithLanguagePending:
    case Misdeed::LanguageAfterStop:
        return {false, true, 0};
    }
    return {};
}

bool stops(Misdeed misdeed) {
    return misdeed == Misdeed::Stop || misdeed == Misdeed::StopWithLanguagePending ||
           misdeed == Misdeed::LanguageAfterStop;
}

// The calls of theSession.Touch the misdeed records.
int touches_of(Misdeed misdeed) {
    return misdeed == Misdeed::RecordCall || misdeed == Misdeed::RecordArrayCall ||
                   misdeed == Misdeed::RecordNullCall || misdeed == Misdeed::RecordSelectedCall
               ? 1
               : 0;
}

struct Case {
    Source source;
    Misdeed misdeed;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << source_name(c.source) << "_" << misdeed_name(c.misdeed);
}

const char kCheckComment[] = "Create or edit of a Feature is dependent on whether";
const char kLeftOut[] = "The statement of Part.CreateBlock was left out";

class MidStatementFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kel_mid_statement_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        basalt_test::SetVersionText("Test Version 1.0");
        basalt_test::SetUserName("tester");
        basalt_test::SetTimestamp("Mon Jan  1 00:00:00 2024");
        fake_host::Start();
        fake_host::InstallHooks();
        Modeling::InitIsPartFunction(is_part);
        Modeling::InitIsHistoryModeDependentFunction(is_dependent);
        Modeling::InitGetHistoryModeFunction(get_history_mode);
        g_part_class = m_part_class = KEL_create_class("Part", "TaggedObject");
        g_block_class = m_block_class = KEL_create_class("Features.Block", "TaggedObject");
        g_session_class = KEL_create_class("Session", "TaggedObject");
        KEL_create_class("Demo.Palette", "TaggedObject");
        m_colors.m_palette = fake_host::NewObject("Demo.Palette");
        m_color_class = KEL_create_idclass("Demo.Color", &m_colors);
        // A work part, which the journals declare: the history-mode check
        // asks it.
        fake_host::SetWorkPart(fake_host::NewObject("Part"));
        g_plan = HostPlan();
        g_plan.session = fake_host::SessionTag();
    }
    void TearDown() override {
        KEL_set_journal_state(Orv::Kel::JournalState());
        fake_host::RemoveHooks();
        EXPECT_EQ(kel_call_depth(), 0) << "a frame was left open";
        const std::string command = "rm -rf '" + m_dir + "'";
        if (!HasFailure() && std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
        if (HasFailure())
            std::printf("the journals are kept in %s\n", m_dir.c_str());
    }

    std::string Start(const Language &language, const Format &format, const std::string &dir) {
        KEL_set_journal_language(language.language);
        KEL_set_file_format(format.format);
        const std::string path =
            dir + "/" + language.name + "_" + format.name + KEL_get_journal_extension();
        KEL_set_journal_file(path.c_str());
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
        return path;
    }

    // The first statements name the part and the palette the colours are
    // found in: part1 = theSession.WorkPart, palette1 = theSession.Palette.
    void NamePart() {
        KEL_start_property_call(g_session_class, KEL_METHOD_PROPERTY_GET, "WorkPart", nullptr);
        KEL_this(g_plan.session);
        KEL_result_tag(m_part_class, &m_part, "part");
        KEL_end_of_arguments();
        KEL_end_call(0);
        KEL_start_property_call(g_session_class, KEL_METHOD_PROPERTY_GET, "Palette", nullptr);
        KEL_this(g_plan.session);
        KEL_result_tag(KEL_lookup_class("Demo.Palette"), &m_colors.m_palette, "palette");
        KEL_end_of_arguments();
        KEL_end_call(0);
    }

    // Part.CreateBlock(colour 3) through a C entry of its own: a block whose
    // making depends on the history mode, made by the implementation. With
    // other_part, a null part is passed too (its null variable is declared
    // by the call's argument phase).
    int CreateBlock(int colour = 3, bool other_part = false) {
        return Orv::Kel::Bind::GuardedEntry("XWJ_PART_create_block", [&] {
            unsigned block = 0;
            const unsigned none = 0;
            KEL_start_call(m_part_class, "CreateBlock", nullptr);
            KEL_this(m_part);
            KEL_in_idclass(m_color_class, &colour, "colour");
            if (other_part)
                KEL_in_tag(m_part_class, &none, "other");
            KEL_result_tag(m_block_class, &block, "block");
            KEL_end_of_arguments();
            block = g_plan.block = NewBlock();
            misbehave(Source::Implementation);
            KEL_end_call(0);
            return 0;
        });
    }

    // A block of the part, which the journal finds in it by its sid when
    // it has no variable for it.
    unsigned NewBlock() {
        const unsigned block = fake_host::NewObject("Features.Block");
        auto *part = static_cast<basalt_test::SidObject *>(fake_host::ObjectOf(m_part));
        auto *object = static_cast<basalt_test::SidObject *>(fake_host::ObjectOf(block));
        object->config().context = part;
        m_sids.push_back("BLOCK " + std::to_string(block));
        part->config().children.push_back({object, m_sids.back().c_str()});
        return block;
    }

    // The journal of the language and format with no statement: its head
    // and its end.
    std::string Empty(const Language &language, const Format &format) {
        const std::string dir = m_dir + "/empty";
        mkdir(dir.c_str(), 0700);
        const std::string path = Start(language, format, dir);
        KEL_set_journal_state(Orv::Kel::JournalState());
        return read_journal(path);
    }

    // Checks a journal that holds at most the calls of the case, the
    // misbehaving one first: whole statements only, the check once before
    // the first, a comment where one was left out, and the journal's end.
    void CheckJournal(const Language &language, const std::string &journal,
                      const std::string &empty, int blocks, int touches, bool commented) {
        // The last lines, the one a line end may end counted.
        size_t at = empty.size();
        if (at > 0 && empty[at - 1] == '\n')
            --at;
        for (int i = 0; i < language.closing_lines && at != std::string::npos && at > 0; ++i)
            at = empty.rfind('\n', at - 1);
        const std::string epilogue = at == std::string::npos ? empty : empty.substr(at + 1);
        ASSERT_GE(journal.size(), epilogue.size());
        EXPECT_EQ(journal.substr(journal.size() - epilogue.size()), epilogue)
            << "the journal's closing lines";
        const std::vector<std::string> calls = lines_with(journal, "reateBlock(");
        EXPECT_EQ(static_cast<int>(calls.size()), blocks);
        for (const std::string &line : calls) {
            EXPECT_NE(line.find("ind(3))"), std::string::npos) << "a cut statement: " << line;
            for (const char *inner : {"ouch(", "aint(", "alues", "host note", "null"})
                EXPECT_EQ(line.find(inner), std::string::npos) << "text inside a call: " << line;
        }
        EXPECT_EQ(count(journal, "ouch("), touches);
        EXPECT_EQ(count(journal, kCheckComment), blocks > 0 ? 1 : 0);
        // The check stands before the first creation written with it (a
        // failing hook leaves it to the next).
        if (blocks > 0) {
            EXPECT_LT(journal.find(kCheckComment), journal.find(calls.back()));
        }
        if (touches > 0 && blocks > 0) {
            EXPECT_LT(journal.find("ouch("), journal.find(kCheckComment))
                << "the call made in the middle of the statement stands before it";
        }
        EXPECT_EQ(count(journal, kLeftOut), commented ? 1 : 0);
    }

    KEL_type_class_s *m_part_class = nullptr;
    KEL_type_class_s *m_block_class = nullptr;
    KEL_type_class_s *m_color_class = nullptr;
    PaletteColors m_colors;
    unsigned m_part = 0;
    std::string m_dir;
    std::list<std::string> m_sids;
};

class HostCodeMidStatement : public MidStatementFixture,
                             public ::testing::WithParamInterface<Case> {};

// Each variable a call of theSession.Touch or of a block's Paint names (its
// subject, its arguments) is declared or assigned on an earlier line.
void CheckNamesComeFirst(const std::string &journal) {
    size_t start = 0;
    while (start < journal.size()) {
        size_t end = journal.find('\n', start);
        if (end == std::string::npos)
            end = journal.size();
        const std::string line = journal.substr(start, end - start);
        size_t call = line.find("ouch(");
        if (call == std::string::npos)
            call = line.find("aint(");
        if (call != std::string::npos && line.find_first_of("'/") != 0) {
            std::vector<std::string> names;
            const size_t first = line.find_first_not_of(' ');
            const size_t member = line.find_last_of(".>", call);
            if (member != std::string::npos && member > first)
                names.push_back(line.substr(first, member - first - (line[member] == '>' ? 1 : 0)));
            const size_t open = line.find('(', call);
            const size_t close = line.find(')', open);
            std::string arguments = line.substr(open + 1, close - open - 1);
            for (size_t at = 0; at < arguments.size();) {
                size_t comma = arguments.find(',', at);
                if (comma == std::string::npos)
                    comma = arguments.size();
                std::string name = arguments.substr(at, comma - at);
                name.erase(0, name.find_first_not_of(' '));
                if (!name.empty())
                    names.push_back(name);
                at = comma + 1;
            }
            for (const std::string &name : names) {
                EXPECT_NE(journal.substr(0, start).find(name), std::string::npos)
                    << name << " is named before it is declared: " << line << "\n"
                    << journal;
            }
        }
        start = end + 1;
    }
}

TEST_P(HostCodeMidStatement, TheStatementIsWholeOrLeftOutAndTheJournalGoesOn) {
    const Case c = GetParam();
    const Expected want = expected(c.source, c.misdeed);
    for (const Language &language : kLanguages) {
        for (const Format &format : language.formats) {
            SCOPED_TRACE(std::string(language.name) + " " + format.name);
            basalt_test::ClearReports();
            basalt_test::ClearSyslog();
            const std::string empty = Empty(language, format);
            m_part = g_plan.part = fake_host::NewObject("Part");
            const std::string path = Start(language, format, m_dir);
            NamePart();
            const int indentation = kel_indentation();
            g_plan.source = c.source;
            g_plan.misdeed = c.misdeed;
            g_plan.language = language.language;
            g_plan.armed = true;
            EXPECT_EQ(CreateBlock(), want.status);
            EXPECT_FALSE(g_plan.armed) << "the host code was not asked";
            const unsigned first_block = g_plan.block;
            if (c.misdeed == Misdeed::Pause)
                KEL_unpause_recording(g_plan.paused_from);
            const int touches = touches_of(c.misdeed);
            const int first = want.first_written ? 1 : 0;
            if (stops(c.misdeed)) {
                EXPECT_FALSE(KEL_is_recording());
                CheckJournal(language, read_journal(path), empty, 0, 0, want.commented);
            } else {
                EXPECT_EQ(kel_indentation(), indentation);
                // The next call's statement is in the file once it returns.
                EXPECT_EQ(CreateBlock(), 0);
                EXPECT_EQ(static_cast<int>(lines_with(read_journal(path), "reateBlock(").size()),
                          first + 1);
                // The next call on the first block names it, declared.
                g_plan.block = first_block;
                record_block_call(g_plan.block, "Paint");
                KEL_set_journal_state(Orv::Kel::JournalState());
                const std::string journal = read_journal(path);
                CheckJournal(language, journal, empty, first + 1, touches, want.commented);
                CheckNamesComeFirst(journal);
                const std::vector<std::string> paints = lines_with(journal, "aint(");
                EXPECT_EQ(paints.size(), c.misdeed == Misdeed::CallOnNewObject ? 2u : 1u);
                if (c.misdeed == Misdeed::CallOnNewObject) {
                    EXPECT_LT(journal.find(lines_with(journal, "reateBlock(").front()),
                              journal.find(paints.front()))
                        << "the call on the new block stands after the block's statement";
                }
                EXPECT_EQ(count(journal, "host note"), c.misdeed == Misdeed::Comment ? 1 : 0);
            }
            const bool noted =
                basalt_test::SyslogText().find("the statement of Part.CreateBlock was left out") !=
                std::string::npos;
            EXPECT_EQ(noted, want.noted) << basalt_test::SyslogText();
        }
    }
}

// Each misdeed at every point where the library runs host code.
std::vector<Case> at_every_source(std::initializer_list<Misdeed> misdeeds) {
    std::vector<Case> all;
    for (Source source : {Source::Creator, Source::IsPart, Source::IsHistoryModeDependent,
                          Source::GetHistoryMode, Source::Implementation}) {
        for (Misdeed misdeed : misdeeds)
            all.push_back({source, misdeed});
    }
    return all;
}

std::string case_name(const ::testing::TestParamInfo<Case> &info) {
    return std::string(source_name(info.param.source)) + "_" + misdeed_name(info.param.misdeed);
}

INSTANTIATE_TEST_SUITE_P(
    EverySource, HostCodeMidStatement,
    ::testing::ValuesIn(at_every_source(
        {Misdeed::Fault, Misdeed::RealFault, Misdeed::Throw, Misdeed::Pause,
         Misdeed::PauseAndResume, Misdeed::Stop, Misdeed::RecordCall, Misdeed::RecordArrayCall,
         Misdeed::RecordNullCall, Misdeed::CallOnNewObject, Misdeed::PausedCall, Misdeed::Comment,
         Misdeed::StopWithLanguagePending, Misdeed::LanguageAfterStop})),
    case_name);

// Host code the library runs with no guard of its own that faults for
// real inside a statement, a capture and a deeper indentation: the fault
// reaches the C entry's guard past the ends of those scopes, which the
// entry puts back as it pops the frames. The statement is left out, and the
// next one is in the file when its call returns.
class FaultPastTheScopes : public HostCodeMidStatement {};

TEST_F(FaultPastTheScopes, TheEntryPutsTheEmitterBackAsItFoundIt) {
    for (const Language &language : kLanguages) {
        for (const Format &format : language.formats) {
            SCOPED_TRACE(std::string(language.name) + " " + format.name);
            const std::string empty = Empty(language, format);
            m_part = g_plan.part = fake_host::NewObject("Part");
            const std::string path = Start(language, format, m_dir);
            NamePart();
            const int indentation = kel_indentation();
            const int status = Orv::Kel::Bind::GuardedEntry("XWJ_PART_create_block", [this] {
                KEL_start_call(m_part_class, "CreateBlock", nullptr);
                KEL_this(m_part);
                KEL_end_of_arguments();
                Orv::Kel::JournalStatement statement(kel_current_call());
                kel_write_journal_texts("half = part1.CreateBlock(");
                kel_increase_indent();
                kel_push_capture();
                KEL_printf("captured");
                fake_host::RealFault();
                return 0;
            });
            EXPECT_EQ(status, 65);
            EXPECT_EQ(kel_call_depth(), 0);
            EXPECT_EQ(kel_capture_depth(), 0);
            EXPECT_EQ(kel_indentation(), indentation);
            // Nor is the journal held as being written: an exit on another
            // thread would wait for a stretch that never ends.
            EXPECT_EQ(Orv::Kel::internal::g_journal_writers.load(), 0u);
            EXPECT_EQ(CreateBlock(), 0);
            EXPECT_EQ(lines_with(read_journal(path), "reateBlock(").size(), 1u)
                << "the next statement is in the file when its call returns";
            KEL_set_journal_state(Orv::Kel::JournalState());
            const std::string journal = read_journal(path);
            EXPECT_EQ(count(journal, "captured"), 0);
            CheckJournal(language, journal, empty, 1, 0, true);
        }
    }
}

// A statement whose encoded copy gets no memory (a 48 MB statement of a
// UTF-16 journal, the process's address space limited so that its text fits
// but not the copy): it is dropped as a failed write, noted, and the next
// call's statement is written as usual. In a child; only without the
// sanitizers, whose allocators do not fail under a limit.
class EncodingWithoutMemory : public HostCodeMidStatement {};

TEST_F(EncodingWithoutMemory, DropsTheStatementAndTheNextOneIsWritten) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators ignore the address-space limit";
#else
    const Language &vb = kLanguages[0];
    const Format utf16{"utf16le", KEL_FILE_FORMAT_UTF16LE};
    const std::string verdict = kel_test::RunInChild([&]() -> std::string {
        m_part = g_plan.part = fake_host::NewObject("Part");
        const std::string path = Start(vb, utf16, m_dir);
        NamePart();
        constexpr std::size_t kPiece = 1 << 20;
        const std::string piece(kPiece - 1, 'x');
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (200u << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return "no address-space limit";
        bool written = true;
        {
            Orv::Kel::JournalStatement statement;
            for (int i = 0; i < 48; ++i)
                kel_write_journal_texts(piece, "\n");
            written = statement.End();
        }
        if (written)
            return "the statement was written";
        if (CreateBlock() != 0)
            return "the next call failed";
        KEL_set_journal_state(Orv::Kel::JournalState());
        const std::string journal = read_journal(path);
        if (journal.find("xxxx") != std::string::npos)
            return "a part of the statement is in the journal";
        if (lines_with(journal, "reateBlock(").size() != 1)
            return "the next statement is missing:\n" + journal;
        if (basalt_test::SyslogText().find("its text could not be kept") == std::string::npos)
            return "no note: " + basalt_test::SyslogText();
        return "";
    });
    EXPECT_EQ(verdict, "");
#endif
}

// exit() called by host code in the middle of a statement: the process's
// exit closes the journal with no part of the statement in it, a comment
// naming the call, and the journal's closing lines. In a child process.
class HostCodeExitsMidStatement : public HostCodeMidStatement {};

TEST_P(HostCodeExitsMidStatement, TheJournalEndsWithoutHalfAStatement) {
    const Source source = GetParam().source;
    for (const Language &language : kLanguages) {
        for (const Format &format : language.formats) {
            SCOPED_TRACE(std::string(language.name) + " " + format.name);
            const std::string empty = Empty(language, format);
            m_part = g_plan.part = fake_host::NewObject("Part");
            std::fflush(nullptr);
            const pid_t child = fork();
            ASSERT_NE(child, -1);
            if (child == 0) {
                Start(language, format, m_dir);
                NamePart();
                g_plan.source = source;
                g_plan.misdeed = Misdeed::Exit;
                g_plan.armed = true;
                CreateBlock();
                _exit(3); // not reached: the host code exits
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            const std::string path =
                m_dir + "/" + language.name + "_" + format.name + KEL_get_journal_extension();
            CheckJournal(language, read_journal(path), empty, 0, 0,
                         expected(source, Misdeed::Exit).commented);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySource, HostCodeExitsMidStatement,
                         ::testing::Values(Case{Source::Creator, Misdeed::Exit},
                                           Case{Source::IsPart, Misdeed::Exit},
                                           Case{Source::IsHistoryModeDependent, Misdeed::Exit},
                                           Case{Source::GetHistoryMode, Misdeed::Exit},
                                           Case{Source::Implementation, Misdeed::Exit}),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(source_name(info.param.source));
                         });

// Whether the name stands at p of the line as declared: after a type or
// "Dim" (no call is open before it), not used in an expression.
bool declares_at(const std::string &line, size_t p) {
    if (p == 0 || (line[p - 1] != ' ' && line[p - 1] != '*'))
        return false;
    const std::string before = line.substr(0, p);
    const size_t first = before.find_first_not_of(' ');
    return first != std::string::npos && before.find_first_of("(=,") == std::string::npos;
}

// The name is declared exactly once, and no line uses it before.
void CheckDeclaredOnceBeforeUse(const std::string &journal, const std::string &name) {
    int declarations = 0;
    bool used_before = false;
    for (const std::string &line : lines_with(journal, "")) {
        if (line.find_first_of("'/") == line.find_first_not_of(' '))
            continue; // a comment
        for (size_t p = line.find(name); p != std::string::npos; p = line.find(name, p + 1)) {
            const char after = p + name.size() < line.size() ? line[p + name.size()] : ' ';
            if ((p > 0 && (std::isalnum(static_cast<unsigned char>(line[p - 1])) ||
                           line[p - 1] == '_')) ||
                std::isalnum(static_cast<unsigned char>(after)) || after == '_')
                continue; // part of a longer name
            if (declares_at(line, p))
                ++declarations;
            else if (declarations == 0)
                used_before = true;
        }
    }
    EXPECT_EQ(declarations, 1) << name << " declared " << declarations << " times:\n" << journal;
    EXPECT_FALSE(used_before) << name << " is used before it is declared:\n" << journal;
}

// A call's waiting text (its argument phase, written before its
// implementation runs and its statement is taken up) declares a name: the
// null variable of a part it is passed, or theUI for the part the user
// selected. Host code asked at each point (the implementation among them)
// records a call that names it too: whichever statement reaches the file
// first, the name is declared once, before every use.
class WaitingNames : public HostCodeMidStatement {};

TEST_P(WaitingNames, AreDeclaredOnceBeforeEveryUse) {
    const Case c = GetParam();
    const bool selected = c.misdeed == Misdeed::RecordSelectedCall;
    const std::string name = selected ? "theUI" : "nullPart";
    for (const Language &language : kLanguages) {
        for (const Format &format : language.formats) {
            SCOPED_TRACE(std::string(language.name) + " " + format.name);
            m_part = g_plan.part = fake_host::NewObject("Part");
            const std::string path = Start(language, format, m_dir);
            NamePart();
            unsigned selection[] = {m_part};
            if (selected)
                KEL_set_sel_list(1, selection);
            g_plan.source = c.source;
            g_plan.misdeed = c.misdeed;
            g_plan.armed = true;
            EXPECT_EQ(CreateBlock(3, !selected), 0);
            EXPECT_FALSE(g_plan.armed) << "the host code was not asked";
            // Named once more by a call of its own.
            record_touch(selected ? TouchWith::Part : TouchWith::NullObject);
            KEL_set_sel_list(0, nullptr);
            KEL_set_journal_state(Orv::Kel::JournalState());
            const std::string journal = read_journal(path);
            EXPECT_EQ(lines_with(journal, "reateBlock(").size(), 1u) << journal;
            EXPECT_EQ(count(journal, "ouch("), 2) << journal;
            CheckDeclaredOnceBeforeUse(journal, name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySource, WaitingNames,
                         ::testing::ValuesIn(at_every_source(
                             {Misdeed::RecordNullCall, Misdeed::RecordSelectedCall})),
                         case_name);

// Three calls open, each made by host code the one around it asked (its
// colour's creator, or its implementation); the innermost passes a null
// part. The call at one depth is dropped: its creator throws, or leaves the
// journal paused (which drops the calls around it too). The statements
// written before stay written: the inner null variable is declared once,
// and the next call on each block names it by a variable declared before.
struct Nesting {
    Source source;    // Creator or Implementation: how a call makes the next
    int drop_depth;   // 1 (outermost) to 3
    bool pause;       // the drop leaves the journal paused, instead of a throw
    bool mixed;       // the call at depth 2 makes the next the other way
};

void PrintTo(const Nesting &n, std::ostream *os) {
    *os << source_name(n.source) << "_depth" << n.drop_depth << (n.pause ? "_pause" : "_throw")
        << (n.mixed ? "_mixed" : "");
}

struct NestPlan {
    Nesting nesting{};
    bool armed = false;
    unsigned blocks[3] = {};
    Orv::Kel::JournalState paused_from;
    std::function<int(int)> make; // makes the block at a depth
};
NestPlan g_nest;

// Host code at a depth: makes the next call, then drops its own.
void nest_host_code(Source source, int depth) {
    if (!g_nest.armed || depth < 1 || depth > 3)
        return;
    const Source other =
        g_nest.nesting.source == Source::Creator ? Source::Implementation : Source::Creator;
    const Source maker = depth == 2 && g_nest.nesting.mixed ? other : g_nest.nesting.source;
    if (source != maker)
        return;
    if (depth < 3)
        g_nest.make(depth + 1);
    if (depth != g_nest.nesting.drop_depth)
        return;
    if (g_nest.nesting.pause) {
        g_nest.paused_from = KEL_pause_recording();
        return;
    }
    throw std::runtime_error("host failure");
}

class NestedDrops : public MidStatementFixture,
                    public ::testing::WithParamInterface<Nesting> {
protected:
    // Part.CreateBlock(colour depth[, null part]) at a depth: the colour's
    // creator or the implementation (as the case says) makes the next.
    int MakeAt(int depth) {
        return Orv::Kel::Bind::GuardedEntry("XWJ_PART_create_block", [&] {
            unsigned block = 0;
            const unsigned none = 0;
            KEL_start_call(m_part_class, "CreateBlock", nullptr);
            KEL_this(m_part);
            KEL_in_idclass(m_color_class, &depth, "colour");
            if (depth == 3)
                KEL_in_tag(m_part_class, &none, "other");
            KEL_result_tag(m_block_class, &block, "block");
            KEL_end_of_arguments();
            // No sid: a block whose variable is lost cannot be found again.
            block = g_nest.blocks[depth - 1] = fake_host::NewObject("Features.Block");
            // The implementation finishes the block it makes.
            if (g_nest.armed)
                record_block_call(block, "Polish");
            nest_host_code(Source::Implementation, depth);
            KEL_end_call(0);
            return 0;
        });
    }
};

// Each creator asked runs the host code of its colour's depth.
class NestingColors : public PaletteColors {
public:
    char *GetCreatorMethodArgs(int value) override {
        nest_host_code(Source::Creator, value);
        return SM_sprintf("%d", value);
    }
};

TEST_P(NestedDrops, WrittenStatementsKeepTheirNames) {
    const Nesting n = GetParam();
    NestingColors colors;
    colors.m_palette = m_colors.m_palette;
    m_color_class = KEL_create_idclass("Demo.NestingColor", &colors);
    // A drop by pause leaves out the calls around it too.
    const int written = n.pause ? 3 - n.drop_depth : 2;
    for (const Language &language : kLanguages) {
        for (const Format &format : language.formats) {
            SCOPED_TRACE(std::string(language.name) + " " + format.name);
            m_part = g_plan.part = fake_host::NewObject("Part");
            const std::string path = Start(language, format, m_dir);
            NamePart();
            g_nest = NestPlan();
            g_nest.nesting = n;
            g_nest.make = [this](int depth) { return MakeAt(depth); };
            g_nest.armed = true;
            MakeAt(1);
            g_nest.armed = false;
            if (n.pause)
                KEL_unpause_recording(g_nest.paused_from);
            for (unsigned block : g_nest.blocks) {
                g_plan.block = block;
                record_block_call(g_plan.block, "Paint");
            }
            record_touch(TouchWith::NullObject);
            KEL_set_journal_state(Orv::Kel::JournalState());
            const std::string journal = read_journal(path);
            EXPECT_EQ(static_cast<int>(lines_with(journal, "reateBlock(").size()), written)
                << journal;
            CheckDeclaredOnceBeforeUse(journal, "nullPart");
            // What each implementation did to its block stands after the
            // block's statement, or was left out with it.
            const std::vector<std::string> polishes = lines_with(journal, "olish(");
            EXPECT_EQ(static_cast<int>(polishes.size()), written) << journal;
            for (const std::string &line : polishes) {
                const size_t first = line.find_first_not_of(' ');
                CheckDeclaredOnceBeforeUse(
                    journal, line.substr(first, line.find_first_of(".-", first) - first));
            }
            const std::vector<std::string> paints = lines_with(journal, "aint(");
            ASSERT_EQ(paints.size(), 3u) << journal;
            // The blocks of the statements written (a block whose call was
            // left out has no name to be found by).
            for (int depth = 1; depth <= 3; ++depth) {
                const bool left_out = depth == n.drop_depth || (n.pause && depth < n.drop_depth);
                if (left_out)
                    continue;
                const std::string &line = paints[static_cast<size_t>(depth - 1)];
                const size_t first = line.find_first_not_of(' ');
                const size_t member = line.find_first_of(".-", first);
                ASSERT_NE(member, std::string::npos) << line;
                CheckDeclaredOnceBeforeUse(journal, line.substr(first, member - first));
            }
        }
    }
}

std::vector<Nesting> nesting_cases() {
    std::vector<Nesting> all;
    for (Source source : {Source::Creator, Source::Implementation}) {
        for (int depth = 1; depth <= 3; ++depth) {
            for (bool pause : {false, true}) {
                for (bool mixed : {false, true})
                    all.push_back({source, depth, pause, mixed});
            }
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, NestedDrops, ::testing::ValuesIn(nesting_cases()),
                         [](const ::testing::TestParamInfo<Nesting> &info) {
                             return std::string(source_name(info.param.source)) + "_depth" +
                                    std::to_string(info.param.drop_depth) +
                                    (info.param.pause ? "_pause" : "_throw") +
                                    (info.param.mixed ? "_mixed" : "");
                         });

} // namespace
