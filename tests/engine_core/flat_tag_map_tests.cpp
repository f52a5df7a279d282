// The flat tag map keeps every entry through insertions, erasures that move
// later entries back, wrapping at the end of its table, growth and shrinking:
// checked against a plain map, step by step.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "engine/registry/flat_tag_map.hpp"

using Orv::Kel::FlatTagMap;

namespace {

void ExpectSame(FlatTagMap<int> &flat, const std::map<unsigned, int> &plain,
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
TEST(FlatTagMap, KeepsEveryEntryThroughErasuresGrowthAndShrinking) {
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
        FlatTagMap<int> flat;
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

TEST(FlatTagMap, RefusesTagZeroAndKeepsTheFirstValueOfATag) {
    FlatTagMap<int> flat;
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

} // namespace
