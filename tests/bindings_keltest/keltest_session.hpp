// A test session over the library's bound test classes: the host is
// started and the library session handed over; objects of every test class
// are made through the session's test fixture ("KelTest"), whose handle the
// session makes on first use (so that a journal being recorded declares
// it). Each binding is called through its guarded C entry, as the managed
// layer calls it.
#ifndef KELCORE_TESTS_BINDINGS_KELTEST_KELTEST_SESSION_HPP
#define KELCORE_TESTS_BINDINGS_KELTEST_KELTEST_SESSION_HPP

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "bindings/wj_kel_session_kel.hpp"
#include "bindings/wj_kel_test_kel.hpp"
#include "bindings/wj_kel_test_namespace_omppsubobject_kel.hpp"
#include "bindings/wj_kel_test_namespace_ompptagged_kel.hpp"
#include "bindings/wj_kel_test_namespace_subobject_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_ompptagged2_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_ompptagged2b_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_ompptagged2c_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_tagged2_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_tagged2b_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_transient_obj_b_kel.hpp"
#include "bindings/wj_kel_test_namespace_subspace_transient_obj_kel.hpp"
#include "bindings/wj_kel_test_namespace_tagged_kel.hpp"
#include "bindings/wj_kel_test_pointer_kel.hpp"
#include "bindings/wj_kel_test_pointer_subclass_kel.hpp"
#include "kelcore/call.h"
#include "kelcore/keltest_pointer.hpp"
#include "kelcore/variant.hpp"

class KelTestSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The managed layer marks each call as coming from it before the entry.
    template <class Entry> static int Managed(Entry entry) {
        KEL_start_wrapped_call();
        return entry();
    }

    // The session's test fixture, made on first use.
    WJ_KELTEST_s *Fixture();

    // The fixture's makers, through its entries.
    Orv::KELTEST_tagged_ompp_object *CreateOmppTaggedObject();
    unsigned CreateTaggedObject();
    Orv::KELTEST_tagged2_ompp_object *CreateOmppTagged2Object(int id,
                                                              WJ_KELTEST_OMPPTAGGED2_obj_type type);
    unsigned CreateTagged2Object(int id, WJ_KELTEST_TAGGED2_obj_type type);
    Orv::Kel::KelTest::TransientClass *
    CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type type);
    WJ_KELTEST_pointer_object_s *OutPointerSubclassObject(bool subclass);

    // What an entry hands out is its caller's: the managed layer copies it
    // and frees it. A test hands what it received here, and the session
    // frees it at TearDown, after a failed assertion too. Each returns what
    // it was given.
    // A storage-manager block (an array, a string) with nothing of its own.
    template <class T> T *Received(T *block) {
        m_received.emplace_back([block] { SM_free(block); });
        return block;
    }
    char **ReceivedStrings(char **strings, int count);
    KEL_variant_s *ReceivedVariants(KEL_variant_s *variants, int count);
    WJ_KELTEST_struct1 *ReceivedStructs(WJ_KELTEST_struct1 *structs, int count);
    // The string and text of a struct, the data of a variant: the values
    // are taken now, so the variable may be reused.
    void Received(const WJ_KELTEST_struct1 &s);
    void Received(const KEL_variant_s &v);

    // How often the text occurs in the system log.
    static int SyslogCount(const std::string &text);

    unsigned m_session = 0;
    WJ_KELTEST_s *m_fixture = nullptr;

private:
    std::vector<std::function<void()>> m_received;
};

#endif
