/* Running a Visual Basic or C# journal through the host's managed utilities
 * library, and the result record of a run. */
#ifndef KELCORE_EXECUTE_H
#define KELCORE_EXECUTE_H

#include "kelcore/export.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* The outcome of a run, filled by the library and owned by the caller.
 *   status 0: the journal ran successfully (no messages);
 *          1: it did not compile: `lines` and `messages` hold one entry per
 *             compile error;
 *          2: it failed while running: the messages of the run;
 *          3: it has no main (no messages);
 *          4: any other failure: every text the run answered, or none;
 *          5: the libraries needed to run a journal could not be loaded;
 *             the status stands from the start of a run until its outcome
 *             is known.
 * `lines` is set for status 1 only. Messages are storage-manager strings in
 * the locale's encoding. */
typedef struct KEL_execute_error_info_s {
    int status;
    int count;
    int *lines;
    char **messages;
} KEL_execute_error_info_s;

/* Which entry of the managed library runs the journal: 0 the host's
 * internal runner, any other value the runner of user journals. */
typedef int KEL_execute_type_t;

KEL_EXTERN_C_BEGIN

/* Runs the journal `file`, handing the runner argc further arguments from
 * argv (not copied); with `record` the journal's own calls are recorded.
 * Answers 0 when the run took place, its outcome left in *info. Otherwise
 * the answer is the code of the error that stopped it (written to the
 * system log; nothing is thrown): a null file (3520001), a negative or too
 * large argc (3520002), a null argv or argv entry (3520003) or a null info
 * (3520006), all before anything else happens; 945003 when the host runs
 * as a viewer; 3520020 when the managed library is not found; the error of
 * the run itself, or the code of a structured exception in the managed
 * library (0xC0000005 for an access violation), once the journal state is
 * back as it was. From the viewer test on, *info holds status 5 until the
 * run has an outcome. A library that is found but cannot be loaded leaves
 * status 5 and answers 0.
 * The managed library stays mapped once it has run: what it registered
 * with this library (a tag-event handler, a callback) may be called later. */
KEL_API int KEL_execute_with_args(const char *file, int argc, char **argv,
                                  KEL_execute_type_t type, bool record,
                                  KEL_execute_error_info_s *info);
/* KEL_execute_with_args with no further arguments. */
KEL_API int KEL_execute(const char *file, KEL_execute_type_t type, bool record,
                        KEL_execute_error_info_s *info);

/* Writes the report of an outcome to the system log; with also_stderr,
 * standard error gets "Compilation failed" for status 1 and the whole
 * report otherwise. */
KEL_API void KEL_print_error_info(const KEL_execute_error_info_s *info, bool also_stderr);

/* Frees `lines`, each message and `messages`. The fields keep their values:
 * the pointers are left dangling, so the record must not be freed twice
 * (clear it, or run it again, before another free). */
KEL_API void KEL_execute_error_info_free(KEL_execute_error_info_s *info);

KEL_EXTERN_C_END

#endif
