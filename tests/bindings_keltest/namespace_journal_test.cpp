// A session that calls every member of the thirteen test namespace and
// pointer classes through its guarded C entry, recorded as a whole journal
// in Visual Basic and in Java, and compared byte for byte (line ends
// included). The objects come from the test fixture's makers (keltest_session).
#include <string>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "journal_support.hpp"
#include "keltest_session.hpp"

namespace {

using Orv::Kel::KelTest::TransientClass;

// The fixture runs one fixed session through the guarded XWJ_ entries, once for each JournalCase.
// Every language therefore records the same calls in the same order, and only the expected text
// differs between cases.
class NamespaceJournal : public KelTestSession,
                         public ::testing::WithParamInterface<JournalCase> {
protected:
    // The six families run in this order, and each expected journal lists their calls in the same
    // order. Moving or adding a call changes every expected text, including the running variable
    // numbers such as id1 to id7 and result1 to result16.
    void Session() {
        OmppFamily();
        PlainFamily();
        OmppTagged2Family();
        Tagged2Family();
        TransientObjects();
        PointerObjects();
    }

    // This is the OM++ family, called by pointer. The maker's object has a subobject with id 1001,
    // and after new_subobject the subobject id becomes 1002. In the journal these calls appear as
    // id1 to id4, index1, index2, obj1 and result1.
    void OmppFamily() {
        Orv::KELTEST_tagged_ompp_object *o = CreateOmppTaggedObject();
        Orv::KELTEST_subobject_ompp *sub = nullptr;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_get_subobject(o, &sub); }), 0);
        int id = 0;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPPSubobject_get_id(sub, &id); }), 0);
        EXPECT_EQ(id, 1001);
        const Orv::KELTEST_subobject_ompp *list[] = {nullptr, sub};
        int index = -2;
        // The list is null followed by sub, so the index is 1. The journal writes the null element
        // through a separate null variable assigned into objects1(0), and writes the real
        // subobject into objects1(1).
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_owns_one_of(o, 2, list, &index); }),
                  0);
        EXPECT_EQ(index, 1);
        // owns_one_of2 takes tags, so the subobject goes in by its special tag. The journal still
        // shows it as the subobject variable placed in an array of TaggedObject, and the index is
        // 0.
        const unsigned tags[] = {OM_ask_special_tag(sub)};
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_owns_one_of2(o, 1, tags, &index); }),
                  0);
        EXPECT_EQ(index, 0);
        Orv::KELTEST_subobject_ompp **subs = nullptr;
        // Only the call with count 2 is recorded, as GetSubobjects(2). The returned SM array is
        // freed at once because the session never reads it.
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_get_subobjects(o, 2, &subs); }), 0);
        SM_free(subs);
        bool owns = false;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_owns_subobject(o, sub, &owns); }),
                  0);
        EXPECT_TRUE(owns);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_get_id(o, &id); }), 0);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_get_subobject_id(o, &id); }), 0);
        // The subobject id is read before and after new_subobject, which gives the two journal
        // lines id3 and id4 around NewSubobject().
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_new_subobject(o); }), 0);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPP_TAGGED_get_subobject_id(o, &id); }), 0);
        EXPECT_EQ(id, 1002);
    }

    // This is the plain family. The object is known only by its tag t, while its subobject is a
    // pointer. The index is 0 because the one-element list holds the subobject itself.
    void PlainFamily() {
        const unsigned t = CreateTaggedObject();
        Orv::KELTEST_subobject *sub = nullptr;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED_get_subobject(t, &sub); }), 0);
        int id = 0;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_SUBOBJECT_get_id(sub, &id); }), 0);
        Orv::KELTEST_subobject **subs = nullptr;
        int n = 3;
        // The count is passed through the variable n, but the journal records its value and shows
        // GetSubobjects(3).
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED_get_subobjects(t, n, &subs); }), 0);
        SM_free(subs);
        bool owns = false;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED_owns_subobject(t, sub, &owns); }), 0);
        Orv::KELTEST_subobject *const list[] = {sub};
        int index = -2;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED_owns_one_of(t, 1, list, &index); }), 0);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED_get_id(t, &id); }), 0);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED_get_subobject_id(t, &id); }), 0);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED_new_subobject(t); }), 0);
    }

    // The object is made with id 10 and TypeTwo. negate_and_add_id(4) answers 6, which is -4 + 10.
    // The struct {4, 2.5} is written as Struct1(4, 2.5) in both languages.
    void OmppTagged2Family() {
        Orv::KELTEST_tagged2_ompp_object *a =
            CreateOmppTagged2Object(10, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwo);
        int n = 0;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPPTAGGED2_negate_and_add_id(a, 4, &n); }), 0);
        EXPECT_EQ(n, 6);
        WJ_KELTEST_OMPPTAGGED2_obj_type type{};
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPPTAGGED2_get_type(a, &type); }), 0);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPPTAGGED2_add_to_id(a, 3, &n); }), 0);
        const WJ_KELTEST_OMPPTAGGED2_struct1 in{4, 2.5};
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPPTAGGED2_set_struct(a, &in); }), 0);

        // The TypeTwoB maker's result is narrowed with static_cast to the B class. The journal
        // shows the matching cast from the OMPPTagged2 variable to OMPPTagged2b before DivideBy10
        // and GetStruct, and neither result is checked here.
        auto *b = static_cast<Orv::KELTEST_tagged2b_ompp_object *>(
            CreateOmppTagged2Object(20, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoB));
        double d = 0;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPPTAGGED2_divide_by_10(b, 7, &d); }), 0);
        WJ_KELTEST_OMPPTAGGED2_struct1 out{};
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPPTAGGED2_get_struct(b, &out); }), 0);

        auto *c = static_cast<Orv::KELTEST_tagged2c_ompp_object *>(
            CreateOmppTagged2Object(30, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoC));
        // On the TypeTwoC object, divide_by_30 goes by tag rather than pointer. For 3 the result
        // is 3 / 30, the same double as the literal 0.1, which matters because EXPECT_EQ compares
        // doubles exactly.
        EXPECT_EQ(Managed([&] {
                      return XWJ_KELTEST_OMPPTAGGED2C_divide_by_30(OM_ask_object_tag(c), 3, &d);
                  }),
                  0);
        EXPECT_EQ(d, 0.1);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_OMPPTAGGED2C_get_struct2(c, &out); }), 0);
    }

    // In the Tagged2 family, negate_and_add_id takes the tag while get_type, add_to_id and
    // set_struct take the pointer. That pointer comes from TAG_ask_pointer_of_tag, cast through
    // Orv::OM::Object to the concrete class. With id 40, negate_and_add_id(1) gives -1 + 40 = 39.
    void Tagged2Family() {
        const unsigned a = CreateTagged2Object(40, WJ_KELTEST_TAGGED2_obj_type_TypeTwo);
        auto *pa = static_cast<Orv::KELTEST_tagged2_object *>(
            static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(a)));
        int n = 0;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED2_negate_and_add_id(a, 1, &n); }), 0);
        EXPECT_EQ(n, 39);
        WJ_KELTEST_TAGGED2_obj_type type{};
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED2_get_type(pa, &type); }), 0);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED2_add_to_id(pa, -40, &n); }), 0);
        const WJ_KELTEST_TAGGED2_struct1 in{-1, 0.5};
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED2_set_struct(pa, &in); }), 0);

        const unsigned b = CreateTagged2Object(50, WJ_KELTEST_TAGGED2_obj_type_TypeTwoB);
        double d = 0;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED2_divide_by_10(b, 7, &d); }), 0);
        // EXPECT_EQ compares doubles exactly, and 0.7000000000000001 is a different double from
        // 0.7. It therefore fixes the exact value that divide_by_10(7) returns for this object
        // made with 50.
        EXPECT_EQ(d, 0.7000000000000001);
        WJ_KELTEST_TAGGED2_struct1 out{};
        auto *pb = static_cast<Orv::KELTEST_tagged2b_object *>(
            static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(b)));
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TAGGED2_get_struct(pb, &out); }), 0);
    }

    // Two transient objects are made with obj_type Zero and One. The first checks an id set to 5
    // and read back, then a struct {8, 1.25} set and read back. In the journal the id appears as
    // an IntId property in Visual Basic and as setIntId and intId in Java.
    void TransientObjects() {
        TransientClass *a = CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type_Zero);
        WJ_KELTEST_TRANSIENT_OBJ_obj_type type{};
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_get_type(a, &type); }), 0);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_set_int_id(a, 5); }), 0);
        int id = 0;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_get_int_id(a, &id); }), 0);
        EXPECT_EQ(id, 5);
        const WJ_KELTEST_TRANSIENT_OBJ_struct1 in{8, 1.25};
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_set_struct(a, &in); }), 0);
        WJ_KELTEST_TRANSIENT_OBJ_struct1 out{};
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_get_struct(a, &out); }), 0);
        EXPECT_EQ(out.I, 8);

        auto *b = static_cast<Orv::Kel::KelTest::TransientClassB *>(
            CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type_One));
        // The name holds double quotes, so the test also checks string escaping. Visual Basic
        // writes it as "short ""b""", and Java keeps the backslash escapes. The string read back
        // through get_struct_b is an SM allocation that the caller frees.
        const WJ_KELTEST_TRANSIENT_OBJB_struct2 named{true, const_cast<char *>("short \"b\"")};
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJB_set_struct_b(b, &named); }), 0);
        WJ_KELTEST_TRANSIENT_OBJB_struct2 read{};
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJB_get_struct_b(b, &read); }), 0);
        EXPECT_STREQ(read.S, "short \"b\"");
        SM_free(read.S);

        // Both Dispose calls run on the main thread, so each object is deleted at once and the
        // live count falls by 2. In the Java journal each dispose is followed by setting its
        // variable to null, while the Visual Basic journal only calls Dispose().
        const int live = TransientClass::live_count;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_dispose(a); }), 0);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_TRANSIENT_OBJ_dispose(b); }), 0);
        EXPECT_EQ(TransientClass::live_count, live - 2);
    }

    // The pointer object made with false reports the name "Object99". It is disposed through the
    // POINTER entry, and the one made with true through the POINTER_SUBCLASS entry. The journal
    // shows the maker filling an out argument in Visual Basic and returning the object in Java.
    void PointerObjects() {
        WJ_KELTEST_pointer_object_s *p = OutPointerSubclassObject(false);
        char *s = nullptr;
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_get_name(p, &s); }), 0);
        EXPECT_STREQ(s, "Object99");
        SM_free(s);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_dispose(p); }), 0);
        WJ_KELTEST_pointer_object_s *q = OutPointerSubclassObject(true);
        EXPECT_EQ(Managed([&] { return XWJ_KELTEST_POINTER_SUBCLASS_dispose(q); }), 0);
    }
};

// RecordJournal runs Session in the case's language and file and returns the recorded text. The
// expected raw string goes through WithCrLf before the byte comparison. After that, no report may
// be of the Internal kind, and SyslogCount for "+++" must be 0.
TEST_P(NamespaceJournal, EveryMemberIsRecordedAsAWholeJournal) {
    const JournalCase &c = GetParam();
    EXPECT_EQ(RecordJournal(c.language, c.file, [this] { Session(); }), WithCrLf(c.expected));
    for (const basalt_test::Report &report : basalt_test::Reports())
        EXPECT_NE(report.kind, basalt_test::ReportKind::Internal) << report.text;
    EXPECT_EQ(SyslogCount("+++"), 0);
}

// Each entry holds a label, a language constant, a journal file name and the full expected text.
// The header comment lines at the top are part of the expected text, so they must match exactly. A
// Visual Basic Dim objects1(1) gives upper bound 1, which is two elements, matching Java's new
// ...[2].
const JournalCase kJournals[] = {
    {"VisualBasic", KEL_LANGUAGE_VB, "NamespaceSession.vb",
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

Dim kelTest1 As KelTest
kelTest1 = theKelSession.NewKelTest()

Dim oMPPTagged1 As KelTestNamespace.OMPPTagged
oMPPTagged1 = kelTest1.CreateOmppTaggedObject()

Dim oMPPSubobject1 As KelTestNamespace.OMPPSubobject
oMPPSubobject1 = oMPPTagged1.Subobject

Dim id1 As Integer
id1 = oMPPSubobject1.Id

Dim objects1(1) As KelTestNamespace.OMPPSubobject
Dim nullKelTestNamespace_OMPPSubobject As KelTestNamespace.OMPPSubobject = Nothing

objects1(0) = nullKelTestNamespace_OMPPSubobject
objects1(1) = oMPPSubobject1
Dim index1 As Integer
index1 = oMPPTagged1.OwnsOneOf(objects1)

Dim objects2(0) As TaggedObject
objects2(0) = oMPPSubobject1
Dim index2 As Integer
index2 = oMPPTagged1.OwnsOneOf2(objects2)

Dim obj1() As KelTestNamespace.OMPPSubobject
obj1 = oMPPTagged1.GetSubobjects(2)

Dim result1 As Boolean
result1 = oMPPTagged1.OwnsSubobject(oMPPSubobject1)

Dim id2 As Integer
id2 = oMPPTagged1.Id

Dim id3 As Integer
id3 = oMPPTagged1.SubobjectId

oMPPTagged1.NewSubobject()

Dim id4 As Integer
id4 = oMPPTagged1.SubobjectId

Dim tagged1 As KelTestNamespace.Tagged
tagged1 = kelTest1.CreateTaggedObject()

Dim subobject1 As KelTestNamespace.Subobject
subobject1 = tagged1.Subobject

Dim id5 As Integer
id5 = subobject1.Id

Dim obj2() As KelTestNamespace.Subobject
obj2 = tagged1.GetSubobjects(3)

Dim result2 As Boolean
result2 = tagged1.OwnsSubobject(subobject1)

Dim objects3(0) As KelTestNamespace.Subobject
objects3(0) = subobject1
Dim index3 As Integer
index3 = tagged1.OwnsOneOf(objects3)

Dim id6 As Integer
id6 = tagged1.Id

Dim id7 As Integer
id7 = tagged1.SubobjectId

tagged1.NewSubobject()

Dim oMPPTagged2_1 As KelTestNamespace.Subspace.OMPPTagged2
oMPPTagged2_1 = kelTest1.CreateOmppTagged2Object(10, KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwo)

Dim result3 As Integer
result3 = oMPPTagged2_1.NegateAndAddId(4)

Dim result4 As KelTestNamespace.Subspace.OMPPTagged2.ObjType
result4 = oMPPTagged2_1.Type

Dim result5 As Integer
result5 = oMPPTagged2_1.AddToId(3)

Dim input1 As KelTestNamespace.Subspace.OMPPTagged2.Struct1 = New KelTestNamespace.Subspace.OMPPTagged2.Struct1(4, 2.5)
oMPPTagged2_1.SetStruct(input1)

Dim oMPPTagged2_2 As KelTestNamespace.Subspace.OMPPTagged2
oMPPTagged2_2 = kelTest1.CreateOmppTagged2Object(20, KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwoB)

Dim oMPPTagged2b1 As KelTestNamespace.Subspace.OMPPTagged2b = CType(oMPPTagged2_2, KelTestNamespace.Subspace.OMPPTagged2b)

Dim result6 As Double
result6 = oMPPTagged2b1.DivideBy10(7)

Dim result7 As KelTestNamespace.Subspace.OMPPTagged2.Struct1
result7 = oMPPTagged2b1.GetStruct()

Dim oMPPTagged2_3 As KelTestNamespace.Subspace.OMPPTagged2
oMPPTagged2_3 = kelTest1.CreateOmppTagged2Object(30, KelTestNamespace.Subspace.OMPPTagged2.ObjType.TypeTwoC)

Dim oMPPTagged2c1 As KelTestNamespace.Subspace.OMPPTagged2c = CType(oMPPTagged2_3, KelTestNamespace.Subspace.OMPPTagged2c)

Dim result8 As Double
result8 = oMPPTagged2c1.DivideBy30(3)

Dim result9 As KelTestNamespace.Subspace.OMPPTagged2.Struct1
result9 = oMPPTagged2c1.GetStruct2()

Dim tagged2_1 As KelTestNamespace.Subspace.Tagged2
tagged2_1 = kelTest1.CreateTagged2Object(40, KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwo)

Dim result10 As Integer
result10 = tagged2_1.NegateAndAddId(1)

Dim result11 As KelTestNamespace.Subspace.Tagged2.ObjType
result11 = tagged2_1.Type

Dim result12 As Integer
result12 = tagged2_1.AddToId(-40)

Dim input2 As KelTestNamespace.Subspace.Tagged2.Struct1 = New KelTestNamespace.Subspace.Tagged2.Struct1(-1, 0.5)
tagged2_1.SetStruct(input2)

Dim tagged2_2 As KelTestNamespace.Subspace.Tagged2
tagged2_2 = kelTest1.CreateTagged2Object(50, KelTestNamespace.Subspace.Tagged2.ObjType.TypeTwoB)

Dim tagged2b1 As KelTestNamespace.Subspace.Tagged2b = CType(tagged2_2, KelTestNamespace.Subspace.Tagged2b)

Dim result13 As Double
result13 = tagged2b1.DivideBy10(7)

Dim result14 As KelTestNamespace.Subspace.Tagged2.Struct1
result14 = tagged2b1.GetStruct()

Dim transientObj1 As KelTestNamespace.Subspace.TransientObj
transientObj1 = kelTest1.CreateSubspaceTransientObj(KelTestNamespace.Subspace.TransientObj.ObjType.Zero)

Dim result15 As KelTestNamespace.Subspace.TransientObj.ObjType
result15 = transientObj1.Type

transientObj1.IntId = 5

Dim result16 As Integer
result16 = transientObj1.IntId

Dim input3 As KelTestNamespace.Subspace.TransientObj.Struct1 = New KelTestNamespace.Subspace.TransientObj.Struct1(8, 1.25)
transientObj1.SetStruct(input3)

Dim input4 As KelTestNamespace.Subspace.TransientObj.Struct1
input4 = transientObj1.GetStruct()

Dim transientObj2 As KelTestNamespace.Subspace.TransientObj
transientObj2 = kelTest1.CreateSubspaceTransientObj(KelTestNamespace.Subspace.TransientObj.ObjType.One)

Dim input5 As KelTestNamespace.Subspace.TransientObjB.Struct2 = New KelTestNamespace.Subspace.TransientObjB.Struct2(True, "short ""b""")
CType(transientObj2, KelTestNamespace.Subspace.TransientObjB).SetStructB(input5)

Dim input6 As KelTestNamespace.Subspace.TransientObjB.Struct2
input6 = CType(transientObj2, KelTestNamespace.Subspace.TransientObjB).GetStructB()

transientObj1.Dispose()
transientObj2.Dispose()
Dim kelTestPointer1 As KelTestPointer
kelTest1.OutPointerSubclassObject(False, kelTestPointer1)

Dim s1 As String
s1 = kelTestPointer1.Name

kelTestPointer1.Dispose()
Dim kelTestPointer2 As KelTestPointer
kelTest1.OutPointerSubclassObject(True, kelTestPointer2)

kelTestPointer2.Dispose()

End Sub
End Module)"},
    {"Java", KEL_LANGUAGE_JAVA, "NamespaceSession.java",
     R"(// Test Version 1.0
// Journal created by tester on Mon Jan  1 00:00:00 2024
//
import qxopen.*;

public class NamespaceSession
{
  public static void main(String [] args) throws QXException, java.rmi.RemoteException
  {
    Session theSession = (Session)SessionFactory.get("Session");
    KelSession theKelSession = (KelSession)SessionFactory.get("KelSession");
    
    KelTest kelTest1;
    kelTest1 = theKelSession.newKelTest();
    
    qxopen.keltestnamespace.OMPPTagged oMPPTagged1;
    oMPPTagged1 = kelTest1.createOmppTaggedObject();
    
    qxopen.keltestnamespace.OMPPSubobject oMPPSubobject1;
    oMPPSubobject1 = oMPPTagged1.subobject();
    
    int id1;
    id1 = oMPPSubobject1.id();
    
    qxopen.keltestnamespace.OMPPSubobject [] objects1  = new qxopen.keltestnamespace.OMPPSubobject[2];
    qxopen.keltestnamespace.OMPPSubobject nullKelTestNamespace_OMPPSubobject = null;
    objects1[0] = nullKelTestNamespace_OMPPSubobject;
    objects1[1] = oMPPSubobject1;
    int index1;
    index1 = oMPPTagged1.ownsOneOf(objects1);
    
    TaggedObject [] objects2  = new TaggedObject[1];
    objects2[0] = oMPPSubobject1;
    int index2;
    index2 = oMPPTagged1.ownsOneOf2(objects2);
    
    qxopen.keltestnamespace.OMPPSubobject [] obj1 ;
    obj1 = oMPPTagged1.getSubobjects(2);
    
    boolean result1;
    result1 = oMPPTagged1.ownsSubobject(oMPPSubobject1);
    
    int id2;
    id2 = oMPPTagged1.id();
    
    int id3;
    id3 = oMPPTagged1.subobjectId();
    
    oMPPTagged1.newSubobject();
    
    int id4;
    id4 = oMPPTagged1.subobjectId();
    
    qxopen.keltestnamespace.Tagged tagged1;
    tagged1 = kelTest1.createTaggedObject();
    
    qxopen.keltestnamespace.Subobject subobject1;
    subobject1 = tagged1.subobject();
    
    int id5;
    id5 = subobject1.id();
    
    qxopen.keltestnamespace.Subobject [] obj2 ;
    obj2 = tagged1.getSubobjects(3);
    
    boolean result2;
    result2 = tagged1.ownsSubobject(subobject1);
    
    qxopen.keltestnamespace.Subobject [] objects3  = new qxopen.keltestnamespace.Subobject[1];
    objects3[0] = subobject1;
    int index3;
    index3 = tagged1.ownsOneOf(objects3);
    
    int id6;
    id6 = tagged1.id();
    
    int id7;
    id7 = tagged1.subobjectId();
    
    tagged1.newSubobject();
    
    qxopen.keltestnamespace.subspace.OMPPTagged2 oMPPTagged2_1;
    oMPPTagged2_1 = kelTest1.createOmppTagged2Object(10, qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType.TYPE_TWO);
    
    int result3;
    result3 = oMPPTagged2_1.negateAndAddId(4);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType result4;
    result4 = oMPPTagged2_1.type();
    
    int result5;
    result5 = oMPPTagged2_1.addToId(3);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2.Struct1 input1 = new qxopen.keltestnamespace.subspace.OMPPTagged2.Struct1(4, 2.5);
    oMPPTagged2_1.setStruct(input1);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2 oMPPTagged2_2;
    oMPPTagged2_2 = kelTest1.createOmppTagged2Object(20, qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType.TYPE_TWO_B);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2b oMPPTagged2b1 = ((qxopen.keltestnamespace.subspace.OMPPTagged2b)oMPPTagged2_2);
    double result6;
    result6 = oMPPTagged2b1.divideBy10(7);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2.Struct1 result7;
    result7 = oMPPTagged2b1.getStruct();
    
    qxopen.keltestnamespace.subspace.OMPPTagged2 oMPPTagged2_3;
    oMPPTagged2_3 = kelTest1.createOmppTagged2Object(30, qxopen.keltestnamespace.subspace.OMPPTagged2.ObjType.TYPE_TWO_C);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2c oMPPTagged2c1 = ((qxopen.keltestnamespace.subspace.OMPPTagged2c)oMPPTagged2_3);
    double result8;
    result8 = oMPPTagged2c1.divideBy30(3);
    
    qxopen.keltestnamespace.subspace.OMPPTagged2.Struct1 result9;
    result9 = oMPPTagged2c1.getStruct2();
    
    qxopen.keltestnamespace.subspace.Tagged2 tagged2_1;
    tagged2_1 = kelTest1.createTagged2Object(40, qxopen.keltestnamespace.subspace.Tagged2.ObjType.TYPE_TWO);
    
    int result10;
    result10 = tagged2_1.negateAndAddId(1);
    
    qxopen.keltestnamespace.subspace.Tagged2.ObjType result11;
    result11 = tagged2_1.type();
    
    int result12;
    result12 = tagged2_1.addToId(-40);
    
    qxopen.keltestnamespace.subspace.Tagged2.Struct1 input2 = new qxopen.keltestnamespace.subspace.Tagged2.Struct1(-1, 0.5);
    tagged2_1.setStruct(input2);
    
    qxopen.keltestnamespace.subspace.Tagged2 tagged2_2;
    tagged2_2 = kelTest1.createTagged2Object(50, qxopen.keltestnamespace.subspace.Tagged2.ObjType.TYPE_TWO_B);
    
    qxopen.keltestnamespace.subspace.Tagged2b tagged2b1 = ((qxopen.keltestnamespace.subspace.Tagged2b)tagged2_2);
    double result13;
    result13 = tagged2b1.divideBy10(7);
    
    qxopen.keltestnamespace.subspace.Tagged2.Struct1 result14;
    result14 = tagged2b1.getStruct();
    
    qxopen.keltestnamespace.subspace.TransientObj transientObj1;
    transientObj1 = kelTest1.createSubspaceTransientObj(qxopen.keltestnamespace.subspace.TransientObj.ObjType.ZERO);
    
    qxopen.keltestnamespace.subspace.TransientObj.ObjType result15;
    result15 = transientObj1.type();
    
    transientObj1.setIntId(5);
    
    int result16;
    result16 = transientObj1.intId();
    
    qxopen.keltestnamespace.subspace.TransientObj.Struct1 input3 = new qxopen.keltestnamespace.subspace.TransientObj.Struct1(8, 1.25);
    transientObj1.setStruct(input3);
    
    qxopen.keltestnamespace.subspace.TransientObj.Struct1 input4;
    input4 = transientObj1.getStruct();
    
    qxopen.keltestnamespace.subspace.TransientObj transientObj2;
    transientObj2 = kelTest1.createSubspaceTransientObj(qxopen.keltestnamespace.subspace.TransientObj.ObjType.ONE);
    
    qxopen.keltestnamespace.subspace.TransientObjB.Struct2 input5 = new qxopen.keltestnamespace.subspace.TransientObjB.Struct2(true, "short \"b\"");
    ((qxopen.keltestnamespace.subspace.TransientObjB)transientObj2).setStructB(input5);
    
    qxopen.keltestnamespace.subspace.TransientObjB.Struct2 input6;
    input6 = ((qxopen.keltestnamespace.subspace.TransientObjB)transientObj2).getStructB();
    
    transientObj1.dispose();
    transientObj1 = null;
    
    transientObj2.dispose();
    transientObj2 = null;
    
    KelTestPointer kelTestPointer1;
    kelTestPointer1 = kelTest1.outPointerSubclassObject(false);
    
    String s1;
    s1 = kelTestPointer1.name();
    
    kelTestPointer1.dispose();
    kelTestPointer1 = null;
    
    KelTestPointer kelTestPointer2;
    kelTestPointer2 = kelTest1.outPointerSubclassObject(true);
    
    kelTestPointer2.dispose();
    kelTestPointer2 = null;
    
  
  }
  
  public static final int getUnloadOption() { return BaseSession.LibraryUnloadOption.IMMEDIATELY; }
  
}
)"},
};

// Each case's label becomes its test-name suffix, giving
// Languages/NamespaceJournal.EveryMemberIsRecordedAsAWholeJournal/VisualBasic and .../Java.
INSTANTIATE_TEST_SUITE_P(Languages, NamespaceJournal, ::testing::ValuesIn(kJournals),
                         [](const ::testing::TestParamInfo<JournalCase> &info) {
                             return std::string(info.param.label);
                         });

} // namespace
