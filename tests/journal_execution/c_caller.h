/* A C program that runs a journal, prints its outcome and frees the
 * record; built as C. */
#ifndef KELCORE_TESTS_JOURNAL_EXECUTION_C_CALLER_H
#define KELCORE_TESTS_JOURNAL_EXECUTION_C_CALLER_H

#include "kelcore/execute.h"

KEL_EXTERN_C_BEGIN

/* KEL_execute of a user journal, not recorded; answers its answer. */
int c_caller_run(const char *file, KEL_execute_error_info_s *info);

KEL_EXTERN_C_END

#endif
