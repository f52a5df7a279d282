// The message tables of the library's two ranges of error codes.
#ifndef KELCORE_ENGINE_ERROR_TABLES_HPP
#define KELCORE_ENGINE_ERROR_TABLES_HPP

#include "kelcore/export.h"

enum {
    // Codes of the automation layer (decoded here, mostly raised by the host).
    KEL_AUTOMATION_ERROR_BASE = 3520000,
    // Codes of journaling and redo.
    KEL_JOURNAL_ERROR_BASE = 3615000,
    KEL_ERROR_RANGE_SIZE = 5000
};

// Registers both tables with the error module's decoders. Run once, by the
// module initialisation.
KEL_INTERNAL void kel_register_error_tables();

#endif
