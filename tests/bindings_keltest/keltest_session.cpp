/*
 * Sets each test up against the fake host with a fresh KelSession object, and undoes it all at
 * TearDown. The KelTest fixture is made on first use, and every maker fetches it, calls its XWJ
 * entry inside Managed and expects 0. Values that a test hands to Received are kept as release
 * functions and run in the order received at TearDown. TearDown then disposes of the fixture if it
 * is still held and checks that no call frame was left open.
 */
#include "keltest_session.hpp"

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "engine/call/call_frames.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/kel_session.hpp"
#include "kelcore/session_tags.h"

void KelTestSession::SetUp() {
    // Logs and reports are cleared before the host starts, so that counts in a test see only its
    // own entries.
    basalt_test::ClearSyslog();
    basalt_test::ClearReports();
    fake_host::Start();
    m_session = fake_host::NewObject("KelSession");
    // The new object becomes the library's session, and its static tags are set from the fake
    // host's session and part-collection tags.
    WJUTL_KEL_SESSION_set_session_tag(m_session);
    KEL_set_static_session_tags(fake_host::SessionTag(), fake_host::PartCollectionTag(), 0, 0,
                                m_session);
}

void KelTestSession::TearDown() {
    // Releases run in the order received, so each element of an array is freed before the array
    // registered after it.
    for (const std::function<void()> &release : m_received)
        release();
    m_received.clear();
    // The handle is the fixture's own block; a test that disposed of it
    // through the binding cleared m_fixture.
    if (m_fixture != nullptr)
        WJX_KELTEST_dispose(m_fixture);
    m_fixture = nullptr;
    // Every Managed call must have closed its frame by now. A nonzero depth or overflow means that
    // some entry left one open.
    EXPECT_EQ(kel_call_depth(), 0) << "frames left open";
    EXPECT_EQ(kel_call_overflow(), 0);
}

WJ_KELTEST_s *KelTestSession::Fixture() {
    if (m_fixture == nullptr) {
        // Made through the session entry inside Managed, so the call is marked as coming from the
        // managed layer.
        EXPECT_EQ(Managed([&] { return XWJ_KEL_SESSION_new_kel_test(&m_fixture); }), 0);
    }
    return m_fixture;
}

Orv::KELTEST_tagged_ompp_object *KelTestSession::CreateOmppTaggedObject() {
    Orv::KELTEST_tagged_ompp_object *result = nullptr;
    // Fixture is called outside the lambda, so its own Managed call finishes before this one
    // starts and the two wrapped calls don't nest.
    WJ_KELTEST_s *fixture = Fixture();
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_create_ompp_tagged_object(fixture, &result); }), 0);
    return result;
}

unsigned KelTestSession::CreateTaggedObject() {
    unsigned result = 0;
    WJ_KELTEST_s *fixture = Fixture();
    EXPECT_EQ(Managed([&] { return XWJ_KELTEST_create_tagged_object(fixture, &result); }), 0);
    return result;
}

Orv::KELTEST_tagged2_ompp_object *
KelTestSession::CreateOmppTagged2Object(int id, WJ_KELTEST_OMPPTAGGED2_obj_type type) {
    Orv::KELTEST_tagged2_ompp_object *result = nullptr;
    WJ_KELTEST_s *fixture = Fixture();
    EXPECT_EQ(
        Managed([&] { return XWJ_KELTEST_create_ompp_tagged2_object(fixture, id, type, &result); }),
        0);
    return result;
}

unsigned KelTestSession::CreateTagged2Object(int id, WJ_KELTEST_TAGGED2_obj_type type) {
    unsigned result = 0;
    WJ_KELTEST_s *fixture = Fixture();
    EXPECT_EQ(
        Managed([&] { return XWJ_KELTEST_create_tagged2_object(fixture, id, type, &result); }), 0);
    return result;
}

Orv::Kel::KelTest::TransientClass *
KelTestSession::CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type type) {
    Orv::Kel::KelTest::TransientClass *result = nullptr;
    WJ_KELTEST_s *fixture = Fixture();
    EXPECT_EQ(Managed([&] {
                  return X95WJ_KELTEST_create_subspace_transient_obj(fixture, type, &result);
              }),
              0);
    return result;
}

WJ_KELTEST_pointer_object_s *KelTestSession::OutPointerSubclassObject(bool subclass) {
    WJ_KELTEST_pointer_object_s *object = nullptr;
    WJ_KELTEST_s *fixture = Fixture();
    EXPECT_EQ(Managed([&] {
                  return XWJ_KELTEST_out_pointer_subclass_object(fixture, subclass, &object);
              }),
              0);
    return object;
}

char **KelTestSession::ReceivedStrings(char **strings, int count) {
    // Each element's pointer is read now and registered ahead of the array, so freeing the array
    // later does not lose the elements.
    if (strings != nullptr)
        for (int i = 0; i < count; ++i)
            Received(strings[i]);
    return Received(strings);
}

KEL_variant_s *KelTestSession::ReceivedVariants(KEL_variant_s *variants, int count) {
    if (variants != nullptr)
        for (int i = 0; i < count; ++i)
            Received(variants[i]);
    return Received(variants);
}

WJ_KELTEST_struct1 *KelTestSession::ReceivedStructs(WJ_KELTEST_struct1 *structs, int count) {
    if (structs != nullptr)
        for (int i = 0; i < count; ++i)
            Received(structs[i]);
    return Received(structs);
}

void KelTestSession::Received(const WJ_KELTEST_struct1 &s) {
    Received(s.S);
    TEXT_s *text = s.T;
    // The text pointer is copied now, so the struct variable may be reused.
    m_received.emplace_back([text] { TEXT_free(text); });
}

void KelTestSession::Received(const KEL_variant_s &v) {
    // The variant is copied into the lambda, which is mutable because freeing it takes a non-const
    // pointer.
    m_received.emplace_back([data = v]() mutable { KEL_free_variant_data(&data); });
}

int KelTestSession::SyslogCount(const std::string &text) {
    const std::string log = basalt_test::SyslogText();
    int n = 0;
    // The search resumes after each match, so matches don't overlap: "aa" in "aaaa" counts 2, not
    // 3.
    for (std::size_t at = log.find(text); at != std::string::npos;
         at = log.find(text, at + text.size()))
        ++n;
    return n;
}
