// A deleted object leaves the relation maps of the autotest printer: as an
// owner it loses its own list, and in the lists of other owners it stands
// as 0, whichever map holds it; the map keeps where each tag stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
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

// The map against a plain model of it (every list walked on each removal)
// over a long mixed run of relations added, lists taken and tags removed,
// tags coming back as new objects under their old numbers: the lists, the
// 0s where removed tags stood and the tags involved stay the same.
TEST(TagRelationMapModel, StaysTheSameAsWalkingEveryList) {
    struct Model {
        std::map<unsigned, Tags> lists;
        std::set<unsigned> involved;
    } model;
    Orv::Kel::TagRelationMap map;
    std::mt19937 random(55);
    const auto tag = [&random] { return 1 + static_cast<unsigned>(random() % 60); };
    for (int step = 0; step < 20000; ++step) {
        const unsigned a = tag(), b = tag();
        switch (random() % 4) {
        case 0:
        case 1:
            map.AddRelation(a, b);
            model.lists[a].push_back(b);
            model.involved.insert(a);
            model.involved.insert(b);
            break;
        case 2: {
            const auto found = model.lists.find(a);
            const Tags expected = found != model.lists.end() ? found->second : Tags{};
            if (found != model.lists.end())
                model.lists.erase(found);
            ASSERT_EQ(map.TakeRelations(a), expected) << "step " << step;
            break;
        }
        default:
            map.RemoveTag(a);
            if (model.involved.erase(a) != 0) {
                model.lists.erase(a);
                for (auto &entry : model.lists)
                    std::replace(entry.second.begin(), entry.second.end(), a, 0u);
            }
            break;
        }
        for (unsigned t = 1; t <= 60; ++t) {
            ASSERT_EQ(map.Involves(t), model.involved.count(t) != 0) << "step " << step;
            const auto found = model.lists.find(t);
            const Tags *list = map.Relations(t);
            ASSERT_EQ(list != nullptr, found != model.lists.end()) << "step " << step;
            if (list != nullptr) {
                ASSERT_EQ(*list, found->second) << "step " << step << ", owner " << t;
            }
        }
    }
}
