/* A C program's use of the journal-run entries. No exception can cross C
 * code, so every failure must come back as an answer. */
#include "c_caller.h"

int c_caller_run(const char *file, KEL_execute_error_info_s *info) {
    const int code = KEL_execute(file, 1, false, info);
    KEL_print_error_info(info, false);
    KEL_execute_error_info_free(info);
    return code;
}
