/* Filters for the structured-exception guards of the library's C entries.
 * Each takes the exception code and the guard's information pointer and
 * answers the guard's decision: 1 run the handler, 0 search the next outer
 * guard, -1 resume. A thrown C++ exception (code 0xE06D7363) is never
 * handled by the first two: it passes through the guard unchanged. */
#ifndef KELCORE_EXCEPTION_FILTERS_H
#define KELCORE_EXCEPTION_FILTERS_H

#include "kelcore/export.h"

/* Code under which a thrown C++ exception travels as a structured one. */
#define KEL_CXX_EXCEPTION_CODE 0xE06D7363u

KEL_EXTERN_C_BEGIN

/* The filter of every guarded entry: logs
 * "+++ Exception <code> occurred in unmanaged code" and answers basalt's
 * decision (ERROR_filter_exception). */
KEL_API int KEL_wnt_exception(int code, void *information);
/* The same for entries of the C++ interface ("... in C++ API function"). */
KEL_API int KEL_wnt_cxx_exception(int code, void *information);
/* For native code under a JNI caller: always handles, logging what it met. */
KEL_API int KEL_wnt_jni_exception(int code, void *information);

KEL_EXTERN_C_END

#endif
