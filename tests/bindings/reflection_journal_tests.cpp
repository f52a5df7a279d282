// A short reflection session over the "KELTEST" schema, driven through the
// guarded C entries as the managed layer calls them, and recorded as a whole
// journal in each language: the classes of the schema, the name and the
// superclass of one class, its own attributes, the information of one and
// of all (inherited ones included), and two questions answered by flags.
//
// Every journal is compared byte for byte (line ends included), so a name
// that collides, a lost character or a line a compiler would refuse shows
// as a difference.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "bindings/wj_iomname_kel.hpp"
#include "bindings/wj_kel_session_kel.hpp"
#include "bindings/wj_omattribute_kel.hpp"
#include "bindings/wj_omclass_kel.hpp"
#include "bindings/wj_omschema_kel.hpp"
#include "bindings_fixture.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/keltest_classes.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/session_tags.h"

namespace {

// One language's case: label names the test, language and file set up the journal, and expected is
// the whole journal written with "\n" line ends.
struct JournalCase {
    const char *label;
    KEL_journal_language_t language;
    const char *file; // the Java class is named after it
    const char *expected;
};

// Test names and failure messages show the language, not the bytes.
void PrintTo(const JournalCase &c, std::ostream *os) { *os << c.label; }

// The journal's lines end in CR LF on disk; the expected texts are written
// with "\n" alone.
std::string WithCrLf(const char *text) {
    // Puts a '\r' before each '\n', so "a\nb" becomes "a\r\nb"; a text already holding "\r\n"
    // would gain a second '\r'.
    std::string out;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '\n')
            out += '\r';
        out += *p;
    }
    return out;
}

std::string ReadFile(const std::string &path) {
    // Binary mode keeps the CR LF bytes as written; a file that could not be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The managed layer marks each call as coming from it before the entry.
template <class Entry> int Managed(Entry entry) {
    // Marks the call as wrapped, then returns the entry's status unchanged, so each use compares
    // it with 0.
    KEL_start_wrapped_call();
    return entry();
}

class ReflectionJournal : public BindingTest, public ::testing::WithParamInterface<JournalCase> {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        // Each test gets a directory of its own, which TearDown removes with everything in it.
        char pattern[] = "/tmp/kel_reflection_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // A fixed version, user and time make the first two lines of every expected journal the
        // same on each run.
        basalt_test::SetVersionText("Test Version 1.0");
        basalt_test::SetUserName("tester");
        basalt_test::SetTimestamp("Mon Jan  1 00:00:00 2024");
        fake_host::Start();
        // The host hands over its session objects at start-up, before any
        // journal: the library's session is the one the schema comes from.
        m_session = fake_host::NewObject("KelSession");
        WJUTL_KEL_SESSION_set_session_tag(m_session);
        // The host's session and part collection tags go in with two zeros and the KelSession
        // object made above.
        KEL_set_static_session_tags(fake_host::SessionTag(), fake_host::PartCollectionTag(), 0, 0,
                                    m_session);
    }
    void TearDown() override {
        // Journaling goes back to the default state before the directory is removed, also after a
        // failed test.
        KEL_set_journal_state(Orv::Kel::JournalState());
        const std::string command = "rm -rf '" + m_dir + "'";
        // The path is quoted for the shell; a failed removal fails the test but does not stop the
        // rest of the teardown.
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
        BindingTest::TearDown();
    }

    std::string Record(const JournalCase &c) {
        // The case's file name is used as it is, extension included, rather than one built from
        // KEL_get_journal_extension.
        const std::string path = m_dir + "/" + c.file;
        KEL_set_journal_language(c.language);
        KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
        KEL_set_journal_file(path.c_str());
        // Language, format and file are all set before journaling is switched on; everything
        // RunSession does until the default state returns is recorded, and the file is read only
        // after that.
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
        RunSession();
        KEL_set_journal_state(Orv::Kel::JournalState());
        return ReadFile(path);
    }

    // Answers 0 when the entry fails, which the caller's ASSERT_NE then rejects.
    unsigned GetSchema(const char *name) {
        unsigned schema = 0;
        // The schema name becomes the argument of the journal's first statement,
        // GetOMSchema("KELTEST").
        EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_get_o_m_schema(name, &schema); }), 0);
        return schema;
    }

    void RunSession() {
        const unsigned schema = GetSchema("KELTEST");
        // An ASSERT here returns from RunSession only; Record still restores the journal state and
        // reads the file.
        ASSERT_NE(schema, 0u);

        int n_classes = 0;
        unsigned *classes = nullptr;
        // The entry allocates the array and writes its count; the journal records the call as
        // classes1 = oMSchema1.GetClasses().
        ASSERT_EQ(Managed([&] { return XWJ_OMSCHEMA_get_classes(schema, &n_classes, &classes); }), 0);
        // The tag of KELTEST_tagged2_object's class, looked up by direct OM calls, which leave no
        // statement in the expected journals.
        const unsigned tagged2 = OM_ask_object_tag(
            OM_ask_class_of_class_id(Orv::KELTEST_tagged2_objectClassId));
        ASSERT_GT(n_classes, 4);
        // Index 4 is what the journals show as classes1(4) or classes1[4], each use carrying a
        // replay warning.
        ASSERT_EQ(classes[4], tagged2) << "classes in registration order";
        // The array is freed here; later calls pass the tag itself, which the journal still names
        // as that array element.
        SM_free(classes);

        char *name = nullptr;
        EXPECT_EQ(Managed([&] { return XWJ_OM_get_object_name(tagged2, &name); }), 0);
        EXPECT_STREQ(name, "Orv::KELTEST_tagged2_object");
        SM_free(name);

        unsigned super = 0;
        EXPECT_EQ(Managed([&] { return XWJ_OMCLASS_get_superclass(tagged2, &super); }), 0);
        // Reset after the free above, so that a call that wrote nothing could not pass off the
        // freed string.
        name = nullptr;
        EXPECT_EQ(Managed([&] { return XWJ_OM_get_object_name(super, &name); }), 0);
        EXPECT_STREQ(name, "Orv::KELTEST_tagged_object");
        SM_free(name);

        // Pointer subjects and arguments are named by their objects' tags.
        auto *super_class = static_cast<Orv::OM::Class *>(TAG_ask_pointer_of_tag(super));
        int n_attributes = 0;
        unsigned *attributes = nullptr;
        EXPECT_EQ(Managed([&] {
                      return XWJ_OMCLASS_get_attributes(super_class, &n_attributes, &attributes);
                  }),
                  0);
        // The superclass defines two attributes of its own; the second one, attributes[1], is
        // "id", which the subclass inherits.
        ASSERT_EQ(n_attributes, 2);

        // Zero-initialised; the entry allocates info.Name for the caller to free, while
        // DefiningClass is a tag kept for the last call.
        WJ_OMATTRIBUTE_info info{};
        EXPECT_EQ(Managed([&] { return XWJ_OMATTRIBUTE_get_info(attributes[1], &info); }), 0);
        EXPECT_STREQ(info.Name, "id");
        EXPECT_EQ(info.DefiningClass, super);
        SM_free(info.Name);

        int n_info = 0;
        WJ_OMATTRIBUTE_info *all = nullptr;
        EXPECT_EQ(Managed([&] { return XWJ_OMCLASS_get_all_attribute_info(tagged2, &n_info, &all); }),
                  0);
        EXPECT_EQ(n_info, 4) << "inherited attributes are described too";
        // Each element's Name and then the array itself are the caller's to free.
        for (int i = 0; i < n_info; ++i)
            SM_free(all[i].Name);
        SM_free(all);

        auto *tagged2_class = static_cast<Orv::OM::Class *>(TAG_ask_pointer_of_tag(tagged2));
        // Pointers to the two subjects of IsDefiningClassFor, looked up from their tags as for
        // GetAttributes.
        auto *id = static_cast<Orv::OM::Attribute *>(TAG_ask_pointer_of_tag(attributes[1]));
        // Starts true so that the expected false proves the entry wrote it.
        bool flag = true;
        EXPECT_EQ(Managed([&] {
                      return XWJ_OMCLASS_is_defining_class_for(tagged2_class, id, &flag);
                  }),
                  0);
        EXPECT_FALSE(flag) << "the attribute is inherited";
        // attributes is freed only now, after its second element has been turned into a pointer.
        SM_free(attributes);

        // info.DefiningClass is the same tag as super, so the journal writes
        // oMClass1.CompareWith(oMClass1) and the answer is true.
        EXPECT_EQ(Managed([&] { return XWJ_OM_compare_with(super, info.DefiningClass, &flag); }), 0);
        EXPECT_TRUE(flag);
    }

    // The per-test temporary directory that holds the journal file.
    std::string m_dir;
    // The KelSession object registered as the library's session in SetUp.
    unsigned m_session = 0;
};

TEST_P(ReflectionJournal, SessionIsRecordedAsAWholeJournal) {
    const JournalCase &c = GetParam();
    // The expected text gains its CR LF line ends before the comparison.
    EXPECT_EQ(Record(c), WithCrLf(c.expected));
    // Any report of the Internal kind fails the test and prints its text.
    for (const basalt_test::Report &report : basalt_test::Reports())
        EXPECT_NE(report.kind, basalt_test::ReportKind::Internal) << report.text;
    // No fault line may reach the system log.
    EXPECT_EQ(SyslogCount("+++"), 0);
}

// The four journals of one session: each call gives a declaration and then an assignment, each use
// of an array element adds a replay warning to that declaration, and the variable names are the
// same in every language.
const JournalCase kJournals[] = {
    {"VisualBasic", KEL_LANGUAGE_VB, "ReflectionSession.vb",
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

Dim classes1() As OMClass
classes1 = oMSchema1.GetClasses()

Dim name1 As String ' WARNING: use of classes1(4) may be unreliable on replay
name1 = classes1(4).GetObjectName()

Dim oMClass1 As OMClass ' WARNING: use of classes1(4) may be unreliable on replay
oMClass1 = classes1(4).Superclass

Dim name2 As String
name2 = oMClass1.GetObjectName()

Dim attributes1() As OMAttribute
attributes1 = oMClass1.GetAttributes()

Dim info1 As OMAttribute.Info ' WARNING: use of attributes1(1) may be unreliable on replay
info1 = attributes1(1).GetInfo()

Dim info2() As OMAttribute.Info ' WARNING: use of classes1(4) may be unreliable on replay
info2 = classes1(4).GetAllAttributeInfo()

Dim result1 As Boolean ' WARNING: use of classes1(4) may be unreliable on replay, WARNING: use of attributes1(1) may be unreliable on replay
result1 = classes1(4).IsDefiningClassFor(attributes1(1))

Dim res1 As Boolean
res1 = oMClass1.CompareWith(oMClass1)


End Sub
End Module)"},
    {"CSharp", KEL_LANGUAGE_CS, "ReflectionSession.cs",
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
    
    OMClass[] classes1;
    classes1 = oMSchema1.GetClasses();
    
    String name1; // WARNING: use of classes1[4] may be unreliable on replay
    name1 = classes1[4].GetObjectName();
    
    OMClass oMClass1; // WARNING: use of classes1[4] may be unreliable on replay
    oMClass1 = classes1[4].Superclass;
    
    String name2;
    name2 = oMClass1.GetObjectName();
    
    OMAttribute[] attributes1;
    attributes1 = oMClass1.GetAttributes();
    
    QXOpen.OMAttribute.Info info1; // WARNING: use of attributes1[1] may be unreliable on replay
    info1 = attributes1[1].GetInfo();
    
    QXOpen.OMAttribute.Info[] info2; // WARNING: use of classes1[4] may be unreliable on replay
    info2 = classes1[4].GetAllAttributeInfo();
    
    bool result1; // WARNING: use of classes1[4] may be unreliable on replay, WARNING: use of attributes1[1] may be unreliable on replay
    result1 = classes1[4].IsDefiningClassFor(attributes1[1]);
    
    bool res1;
    res1 = oMClass1.CompareWith(oMClass1);
    
    
  }
  public static int GetUnloadOption(string dummy) { return (int)Session.LibraryUnloadOption.Immediately; }
}
)"},
    {"Cpp", KEL_LANGUAGE_CPP, "ReflectionSession.cxx",
     R"(// Test Version 1.0
// Journal created by tester on Mon Jan  1 00:00:00 2024
//
#include <yt_defs.h>
#include <QXOpen/QXException.hxx>
#include <QXOpen/Session.hxx>
#include <QXOpen/IOMName.hxx>
#include <QXOpen/KelSession.hxx>
#include <QXOpen/OMAttribute.hxx>
#include <QXOpen/OMClass.hxx>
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
  
  std::vector<OMClass *> classes1;
  classes1 = oMSchema1->GetClasses();
  
  QXString name1; // WARNING: use of classes1[4] may be unreliable on replay
  name1 = classes1[4]->GetObjectName();
  
  OMClass *oMClass1; // WARNING: use of classes1[4] may be unreliable on replay
  oMClass1 = classes1[4]->Superclass();
  
  QXString name2;
  name2 = oMClass1->GetObjectName();
  
  std::vector<OMAttribute *> attributes1;
  attributes1 = oMClass1->GetAttributes();
  
  OMAttribute::Info info1; // WARNING: use of attributes1[1] may be unreliable on replay
  info1 = attributes1[1]->GetInfo();
  
  std::vector<OMAttribute::Info> info2; // WARNING: use of classes1[4] may be unreliable on replay
  info2 = classes1[4]->GetAllAttributeInfo();
  
  bool result1; // WARNING: use of classes1[4] may be unreliable on replay, WARNING: use of attributes1[1] may be unreliable on replay
  result1 = classes1[4]->IsDefiningClassFor(attributes1[1]);
  
  bool res1;
  res1 = oMClass1->CompareWith(oMClass1);
  
}
)"},
    {"Java", KEL_LANGUAGE_JAVA, "ReflectionSession.java",
     R"(// Test Version 1.0
// Journal created by tester on Mon Jan  1 00:00:00 2024
//
import qxopen.*;

public class ReflectionSession
{
  public static void main(String [] args) throws QXException, java.rmi.RemoteException
  {
    Session theSession = (Session)SessionFactory.get("Session");
    KelSession theKelSession = (KelSession)SessionFactory.get("KelSession");
    
    OMSchema oMSchema1;
    oMSchema1 = theKelSession.getOMSchema("KELTEST");
    
    OMClass [] classes1 ;
    classes1 = oMSchema1.getClasses();
    
    String name1; // WARNING: use of classes1[4] may be unreliable on replay
    name1 = classes1[4].getObjectName();
    
    OMClass oMClass1; // WARNING: use of classes1[4] may be unreliable on replay
    oMClass1 = classes1[4].superclass();
    
    String name2;
    name2 = oMClass1.getObjectName();
    
    OMAttribute [] attributes1 ;
    attributes1 = oMClass1.getAttributes();
    
    qxopen.OMAttribute.Info info1; // WARNING: use of attributes1[1] may be unreliable on replay
    info1 = attributes1[1].getInfo();
    
    qxopen.OMAttribute.Info [] info2 ; // WARNING: use of classes1[4] may be unreliable on replay
    info2 = classes1[4].getAllAttributeInfo();
    
    boolean result1; // WARNING: use of classes1[4] may be unreliable on replay, WARNING: use of attributes1[1] may be unreliable on replay
    result1 = classes1[4].isDefiningClassFor(attributes1[1]);
    
    boolean res1;
    res1 = oMClass1.compareWith(oMClass1);
    
  
  }
  
  public static final int getUnloadOption() { return BaseSession.LibraryUnloadOption.IMMEDIATELY; }
  
}
)"},
};

// Each case's label names its test, so a failure shows the language, not the expected bytes.
INSTANTIATE_TEST_SUITE_P(Languages, ReflectionJournal, ::testing::ValuesIn(kJournals),
                         [](const ::testing::TestParamInfo<JournalCase> &info) {
                             // Test names may hold only letters, digits and underscores, and the
                             // labels keep to them.
                             return std::string(info.param.label);
                         });

} // namespace
