/* The unrecorded entries called as a C program calls them, with every
 * argument that may be null left null in turn. A C caller has no way to
 * catch a C++ exception: each call must come back with a status. */
#include "direct_entries_from_c.h"

int XWJX_KELTEST_POINTER_get_subclass_name(void *subject, char **name);
int XWJX_KELTEST_TRANSIENT_OBJ_get_typename(void *subject, char **name);

typedef int (*direct_entry_fn)(void *subject, char **name);

int keltest_direct_entries_with_nulls(void *pointer_object, void *transient_object,
                                      int statuses[KELTEST_DIRECT_NULL_CALLS], char *names[2]) {
    const direct_entry_fn entries[2] = {XWJX_KELTEST_POINTER_get_subclass_name,
                                        XWJX_KELTEST_TRANSIENT_OBJ_get_typename};
    void *const objects[2] = {pointer_object, transient_object};
    int n = 0;
    int i;
    for (i = 0; i < 2; ++i) {
        names[i] = 0;
        statuses[n++] = entries[i](0, &names[i]);
        statuses[n++] = entries[i](objects[i], 0);
        statuses[n++] = entries[i](0, 0);
    }
    return n;
}
