// Pointer objects of the test fixture: storage-manager records known to the
// journal by pointer, of the class "KelTestPointer" or, with the subclass
// flag set, "KelTestPointerSubclass". The caller owns an object until its
// Dispose frees it; disposing of one twice is the caller's error.
#ifndef KELCORE_KELTEST_POINTER_HPP
#define KELCORE_KELTEST_POINTER_HPP

#include "kelcore/export.h"

struct WJ_KELTEST_pointer_object_s {
    bool subclass; // set: the object stands for a KelTestPointerSubclass
    int id;
};

// A new object in a persistent storage-manager block, with the flag and the
// next id of the process (the first object gets 99). Raises when the block
// cannot be had.
KEL_INTERNAL WJ_KELTEST_pointer_object_s *wjx_keltest_new_pointer_object(bool subclass);

#endif
