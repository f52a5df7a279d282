// What a tag event does to the bookkeeping around a tag's variable: the
// template class of a deleted template instance comes back with its
// restore, and the relation maps forget a deleted tag.
#include <gtest/gtest.h>

#include <vector>

#include "basalt/om.h"
#include "basalt/om.hpp"
#include "basalt/testing.h"
#include "basalt/testing_om.h"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/naming/tag_event_variables.hpp"
#include "engine/registry/tag_relation_map.hpp"
#include "kelcore/managed_services.h"
#include "kelcore/registry.hpp"
#include "values_fixture.hpp"

namespace {

using Tags = std::vector<unsigned>;

// Each test starts from one template instance: a list class whose element class is Demo.Body, one
// live object of that class, and a tag variable bound to that object.
class TemplateAcrossTagEvents : public values_test::JournalValuesTest {
protected:
    void SetUp() override {
        JournalValuesTest::SetUp();
        // The tag variable and template type below are set while a journal is recording and a call
        // frame is open.
        StartRecording(KEL_LANGUAGE_VB);
        KEL_create_class("TaggedObject", "Object");
        KEL_create_class("TaggedObjectList", "TaggedObject");
        m_body = KEL_create_class("Demo.Body", "TaggedObject");
        // Demo.BodyList derives from TaggedObjectList and takes Demo.Body as its element class;
        // the variable and template type below are both bound to this record.
        m_list_class =
            KEL_lookup_or_create_template_class("Demo.BodyList", "TaggedObjectList", "Demo.Body");
        m_list = basalt_test::MakeSidObject("Demo.BodyList");
        m_tag = OM_ask_object_tag(m_list);
        // The tag gets variable "bodies1" of the list class first, and then its template type is
        // recorded; the tests below depend on both being in place.
        kel_set_tag_variable("bodies1", m_tag, m_list_class, nullptr);
        kel_set_template_type(m_tag, m_list_class);
    }

    // The element class the instance is expected to report while its tag is bound.
    KEL_type_class_s *m_body = nullptr;
    KEL_type_class_s *m_list_class = nullptr;
    Orv::OM::Object *m_list = nullptr;
    // Tag of m_list; every tag event in the tests is applied to it.
    unsigned m_tag = 0;
};

TEST_F(TemplateAcrossTagEvents, RestoredInstanceHoldsItsElementClassAgain) {
    ASSERT_NE(m_list_class, nullptr);
    // Before any tag event, the instance reports Demo.Body as its element class.
    ASSERT_EQ(KEL_GetTemplateType(m_list), m_body);
    // Forgetting the tag with true drops the element class, so the instance then reports
    // TaggedObject.
    kel_forget_tag(m_tag, true);
    EXPECT_EQ(KEL_GetTemplateType(m_list), KEL_lookup_class("TaggedObject"));
    // The restore returns null, but it still puts Demo.Body back as the element class.
    EXPECT_EQ(kel_restore_saved_binding(m_tag), nullptr);
    EXPECT_EQ(KEL_GetTemplateType(m_list), m_body);
}

// Forgetting with false keeps nothing: the restore returns null and the instance stays at
// TaggedObject.
TEST_F(TemplateAcrossTagEvents, TagCreatedAfreshKeepsNoElementClass) {
    kel_forget_tag(m_tag, false);
    EXPECT_EQ(kel_restore_saved_binding(m_tag), nullptr);
    EXPECT_EQ(KEL_GetTemplateType(m_list), KEL_lookup_class("TaggedObject"));
}

// The relations are 1→{10,11}, 2→{10} and 10→{20}. Removing 10 drops 10's own list and overwrites
// each entry of 10 with 0 in place. So 1 becomes {0,11} and 2 becomes {0}, while 20 still counts
// as involved.
TEST(TagRelationMap, DeletedTagLeavesEveryList) {
    Orv::Kel::TagRelationMap map;
    map.AddRelation(1, 10);
    map.AddRelation(1, 11);
    map.AddRelation(2, 10);
    map.AddRelation(10, 20);
    map.RemoveTag(99); // never involved: nothing changes
    map.RemoveTag(10);
    EXPECT_FALSE(map.Involves(10));
    EXPECT_EQ(map.Relations(10), nullptr);
    ASSERT_NE(map.Relations(1), nullptr);
    EXPECT_EQ(*map.Relations(1), (Tags{0, 11}));
    EXPECT_EQ(*map.Relations(2), (Tags{0}));
    // Tag 20 appeared only on the list that was dropped, yet Involves still reports it.
    EXPECT_TRUE(map.Involves(20));
}

// TakeRelations returns the list and removes it, so Relations gives null afterwards. The owner
// still counts as involved, a second take is empty, and a later add starts a fresh list {12}.
TEST(TagRelationMap, TakenListLeavesTheOwnerInvolved) {
    Orv::Kel::TagRelationMap map;
    map.AddRelation(1, 10);
    map.AddRelation(1, 11);
    EXPECT_EQ(map.TakeRelations(1), (Tags{10, 11}));
    EXPECT_EQ(map.Relations(1), nullptr);
    EXPECT_TRUE(map.Involves(1));
    EXPECT_TRUE(map.TakeRelations(1).empty());
    map.AddRelation(1, 12);
    EXPECT_EQ(map.TakeRelations(1), (Tags{12}));
}

// kel_remove_tag_relations applies the same in-place zeroing to both the sub-object map and the
// builder map.
TEST(TagRelationMap, RemovingATagCoversBothRelations) {
    kel_subobject_relation().AddRelation(1, 10);
    kel_builder_relation().AddRelation(2, 10);
    kel_remove_tag_relations(10);
    EXPECT_EQ(*kel_subobject_relation().Relations(1), (Tags{0}));
    EXPECT_EQ(*kel_builder_relation().Relations(2), (Tags{0}));
    EXPECT_FALSE(kel_builder_relation().Involves(10));
}

// A sub-object is named by its special tag: its template type is kept and
// found under that tag, not under tag 0.
TEST_F(TemplateAcrossTagEvents, SubObjectKeepsItsTemplateType) {
    basalt_test::SubObj *first = basalt_test::MakeSubObj("Demo.BodyList");
    basalt_test::SubObj *second = basalt_test::MakeSubObj("Demo.BodyList");
    // The sub-object has a nonzero tag of its own, and that tag is where its template type is
    // kept.
    ASSERT_NE(KEL_ask_object_tag(first), 0u);
    // The association is made while the journal state is internally paused; a plain recording
    // state is set again before the checks.
    Orv::Kel::JournalState paused(true, false, false);
    paused.SetInternallyPaused(true);
    KEL_set_journal_state(paused);
    KEL_AssociateTemplateTypeClass(first, m_list_class);
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    // The first sub-object reports Demo.Body, while the second, made the same way, stays at
    // TaggedObject.
    EXPECT_EQ(KEL_GetTemplateType(first), m_body);
    // Another sub-object shares nothing with it.
    EXPECT_EQ(KEL_GetTemplateType(second), KEL_lookup_class("TaggedObject"));
}

} // namespace
