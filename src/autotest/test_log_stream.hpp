// The state of the XML test log shared by its writers: the current stream,
// the output counters, and the small pieces every writer is made of.
#ifndef KELCORE_SRC_AUTOTEST_TEST_LOG_STREAM_HPP
#define KELCORE_SRC_AUTOTEST_TEST_LOG_STREAM_HPP

#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>

#include "basalt/zyxml.h"
#include "kelcore/test_print.hpp"

namespace Orv {
namespace Kel {
namespace internal {

// The current stream; when none is set, the system log is selected first,
// so a writer always has somewhere to write.
FILE *kel_test_log_stream();

// The output counters: one per open method or object context.
void kel_pop_output_counter();
// The number of the next output of the innermost method (1, 2, ...).
int kel_next_output_number();

// The elements the writers have opened and not closed yet, innermost last,
// each with the text that closes it. A start writer that leaves its element
// open notes it with the stream it wrote it to (and, for a method or an
// object context, opens an output scope: a counter 0 is pushed); its end
// writer takes it off again and writes its closing text where its start
// went. A print that fails closes what it opened, so the log stays
// well-formed.
extern const char kel_method_end[];
extern const char kel_object_end[];
extern const char kel_array_end[];
extern const char kel_struct_end[];
extern const char kel_value_array_end[];
void kel_open_element(FILE *stream, const char *closing, bool output_scope);
// Closes the innermost element when it is the one this text closes: writes
// the text where the element's start went, takes the element off and
// answers that stream. Otherwise writes nothing and answers null: an end
// writer closes only an element open in the log it writes to (a log opened
// in the middle of a print has none of the print's).
FILE *kel_close_element(const char *closing);
std::size_t kel_open_depth();

// The deepest the writers open elements. The comparison reads logs only so
// deep (ZYXML_MAX_DEPTH); the margin holds the document element and what a
// writer nests below the innermost element it leaves open (a value's role,
// its array and elements, an object's start alone).
constexpr std::size_t kel_max_open_depth = ZYXML_MAX_DEPTH - 64;
// The stream of a start writer that leaves its element (an object, a
// method, an array, a struct) open: the log's, or, for an element that
// would open past the deepest the writers open, a stream that keeps
// nothing, with a note naming the element; what is written inside an
// element left out is left out with it, so its print goes on unchanged.
FILE *kel_element_start_stream(const char *kind, const char *name);
// Whether what is written now is left out of the log (inside an element
// left out).
bool kel_writing_left_out();
// Writes the closing texts of the elements opened since the depth.
void kel_close_elements_to(std::size_t depth);
// Flushes the stream when no element is open: each element of the document
// reaches the file when it is whole, so a kill loses at most the one being
// printed.
void kel_flush_at_top_level(FILE *stream);

// Closes, when an exception leaves its scope, every element opened within.
class OpenElementsGuard {
public:
    OpenElementsGuard() : m_depth(kel_open_depth()), m_exceptions(std::uncaught_exceptions()) {}
    ~OpenElementsGuard() {
        if (std::uncaught_exceptions() > m_exceptions)
            kel_close_elements_to(m_depth);
    }
    OpenElementsGuard(const OpenElementsGuard &) = delete;
    OpenElementsGuard &operator=(const OpenElementsGuard &) = delete;

private:
    std::size_t m_depth;
    int m_exceptions;
};

// A locale string made safe for an attribute value or element of the log,
// which is UTF-8: the string is converted, &, <, > and the double quote
// become entities, tab, line feed and carriage return character references
// (read back as written, not as blanks), a character XML 1.0 cannot carry is
// written \uXXXX and a byte that cannot be decoded \xNN. A null string gives
// an empty one.
std::string kel_xml_escape(const char *text);
// The same for UTF-8 text (a text's contents).
std::string kel_xml_escape_utf8(const char *text);

// Writes text with "%s" semantics, escaped, or as printf formats it; the
// pieces of a line are written in order, so a caller builds lines from
// literal parts and values. Every text of the log is written through these.
void kel_put(FILE *stream, const char *literal);
void kel_putf(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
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
// The texts of a tag are asked before anything is written (asking checks the
// tag), or given by the caller who asked them.
struct TaggedObjectTexts;
void kel_tag_object_start(FILE *stream, unsigned tag, const char *variable, int line);
void kel_tag_object_start(FILE *stream, unsigned tag, const TaggedObjectTexts &texts,
                          const char *variable, int line);
void kel_ptr_object_start(FILE *stream, const void *object, const char *type,
                          const char *variable, int line);

// Type and sid of the object of a tag for a log line: "Unknown" and "None"
// when the object has none (or the tag has no object).
struct TaggedObjectTexts {
    std::string type;
    std::string sid;
};
TaggedObjectTexts kel_tagged_object_texts(unsigned tag);
// Whether the tag's object can be printed by a print function: checked as
// the texts are (with checks on, a tag of no object or of another class
// raises), and without checks false for such a tag.
bool kel_tag_can_be_printed(unsigned tag);
std::string kel_tagged_object_type(unsigned tag);

// At an exit on another thread than the main one, once the files are taken
// from the main thread (see the journal's exit gate): true when this thread
// may end the log, that is when the main thread has stopped, or has no
// element open (it is idle between prints). A main thread still in the
// middle of a print (held up in host code) is writing the log: it is left
// as a kill would leave it, and false answered.
bool kel_take_test_log_at_exit();
// Leaves the log as a kill would, whole up to the last element of the
// document printed whole: nothing of a print under way reaches the file,
// now or at the flush of the process's end. The system log says why.
void kel_leave_test_log_at_exit(const char *why);
constexpr char kLeftByAnotherThread[] =
    "on another thread while the main thread, held up in host code, was in the middle of a "
    "print or a statement";
constexpr char kLeftMidPiece[] = "while the library was writing it";
// At an exit on the main thread: true when it interrupted the library in
// the middle of writing a piece of the log (a start, an end, a value, a
// comment), as a host's signal handler that exits may. Closing the log's
// open elements then would put their ends after half a tag.
bool kel_test_log_cut_mid_piece();

} // namespace internal
} // namespace Kel
} // namespace Orv

#endif
