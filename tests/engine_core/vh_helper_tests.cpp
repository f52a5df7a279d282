// Rule-language helpers: registration, binding to classes, forwarding to the
// super helper, and override chains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basalt/testing.h"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/registry/vh_helper_map.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/vh_helper.hpp"
#include "test_support.hpp"

using engine_core_test::InternalErrors;

namespace {

// A recognisable non-null pointer that AskBuilder returns. It is only compared, never
// dereferenced.
Orv::OM::Object *const kBaseBuilder = reinterpret_cast<Orv::OM::Object *>(0x1000);

// The helper of the topmost class overrides everything its chain is asked.
class BaseHelper : public VhHelper {
public:
    using VhHelper::VhHelper;
    void AskKbeAttributes(int *count, unsigned **, int **) override { *count = 1; }
    // 100 must never reach a derived helper's non-builder query. The forwarding test checks that
    // it gets 2 instead.
    void AskNonBuilderAttributes(int *count, unsigned **, int **) override { *count = 100; }
    Orv::OM::Object *AskBuilder(Orv::OM::MethodicObject *) override { return kBaseBuilder; }
    int AskKbeAttributeValue(Orv::OM::Object *, unsigned, Orv::OM::Object *) override { return 1; }
};

// Overrides only the builder-form attribute query. AskBuilder and attribute values forward to its
// super helper.
class DerivedHelper : public VhHelper {
public:
    using VhHelper::VhHelper;
    void AskKbeAttributes(int *count, unsigned **, int **) override { *count = 2; }
};

// An override that answers attribute values itself and forwards the rest.
class OverrideHelper : public VhHelper {
public:
    explicit OverrideHelper(int value) : value_(value) {}
    // Adds value_ * 10 to the super helper's answer. With overrides 2 then 1 over BaseHelper this
    // gives 2 * 10 + (1 * 10 + 1) = 31.
    int AskKbeAttributeValue(Orv::OM::Object *o, unsigned id, Orv::OM::Object *v) override {
        return value_ * 10 + getSuper()->AskKbeAttributeValue(o, id, v);
    }

private:
    int value_;
};

// These helpers register by class name at static initialisation, and SetUp binds them to classes.
// Vh.Lonely names a superclass no one registers. A.B.C yields the namespace qx_a_b.
BaseHelper g_base_helper("Vh.Base", nullptr);
DerivedHelper g_derived_helper("Vh.Derived", "Vh.Base");
VhHelper g_lonely_helper("Vh.Lonely", "Vh.Missing");
VhHelper g_nested_helper("A.B.C", nullptr);

class VhHelpers : public ::testing::Test {
protected:
    // Binding runs before every test. Its internal errors are saved in bind_errors_ and then
    // cleared, so the test's own report checks start empty.
    void SetUp() override {
        basalt_test::ClearReports();
        kel_bind_vh_helpers();
        bind_errors_ = InternalErrors();
        basalt_test::ClearReports();
    }
    std::vector<std::string> bind_errors_;
};

// After binding, each class record points to its helper. Vh.Derived's record has Vh.Base as its
// superclass, and the derived helper's super is the base helper.
TEST_F(VhHelpers, BindingAttachesHelpersAndLinksSuperclasses) {
    KEL_type_class_s *base = kel_find_class("Vh.Base", false, true);
    KEL_type_class_s *derived = kel_find_class("Vh.Derived", false, true);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(base->helper, &g_base_helper);
    EXPECT_EQ(derived->helper, &g_derived_helper);
    EXPECT_EQ(derived->superclass, base);
    EXPECT_EQ(g_derived_helper.getSuper(), &g_base_helper);
    EXPECT_EQ(g_base_helper.getSuper(), nullptr);
    // The registration naming a missing superclass is reported and skipped.
    ASSERT_EQ(bind_errors_.size(), 1u);
    EXPECT_NE(bind_errors_[0].find("Cannot find superclass Vh.Missing for KEL class Vh.Lonely"),
              std::string::npos);
    EXPECT_EQ(g_lonely_helper.getSuper(), nullptr);
}

TEST_F(VhHelpers, UnoverriddenOperationsForwardToTheSuperHelper) {
    // DerivedHelper does not override AskBuilder, so the call is answered by BaseHelper.
    EXPECT_EQ(g_derived_helper.AskBuilder(nullptr), kBaseBuilder);
    int count = 0;
    g_derived_helper.AskKbeAttributes(&count, nullptr, nullptr);
    EXPECT_EQ(count, 2);
    // The non-builder form uses the helper's own builder form, not the super
    // helper's non-builder override.
    g_derived_helper.AskNonBuilderAttributes(&count, nullptr, nullptr);
    EXPECT_EQ(count, 2);
}

// Each override goes in front of the current helper. The class record holds the newest override,
// and each override's super is the helper it replaced. The derived helper's super moves to the
// newest override, so its attribute values pass through the whole chain.
TEST_F(VhHelpers, OverridesChainInFrontOfTheOriginal) {
    OverrideHelper first(1), second(2);
    KEL_register_override_vh_helper("Vh.Base", &first);
    KEL_register_override_vh_helper("Vh.Base", &second);
    KEL_type_class_s *base = KEL_lookup_class("Vh.Base");
    EXPECT_EQ(base->helper, &second);
    EXPECT_EQ(second.getSuper(), &first);
    EXPECT_EQ(first.getSuper(), &g_base_helper);
    EXPECT_EQ(g_derived_helper.getSuper(), &second) << "subclass helpers reach the override";
    EXPECT_EQ(g_derived_helper.AskKbeAttributeValue(nullptr, 0, nullptr), 2 * 10 + 1 * 10 + 1);
    EXPECT_TRUE(InternalErrors().empty());
}

// Registering the helper that is already in place leaves the chain unchanged. A note is reported
// only when the TRELLIS_weftwork debug flag is set.
TEST_F(VhHelpers, RegisteringTheSameOverrideAgainChangesNothing) {
    OverrideHelper first(1);
    KEL_register_override_vh_helper("Vh.Base", &first);
    basalt_test::ScopedCheckingLevel level(1);
    KEL_register_override_vh_helper("Vh.Base", &first);
    EXPECT_TRUE(basalt_test::Reports().empty()) << "the note needs the debug flag";
    basalt_test::SetDebugFlag("TRELLIS_weftwork", true);
    KEL_register_override_vh_helper("Vh.Base", &first);
    EXPECT_EQ(engine_core_test::ReportTexts(basalt_test::ReportKind::Note),
              std::vector<std::string>{"Attempt to reregister overrride helper for class Vh.Base"});
    EXPECT_EQ(first.getSuper(), &g_base_helper);
    EXPECT_EQ(KEL_lookup_class("Vh.Base")->helper, &first);
}

// Vh.Plain is created with no registered helper, so there is no original to chain in front of, and
// an internal error is reported.
TEST_F(VhHelpers, OverrideOfAClassWithoutAHelperIsReported) {
    OverrideHelper first(1);
    KEL_create_class("Vh.Plain", "TaggedObject");
    KEL_register_override_vh_helper("Vh.Plain", &first);
    EXPECT_EQ(InternalErrors(),
              std::vector<std::string>{"Cannot find original helper for class Vh.Plain"});
}

// Lookup ignores case and accepts the full name or the short name after the dot. A miss returns
// null and writes one syslog line.
TEST_F(VhHelpers, HelperLookupIgnoresCase) {
    EXPECT_EQ(KEL_ask_vh_helper("vh.derived"), &g_derived_helper);
    EXPECT_EQ(KEL_ask_vh_helper("DERIVED"), &g_derived_helper);
    basalt_test::ClearSyslog();
    EXPECT_EQ(KEL_ask_vh_helper("Vh.Nowhere"), nullptr);
    EXPECT_EQ(basalt_test::SyslogText(), "KEL: NULL  class \"Vh.Nowhere\"\n");
}

TEST_F(VhHelpers, NamespacesOfRegisteredClasses) {
    const VhHelperMap::NamespaceSet &set = VhHelperMap::GetNamespaceSet();
    // Each namespace is qx_ followed by the lower-cased class name without its last component,
    // with dots as underscores. A.B.C gives qx_a_b and Vh.Base gives qx_vh.
    EXPECT_EQ(set, (VhHelperMap::NamespaceSet{"qx_a_b", "qx_core", "qx_vh"}));
}

} // namespace
