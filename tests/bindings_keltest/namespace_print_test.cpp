// The print functions of the test namespace and pointer classes, called as
// the object printer calls them, each with an open test log: the element of
// the object, the getters in order with their values, and errors in place
// of the values of getters that fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "kelcore/autotest.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/test_print.hpp"
#include "keltest_session.hpp"

namespace {

using Orv::Kel::Autotest;
using Orv::Kel::KelTest::TransientClass;
using Orv::Kel::KelTest::TransientClassB;
namespace Options = Orv::Kel::PrintTestDataOptions;

class NamespacePrint : public KelTestSession {
protected:
    void SetUp() override {
        KelTestSession::SetUp();
        char pattern[] = "/tmp/kel_namespace_print_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/log.xml";
    }
    void TearDown() override {
        Autotest::m_objectDetails = Options::ObjectDetails(0);
        std::remove(m_path.c_str());
        rmdir(m_dir.c_str());
        KelTestSession::TearDown();
    }
    // The test log's document written while the class of the file prints
    // the slot as variable v1.
    template <class Slot> std::string Print(const char *file, Slot slot) {
        Orv::Kel::FileInitializer::Initialize(file);
        KEL_type_class_s *klass = KEL_lookup_class(file);
        EXPECT_TRUE(klass != nullptr && klass->test_print_fn != nullptr) << file;
        if (klass == nullptr || klass->test_print_fn == nullptr)
            return "";
        KEL_test_set_output_file(m_path.c_str(), 2);
        klass->test_print_fn(&slot, "v1", 12);
        KEL_test_close_output_file();
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string log = text.str();
        const std::size_t start = log.find("<document>\n");
        const std::size_t end = log.find("</document>");
        EXPECT_NE(end, std::string::npos) << log;
        return start == std::string::npos || end == std::string::npos
                   ? log
                   : log.substr(start + 11, end - start - 11);
    }
    std::string m_dir, m_path;
};

// One getter's element around its value.
std::string Getter(const char *name, const char *type, const char *value) {
    return std::string("<method name=\"") + name + "\">\n  <result>\n    <object type=\"" + type +
           "\" value = \"" + value + "\" />\n  </result>\n</method>\n";
}

std::string TagElement(const char *type, const std::string &body) {
    return std::string("<object type=\"") + type +
           "\" value=\"None\" >\n  <context variable_name=\"v1\" line_number=\"12\" />\n" + body +
           "</object>\n\n";
}

std::string PtrElement(const char *type, const std::string &body) {
    return std::string("<object type=\"") + type +
           "\" value = \"NOT NULL\"  >\n  <context variable_name=\"v1\" line_number=\"12\" />\n" +
           body + "</object>\n\n";
}

TEST_F(NamespacePrint, TaggedObjectsPrintTheirGettersInOrder) {
    Orv::KELTEST_tagged_ompp_object *o = CreateOmppTaggedObject();
    EXPECT_EQ(Print("OMPPTagged", OM_ask_object_tag(o)),
              TagElement("KelTestNamespace.OMPPTagged",
                         "<method name=\"GetSubobject\">\n  <result>\n<object "
                         "type=\"KelTestNamespace.OMPPSubobject\" value = \"NOT NULL\"  />\n"
                         "  </result>\n</method>\n" +
                             Getter("GetId", "int", "1") +
                             Getter("GetSubobjectId", "int", "1001")));
    // The plain family is reached by tag, with counters of its own.
    EXPECT_EQ(Print("Tagged", CreateTaggedObject()),
              TagElement("KelTestNamespace.Tagged",
                         "<method name=\"GetSubobject\">\n  <result>\n<object "
                         "type=\"KelTestNamespace.Subobject\" value = \"NOT NULL\"  />\n"
                         "  </result>\n</method>\n" +
                             Getter("GetId", "int", "1") +
                             Getter("GetSubobjectId", "int", "1001")));
}

// The slot of a sub-object class holds the object's pointer; its element
// is opened with the sub-object's special tag.
TEST_F(NamespacePrint, SubobjectsArePrintedFromAPointerSlot) {
    Orv::KELTEST_tagged_ompp_object *o = CreateOmppTaggedObject();
    EXPECT_EQ(Print("OMPPSubobject", o->get_subobject()),
              TagElement("KelTestNamespace.OMPPSubobject", Getter("GetId", "int", "1001")));
    auto *t = static_cast<Orv::KELTEST_tagged_object *>(
        static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(CreateTaggedObject())));
    t->new_subobject();
    EXPECT_EQ(Print("Subobject", t->get_subobject()),
              TagElement("KelTestNamespace.Subobject", Getter("GetId", "int", "1002")));
}

// A derived object printed as its parent class shows the parent's getters
// with its own values, followed by the parts of the parent's own parents; a
// class without getters prints its element with its parents' parts.
TEST_F(NamespacePrint, DerivedObjectsInTheirParentsPart) {
    auto *c = CreateOmppTagged2Object(3, WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoC);
    const unsigned ctag = OM_ask_object_tag(c);
    auto tagged_part = [](const char *subobject_type, int id, int subobject_id) {
        return std::string("<method name=\"GetSubobject\">\n  <result>\n<object type=\"") +
               subobject_type + "\" value = \"NOT NULL\"  />\n  </result>\n</method>\n" +
               Getter("GetId", "int", std::to_string(id).c_str()) +
               Getter("GetSubobjectId", "int", std::to_string(subobject_id).c_str());
    };
    const std::string c_parts = Getter("GetType", "enum", "ObjType.TypeTwoC") +
                                tagged_part("KelTestNamespace.OMPPSubobject", 3,
                                            c->get_subobject_id());
    EXPECT_EQ(Print("OMPPTagged2", ctag),
              TagElement("KelTestNamespace.Subspace.OMPPTagged2c", c_parts));
    EXPECT_EQ(Print("OMPPTagged2c", ctag),
              TagElement("KelTestNamespace.Subspace.OMPPTagged2c", c_parts));
    const unsigned b = CreateTagged2Object(4, WJ_KELTEST_TAGGED2_obj_type_TypeTwoB);
    auto *bo = static_cast<Orv::KELTEST_tagged_object *>(
        static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(b)));
    EXPECT_EQ(Print("Tagged2", b),
              TagElement("KelTestNamespace.Subspace.Tagged2b",
                         Getter("GetType", "enum", "ObjType.TypeTwoB") +
                             tagged_part("KelTestNamespace.Subobject", 4,
                                         bo->get_subobject_id())));

    TransientClass *tb = CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type_One);
    tb->id = 5;
    const std::string transient_part =
        Getter("GetType", "enum", "ObjType.One") + Getter("GetIntId", "int", "5");
    EXPECT_EQ(Print("TransientObj", tb), PtrElement("TransientObj", transient_part));
    EXPECT_EQ(Print("TransientObjB", static_cast<TransientClassB *>(tb)),
              PtrElement("TransientObjB", transient_part));
    delete tb;

    WJ_KELTEST_pointer_object_s *p = OutPointerSubclassObject(true);
    const std::string pointer_part = Getter("GetName", "string", "Object99");
    EXPECT_EQ(Print("KelTestPointer", p), PtrElement("KelTestPointer", pointer_part));
    EXPECT_EQ(Print("KelTestPointerSubclass", p),
              PtrElement("KelTestPointerSubclass", pointer_part));
    SM_free(p);
}

TEST_F(NamespacePrint, SubobjectInFullWhenTheDetailsAskForIt) {
    Orv::KELTEST_tagged_ompp_object *o = CreateOmppTaggedObject();
    const std::string reference = Print("OMPPTagged", OM_ask_object_tag(o));
    Autotest::m_objectDetails = Options::InFull;
    const std::string full = Print("OMPPTagged", OM_ask_object_tag(o));
    EXPECT_NE(reference.find("value = \"NOT NULL\"  />"), std::string::npos) << reference;
    EXPECT_EQ(full.find("value = \"NOT NULL\"  />"), std::string::npos) << full;
    EXPECT_NE(full.find("GetSubobject"), std::string::npos) << full;
}

// A getter that fails prints its error, and the next getters still print.
TEST_F(NamespacePrint, FailingGettersPrintTheirErrors) {
    TransientClass *a = CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type_Zero);
    delete a;
    const std::string none = Print("TransientObj", static_cast<TransientClass *>(nullptr));
    EXPECT_NE(none.find("<method name=\"GetType\">"), std::string::npos) << none;
    EXPECT_NE(none.find("3520011"), std::string::npos) << none;
    EXPECT_NE(none.find("<method name=\"GetIntId\">"), std::string::npos) << none;

    auto *gone = Orv::KELTEST_tagged_objectFactory::make_one(0);
    const unsigned dead = OM_ask_object_tag(gone);
    OM_delete_object(gone);
    const std::string tagged = Print("Tagged", dead);
    for (const char *getter : {"GetSubobject", "GetId", "GetSubobjectId"})
        EXPECT_NE(tagged.find(std::string("<method name=\"") + getter + "\">"), std::string::npos)
            << getter;
    EXPECT_NE(tagged.find(std::to_string(OM_ERROR_NO_OBJECT)), std::string::npos) << tagged;
}

} // namespace
