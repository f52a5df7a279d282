// The tag maps keep every entry through insertions and erasures: the flat
// map through erasures that move later entries back, wrapping at the end of
// its table, growth and shrinking; the paged table through pages made,
// emptied and made again. Checked against a plain map, step by step.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/registry/flat_tag_map.hpp"
#include "engine/registry/tag_table.hpp"

using Orv::Kel::FlatTagMap;
using Orv::Kel::TagTable;

namespace {

template <class Map>
void ExpectSame(Map &flat, const std::map<unsigned, int> &plain,
                const std::vector<unsigned> &probes) {
    EXPECT_EQ(flat.Size(), plain.size());
    for (unsigned tag : probes) {
        const int *found = flat.Find(tag);
        const auto expected = plain.find(tag);
        if (expected == plain.end()) {
            EXPECT_EQ(found, nullptr) << tag;
        } else {
            ASSERT_NE(found, nullptr) << tag;
            EXPECT_EQ(*found, expected->second) << tag;
        }
    }
}

// Tags in the order a session hands them out, and scattered ones (with
// half the table filled, runs of occupied slots form and wrap past its end);
// erased oldest first, newest first, every third, and scattered.
template <class Map> class TagMaps : public ::testing::Test {};
using Maps = ::testing::Types<FlatTagMap<int>, TagTable<int>>;
TYPED_TEST_SUITE(TagMaps, Maps);

TYPED_TEST(TagMaps, KeepEveryEntryThroughErasuresGrowthAndShrinking) {
    struct Case {
        const char *what;
        std::vector<unsigned> inserted;
        std::vector<unsigned> erased;
    };
    std::vector<unsigned> scattered, shuffled;
    unsigned x = 12345;
    for (unsigned i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        scattered.push_back(x | 1u);
    }
    shuffled = scattered;
    for (std::size_t i = shuffled.size() - 1; i > 0; --i) {
        x = x * 1103515245u + 12345u;
        std::swap(shuffled[i], shuffled[x % (i + 1)]);
    }
    std::vector<unsigned> in_order, newest_first, every_third;
    for (unsigned tag = 1; tag <= 3000; ++tag)
        in_order.push_back(tag);
    newest_first.assign(in_order.rbegin(), in_order.rend());
    for (unsigned tag = 1; tag <= 3000; tag += 3)
        every_third.push_back(tag);
    const std::vector<Case> cases = {
        {"in order, erased oldest first", in_order, in_order},
        {"in order, erased newest first", in_order, newest_first},
        {"in order, every third erased", in_order, every_third},
        {"scattered, erased in the order inserted", scattered, scattered},
        {"scattered, erased shuffled", scattered, shuffled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TypeParam flat;
        std::map<unsigned, int> plain;
        std::vector<unsigned> probes = c.inserted;
        probes.push_back(0);
        probes.push_back(4096);
        for (unsigned tag : c.inserted) {
            bool inserted = false;
            int *value = flat.Insert(tag, static_cast<int>(tag % 1000003), inserted);
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(inserted, plain.count(tag) == 0) << tag;
            plain.emplace(tag, static_cast<int>(tag % 1000003));
        }
        ExpectSame(flat, plain, probes);
        for (std::size_t i = 0; i < c.erased.size(); ++i) {
            EXPECT_EQ(flat.Erase(c.erased[i]), plain.erase(c.erased[i]) != 0) << c.erased[i];
            if (i % 97 == 0 || i + 1 == c.erased.size())
                ExpectSame(flat, plain, probes);
        }
        EXPECT_FALSE(flat.Erase(c.erased.front())) << "erased twice";
    }
}

TYPED_TEST(TagMaps, RefuseTagZeroAndKeepTheFirstValueOfATag) {
    TypeParam flat;
    bool inserted = true;
    EXPECT_EQ(flat.Insert(0, 1, inserted), nullptr);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(*flat.Insert(7, 1, inserted), 1);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(*flat.Insert(7, 2, inserted), 1);
    EXPECT_FALSE(inserted);
    flat.Clear();
    EXPECT_EQ(flat.Find(7), nullptr);
    EXPECT_EQ(flat.Size(), 0u);
}

// Callers keep a value's address while they add other tags (a relation's
// owner while its related tag is added) and erase others: in the paged table
// a value stays where it is until its own tag leaves, and a value that owns
// memory gives it back when its tag leaves or the table is cleared.
TEST(TagTable, KeepsEachValueInPlaceUntilItsOwnTagLeaves) {
    TagTable<std::unique_ptr<int>> table;
    std::vector<std::unique_ptr<int> *> places;
    bool inserted = false;
    for (unsigned tag = 1; tag <= 200; ++tag)
        places.push_back(table.Insert(tag * 7, std::make_unique<int>(tag), inserted));
    for (unsigned tag = 1; tag <= 200; tag += 2)
        EXPECT_TRUE(table.Erase(tag * 7));
    for (unsigned tag = 201; tag <= 400; ++tag)
        table.Insert(tag * 7, std::make_unique<int>(tag), inserted);
    for (unsigned tag = 2; tag <= 200; tag += 2) {
        ASSERT_EQ(table.Find(tag * 7), places[tag - 1]) << tag;
        EXPECT_EQ(**places[tag - 1], static_cast<int>(tag));
    }
    EXPECT_EQ(table.Size(), 300u);
    table.Clear();
    EXPECT_EQ(table.Find(14), nullptr);
    table.Insert(14, std::make_unique<int>(1), inserted);
    EXPECT_TRUE(inserted);
}

} // namespace
