// The object printer: hands an object, known by tag or by pointer, to the
// print function of its journal class; and the printing passes that the
// journal runs inside undo marks of the host. Main thread only.
#ifndef KELCORE_AUTOTEST_OBJECT_PRINTER_HPP
#define KELCORE_AUTOTEST_OBJECT_PRINTER_HPP

#include "kelcore/export.h"

// Prints the object of the slot (its tag when is_tag, else its pointer) as
// an instance of the class (null: the object's own journal class). A
// negative line is printed as 0. An error of the print function is logged
// with the object and raised again.
KEL_INTERNAL void kel_print_object_of_class(void *slot, bool is_tag, const char *class_name,
                                            const char *variable, int line);

// Prints one tag of the journal under its variable and writes the statement
// that prints it on replay; a tag without variable or excluded: nothing.
KEL_INTERNAL void kel_autotest_print_tag(unsigned tag);

// The objects reported modified during a call: emptied when a call starts;
// printed (validation mode 2) and emptied when it ends.
KEL_INTERNAL void kel_clear_modified_objects();
KEL_INTERNAL void kel_print_modified_objects();

// The pass of a closing journal: with autotest on, prints every journaled
// object (unless the validation mode is 0), then closes the test log.
KEL_INTERNAL void kel_autotest_print_at_close();

#endif
