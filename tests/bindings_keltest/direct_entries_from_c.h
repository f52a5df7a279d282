/* The unrecorded entries called from C: see direct_entries_from_c.c. */
#ifndef KELTEST_DIRECT_ENTRIES_FROM_C_H
#define KELTEST_DIRECT_ENTRIES_FROM_C_H

#ifdef __cplusplus
extern "C" {
#endif

/* Two entries, each with a null object, a null output and both. */
enum { KELTEST_DIRECT_NULL_CALLS = 6 };

/* Calls each unrecorded entry with nulls (the objects are live ones of the
 * entry's class, for the calls whose object is not null); the statuses in
 * call order, and the names, which must stay null. Answers the calls made. */
int keltest_direct_entries_with_nulls(void *pointer_object, void *transient_object,
                                      int statuses[KELTEST_DIRECT_NULL_CALLS], char *names[2]);

#ifdef __cplusplus
}
#endif

#endif
