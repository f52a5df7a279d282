// The state of the XML test log shared by its writers: the current stream,
// the output counters, and the small pieces every writer is made of.
#ifndef KELCORE_SRC_AUTOTEST_TEST_LOG_STREAM_HPP
#define KELCORE_SRC_AUTOTEST_TEST_LOG_STREAM_HPP

#include <cstdio>
#include <string>

#include "kelcore/test_print.hpp"

namespace Orv {
namespace Kel {
namespace internal {

// The current stream; when none is set, the system log is selected first,
// so a writer always has somewhere to write.
FILE *kel_test_log_stream();

// The output counters: one per open method or object context.
void kel_push_output_counter();
void kel_pop_output_counter();
// The number of the next output of the innermost method (1, 2, ...).
int kel_next_output_number();

// A locale string made safe for an attribute value or element of the log,
// which is UTF-8: the string is converted, &, <, > and the double quote
// become entities, a character XML 1.0 cannot carry is written \uXXXX and a
// byte that cannot be decoded \xNN. A null string gives an empty one.
std::string kel_xml_escape(const char *text);
// The same for UTF-8 text (a text's contents).
std::string kel_xml_escape_utf8(const char *text);

// Writes text with "%s" semantics, escaped; the pieces of a line are
// written in order, so a caller builds lines from literal parts and values.
void kel_put(FILE *stream, const char *literal);
void kel_put_escaped(FILE *stream, const char *text);
void kel_put_escaped_utf8(FILE *stream, const char *text);

// "<!-- text -->", with any "--" in the text broken up.
void kel_write_comment(FILE *stream, const char *text);
// The declaration, the META and banner comments and "<document>".
void kel_write_log_head(FILE *stream);

// The element around a value of the given role, before and after it.
void kel_wrapper_start(FILE *stream, const char *name, KEL_test_print_type_t type);
void kel_wrapper_end(FILE *stream, KEL_test_print_type_t type);

// "<object ...>" of an object known by tag or by pointer; line -1 closes the
// element at once, any other line adds the context and opens an output scope.
void kel_tag_object_start(FILE *stream, unsigned tag, const char *variable, int line);
void kel_ptr_object_start(FILE *stream, const void *object, const char *type,
                          const char *variable, int line);

// Type and sid of the object of a tag for a log line: "Unknown" and "None"
// when the object has none (or the tag has no object).
struct TaggedObjectTexts {
    std::string type;
    std::string sid;
};
TaggedObjectTexts kel_tagged_object_texts(unsigned tag);
std::string kel_tagged_object_type(unsigned tag);

} // namespace internal
} // namespace Kel
} // namespace Orv

#endif
