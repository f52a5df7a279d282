// The structured-exception filters of the C entries. They keep no state and
// may run on any thread (a Dispose entry can be entered off the main thread).
#include "kelcore/exception_filters.h"

#include "basalt/error.h"

namespace {

bool kel_is_cxx_exception(int code) {
    return static_cast<unsigned>(code) == KEL_CXX_EXCEPTION_CODE;
}

} // namespace

int KEL_wnt_exception(int code, void *information) {
    if (kel_is_cxx_exception(code))
        return 0;
    ERROR_lprintf("+++ Exception %08x occurred in unmanaged code\n", static_cast<unsigned>(code));
    return ERROR_filter_exception(code, information);
}

int KEL_wnt_cxx_exception(int code, void *information) {
    if (kel_is_cxx_exception(code))
        return 0;
    ERROR_lprintf("+++ Exception %08x occurred in C++ API function\n",
                  static_cast<unsigned>(code));
    return ERROR_filter_exception(code, information);
}

int KEL_wnt_jni_exception(int code, void *information) {
    if (kel_is_cxx_exception(code)) {
        ERROR_lprintf("+++ Unknown C++ exception caught in JNI code\n");
        return 1;
    }
    ERROR_lprintf("+++ Exception %08x occurred in native JNI code\n", static_cast<unsigned>(code));
    if (ERROR_filter_exception(code, information) != 1)
        ERROR_lprintf("+++ signal handling did not return execute handler\n");
    return 1;
}
