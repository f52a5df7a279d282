// A test session over the test namespace and pointer classes: the host is
// started, the library session handed over, and objects of every class are
// made the way the test fixture makes them, with their calls reported the way
// its bindings report them (on the library session, whose class only names
// them here). Each binding is then called through its guarded C entry, as
// the managed layer calls it.
#ifndef KELCORE_TESTS_BINDINGS_KELTEST_NAMESPACE_SESSION_HPP
#define KELCORE_TESTS_BINDINGS_KELTEST_NAMESPACE_SESSION_HPP

#include <gtest/gtest.h>

#include <string>

#include "basalt/testing.h"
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

class NamespaceSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The managed layer marks each call as coming from it before the entry.
    template <class Entry> static int Managed(Entry entry) {
        KEL_start_wrapped_call();
        return entry();
    }

    // The fixture's makers.
    Orv::KELTEST_tagged_ompp_object *CreateOmppTaggedObject();
    unsigned CreateTaggedObject();
    Orv::KELTEST_tagged2_ompp_object *CreateOmppTagged2Object(int id,
                                                              WJ_KELTEST_OMPPTAGGED2_obj_type type);
    unsigned CreateTagged2Object(int id, WJ_KELTEST_TAGGED2_obj_type type);
    Orv::Kel::KelTest::TransientClass *
    CreateSubspaceTransientObj(WJ_KELTEST_TRANSIENT_OBJ_obj_type type);
    WJ_KELTEST_pointer_object_s *OutPointerSubclassObject(bool subclass);

    // How often the text occurs in the system log.
    static int SyslogCount(const std::string &text);

    unsigned m_session = 0;
};

#endif
