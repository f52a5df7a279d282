// The statement of a finished call: result variable, subject, argument list
// and the error handling the error mode asks for, written through the
// current language back-end.
#ifndef KELCORE_ENGINE_STATEMENT_WRITER_HPP
#define KELCORE_ENGINE_STATEMENT_WRITER_HPP

#include "kelcore/call.hpp"
#include "kelcore/export.h"
#include "kelcore/records.hpp"

// Writes the journal text of the finished call (everything between the redo
// hand-over and the callbacks); writes nothing unless the text gate is open.
// The journal indentation is the same on return as on entry, also when a
// step throws.
KEL_INTERNAL void kel_write_call_statement(Orv::Kel::Call &call, int code);

// The back-ends' writers of one argument of a statement: an input written as
// code, an output (after an error, its null form).
KEL_INTERNAL void kel_write_in_argument(Argument &argument);
KEL_INTERNAL void kel_write_out_argument(Argument &argument, bool after_error);

#endif
