// The session and colour classes: colours found by name and by number,
// their names and triples, the creator that writes a colour into a
// journal, the session's handles, counts and schemas, the replay of a
// colour method, and a whole journal of their members in every language.
#include <gtest/gtest.h>

#include <string>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "bindings/wj_kel_qxcolor_kel.hpp"
#include "bindings/wj_kel_qxcolor_manager_kel.hpp"
#include "bindings/wj_kel_session_kel.hpp"
#include "engine/call/call_frames.hpp"
#include "fake_host/fake_host.hpp"
#include "journal_support.hpp"
#include "keltest_session.hpp"
#include "kelcore/call.hpp"
#include "kelcore/kel_color.hpp"
#include "kelcore/kel_session.hpp"

namespace {

using Orv::Kel::Call;
using Orv::WJUTL::KelQXColorIdClassCreator;

constexpr int kNotFound = 3520016;

// The session is started as every test session starts it; no fixture
// handle is made unless a test asks for one.
class SessionColor : public KelTestSession {
protected:
    // A null output is refused with 3520011; the recorder notes that the
    // output had no value.
    template <class Entry> static void ExpectNullOutputRefused(Entry entry) {
        EXPECT_EQ(Managed(entry), 3520011);
        bool noted = false;
        for (const basalt_test::Report &report : basalt_test::Reports())
            noted = noted || report.text.find("has no value") != std::string::npos;
        EXPECT_TRUE(noted);
        basalt_test::ClearReports();
    }
    // The frames, and no internal error reported; nothing is handed to the
    // session to free.
    void TearDown() override {
        EXPECT_EQ(kel_call_depth(), 0) << "frames left open";
        for (const basalt_test::Report &report : basalt_test::Reports())
            EXPECT_NE(report.kind, basalt_test::ReportKind::Internal) << report.text;
    }
};

// ---- colours ---------------------------------------------------------------------

TEST_F(SessionColor, ColoursAreFoundByTheirExactNameOrByAnyNumber) {
    struct Case {
        const char *name;
        int status;
        int color;
    };
    const Case cases[] = {
        {"BLACK", 0, 0},          {"RED", 0, 1},
        {"GREEN", 0, 2},          {"BLUE", 0, 3},
        {"red", kNotFound, -5},   {"", kNotFound, -5},
        {"RED ", kNotFound, -5},  {nullptr, kNotFound, -5},
        {"WHITE", kNotFound, -5},
    };
    for (const Case &c : cases) {
        int color = -5;
        EXPECT_EQ(Managed([&] { return X0WJ_KEL_COLOR_find(c.name, &color); }), c.status)
            << (c.name ? c.name : "null");
        EXPECT_EQ(color, c.color) << (c.name ? c.name : "null");
    }
    for (int id : {7, -1, 0, 123456}) {
        int color = -5;
        EXPECT_EQ(Managed([&] { return X1WJ_KEL_COLOR_find(id, &color); }), 0);
        EXPECT_EQ(color, id);
        EXPECT_EQ(Managed([&] { return XWJ_KEL_COLOR_get_id(id, &color); }), 0);
        EXPECT_EQ(color, id);
    }
}

TEST_F(SessionColor, ColoursOutsideThePaletteAreNamedByNumberAndBlack) {
    struct Case {
        int id;
        const char *name;
        WJ_KEL_COLOR_rgb rgb;
    };
    const Case cases[] = {
        {0, "BLACK", {0, 0, 0}},     {1, "RED", {1, 0, 0}},     {2, "GREEN", {0, 1, 0}},
        {3, "BLUE", {0, 0, 1}},      {4, "Color 4", {0, 0, 0}}, {7, "Color 7", {0, 0, 0}},
        {-1, "Color -1", {0, 0, 0}},
    };
    for (const Case &c : cases) {
        char *name = nullptr;
        WJ_KEL_COLOR_rgb rgb{-1, -1, -1};
        EXPECT_EQ(Managed([&] { return XWJ_KEL_COLOR_get_name(c.id, &name); }), 0);
        EXPECT_EQ(Managed([&] { return XWJ_KEL_COLOR_get_rgb(c.id, &rgb); }), 0);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(rgb.R, c.rgb.R) << c.id;
        EXPECT_EQ(rgb.G, c.rgb.G) << c.id;
        EXPECT_EQ(rgb.B, c.rgb.B) << c.id;
        SM_free(name);
    }
    ExpectNullOutputRefused([] { return XWJ_KEL_COLOR_get_name(1, nullptr); });
}

// A fresh process: the host has not named its session yet.
TEST(KelQXColorCreator, FindsAColourOnTheSessionOfTheMomentByItsQuotedNameOrNumber) {
    KelQXColorIdClassCreator *creator = KelQXColorIdClassCreator::Instance();
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator, KelQXColorIdClassCreator::Instance());
    EXPECT_STREQ(creator->GetCreatorMethod(), "Colors.Find");
    EXPECT_STREQ(creator->GetCreatorClassName(), "KelQXColorManager");
    const std::pair<int, const char *> args[] = {
        {2, "\"GREEN\""}, {0, "\"BLACK\""}, {3, "\"BLUE\""}, {4, "4"}, {-1, "-1"}};
    for (const auto &[id, text] : args) {
        char *made = creator->GetCreatorMethodArgs(id);
        EXPECT_STREQ(made, text);
        SM_free(made);
    }
    EXPECT_EQ(wjutl_kel_session_tag(), 0u);
    EXPECT_EQ(creator->GetCreatorOwningObject(), 0u);
    WJUTL_KEL_SESSION_set_session_tag(42);
    EXPECT_EQ(creator->GetCreatorOwningObject(), 42u);
    EXPECT_EQ(wjutl_kel_session_tag(), 42u);
}

// ---- the session -------------------------------------------------------------------

// A colour handed to a method is written in a C++ journal through the
// colour manager: its header is included, and at a checking level above 0
// no assertion is reported for a missing creator class.
TEST_F(SessionColor, AColourArgumentInACppJournalIncludesTheColourManager) {
    basalt_test::ScopedCheckingLevel level(1);
    basalt_test::ClearReports();
    const std::string journal = RecordJournal(KEL_LANGUAGE_CPP, "ColourArgument.cpp", [this] {
        WJ_KELTEST_s *h = Fixture();
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_set_prime_color(h, 2); }), 0);
    });
    EXPECT_NE(journal.find("#include <QXOpen/KelQXColorManager.hxx>"), std::string::npos)
        << journal;
    EXPECT_NE(journal.find("->SetPrimeColor(theKelSession->Colors()->Find(\"GREEN\"))"),
              std::string::npos)
        << journal;
    for (const basalt_test::Report &report : basalt_test::Reports())
        EXPECT_NE(report.kind, basalt_test::ReportKind::Assertion) << report.text;
}

TEST_F(SessionColor, HandlesAreNewPersistentRecordsAndCounted) {
    WJ_KELTEST_s *handles[3] = {};
    for (WJ_KELTEST_s *&h : handles) {
        EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_new_kel_test(&h); }), 0);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->first_code, 69);
        EXPECT_EQ(h->second_code, 0xBEEFEE);
        EXPECT_EQ(h->unused, 0);
        EXPECT_EQ(SM_ask_type(h), SM_TYPE_PERSISTENT);
    }
    EXPECT_NE(handles[0], handles[1]);
    WJ_KEL_SESSION_allocation_statistics stats{-1, -1};
    EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_allocation_statistics(&stats); }), 0);
    EXPECT_EQ(stats.NumKelTestsAllocated, 3);
    EXPECT_EQ(stats.NumKelTestsDeallocated, 0);
    ExpectNullOutputRefused([] { return XWJ_KEL_SESSION_new_kel_test(nullptr); });
    EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_allocation_statistics(&stats); }), 0);
    EXPECT_EQ(stats.NumKelTestsAllocated, 3) << "a refused call makes no handle";
    for (WJ_KELTEST_s *h : handles)
        SM_free(h);
}

TEST_F(SessionColor, SchemasAreListedAndFoundByName) {
    unsigned keltest = 0;
    EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_o_m_schema("KELTEST", &keltest); }), 0);
    ASSERT_NE(keltest, 0u);
    EXPECT_EQ(OM_ask_object_tag(OM_lookup_current_schema("KELTEST")), keltest);
    int n = -1;
    unsigned *schemas = nullptr;
    EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_o_m_schemas(&n, &schemas); }), 0);
    ASSERT_GE(n, 1);
    EXPECT_EQ(SM_length(schemas), n * static_cast<int>(sizeof(unsigned)));
    int found = 0;
    for (int i = 0; i < n; ++i) {
        Orv::OM::Object *schema = fake_host::ObjectOf(schemas[i]);
        ASSERT_NE(schema, nullptr);
        EXPECT_TRUE(Orv::OM::IsSubClass(schema->ask_class_id(), Orv::OM::SchemaClassId));
        found += schemas[i] == keltest;
    }
    EXPECT_EQ(found, 1);
    SM_free(schemas);
    for (const char *name : {"NO SUCH SCHEMA", "", static_cast<const char *>(nullptr)}) {
        unsigned schema = 99;
        EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_o_m_schema(name, &schema); }), 0);
        EXPECT_EQ(schema, 0u);
    }
}

// The session has an owner of its own, registered under its class name,
// through which no property is found or set.
TEST_F(SessionColor, TheSessionsPropertyOwnerHasNoProperties) {
    Orv::Property::Owner *owner = Orv::Kel::PropertyMapper::GetPropertyOwner("KelSession");
    ASSERT_NE(dynamic_cast<Orv::Kel::KelSessionPropertyOwner *>(owner), nullptr);
    Orv::OM::Object *session = fake_host::ObjectOf(m_session);
    EXPECT_EQ(owner->GetProperty(session, "Colors"), nullptr);
    Orv::Property::List list;
    owner->GetProperties(session, &list);
    EXPECT_EQ(list.Count(), 0);
}

// ---- replay -----------------------------------------------------------------------

struct Recorded {
    KEL_replay_fn_t replay = nullptr;
    unsigned tag = 0;
};
Recorded g_last;

void RememberCall(int, const void *, void *) {
    const Call *call = kel_current_call();
    g_last = {call->callback, call->subject_tag};
}

// A colour's id is no recorded subject: its method replays on colour 0.
TEST_F(SessionColor, AReplayedColourMethodGetsTheIdZero) {
    KEL_add_end_cb(RememberCall, nullptr);
    char *name = nullptr;
    ASSERT_EQ(Managed([&] { return XWJ_KEL_COLOR_get_name(2, &name); }), 0);
    EXPECT_STREQ(name, "GREEN");
    SM_free(name);
    ASSERT_NE(g_last.replay, nullptr);
    EXPECT_EQ(g_last.tag, 0u);
    Call call;
    char *replayed = nullptr;
    Argument record;
    record.value = &replayed;
    call.subject_tag = g_last.tag;
    call.args.push_back(std::move(record));
    call.return_code = -99;
    g_last.replay(call);
    EXPECT_EQ(call.return_code, 0);
    EXPECT_STREQ(replayed, "BLACK");
    SM_free(replayed);

    int color = -1;
    ASSERT_EQ(Managed([&] { return X0WJ_KEL_COLOR_find("BLUE", &color); }), 0);
    Call find;
    const char *blue = "GREEN";
    int found = -1;
    Argument name_record, color_record;
    name_record.value = const_cast<char *>(blue);
    color_record.value = &found;
    find.args.push_back(std::move(name_record));
    find.args.push_back(std::move(color_record));
    g_last.replay(find);
    EXPECT_EQ(find.return_code, 0);
    EXPECT_EQ(found, 2) << "the manager's methods replay their inputs";
}

// ---- a whole journal -----------------------------------------------------------------

class SessionColorJournal : public SessionColor, public ::testing::WithParamInterface<JournalCase> {
protected:
    void Session() {
        unsigned schema = 0;
        EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_o_m_schema("KELTEST", &schema); }), 0);
        int n = 0;
        unsigned *schemas = nullptr;
        EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_o_m_schemas(&n, &schemas); }), 0);
        SM_free(schemas);
        WJ_KEL_SESSION_allocation_statistics stats{};
        EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_allocation_statistics(&stats); }), 0);
        int green = -1, seven = -1, lower = -1;
        EXPECT_EQ(Managed([&] { return X0WJ_KEL_COLOR_find("GREEN", &green); }), 0);
        EXPECT_EQ(Managed([&] { return X1WJ_KEL_COLOR_find(7, &seven); }), 0);
        EXPECT_EQ(Managed([&] { return X0WJ_KEL_COLOR_find("green", &lower); }), kNotFound);
        char *name = nullptr;
        EXPECT_EQ(Managed([&] { return XWJ_KEL_COLOR_get_name(green, &name); }), 0);
        SM_free(name);
        WJ_KEL_COLOR_rgb rgb{};
        EXPECT_EQ(Managed([&] { return XWJ_KEL_COLOR_get_rgb(seven, &rgb); }), 0);
        int id = -1;
        EXPECT_EQ(Managed([&] { return XWJ_KEL_COLOR_get_id(green, &id); }), 0);
    }
};

TEST_P(SessionColorJournal, EveryMemberIsRecordedAsAWholeJournal) {
    const JournalCase &c = GetParam();
    EXPECT_EQ(RecordJournal(c.language, c.file, [this] { Session(); }), WithCrLf(c.expected));
}

const JournalCase kJournals[] = {
    {"VisualBasic", KEL_LANGUAGE_VB, "SessionColor.vb",
     R"(' Test Version 1.0
' Journal created by tester on Mon Jan  1 00:00:00 2024
'
Option Strict Off
Imports System
Imports QXOpen

Module QXJournal
Sub Main

Dim theSession As Session = Session.GetSession()
Dim theKelSession As KelSession = KelSession.GetKelSession()

Dim oMSchema1 As OMSchema
oMSchema1 = theKelSession.GetOMSchema("KELTEST")

Dim schemas1() As OMSchema
schemas1 = theKelSession.GetOMSchemas()

Dim stats1 As KelSession.AllocationStatistics
stats1 = theKelSession.GetAllocationStatistics()

Dim kelQXColor1 As KelQXColor
kelQXColor1 = theKelSession.Colors.Find("GREEN")

Dim kelQXColor2 As KelQXColor
kelQXColor2 = theKelSession.Colors.Find(7)

Dim kelQXColor3 As KelQXColor
Try
  ' No object found with this name
  kelQXColor3 = theKelSession.Colors.Find("green")
Catch ex As QXException
  ex.AssertErrorCode(3520016)
End Try

Dim name1 As String
' No object found for the subject of the next call.
' This may be because of previous exceptions
' name1 = <KelQXColor>.Name

Dim rgb1 As KelQXColor.Rgb
' No object found for the subject of the next call.
' This may be because of previous exceptions
' rgb1 = <KelQXColor>.GetRgb()

Dim id1 As Integer
' No object found for the subject of the next call.
' This may be because of previous exceptions
' id1 = <KelQXColor>.Id


End Sub
End Module)"},
    {"CSharp", KEL_LANGUAGE_CS, "SessionColor.cs",
     R"(// Test Version 1.0
// Journal created by tester on Mon Jan  1 00:00:00 2024
//
using System;
using QXOpen;

public class QXJournal
{
  public static void Main(string[] args)
  {
    Session theSession = Session.GetSession();
    KelSession theKelSession = KelSession.GetKelSession();
    
    OMSchema oMSchema1;
    oMSchema1 = theKelSession.GetOMSchema("KELTEST");
    
    OMSchema[] schemas1;
    schemas1 = theKelSession.GetOMSchemas();
    
    QXOpen.KelSession.AllocationStatistics stats1;
    stats1 = theKelSession.GetAllocationStatistics();
    
    KelQXColor kelQXColor1;
    kelQXColor1 = theKelSession.Colors.Find("GREEN");
    
    KelQXColor kelQXColor2;
    kelQXColor2 = theKelSession.Colors.Find(7);
    
    KelQXColor kelQXColor3;
    try
    {
      // No object found with this name
      kelQXColor3 = theKelSession.Colors.Find("green");
    }
    catch (QXException ex)
    {
      ex.AssertErrorCode(3520016);
    }
    
    String name1;
    // No object found for the subject of the next call.
    // This may be because of previous exceptions
    // name1 = <KelQXColor>.Name;
    
    QXOpen.KelQXColor.Rgb rgb1;
    // No object found for the subject of the next call.
    // This may be because of previous exceptions
    // rgb1 = <KelQXColor>.GetRgb();
    
    int id1;
    // No object found for the subject of the next call.
    // This may be because of previous exceptions
    // id1 = <KelQXColor>.Id;
    
    
  }
  public static int GetUnloadOption(string dummy) { return (int)Session.LibraryUnloadOption.Immediately; }
}
)"},
    {"Cpp", KEL_LANGUAGE_CPP, "SessionColor.cpp",
     R"(// Test Version 1.0
// Journal created by tester on Mon Jan  1 00:00:00 2024
//
#include <yt_defs.h>
#include <QXOpen/QXException.hxx>
#include <QXOpen/Session.hxx>
#include <QXOpen/KelQXColor.hxx>
#include <QXOpen/KelQXColorManager.hxx>
#include <QXOpen/KelSession.hxx>
#include <QXOpen/OMSchema.hxx>
using namespace QXOpen;

extern "C" DllExport int ytusr_ask_unload()
{
  return (int)Session::LibraryUnloadOptionImmediately;
}

extern "C" DllExport void ytusr(char *param, int *retcod, int param_len)
{
  Session *theSession = Session::GetSession();
  KelSession *theKelSession = KelSession::GetKelSession();
  
  OMSchema *oMSchema1;
  oMSchema1 = theKelSession->GetOMSchema("KELTEST");
  
  std::vector<OMSchema *> schemas1;
  schemas1 = theKelSession->GetOMSchemas();
  
  KelSession::AllocationStatistics stats1;
  stats1 = theKelSession->GetAllocationStatistics();
  
  KelQXColor *kelQXColor1;
  kelQXColor1 = theKelSession->Colors()->Find("GREEN");
  
  KelQXColor *kelQXColor2;
  kelQXColor2 = theKelSession->Colors()->Find(7);
  
  KelQXColor *kelQXColor3;
  try
  {
    // No object found with this name
    kelQXColor3 = theKelSession->Colors()->Find("green");
  }
  catch (const QXException &ex)
  {
    ex.AssertErrorCode(3520016);
  }
  
  QXString name1;
  // No object found for the subject of the next call.
  // This may be because of previous exceptions
  // name1 = <KelQXColor>->Name();
  
  KelQXColor::Rgb rgb1;
  // No object found for the subject of the next call.
  // This may be because of previous exceptions
  // rgb1 = <KelQXColor>->GetRgb();
  
  int id1;
  // No object found for the subject of the next call.
  // This may be because of previous exceptions
  // id1 = <KelQXColor>->Id();
  
}
)"},
    {"Java", KEL_LANGUAGE_JAVA, "SessionColor.java",
     R"(// Test Version 1.0
// Journal created by tester on Mon Jan  1 00:00:00 2024
//
import qxopen.*;

public class SessionColor
{
  public static void main(String [] args) throws QXException, java.rmi.RemoteException
  {
    Session theSession = (Session)SessionFactory.get("Session");
    KelSession theKelSession = (KelSession)SessionFactory.get("KelSession");
    
    OMSchema oMSchema1;
    oMSchema1 = theKelSession.getOMSchema("KELTEST");
    
    OMSchema [] schemas1 ;
    schemas1 = theKelSession.getOMSchemas();
    
    qxopen.KelSession.AllocationStatistics stats1;
    stats1 = theKelSession.getAllocationStatistics();
    
    KelQXColor kelQXColor1;
    kelQXColor1 = theKelSession.colors().find("GREEN");
    
    KelQXColor kelQXColor2;
    kelQXColor2 = theKelSession.colors().find(7);
    
    KelQXColor kelQXColor3;
    try
    {
      // No object found with this name
      kelQXColor3 = theKelSession.colors().find("green");
    }
    catch (QXException ex)
    {
      ex.assertErrorCode(3520016);
    }
    
    String name1;
    // No object found for the subject of the next call.
    // This may be because of previous exceptions
    // name1 = <KelQXColor>.name();
    
    qxopen.KelQXColor.Rgb rgb1;
    // No object found for the subject of the next call.
    // This may be because of previous exceptions
    // rgb1 = <KelQXColor>.getRgb();
    
    int id1;
    // No object found for the subject of the next call.
    // This may be because of previous exceptions
    // id1 = <KelQXColor>.id();
    
  
  }
  
  public static final int getUnloadOption() { return BaseSession.LibraryUnloadOption.IMMEDIATELY; }
  
}
)"},
};

INSTANTIATE_TEST_SUITE_P(Languages, SessionColorJournal, ::testing::ValuesIn(kJournals),
                         [](const ::testing::TestParamInfo<JournalCase> &info) {
                             return std::string(info.param.label);
                         });

} // namespace
