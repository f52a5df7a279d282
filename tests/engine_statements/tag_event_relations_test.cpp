// A deleted object leaves the relation maps of the autotest printer: as an
// owner it loses its own list, and in the lists of other owners it stands
// as 0, whichever map holds it.
#include <gtest/gtest.h>

#include <vector>

#include "basalt/testing_om.h"
#include "engine/registry/tag_relation_map.hpp"
#include "fake_host/fake_host.hpp"
#include "statement_fixture.hpp"

namespace {

using Tags = std::vector<unsigned>;

class DeletedTagRelations : public statement_test::StatementTest {};

TEST_F(DeletedTagRelations, DeletedObjectLeavesBothMaps) {
    fake_host::Start();
    Record();
    const unsigned owner = fake_host::NewObject("Demo.Widget");
    const unsigned builder = fake_host::NewObject("Demo.Widget");
    const unsigned kept = fake_host::NewObject("Demo.Widget");
    const unsigned deleted = fake_host::NewObject("Demo.Widget");
    const unsigned child = fake_host::NewObject("Demo.Widget");
    Orv::Kel::TagRelationMap &subobjects = kel_subobject_relation();
    Orv::Kel::TagRelationMap &built = kel_builder_relation();
    subobjects.AddRelation(owner, deleted);
    subobjects.AddRelation(owner, kept);
    subobjects.AddRelation(deleted, child);
    built.AddRelation(builder, kept);
    built.AddRelation(builder, deleted);

    ASSERT_TRUE(basalt_test::DeleteTag(deleted));

    EXPECT_FALSE(subobjects.Involves(deleted));
    EXPECT_FALSE(built.Involves(deleted));
    EXPECT_EQ(subobjects.Relations(deleted), nullptr);
    ASSERT_NE(subobjects.Relations(owner), nullptr);
    EXPECT_EQ(*subobjects.Relations(owner), (Tags{0, kept}));
    ASSERT_NE(built.Relations(builder), nullptr);
    EXPECT_EQ(*built.Relations(builder), (Tags{kept, 0}));
    EXPECT_TRUE(subobjects.Involves(kept));
    EXPECT_TRUE(built.Involves(kept));
}

// Another object's deletion leaves a live tag where it stands.
TEST_F(DeletedTagRelations, OtherObjectsKeepTheirPlaces) {
    fake_host::Start();
    Record();
    const unsigned owner = fake_host::NewObject("Demo.Widget");
    const unsigned kept = fake_host::NewObject("Demo.Widget");
    const unsigned unrelated = fake_host::NewObject("Demo.Widget");
    kel_subobject_relation().AddRelation(owner, kept);

    ASSERT_TRUE(basalt_test::DeleteTag(unrelated));

    ASSERT_NE(kel_subobject_relation().Relations(owner), nullptr);
    EXPECT_EQ(*kel_subobject_relation().Relations(owner), (Tags{kept}));
    EXPECT_TRUE(kel_subobject_relation().Involves(kept));
}

} // namespace
