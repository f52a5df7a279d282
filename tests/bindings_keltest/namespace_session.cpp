#include "namespace_session.hpp"

#include "basalt/om.hpp"
#include "engine/call/call_frames.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/session_tags.h"

namespace {

// One fixture call reported on the library session: its arguments, then
// its result.
template <class Report> void ReportOnSession(unsigned session, const char *method, Report report) {
    KEL_start_wrapped_call();
    KEL_start_call(KEL_lookup_or_create_class("KelSession"), method, nullptr);
    KEL_this(session);
    report();
    KEL_end_of_arguments();
    KEL_end_call(0);
}

} // namespace

void NamespaceSession::SetUp() {
    basalt_test::ClearSyslog();
    basalt_test::ClearReports();
    fake_host::Start();
    m_session = fake_host::NewObject("KelSession");
    KEL_set_static_session_tags(fake_host::SessionTag(), fake_host::PartCollectionTag(), 0, 0,
                                m_session);
    // The fixture's own file initialises the files of the enums it reports.
    for (const char *file : {"OMPPTagged2", "Tagged2", "TransientObj"})
        Orv::Kel::FileInitializer::Initialize(file);
}

void NamespaceSession::TearDown() {
    EXPECT_EQ(kel_call_depth(), 0) << "frames left open";
    EXPECT_EQ(kel_call_overflow(), 0);
}

Orv::KELTEST_tagged_ompp_object *NamespaceSession::CreateOmppTaggedObject() {
    Orv::KELTEST_tagged_ompp_object *result = Orv::KELTEST_tagged_ompp_objectFactory::make_one(0);
    ReportOnSession(m_session, "CreateOmppTaggedObject", [&] {
        KEL_result_ptr(KEL_lookup_class("KelTestNamespace.OMPPTagged"), &result, "result");
    });
    return result;
}

unsigned NamespaceSession::CreateTaggedObject() {
    unsigned result = OM_ask_object_tag(Orv::KELTEST_tagged_objectFactory::make_one(0));
    ReportOnSession(m_session, "CreateTaggedObject", [&] {
        KEL_result_tag(KEL_lookup_class("KelTestNamespace.Tagged"), &result, "result");
    });
    return result;
}

Orv::KELTEST_tagged2_ompp_object *
NamespaceSession::CreateOmppTagged2Object(int id, WJ_KELTEST_OMPPTAGGED2_obj_type type) {
    Orv::KELTEST_tagged2_ompp_object *result = nullptr;
    switch (type) {
    case WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwo:
        result = Orv::KELTEST_tagged2_ompp_objectFactory::make_one(id);
        break;
    case WJ_KELTEST_OMPPTAGGED2_obj_type_TypeTwoB:
        result = Orv::KELTEST_tagged2b_ompp_objectFactory::make_one(id);
        break;
    default:
        result = Orv::KELTEST_tagged2c_ompp_objectFactory::make_one(id);
    }
    ReportOnSession(m_session, "CreateOmppTagged2Object", [&] {
        KEL_in_int(&id, "id");
        KEL_in_enum(KEL_lookup_enum("KelTestNamespace.Subspace.OMPPTagged2.ObjType"), &type,
                    "type");
        KEL_result_ptr(KEL_lookup_class("KelTestNamespace.Subspace.OMPPTagged2"), &result,
                       "result");
    });
    return result;
}

unsigned NamespaceSession::CreateTagged2Object(int id, WJ_KELTEST_TAGGED2_obj_type type) {
    Orv::OM::Object *made =
        type == WJ_KELTEST_TAGGED2_obj_type_TypeTwo
            ? static_cast<Orv::OM::Object *>(Orv::KELTEST_tagged2_objectFactory::make_one(id))
            : Orv::KELTEST_tagged2b_objectFactory::make_one(id);
    unsigned result = OM_ask_object_tag(made);
    ReportOnSession(m_session, "CreateTagged2Object", [&] {
        KEL_in_int(&id, "id");
        KEL_in_enum(KEL_lookup_enum("KelTestNamespace.Subspace.Tagged2.ObjType"), &type, "type");
        KEL_result_tag(KEL_lookup_class("KelTestNamespace.Subspace.Tagged2"), &result, "result");
    });
    return result;
}

Orv::Kel::KelTest::TransientClass *
NamespaceSession::CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type type) {
    Orv::Kel::KelTest::TransientClass *result = type != WJ_KELTEST_TRANSIENT_OBJ_obj_type_Zero
                                                    ? new Orv::Kel::KelTest::TransientClassB
                                                    : new Orv::Kel::KelTest::TransientClass;
    ReportOnSession(m_session, "CreateSubspaceTransientObj", [&] {
        KEL_in_enum(KEL_lookup_enum("KelTestNamespace.Subspace.TransientObj.ObjType"), &type,
                    "type");
        KEL_result_ptr(KEL_lookup_class("KelTestNamespace.Subspace.TransientObj"), &result,
                       "result");
    });
    return result;
}

WJ_KELTEST_pointer_object_s *NamespaceSession::OutPointerSubclassObject(bool subclass) {
    WJ_KELTEST_pointer_object_s *object = wjx_keltest_new_pointer_object(subclass);
    ReportOnSession(m_session, "OutPointerSubclassObject", [&] {
        KEL_in_logical(&subclass, "returnSubclass");
        KEL_out_ptr(KEL_lookup_class("KelTestPointer"), &object, "object");
    });
    return object;
}

int NamespaceSession::SyslogCount(const std::string &text) {
    const std::string log = basalt_test::SyslogText();
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos;
         at = log.find(text, at + text.size()))
        ++n;
    return n;
}
