// The structural elements of the XML test log: methods and their errors,
// custom data, object starts and ends, arrays and structs.
#include "autotest/test_log_stream.hpp"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

// A null variable name is shown as an empty one.
void kel_write_context(FILE *stream, const char *variable, int line)
{
    // The variable name goes through the escaper, while the line number is printed as a plain
    // integer; the context element is indented two spaces under its object and closes itself.
    kel_put(stream, "  <context variable_name=\"");
    kel_put_escaped(stream, variable);
    kel_putf(stream, "\" line_number=\"%d\" />\n", line);
}

// A line of -1 marks an object printed without a body: the slash makes the start tag close itself,
// so no context follows and no end is expected. Any other line, such as 12, gives "" and leaves
// the tag open.
const char *kel_closing(int line) { return line == -1 ? "/" : ""; }

} // namespace

// Every start that leaves its element open opens an output scope, and the
// matching end closes it, so that outputs printed later in an enclosing
// method keep their numbers.
void kel_tag_object_start(FILE *stream, unsigned tag, const char *variable, int line)
{
    // Tag 0 gets an empty TaggedObjectTexts instead of a lookup, because the overload below writes
    // it without reading any text.
    kel_tag_object_start(stream, tag, tag != 0 ? kel_tagged_object_texts(tag) : TaggedObjectTexts{},
                         variable, line);
}

void kel_tag_object_start(FILE *stream, unsigned tag, const TaggedObjectTexts &texts,
                          const char *variable, int line)
{
    if (tag == 0) {
        // Tag 0 is written as type "unknown", value "NULL", and gets no context element even when
        // left open.
        kel_putf(stream, "<object type=\"unknown\" value=\"NULL\" %s>\n", kel_closing(line));
        if (line != -1)
            kel_open_element(stream, kel_object_end, true);
        return;
    }
    kel_put(stream, "<object type=\"");
    kel_put_escaped(stream, texts.type.c_str());
    kel_put(stream, "\" value=\"");
    kel_put_escaped(stream, texts.sid.c_str());
    kel_putf(stream, "\" %s>\n", kel_closing(line));
    // Only an open element gets a context and registers kel_object_end for KEL_test_print_tag_end
    // to close; a self-closed one registers nothing.
    if (line != -1) {
        kel_write_context(stream, variable, line);
        kel_open_element(stream, kel_object_end, true);
    }
}

void kel_ptr_object_start(FILE *stream, const void *object, const char *type,
                          const char *variable, int line)
{
    kel_put(stream, "<object type=\"");
    kel_put_escaped(stream, type);
    // Only whether the pointer is null is written, never the address, so the text does not change
    // from run to run.
    kel_put(stream, object ? "\" value = \"NOT NULL\" " : "\" value = \"NULL\" ");
    kel_putf(stream, " %s>\n", kel_closing(line));
    if (line != -1) {
        kel_write_context(stream, variable, line);
        kel_open_element(stream, kel_object_end, true);
    }
}

} // namespace internal
} // namespace Kel
} // namespace Orv

using namespace Orv::Kel::internal;

void KEL_test_print_method_start(const char *method)
{
    // The stream comes from the element start before anything is written. Methods, like objects,
    // register their end with true; arrays and structs pass false.
    FILE *stream = kel_element_start_stream("Method", method);
    kel_put(stream, "<method name=\"");
    kel_put_escaped(stream, method);
    kel_put(stream, "\">\n");
    kel_open_element(stream, kel_method_end, true);
}

void KEL_test_print_method_end(const char *)
{
    // The name is ignored. The end writes only through kel_close_element, and flushes only when
    // that gives a stream back.
    if (FILE *const stream = kel_close_element(kel_method_end))
        kel_flush_at_top_level(stream);
}

void KEL_test_print_error(const char *method, int code)
{
    // Errors and custom data are self-closed elements written to the log stream directly, without
    // opening a scope.
    FILE *stream = kel_test_log_stream();
    kel_put(stream, "<method_error name=\"");
    kel_put_escaped(stream, method);
    kel_putf(stream, "\" code=\"%d\" />\n", code);
    kel_flush_at_top_level(stream);
}

void KEL_test_print_custom_data(const char *name, const char *value)
{
    FILE *stream = kel_test_log_stream();
    kel_put(stream, "<custom_data name=\"");
    kel_put_escaped(stream, name);
    kel_put(stream, "\" value=\"");
    kel_put_escaped(stream, value);
    kel_put(stream, "\" />\n");
    kel_flush_at_top_level(stream);
}

namespace {

// The start of an object's element opens it unless its line is -1.
FILE *kel_object_start_stream(const char *variable, int line)
{
    // A self-closed start (line -1) needs no element start, so it writes straight to the log
    // stream.
    return line == -1 ? kel_test_log_stream() : kel_element_start_stream("Object", variable);
}

} // namespace

void KEL_test_print_tag_start(unsigned tag, const char *variable, int line)
{
    kel_tag_object_start(kel_object_start_stream(variable, line), tag, variable, line);
    // The flush goes to the log stream itself, whichever stream the start was written to.
    kel_flush_at_top_level(kel_test_log_stream());
}

void KEL_test_print_ptr_start(void *object, const char *type, const char *variable, int line)
{
    kel_ptr_object_start(kel_object_start_stream(variable, line), object, type, variable, line);
    kel_flush_at_top_level(kel_test_log_stream());
}

void KEL_test_print_object_start(const char *type, const char *variable, int line)
{
    // Unlike the tag and pointer starts, this start always opens its element and writes an empty
    // value; there is no -1 case.
    FILE *stream = kel_element_start_stream("Object", variable);
    kel_put(stream, "<object type=\"");
    kel_put_escaped(stream, type);
    kel_put(stream, "\" value=\"\" >\n");
    kel_write_context(stream, variable, line);
    kel_open_element(stream, kel_object_end, true);
}

void KEL_test_print_tag_end()
{
    if (FILE *const stream = kel_close_element(kel_object_end))
        kel_flush_at_top_level(stream);
}

// Pointer objects end as tagged ones do, by closing kel_object_end.
void KEL_test_print_ptr_end() { KEL_test_print_tag_end(); }

void KEL_test_print_array_start(const char *name, const char *type,
                                KEL_test_print_type_t print_type)
{
    FILE *stream = kel_element_start_stream("Array", name);
    // The wrapper goes before the array tag and is closed after it by KEL_test_print_array_end
    // with its own print_type, so a start and its end need the same print type.
    kel_wrapper_start(stream, name, print_type);
    kel_put(stream, "   <array type=\"");
    kel_put_escaped(stream, type);
    kel_put(stream, "\">\n");
    kel_open_element(stream, kel_array_end, false);
}

void KEL_test_print_array_end(const char *, const char *, KEL_test_print_type_t print_type)
{
    // The wrapper is closed only when kel_close_element gives a stream.
    if (FILE *const stream = kel_close_element(kel_array_end))
        kel_wrapper_end(stream, print_type);
}

void KEL_test_print_struct_start(const char *name, KEL_test_print_type_t print_type)
{
    FILE *stream = kel_element_start_stream("Struct", name);
    kel_wrapper_start(stream, name, print_type);
    kel_put(stream, "   <struct type=\"");
    kel_put_escaped(stream, name);
    kel_put(stream, "\">\n");
    kel_open_element(stream, kel_struct_end, false);
}

void KEL_test_print_struct_start(const char *name, KEL_test_print_type_t print_type,
                                 const char *extra)
{
    FILE *stream = kel_element_start_stream("Struct", name);
    kel_wrapper_start(stream, name, print_type);
    kel_put(stream, "   <struct type=\"");
    kel_put_escaped(stream, name);
    kel_put(stream, "\" ");
    // The extra text is attribute markup of the caller's making.
    kel_put(stream, extra);
    kel_put(stream, ">\n");
    kel_open_element(stream, kel_struct_end, false);
}

void KEL_test_print_struct_end(const char *, KEL_test_print_type_t print_type)
{
    if (FILE *const stream = kel_close_element(kel_struct_end))
        kel_wrapper_end(stream, print_type);
}

void KEL_test_print_array_struct_start(const char *type, KEL_test_print_type_t)
{
    // An array's struct has no wrapper. Its end flushes at top level instead of closing a wrapper.
    FILE *stream = kel_element_start_stream("Struct", type);
    kel_put(stream, "   <struct type=\"");
    kel_put_escaped(stream, type);
    kel_put(stream, "\">\n");
    kel_open_element(stream, kel_struct_end, false);
}

void KEL_test_print_array_struct_end(const char *, KEL_test_print_type_t)
{
    if (FILE *const stream = kel_close_element(kel_struct_end))
        kel_flush_at_top_level(stream);
}
