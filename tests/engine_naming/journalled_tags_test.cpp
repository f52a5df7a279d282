// The list of journalled tags: the order in which tags got their variables,
// a tag taken out when it loses its variable and put at the end when it
// gets one again.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/naming/journalled_tags.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define KEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEL_TEST_ASAN 1
#endif
#endif
#ifdef KEL_TEST_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using Orv::Kel::JournalledTags;

// Runs steps ("+N" adds tag N, "-N" removes it, "C" clears) and answers the
// list in order, as "1 2 3".
std::string OrderAfter(const std::string &steps) {
    JournalledTags list;
    std::istringstream in(steps);
    std::string step;
    while (in >> step) {
        if (step == "C")
            list.Clear();
        else if (step[0] == '+')
            list.Add(static_cast<unsigned>(std::stoul(step.substr(1))));
        else
            list.Remove(static_cast<unsigned>(std::stoul(step.substr(1))));
    }
    std::string order;
    for (unsigned tag : list.InOrder())
        order += (order.empty() ? "" : " ") + std::to_string(tag);
    return order;
}

TEST(JournalledTags, KeepsTheOrderTagsGotTheirVariablesIn) {
    const struct {
        const char *steps;
        const char *order;
    } cases[] = {
        {"+1 +2 +3", "1 2 3"},
        {"+1 +2 +3 +1", "2 3 1"},     // named again: to the end
        {"+1 +2 +3 +2", "1 3 2"},     // from the middle
        {"+1 +2 +3 +3", "1 2 3"},     // the last stays where it is
        {"+1 +2 +3 -2", "1 3"},       // from the middle
        {"+1 +2 +3 -1 -3", "2"},      // both ends
        {"+1 -1", ""},                // the only one
        {"+1 -1 +1", "1"},            // back after it left
        {"+1 +2 -1 -2 +2 +1", "2 1"}, // emptied, then filled again
        {"+1 -5", "1"},               // a tag not in the list
        {"+0 +4", "4"},               // tag 0 names no object
        {"+1 +2 C +3", "3"},
        {"+40 +3 +100000 -3 +3", "40 100000 3"}, // tags far apart
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrderAfter(c.steps), c.order) << c.steps;
}

// A long session of random namings and losses, against a plain list that
// does the same by searching.
TEST(JournalledTags, AgreesWithASearchedListOverALongSession) {
    JournalledTags list;
    std::vector<unsigned> expected;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const unsigned tag = 1 + static_cast<unsigned>(random() % 600);
        const auto place = std::find(expected.begin(), expected.end(), tag);
        if (random() % 3 == 0) {
            list.Remove(tag);
            if (place != expected.end())
                expected.erase(place);
        } else {
            list.Add(tag);
            if (place != expected.end())
                expected.erase(place);
            expected.push_back(tag);
        }
        if (step % 997 == 0) {
            ASSERT_EQ(list.InOrder(), expected) << "after step " << step;
        }
    }
    EXPECT_EQ(list.InOrder(), expected);
}

// Bytes the heap holds, under AddressSanitizer as in a plain build.
long HeapInUse() {
#ifdef KEL_TEST_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    // Blocks malloc maps on their own are not in uordblks.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
#endif
}

// A host deletes and brings back objects of a long session over and over:
// the list keeps its room, however often its tags leave and come back.
TEST(JournalledTags, KeepsItsRoomWhileTagsLeaveAndComeBack) {
    JournalledTags list;
    constexpr unsigned kTags = 20000;
    for (unsigned tag = 1; tag <= kTags; ++tag)
        list.Add(tag);
    const long before = HeapInUse();
    for (unsigned i = 0; i < 15000; ++i) {
        const unsigned tag = 5000 + i % 10000;
        list.Remove(tag);
        list.Add(tag);
    }
    EXPECT_LT(HeapInUse() - before, 16 * 1024);
}

} // namespace
