// Transient test objects: type codes, owned names and the live count.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "kelcore/keltest_transient.hpp"

namespace {

using Orv::Kel::KelTest::TransientClass;
using Orv::Kel::KelTest::TransientClassB;

// The count is read before the scope and compared after it, so objects that other tests left alive
// do not matter. Each of the two objects must raise the count by one while it lives, and the
// TransientClassB must bring it back down even though it is deleted through a TransientClass
// pointer.
TEST(KeltestTransient, TypesAndLiveCountOverAnyLifetime) {
    int start = TransientClass::live_count;
    {
        TransientClass a; // made outside the fixture: counted all the same
        std::unique_ptr<TransientClass> b(new TransientClassB);
        EXPECT_EQ(a.get_type(), 0);
        EXPECT_EQ(b->get_type(), 1);
        EXPECT_EQ(a.id, 0);
        EXPECT_EQ(a.value, 0.0);
        EXPECT_EQ(TransientClass::live_count, start + 2);
    }
    EXPECT_EQ(TransientClass::live_count, start);
}

// The test shows that set_data copies the string. Changing the caller's buffer to "Xirst" leaves
// the name as "first", passing the object's own name keeps it intact, and nullptr clears it. The
// copy constructor gives c a buffer of its own, so the two name pointers differ.
TEST(KeltestTransient, SetDataCopiesTheNameAndAcceptsItsOwnOrNone) {
    TransientClassB b;
    EXPECT_EQ(b.name, nullptr);
    char text[] = "first";
    b.set_data(true, text);
    text[0] = 'X';
    EXPECT_TRUE(b.flag);
    EXPECT_STREQ(b.name, "first");
    b.set_data(false, b.name); // its own name
    EXPECT_STREQ(b.name, "first");
    EXPECT_FALSE(b.flag);
    b.set_data(true, nullptr);
    EXPECT_EQ(b.name, nullptr);

    b.set_data(true, "copy me");
    TransientClassB c(b);
    EXPECT_STREQ(c.name, "copy me");
    EXPECT_NE(c.name, b.name);
}

} // namespace
