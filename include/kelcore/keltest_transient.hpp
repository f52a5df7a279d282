// Transient test objects: ordinary heap objects (not object-manager
// objects) that the test fixture hands to managed callers. The caller owns
// an object until its Dispose deletes it; disposing of one twice is the
// caller's error.
#ifndef KELCORE_KELTEST_TRANSIENT_HPP
#define KELCORE_KELTEST_TRANSIENT_HPP

#include "kelcore/export.h"

namespace Orv {
namespace Kel {
namespace KelTest {

class KEL_API TransientClass {
public:
    // Transient objects alive now, of both classes: every constructor raises
    // it and the destructor lowers it, so objects made anywhere keep it true.
    static int live_count;

    TransientClass();
    TransientClass(const TransientClass &other);
    TransientClass &operator=(const TransientClass &) = default;
    virtual ~TransientClass();
    virtual int get_type(); // 0

    int id = 0;
    double value = 0.0;
};

class KEL_API TransientClassB : public TransientClass {
public:
    TransientClassB() = default;
    TransientClassB(const TransientClassB &other);
    TransientClassB &operator=(const TransientClassB &other);
    ~TransientClassB() override;
    int get_type() override; // 1
    // Stores the flag and a heap copy of the name (null: no name). The copy
    // is made before the old name is freed, so the object's own name may be
    // passed.
    void set_data(bool flag, const char *name);

    bool flag = false;
    char *name = nullptr; // owned, standard heap
};

} // namespace KelTest
} // namespace Kel
} // namespace Orv

#endif
