// Journal variables across deletion, restore and re-creation of tags, and
// the session's property variables around pauses and part changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "basalt/callback.h"
#include "basalt/om.h"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/testing_om.h"
#include "basalt/testing_settings.h"
#include "engine/naming/journal_variables.hpp"
#include "engine/naming/property_variables.hpp"
#include "engine/naming/tag_event_variables.hpp"
#include "engine/registry/tag_relation_map.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/module.h"
#include "kelcore/naming.h"
#include "kelcore/registry.hpp"
#include "kelcore/session_tags.h"
#include "naming_fixture.hpp"

namespace naming_test {
namespace {

std::string VariableOf(unsigned tag) {
    char *text = KEL_ask_variable_of_object(tag);
    std::string result = text != nullptr ? text : "<none>";
    SM_free(text);
    return result;
}

// Every test begins with a Visual Basic journal running and "feature1" bound to feature.
class TagEvents : public NamingTest {
protected:
    void SetUp() override {
        NamingTest::SetUp();
        Start(KEL_LANGUAGE_VB);
        Make("Features.Feature", &feature);
        kel_set_tag_variable("feature1", feature, Class("Features.Feature"), nullptr);
    }
    unsigned feature = 0;
};

TEST_F(TagEvents, RestoreGivesTheVariableBackAfterAsManyRestoresAsDeletes) {
    // Forgetting with true saves the binding so that a restore can bring it back; meanwhile the
    // tag has no variable.
    kel_forget_tag(feature, true);
    EXPECT_EQ(VariableOf(feature), "<none>");
    kel_forget_tag(feature, true); // no entry now: the saved record is shared
    // Two deletes give the saved record a count of 2, so the binding returns only on the second
    // restore. The first restore answers non-null and the variable stays absent; the second
    // answers null and the variable is back.
    EXPECT_EQ(kel_saved_binding(feature)->refcount, 2);
    EXPECT_NE(kel_restore_saved_binding(feature), nullptr);
    EXPECT_EQ(VariableOf(feature), "<none>");
    EXPECT_EQ(kel_restore_saved_binding(feature), nullptr);
    EXPECT_EQ(VariableOf(feature), "feature1");
    EXPECT_EQ(kel_saved_binding(feature), nullptr);
    EXPECT_EQ(kel_restore_saved_binding(feature), nullptr); // nothing saved
}

TEST_F(TagEvents, TagCreatedAfreshStartsClean) {
    // Forgetting with false saves nothing and takes the tag out of the journalled list, as for a
    // tag that is made afresh.
    kel_forget_tag(feature, false);
    EXPECT_EQ(VariableOf(feature), "<none>");
    EXPECT_EQ(kel_saved_binding(feature), nullptr);
    for (unsigned tag : Orv::Kel::internal::journalled_tags().InOrder())
        EXPECT_NE(tag, feature);
}

TEST_F(TagEvents, TagZeroIsAsserted) {
    basalt_test::ScopedCheckingLevel level(1);
    basalt_test::ClearReports();
    // Tag 0 breaks a precondition that is checked at level 1.
    kel_forget_tag(0, true);
    EXPECT_EQ(Assertions(), std::vector<std::string>{"tag != NULL"});
}

TEST_F(TagEvents, SubObjectsNamedThroughTheOwnerLoseTheirVariables) {
    unsigned path_named = 0;
    unsigned plain_named = 0;
    Make("Body", &path_named);
    Make("Body", &plain_named);
    // path_named's variable starts with its owner's variable; plain_named's does not.
    kel_set_tag_variable("feature1.Bodies(0)", path_named, Class("Body"), nullptr);
    kel_set_tag_variable("body7", plain_named, Class("Body"), nullptr);
    kel_subobject_relation().AddRelation(feature, path_named);
    // Both are registered as sub-objects of feature, yet only the one named through "feature1"
    // loses its variable when feature is deleted.
    kel_subobject_relation().AddRelation(feature, plain_named);
    kel_forget_tag(feature, true);
    EXPECT_EQ(VariableOf(path_named), "<none>");
    EXPECT_EQ(VariableOf(plain_named), "body7");
    // Both come back with their owner's restore.
    kel_restore_saved_binding(path_named);
    EXPECT_EQ(VariableOf(path_named), "feature1.Bodies(0)");
    // A second deletion of the owner does not walk the same relations again.
    kel_restore_saved_binding(feature);
    kel_forget_tag(feature, true);
    EXPECT_EQ(VariableOf(path_named), "feature1.Bodies(0)");
}

TEST_F(TagEvents, PendingPropertyCallsOfAnOwnerAreDropped) {
    unsigned result = 0;
    Make("Body", &result);
    // A pending property call is queued on the builder's result.
    kel_add_pending_property_call(result, new Orv::Kel::Call);
    kel_builder_relation().AddRelation(feature, result);
    // The call is dropped when the builder is deleted, even though nothing is saved.
    kel_forget_tag(feature, false);
    EXPECT_FALSE(kel_has_pending_property_call(result));
}

TEST_F(TagEvents, PlainVariablesByLanguage) {
    unsigned arrow = 0;
    Make("Body", &arrow);
    // A name using "->" still counts as a plain variable.
    kel_set_tag_variable("part->Bodies", arrow, Class("Body"), nullptr);
    EXPECT_TRUE(kel_tag_has_plain_variable(feature));
    EXPECT_TRUE(kel_tag_has_plain_variable(arrow)); // Visual Basic
    // Tag 0 has no plain variable.
    EXPECT_FALSE(kel_tag_has_plain_variable(0));
}

// The object manager's own events, thousands of them: every object keeps
// its variable through any number of deletions and restores, and the list
// of journalled tags holds exactly the named objects alive, in the order
// they got their variables (a restored one last).
TEST_F(TagEvents, NamesAndTheirListSurviveThousandsOfDeletesAndRestores) {
    KEL_init_module(); // the object manager's events reach the library
    std::vector<unsigned> tags{feature};
    std::vector<std::string> names{"feature1"};
    // Features feature1 to feature3000 are bound in this order, which is the order the journalled
    // list must start in.
    for (int i = 2; i <= 3000; ++i) {
        unsigned tag = 0;
        Make("Features.Feature", &tag);
        names.push_back("feature" + std::to_string(i));
        kel_set_tag_variable(names.back().c_str(), tag, Class("Features.Feature"), nullptr);
        tags.push_back(tag);
    }
    std::vector<unsigned> live_in_order = tags;
    std::vector<bool> deleted(tags.size(), false);
    // The fixed seed makes the six rounds of random deletes and restores the same on every run. In
    // each round about half the objects flip state.
    std::mt19937 random(55);
    for (int round = 0; round < 6; ++round) {
        for (size_t i = 0; i < tags.size(); ++i) {
            if (random() % 2 != 0)
                continue;
            if (deleted[i]) {
                ASSERT_TRUE(basalt_test::RestoreTag(tags[i]));
                // A restored object goes to the end of the expected order; a deleted one leaves
                // it.
                live_in_order.push_back(tags[i]);
            } else {
                ASSERT_TRUE(basalt_test::DeleteTag(tags[i]));
                live_in_order.erase(
                    std::find(live_in_order.begin(), live_in_order.end(), tags[i]));
            }
            deleted[i] = !deleted[i];
        }
    }
    for (size_t i = 0; i < tags.size(); ++i)
        ASSERT_EQ(VariableOf(tags[i]), deleted[i] ? "<none>" : names[i]) << "object " << i;
    std::vector<unsigned> listed;
    // Entries of 0 are left out, so only live tags are compared against the expected order.
    for (unsigned tag : Orv::Kel::internal::journalled_tags().InOrder()) {
        if (tag != 0)
            listed.push_back(tag);
    }
    EXPECT_EQ(listed, live_in_order);
}

// A purged object can never come back: what was saved for it goes, and its
// number given to a new object starts without it.
TEST_F(TagEvents, APurgedObjectLeavesNothingSaved) {
    KEL_init_module(); // the object manager's events reach the library
    std::vector<unsigned> tags{feature};
    // 2000 more features are all bound to the same name.
    for (int i = 0; i < 2000; ++i) {
        unsigned tag = 0;
        Make("Features.Feature", &tag);
        kel_set_tag_variable("feature", tag, Class("Features.Feature"), nullptr);
        tags.push_back(tag);
    }
    for (unsigned tag : tags)
        ASSERT_TRUE(basalt_test::DeleteTag(tag));
    // Deleting through the object manager saves each binding, as the check on feature confirms.
    ASSERT_NE(kel_saved_binding(feature), nullptr);
    // Purging the deleted objects must discard every saved binding.
    basalt_test::PurgeDeleted();
    for (unsigned tag : tags)
        ASSERT_EQ(kel_saved_binding(tag), nullptr) << tag;
    // ReuseTag makes the next created object take feature's number, so again must equal feature.
    ASSERT_TRUE(basalt_test::ReuseTag(feature));
    unsigned again = 0;
    Make("Features.Feature", &again);
    ASSERT_EQ(again, feature);
    EXPECT_EQ(VariableOf(again), "<none>");
    // A delete and restore of the new object finds nothing saved for it.
    ASSERT_TRUE(basalt_test::DeleteTag(again));
    ASSERT_TRUE(basalt_test::RestoreTag(again));
    EXPECT_EQ(VariableOf(again), "<none>") << "the purged object's variable is not its";
}

class SessionProperties : public NamingTest {
protected:
    // The pre-change reasons exist before KEL_register_part_callbacks runs. Calling the work
    // reason with work then makes it the work part for every test.
    void SetUp() override {
        NamingTest::SetUp();
        work_reason = CALLBACK_add_reason("ZYII: pre change work part");
        CALLBACK_add_reason("ZYII: pre change root part");
        KEL_register_part_callbacks();
        Make("Session", &session);
        Make("Part", &work);
        // Only the session tag is given; the other slots are 0.
        KEL_set_static_session_tags(session, 0, 0, 0, 0);
        CALLBACK_call_list(work_reason, &work);
    }
    int work_reason = 0;
    unsigned session = 0;
    unsigned work = 0;
};

// The journal starts paused. The session is named at once, but the work part's declaration only
// reaches the file once the pause ends and the changed part variables are written.
TEST_F(SessionProperties, JournalStartedPausedGetsThemWhenThePauseEnds) {
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
    m_path = PathOf("paused.vb");
    KEL_set_journal_file(m_path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, true));
    // The two states differ only in their third flag, and this call takes the journal out of its
    // pause.
    KEL_unpause_recording(Orv::Kel::JournalState(true, false, false));
    EXPECT_EQ(Expression("Session", session), "theSession");
    kel_write_changed_part_variables();
    EXPECT_EQ(Expression("Part", work), "workPart");
    const std::string text = StopJournal();
    // The file text carries CR LF line ends.
    EXPECT_NE(text.find("Dim workPart As Part = theSession.Parts.Work\r\n"), std::string::npos)
        << text;
}

// After the work part is deleted, writing changed part variables assigns the null token to
// workPart.
TEST_F(SessionProperties, DeletedWorkPartIsAssignedTheNullToken) {
    Start(KEL_LANGUAGE_VB);
    EXPECT_EQ(Expression("Part", work), "workPart");
    kel_forget_tag(work, true);
    kel_write_changed_part_variables();
    // Closing the work part altogether: nothing more to write.
    unsigned none = 0;
    // none is 0, meaning no work part at all, so the following write adds nothing.
    CALLBACK_call_list(work_reason, &none);
    kel_write_changed_part_variables();
    EXPECT_EQ(Stop(), "Dim workPart As Part = theSession.Parts.Work\n\nworkPart = Nothing\n");
}

// UI is declared on first use only; the second Expression reuses theUI and adds no line.
TEST_F(SessionProperties, UiIsDeclaredOnce) {
    unsigned ui = 0;
    Make("UI", &ui);
    Start(KEL_LANGUAGE_VB);
    KEL_set_ui_session_tag(ui);
    EXPECT_FALSE(kel_is_singleton_class_declared("UI"));
    EXPECT_EQ(Expression("UI", ui), "theUI");
    EXPECT_TRUE(kel_is_singleton_class_declared("UI"));
    EXPECT_EQ(Expression("UI", ui), "theUI");
    EXPECT_EQ(Stop(), "Dim workPart As Part = theSession.Parts.Work\n\nDim theUI As UI = UI.GetUI()\n\n");
}

} // namespace
} // namespace naming_test
