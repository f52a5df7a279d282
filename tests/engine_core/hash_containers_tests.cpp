// The two hash containers: bucket placement, growth points, iteration order
// and the shadowing of equal keys are observable, so they are pinned here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basalt/testing.h"
#include "engine/registry/chained_hash_map.hpp"
#include "engine/registry/hash_table.hpp"
#include "test_support.hpp"

using Orv::Kel::UnsignedHashMap;
using Orv::Kel::UnsignedHashSet;

namespace {

// Only the addresses of these slots matter. Each test stores &g_values[key] as the value, so a
// lookup is checked by comparing pointers. Keys stay at or below 81, well inside the 200 slots.
int g_values[200];

// Each test gets a fresh tag-kind table and clears it afterwards. No per-entry callback is passed,
// because the stored values point into g_values.
class KelHashTable : public ::testing::Test {
protected:
    void SetUp() override { kel_hash_init(KEL_HASH_TAG, &table_); }
    void TearDown() override { kel_hash_clear(&table_, nullptr); }
    kel_hash_table table_{};
};

// 16 buckets hold 80 entries, which is 5 per bucket, without growing. The 81st insert doubles the
// table to 32 buckets. Every key 1 to 81 must still be found after the entries are spread over the
// new buckets.
TEST_F(KelHashTable, GrowsOnTheEntryAfterFiveTimesTheBuckets) {
    EXPECT_EQ(table_.bucket_count, 16u);
    for (uintptr_t key = 1; key <= 80; ++key)
        kel_hash_insert(&table_, key, &g_values[key]);
    EXPECT_EQ(table_.bucket_count, 16u) << "80 entries are exactly 5 per bucket";
    kel_hash_insert(&table_, 81, &g_values[81]);
    EXPECT_EQ(table_.bucket_count, 32u);
    EXPECT_EQ(table_.count, 81u);
    for (uintptr_t key = 1; key <= 81; ++key)
        EXPECT_EQ(kel_hash_find(&table_, key, false), &g_values[key]) << key;
}

// Inserting one key twice keeps both entries, so count is 2. Find with false returns the newest
// entry and leaves it in place. Find with true returns and removes it, after which the older entry
// becomes visible. Removing both leaves count 0 and bucket 7 empty, since key 7 lands in bucket 7
// of 16.
TEST_F(KelHashTable, NewerEntriesShadowOlderOnesWithTheSameKey) {
    kel_hash_insert(&table_, 7, &g_values[1]);
    kel_hash_insert(&table_, 7, &g_values[2]);
    EXPECT_EQ(table_.count, 2u);
    EXPECT_EQ(kel_hash_find(&table_, 7, false), &g_values[2]);
    EXPECT_EQ(kel_hash_find(&table_, 7, true), &g_values[2]);
    EXPECT_EQ(kel_hash_find(&table_, 7, false), &g_values[1]);
    EXPECT_EQ(kel_hash_find(&table_, 7, true), &g_values[1]);
    EXPECT_EQ(table_.count, 0u);
    EXPECT_EQ(table_.buckets[7], nullptr);
    EXPECT_EQ(kel_hash_find(&table_, 7, false), nullptr);
}

// With 16 buckets, 3 and 19 share bucket 3 because 19 mod 16 is 3. The bucket holds a singly
// linked chain.
TEST_F(KelHashTable, KeysAreTheirOwnBucketModuloTheBucketCount) {
    kel_hash_insert(&table_, 3, &g_values[3]);
    kel_hash_insert(&table_, 19, &g_values[19]);
    ASSERT_NE(table_.buckets[3], nullptr);
    EXPECT_EQ(table_.buckets[3]->key, 19u) << "newest at the head";
    EXPECT_EQ(table_.buckets[3]->next->key, 3u);
}

// Addresses that differ only above 32 bits are different keys.
TEST(KelHashTableAddresses, WideAddressesDoNotCollide) {
    kel_hash_table table{};
    kel_hash_init(KEL_HASH_ADDRESS, &table);
    const uintptr_t low = 0x1000;
    // high is low plus 2 to the power 40. If a key were cut to its low 32 bits the two keys would
    // be equal, so two distinct finds prove the full width is used.
    const uintptr_t high = (static_cast<uintptr_t>(1) << 40) | low;
    kel_hash_insert(&table, low, &g_values[1]);
    kel_hash_insert(&table, high, &g_values[2]);
    EXPECT_EQ(kel_hash_find(&table, low, false), &g_values[1]);
    EXPECT_EQ(kel_hash_find(&table, high, false), &g_values[2]);
    kel_hash_clear(&table, nullptr);
}

// This runs under checking level 1. A cleared table can be searched and filled again. A null value
// is refused with the assertion "data != NULL" and is not counted. An unknown kind makes find
// report "false" and return null. Clear calls the destroy callback once per remaining entry.
TEST(KelHashTableMisuse, ClearedTableAndNullValueAreHandled) {
    basalt_test::ClearReports();
    basalt_test::ScopedCheckingLevel level(1);
    kel_hash_table table{};
    kel_hash_init(KEL_HASH_INT, &table);
    kel_hash_clear(&table, nullptr);
    EXPECT_EQ(kel_hash_find(&table, 1, false), nullptr);
    kel_hash_insert(&table, 1, &g_values[1]);
    EXPECT_EQ(kel_hash_find(&table, 1, false), &g_values[1]);
    kel_hash_insert(&table, 2, nullptr);
    EXPECT_EQ(engine_core_test::Assertions(), std::vector<std::string>{"data != NULL"});
    EXPECT_EQ(table.count, 1u);

    // The kind is set directly to 9 to reach find's unknown-kind path. It is restored before the
    // clear below.
    table.kind = 9;
    EXPECT_EQ(kel_hash_find(&table, 1, false), nullptr);
    EXPECT_EQ(engine_core_test::Assertions().back(), "false");
    table.kind = KEL_HASH_INT;
    int destroyed = 0;
    // The destroy callback is a lambda with no captures, so it reaches the local counter through
    // this static pointer.
    static int *counter;
    counter = &destroyed;
    kel_hash_clear(&table, [](void *) { ++*counter; });
    EXPECT_EQ(destroyed, 1);
}

// Collects keys in the map's iteration order, which the tests compare with the expected bucket
// order.
std::vector<uintptr_t> KeysInOrder(UnsignedHashMap<int> &map) {
    std::vector<uintptr_t> keys;
    for (auto it = map.Begin(); it != map.End(); ++it)
        keys.push_back(it.key());
    return keys;
}

// The map starts with 2 buckets and doubles when a new distinct key would exceed one entry per
// bucket. The 3rd key gives 4 buckets, the 5th gives 8 and the 9th gives 16. Inserting an existing
// key returns false in .second and keeps the old value.
TEST(ChainedHashMap, GrowsWhenAThirdDistinctKeyArrives) {
    UnsignedHashMap<int> map;
    EXPECT_EQ(map.BucketCount(), 2u);
    map.Insert(10, 1);
    map.Insert(11, 2);
    EXPECT_FALSE(map.Insert(10, 99).second);
    EXPECT_EQ(map.BucketCount(), 2u) << "an existing key does not grow the map";
    EXPECT_EQ(map.Find(10).value(), 1) << "an existing key keeps its value";
    map.Insert(12, 3);
    EXPECT_EQ(map.BucketCount(), 4u);
    map.Insert(13, 4);
    map.Insert(14, 5);
    EXPECT_EQ(map.BucketCount(), 8u);
    for (uintptr_t key = 15; key <= 17; ++key)
        map.Insert(key, 0);
    EXPECT_EQ(map.BucketCount(), 8u);
    map.Insert(18, 0);
    EXPECT_EQ(map.BucketCount(), 16u) << "the ninth key";
    EXPECT_EQ(map.Size(), 9u);
}

// With 4 buckets the tags 1, 2, 3 and 4 land in buckets 1, 2, 3 and 0, and
// iteration goes bucket by bucket.
TEST(ChainedHashMap, UnsignedKeysUseFibonacciHashing) {
    UnsignedHashMap<int> map;
    // Rehashing to 4 first lets the four inserts fit, because the 4th key does not exceed 4
    // buckets.
    map.Rehash(4);
    for (uintptr_t tag = 1; tag <= 4; ++tag)
        map.Insert(tag, 0);
    ASSERT_EQ(map.BucketCount(), 4u);
    EXPECT_EQ(map.BucketOf(1), 1u);
    EXPECT_EQ(map.BucketOf(2), 2u);
    EXPECT_EQ(map.BucketOf(3), 3u);
    EXPECT_EQ(map.BucketOf(4), 0u);
    // Iteration walks buckets 0 to 3, so key 4 in bucket 0 comes first.
    EXPECT_EQ(KeysInOrder(map), (std::vector<uintptr_t>{4, 1, 2, 3}));
}

// Rehash(5) rounds up to 8 and Rehash(1) keeps 1 bucket. After Rehash(0) the map is given buckets
// again with Init(1) before it is used.
TEST(ChainedHashMap, RehashRoundsUpToAPowerOfTwoAndChainsNewestFirst) {
    UnsignedHashMap<int> map;
    map.Rehash(5);
    EXPECT_EQ(map.BucketCount(), 8u);
    map.Rehash(1);
    EXPECT_EQ(map.BucketCount(), 1u);
    map.Insert(1, 0);
    map.Rehash(0);
    map.Init(1);
    map.Insert(1, 0);
    map.Insert(2, 0);  // grows to 2 buckets: 1 -> bucket 1, 2 -> bucket 0
    EXPECT_EQ(KeysInOrder(map), (std::vector<uintptr_t>{2, 1}));
}

// operator[] returns a reference to the stored value, so += changes it in place, turning 60 into
// 61. Erase by key tells whether a key was removed. Erase also accepts the iterator from Find.
// After Clear the map has 0 buckets until Init gives it new ones.
TEST(ChainedHashMap, EraseClearAndInitAgain) {
    UnsignedHashMap<int> map;
    map[5] = 50;
    map[6] = 60;
    map[6] += 1;
    EXPECT_EQ(map.Find(6).value(), 61);
    EXPECT_TRUE(map.Erase(5));
    EXPECT_FALSE(map.Erase(5));
    EXPECT_EQ(map.Size(), 1u);
    map.Erase(map.Find(6));
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.Begin(), map.End());

    map[1] = 1;
    map.Clear();
    EXPECT_EQ(map.BucketCount(), 0u);
    map.Init(2);
    EXPECT_TRUE(map.Empty());
    map[3] = 30;
    EXPECT_EQ(map.Find(3).value(), 30);
}

// Without Init after Clear, Find still returns End and operator[] still stores the value. The
// insert also leaves at least one assertion report.
TEST(ChainedHashMap, UseAfterClearWithoutInitIsReportedNotACrash) {
    basalt_test::ClearReports();
    UnsignedHashMap<int> map;
    map.Clear();
    EXPECT_EQ(map.Find(1), map.End());
    map[1] = 1;
    EXPECT_FALSE(engine_core_test::Assertions().empty());
    EXPECT_EQ(map.Find(1).value(), 1);
}

TEST(ChainedHashMap, StringKeyKinds) {
    Orv::Kel::CaseBlindHashMap<int> blind;
    blind["Point"] = 1;
    EXPECT_EQ(blind.Find("POINT").value(), 1);
    EXPECT_FALSE(blind.Insert("point", 2).second);

    Orv::Kel::ExactStringHashSet exact;
    exact.Insert("a.b");
    EXPECT_TRUE(exact.Contains("a.b"));
    EXPECT_FALSE(exact.Contains("A.b"));
    // h = h * 27 + c, with c a signed byte.
    EXPECT_EQ(Orv::Kel::ExactStringHash()("ab"), 97u * 27u + 98u);
    // The hash starts from 0, and the byte 0xff read as a signed char is -1. The result is
    // therefore -1, which is 0xFFFFFFFF as an unsigned 32-bit value.
    EXPECT_EQ(Orv::Kel::ExactStringHash()("\xff"), 0xFFFFFFFFu);

    std::string key = "Tagged";
    Orv::Kel::CStringHashMap<int> cstrings;
    // The key is stored from key's own buffer but is found with a separate literal, so C-string
    // keys compare by content.
    cstrings[key.c_str()] = 4;
    EXPECT_EQ(cstrings.Find("Tagged").value(), 4);

    Orv::Kel::UStringHashMap<std::string> ustrings;
    // A UString built directly and one built through FromUtf8 from the same UTF-8 bytes must hash
    // and compare equal.
    ustrings[Orv::UString("caf\xc3\xa9")] = "var1";
    EXPECT_EQ(ustrings.Find(Orv::UString::FromUtf8("caf\xc3\xa9")).value(), "var1");
}

TEST(ChainedHashSet, HoldsEachTagOnce) {
    UnsignedHashSet set;
    // A second Insert of the same tag reports false and leaves the size at 1.
    EXPECT_TRUE(set.Insert(8).second);
    EXPECT_FALSE(set.Insert(8).second);
    EXPECT_EQ(set.Size(), 1u);
}

} // namespace
