// A managed utilities library of the right name that has neither of the
// entries a journal is run through.
#include "kelcore/export.h"

extern "C" KEL_API int QXOpenUtilitiesVersion() { return 1; }
