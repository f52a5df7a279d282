// The argument record: its shape, and the ownership of a copied value when
// records are copied, moved and freed (as redo keeps copies of calls).
#include <gtest/gtest.h>

#include <vector>

#include "basalt/testing.h"
#include "kelcore/records.hpp"

namespace {

// A value type of plain ints, sized by the record's element count.
class IntsType : public Orv::Kel::ArgType {
public:
    IntsType() : ArgType(2, "int") {}
    int ValueSize(const Argument &arg) override {
        return static_cast<int>(sizeof(int)) * arg.ElementCount();
    }
};

IntsType g_ints;

TEST(Argument, ShapeFollowsCountAndCountPointer) {
    Argument fresh;
    EXPECT_TRUE(fresh.IsScalar());
    EXPECT_EQ(fresh.ElementCount(), 1);
    Argument empty;
    empty.count = 0;
    EXPECT_FALSE(empty.IsScalar());
    EXPECT_EQ(empty.ElementCount(), 0);
    // An output array's count is read through its pointer when asked.
    int callee_count = 0;
    Argument out;
    out.mode = ARG_OUT;
    out.count_ptr = &callee_count;
    EXPECT_FALSE(out.IsScalar());
    callee_count = 3;
    EXPECT_EQ(out.ElementCount(), 3);
}

TEST(ArgType, ValueTypesAreListedNewestFirst) {
    IntsType later;
    EXPECT_EQ(Orv::Kel::ArgType::Head(), &later);
    EXPECT_EQ(later.next, &g_ints);
    EXPECT_EQ(g_ints.token_index, 2);
    EXPECT_EQ(g_ints.journal_class_name, "");
}

// Copies own their values; growing a vector of them moves each copy once,
// and nothing is freed twice or left behind.
TEST(Argument, CopiesOwnTheirValuesThroughMovesAndFrees) {
    basalt_test::ScopedLeakCheck leaks;
    {
        int values[3] = {4, 5, 6};
        Argument input;
        input.mode = ARG_IN;
        input.type = &g_ints;
        input.value = values;
        input.count = 3;

        std::vector<Argument> kept;
        for (int i = 0; i < 20; ++i) {
            Argument copy;
            copy.CopyFrom(input);
            values[0] = i;
            kept.push_back(std::move(copy));
        }
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(kept[i].owns_copy);
            EXPECT_EQ(static_cast<int *>(kept[i].value)[0], i == 0 ? 4 : i - 1);
        }
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

// A copied output array keeps its count by value, and the copy's count
// pointer must follow the record when it moves.
TEST(Argument, CopiedOutputArrayKeepsItsCountThroughMoves) {
    basalt_test::ScopedLeakCheck leaks;
    {
        int array[2] = {8, 9};
        int *caller_array = array;
        int caller_count = 2;
        Argument output;
        output.mode = ARG_OUT;
        output.type = &g_ints;
        output.value = &caller_array;
        output.count_ptr = &caller_count;

        Argument copy;
        copy.CopyFrom(output);
        caller_count = 0;
        Argument moved(std::move(copy));
        EXPECT_EQ(moved.count_ptr, &moved.count);
        EXPECT_EQ(moved.ElementCount(), 2);
        int *held = *static_cast<int **>(moved.value);
        EXPECT_EQ(held[1], 9);
        moved.FreeCopy();
        EXPECT_FALSE(moved.owns_copy);
        EXPECT_EQ(moved.value, nullptr);
    }
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
}

} // namespace
