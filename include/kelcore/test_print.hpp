/* The XML test log: opening and closing it, and the writers that the print
 * functions of the bound classes call to put objects, their properties and
 * values into it.
 *
 * One log is current at a time. Start writers (tag, pointer and object
 * starts, custom data) and every other writer called while no log is open
 * write into the system log instead, which then stays selected until a log
 * file is opened. */
#ifndef KELCORE_TEST_PRINT_HPP
#define KELCORE_TEST_PRINT_HPP

#include "basalt/text.h"
#include "kelcore/export.h"
#include "kelcore/variant.hpp"

/* The role of a printed value; it selects the element wrapped around it. */
enum KEL_test_print_type_t : int {
    KEL_TEST_PRINT_RESULT = 0,        // <result>
    KEL_TEST_PRINT_OUTPUT = 1,        // <output name number>, numbered per method
    KEL_TEST_PRINT_ELEMENT = 2,       // <elem name>
    KEL_TEST_PRINT_ARRAY_ELEMENT = 3, // <elem name>
    // Any other value is written as a parameter error carrying that value.
};

/* ---- Log control ---- */

KEL_EXTERN_C_BEGIN
/* Closes the current log, then starts the log for path and writes the head.
 * The head is written to a file beside path and put at path once whole (a
 * link at path is replaced, never followed); the log then grows at path, so
 * what reached the file survives a crash, and a log still open when the
 * process exits is closed there. Raises 3520033 ("Cannot open <path>") when
 * the log cannot be started, the earlier file at path then left whole and
 * no stream selected (the system log says why); a file its user may not
 * write is never replaced. Raises 3520033 ("Cannot write <path>") when the
 * earlier file, written in place, cannot take the head, or when the log
 * closed first could not be written whole (the new log is then not
 * started). Also refused so, with a note, on another thread than the main
 * one while a log is open, and once the process's exit has closed the log. */
KEL_API void KEL_test_set_output_file(const char *path, int version);
/* Ends and closes the current log file. A log that could not be written
 * whole (a full disk or quota) raises 3520033 ("Cannot write <path>") once
 * it is closed, and the system log says why, and whether the earlier text
 * of a file written in place is lost with it. A selected system-log
 * fallback stays selected. On another thread than the main one, which
 * prints the log, the close is refused with a note. */
KEL_API void KEL_test_close_output_file(void);
KEL_EXTERN_C_END

/* True while a log file or the system-log fallback is selected. */
KEL_API bool KEL_test_is_printing();
KEL_API bool KEL_IsAutotestXMLStreamActive();
/* The version the open log was created with; 0 while none is open. */
KEL_API int KEL_get_test_print_version();
/* "<!-- text -->" with the formatted text ("--" inside it is broken up). */
KEL_API void KEL_test_print_xml_comment(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* ---- Elements ---- */

KEL_API void KEL_test_print_method_start(const char *method);
KEL_API void KEL_test_print_method_end(const char *method);
KEL_API void KEL_test_print_error(const char *method, int code);
KEL_API void KEL_test_print_custom_data(const char *name, const char *value);

/* Object starts. A line number of -1 writes a self-closing element without
 * context; any other line writes the context and needs the matching end. */
KEL_API void KEL_test_print_tag_start(unsigned tag, const char *variable, int line);
KEL_API void KEL_test_print_ptr_start(void *object, const char *type, const char *variable,
                                      int line);
KEL_API void KEL_test_print_object_start(const char *type, const char *variable, int line);
KEL_API void KEL_test_print_tag_end();
KEL_API void KEL_test_print_ptr_end();

KEL_API void KEL_test_print_array_start(const char *name, const char *type,
                                        KEL_test_print_type_t print_type);
KEL_API void KEL_test_print_array_end(const char *name, const char *type,
                                      KEL_test_print_type_t print_type);
KEL_API void KEL_test_print_struct_start(const char *name, KEL_test_print_type_t print_type);
/* extra is attribute markup written into the struct element as it is. */
KEL_API void KEL_test_print_struct_start(const char *name, KEL_test_print_type_t print_type,
                                         const char *extra);
KEL_API void KEL_test_print_struct_end(const char *name, KEL_test_print_type_t print_type);
KEL_API void KEL_test_print_array_struct_start(const char *type, KEL_test_print_type_t print_type);
KEL_API void KEL_test_print_array_struct_end(const char *type, KEL_test_print_type_t print_type);

/* ---- Values ---- */

KEL_API void KEL_test_print_param_int(int value, const char *name, KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_int_array(const int *values, int count, const char *name,
                                            KEL_test_print_type_t type);

KEL_API void KEL_test_print_param_double(double value, const char *name,
                                         KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_double(double value, const char *name,
                                         KEL_test_print_type_t type, double tolerance,
                                         bool absolute);
KEL_API void KEL_test_print_param_double(double value, const char *name,
                                         KEL_test_print_type_t type, const char *tolerance,
                                         bool absolute);
KEL_API void KEL_test_print_param_double_array(const double *values, int count, const char *name,
                                               KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_double_array(const double *values, int count, const char *name,
                                               KEL_test_print_type_t type, double tolerance,
                                               bool absolute);
KEL_API void KEL_test_print_param_double_array(const double *values, int count, const char *name,
                                               KEL_test_print_type_t type,
                                               const double *tolerances, const bool *absolute);
KEL_API void KEL_test_print_param_double_array(const double *values, int count, const char *name,
                                               KEL_test_print_type_t type, const char *tolerance,
                                               bool absolute);

KEL_API void KEL_test_print_param_logical(bool value, const char *name,
                                          KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_logical_array(const bool *values, int count, const char *name,
                                                KEL_test_print_type_t type);

/* A null string is written as "NULL". */
KEL_API void KEL_test_print_param_string(const char *value, const char *name,
                                         KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_string_array(const char *const *values, int count,
                                               const char *name, KEL_test_print_type_t type);
/* Texts are written in the locale's character set. */
KEL_API void KEL_test_print_param_text(const TEXT_s *value, const char *name,
                                       KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_text_array(const TEXT_s *const *values, int count,
                                             const char *name, KEL_test_print_type_t type);

KEL_API void KEL_test_print_param_enum(const char *member, const char *name,
                                       KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_invalid_enum(int value, const char *name,
                                               KEL_test_print_type_t type);
/* The variant's readable text; "NULL" when it has none. */
KEL_API void KEL_test_print_param_variant(KEL_variant_s value, const char *name,
                                          KEL_test_print_type_t type);

/* Objects known by tag: a reference (type and sid), or printed in full by
 * their class's print function. */
KEL_API void KEL_test_print_param_tag(unsigned tag, const char *name, KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_object(unsigned tag, const char *name, const char *class_name,
                                         KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_tag_array(const unsigned *tags, int count, const char *name,
                                            KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_object_array(const unsigned *tags, int count, const char *name,
                                               int line, KEL_test_print_type_t type);

/* Objects known by pointer: whether the pointer is null, or printed in full. */
KEL_API void KEL_test_print_param_ptr(void *object, const char *name, const char *class_name,
                                      KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_ptr_array(void *const *objects, int count, const char *name,
                                            const char *class_name, KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_object_ptr(void *object, const char *name,
                                             const char *class_name, KEL_test_print_type_t type);
KEL_API void KEL_test_print_param_object_ptr_array(void *const *objects, int count,
                                                   const char *name, const char *class_name,
                                                   int line, KEL_test_print_type_t type);

/* ---- The object printer ----
 * Prints one object as an instance of a class through the class's print
 * function; it belongs to the printing passes, and the writers above call it
 * for objects printed in full. */
KEL_API void KEL_test_print_tag_of_class(unsigned tag, const char *class_name,
                                         const char *variable, int line);
KEL_API void KEL_test_print_ptr_of_class(void *object, const char *class_name,
                                         const char *variable, int line);
/* The same for the managed side: 0 after a good print, the code of an error
 * the print raised, or 65 when a structured exception ended it. A
 * SectionSurface that is a BodyFeature is printed as a BodyFeature. */
KEL_EXTERN_C_BEGIN
KEL_API int KEL_clr_test_print_tag_of_class(unsigned tag, const char *class_name,
                                            const char *variable, int line);
KEL_API int KEL_clr_test_print_ptr_of_class(void *object, const char *class_name,
                                            const char *variable, int line);
KEL_EXTERN_C_END
/* The sub-objects recorded for the object whose tag the slot holds, each
 * under its own label (a label "##.x" becomes the owner's variable up to its
 * first '.', then ".x"). Nothing without a variable name. */
KEL_API void KEL_test_print_subobjects_of_object(void *slot, const char *variable, int line);

/* ---- Objects printed by the undo-mark passes ---- */

namespace Orv {
namespace OM {
class MethodicObject;
}
} // namespace Orv

/* While recording with autotest on: the tag is never printed by a pass. */
KEL_API void KEL_exclude_from_autotest_print(unsigned tag);
/* Notes an object that has a journal variable as modified by the current
 * call; validation mode 2 prints it at the end of the call. */
KEL_API void KEL_log_object_updated(Orv::OM::MethodicObject *object);
/* With autotest on: prints the given objects (tags 0 skipped) between the
 * setting and the undoing of an undo mark, and journals the same steps. */
KEL_API void KEL_JournalPrintTestData(int count, unsigned *tags);

/* ---- The walk over a builder's properties ---- */

struct KEL_type_class_s;

/* Runs every property accessor of the builder's class (and its superclasses)
 * with the journal internally paused, and of every object found below it.
 * Objects the builder owns get a label made of the builder's variable (or
 * "##" when it has none) and the property name, and are recorded as its
 * sub-objects; the others keep the accessor call that found them, which is
 * journaled when the journal first needs the object (not when the builder
 * has no variable and flag is set). flag is passed on to the owned objects'
 * initialisation functions. An accessor error of kind 2 with a code above
 * 69 is reported and the walk goes on; other errors go to the caller. */
KEL_API void KEL_traverse_builder_objects(KEL_type_class_s *klass, unsigned tag, bool flag);

#endif
