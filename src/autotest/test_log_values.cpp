// The value writers of the XML test log: each writes the element of its
// role, the value lines, and the end of that element.
#include <string>
#include <vector>

#include "autotest/test_log_stream.hpp"
#include "basalt/error.h"
#include "basalt/sm.h"
#include "kelcore/test_print.hpp"

using namespace Orv::Kel::internal;

namespace {

// Wraps one value: the role's element around whatever the body writes. A
// body that raises has what it opened closed, the role's element included,
// before the error goes on.
template <typename Body>
void kel_print_value(const char *name, KEL_test_print_type_t type, Body body)
{
    FILE *stream = kel_test_log_stream();
    {
        // The guard lives only inside these braces, so on a normal return it is gone before the
        // role's end is written below.
        const OpenElementsGuard guard;
        kel_wrapper_start(stream, name, type);
        // The body gets the same stream the wrapper start wrote to, and it writes its value lines
        // between the role's start and end.
        body(stream);
    }
    // This runs only when the body returns. If the body raises, this line is skipped and the
    // guard's cleanup closes the role's element instead.
    kel_wrapper_end(stream, type);
}

// The array of a value writer around its elements, closed however the
// elements end.
template <typename Elements>
void kel_value_array(FILE *stream, const char *type, Elements elements)
{
    kel_put(stream, "    <array type=\"");
    kel_put_escaped(stream, type);
    kel_put(stream, "\">\n");
    // Registering the array's end before the elements run lets an error raised inside them close
    // the array. On a normal return, the close call below writes it.
    kel_open_element(stream, kel_value_array_end, false);
    elements();
    // This runs only when the elements return, so the array is closed once on either path.
    kel_close_element(kel_value_array_end);
}

// Arrays: a missing array or a negative count holds no elements.
int kel_element_count(const void *values, int count)
{
    // For example, values null with count 3 gives 0, and a real array with count -2 gives 0. The
    // loops call this in their conditions, so an empty or missing array still writes its array
    // start and end lines around no elements.
    return values != nullptr && count > 0 ? count : 0;
}

// These are the exact words the logical writers put in the value attribute.
const char *kel_bool_text(bool value) { return value ? "true" : "false"; }

// Whether a tolerance is added or scaled by the value is recorded as one of these two words.
const char *kel_tolerance_type(bool absolute) { return absolute ? "absolute" : "relative"; }

// "    <object type=\"string\" value = \"%s\" />\n" with the escaped value,
// or value = "NULL" for a missing one.
void kel_write_string_object(FILE *stream, const char *value)
{
    // A missing string writes the literal text NULL in place of the value and is not escaped.
    if (value == nullptr) {
        kel_put(stream, "    <object type=\"string\" value = \"NULL\" />\n");
        return;
    }
    kel_put(stream, "    <object type=\"string\" value = \"");
    kel_put_escaped(stream, value);
    kel_put(stream, "\" />\n");
}

// A text, written as its UTF-8 (the log's encoding), or value = "NULL".
void kel_write_text_object(FILE *stream, const TEXT_s *text)
{
    if (text == nullptr) {
        kel_put(stream, "    <object type=\"string\" value = \"NULL\" />\n");
        return;
    }
    kel_put(stream, "    <object type=\"string\" value = \"");
    // The text is converted to UTF-8 first, then escaped by the UTF-8 aware writer rather than the
    // plain one.
    kel_put_escaped_utf8(stream, TEXT_ask_utf8(text));
    kel_put(stream, "\" />\n");
}

} // namespace

void KEL_test_print_param_int(int value, const char *name, KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        // Ints are written with %d, so -5 appears as value = "-5".
        kel_putf(stream, "    <object type=\"int\" value = \"%d\" />\n", value);
    });
}

void KEL_test_print_param_int_array(const int *values, int count, const char *name,
                                    KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        kel_put(stream, "    <array type=\"int\">\n");
        // The count is checked on every pass. A null values pointer with a positive count
        // therefore writes no elem lines and is never dereferenced.
        for (int i = 0; i < kel_element_count(values, count); ++i)
            kel_putf(stream, "      <elem value=\"%d\"/>\n", values[i]);
        kel_put(stream, "    </array>\n");
    });
}

void KEL_test_print_param_double(double value, const char *name, KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        // %.16g writes up to 16 significant digits without trailing zeros. 0.5 is written as
        // "0.5", and 1.0/3 as "0.3333333333333333".
        kel_putf(stream, "    <object type=\"double\" value = \"%.16g\" />\n", value);
    });
}

void KEL_test_print_param_double(double value, const char *name, KEL_test_print_type_t type,
                                 double tolerance, bool absolute)
{
    kel_print_value(name, type, [&](FILE *stream) {
        // The one tolerance and its type are written as attributes of the same object line as the
        // value.
        kel_putf(stream,
                     "    <object type=\"double\" value = \"%.16g\" tolerance = \"%.16g\" "
                     "tolerance_type = \"%s\"/>\n",
                     value, tolerance, kel_tolerance_type(absolute));
    });
}

void KEL_test_print_param_double(double value, const char *name, KEL_test_print_type_t type,
                                 const char *tolerance, bool absolute)
{
    kel_print_value(name, type, [&](FILE *stream) {
        // A text tolerance is split across three writes so that it can be escaped. The value and
        // the tolerance type are still formatted numerically and as a word.
        kel_putf(stream, "    <object type=\"double\" value = \"%.16g\" tolerance = \"", value);
        kel_put_escaped(stream, tolerance);
        kel_putf(stream, "\" tolerance_type = \"%s\"/>\n", kel_tolerance_type(absolute));
    });
}

void KEL_test_print_param_double_array(const double *values, int count, const char *name,
                                       KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        // Every elem shares no tolerance. Only value attributes are written.
        kel_put(stream, "    <array type=\"double\">\n");
        for (int i = 0; i < kel_element_count(values, count); ++i)
            kel_putf(stream, "      <elem value=\"%.16g\" />\n", values[i]);
        kel_put(stream, "    </array>\n");
    });
}

void KEL_test_print_param_double_array(const double *values, int count, const char *name,
                                       KEL_test_print_type_t type, double tolerance,
                                       bool absolute)
{
    kel_print_value(name, type, [&](FILE *stream) {
        kel_put(stream, "    <array type=\"double\">\n");
        // The single tolerance and its type are repeated on each element line.
        for (int i = 0; i < kel_element_count(values, count); ++i)
            kel_putf(stream,
                         "      <elem value=\"%.16g\" tolerance = \"%.16g\" "
                         "tolerance_type = \"%s\"/>\n",
                         values[i], tolerance, kel_tolerance_type(absolute));
        kel_put(stream, "    </array>\n");
    });
}

void KEL_test_print_param_double_array(const double *values, int count, const char *name,
                                       KEL_test_print_type_t type, const double *tolerances,
                                       const bool *absolute)
{
    kel_print_value(name, type, [&](FILE *stream) {
        kel_put(stream, "    <array type=\"double\">\n");
        const int n = kel_element_count(values, count);
        // The error is raised only when there is at least one element to write. An empty or
        // missing values array with null tolerances writes an empty array silently.
        if (n > 0 && (tolerances == nullptr || absolute == nullptr)) {
            // The values are kept; only the missing tolerances are left out.
            ERROR_internal(__FILE__, __LINE__,
                           "KEL_test_print_param_double_array: %s has no %s; its elements are "
                           "written without tolerances",
                           name != nullptr ? name : "(null)",
                           tolerances == nullptr ? "tolerances" : "tolerance types");
            // This is the fallback path: plain elem lines, the same as the overload without
            // tolerances.
            for (int i = 0; i < n; ++i)
                kel_putf(stream, "      <elem value=\"%.16g\" />\n", values[i]);
        }
        // The loop condition repeats the pointer test, so it writes nothing when the fallback
        // above ran. Only one of the two loops ever writes elements. Here tolerances and absolute
        // must each hold at least n entries, read index by index with values.
        for (int i = 0; tolerances != nullptr && absolute != nullptr && i < n; ++i)
            kel_putf(stream,
                         "      <elem value=\"%.16g\" tolerance = \"%.16g\" "
                         "tolerance_type = \"%s\"/>\n",
                         values[i], tolerances[i], kel_tolerance_type(absolute[i]));
        kel_put(stream, "    </array>\n");
    });
}

void KEL_test_print_param_double_array(const double *values, int count, const char *name,
                                       KEL_test_print_type_t type, const char *tolerance,
                                       bool absolute)
{
    // The tolerance text is escaped once, before the element opens, and the same escaped string is
    // reused on every elem line.
    const std::string escaped = kel_xml_escape(tolerance);
    kel_print_value(name, type, [&](FILE *stream) {
        kel_put(stream, "    <array type=\"double\">\n");
        for (int i = 0; i < kel_element_count(values, count); ++i)
            kel_putf(stream,
                         "      <elem value=\"%.16g\" tolerance = \"%s\" "
                         "tolerance_type = \"%s\"/>\n",
                         values[i], escaped.c_str(), kel_tolerance_type(absolute));
        kel_put(stream, "    </array>\n");
    });
}

void KEL_test_print_param_logical(bool value, const char *name, KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        // Logicals are written as the words true or false, never as numbers.
        kel_putf(stream, "      <object type=\"bool\" value=\"%s\" />\n",
                     kel_bool_text(value));
    });
}

void KEL_test_print_param_logical_array(const bool *values, int count, const char *name,
                                        KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        kel_put(stream, "    <array type=\"bool\">\n");
        for (int i = 0; i < kel_element_count(values, count); ++i)
            kel_putf(stream, "      <elem value=\"%s\" />\n", kel_bool_text(values[i]));
        kel_put(stream, "    </array>\n");
    });
}

void KEL_test_print_param_string(const char *value, const char *name, KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) { kel_write_string_object(stream, value); });
}

void KEL_test_print_param_string_array(const char *const *values, int count, const char *name,
                                       KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        kel_put(stream, "    <array type=\"string\">\n");
        for (int i = 0; i < kel_element_count(values, count); ++i) {
            // A null string element is written as value="NULL", and the loop goes on with the next
            // element.
            if (values[i] == nullptr) {
                kel_put(stream, "      <elem value=\"NULL\" />\n");
                continue;
            }
            kel_put(stream, "      <elem value=\"");
            // Non-null strings are escaped before they go between the quotes.
            kel_put_escaped(stream, values[i]);
            kel_put(stream, "\" />\n");
        }
        kel_put(stream, "    </array>\n");
    });
}

void KEL_test_print_param_text(const TEXT_s *value, const char *name, KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        kel_write_text_object(stream, value);
    });
}

void KEL_test_print_param_text_array(const TEXT_s *const *values, int count, const char *name,
                                     KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        kel_put(stream, "    <array type=\"string\">\n");
        // Elements are handled like the string array: null texts become NULL, and the others are
        // converted to UTF-8 and escaped.
        for (int i = 0; i < kel_element_count(values, count); ++i) {
            if (values[i] == nullptr) {
                kel_put(stream, "    <elem value = \"NULL\" />\n");
                continue;
            }
            kel_put(stream, "    <elem value = \"");
            kel_put_escaped_utf8(stream, TEXT_ask_utf8(values[i]));
            kel_put(stream, "\" />\n");
        }
        kel_put(stream, "    </array>\n");
    });
}

void KEL_test_print_param_enum(const char *member, const char *name, KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        kel_put(stream, "    <object type=\"enum\" value = \"");
        // The member name is written as given, escaped. The numeric value of the enum does not
        // appear.
        kel_put_escaped(stream, member);
        kel_put(stream, "\" />\n");
    });
}

void KEL_test_print_param_invalid_enum(int value, const char *name, KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        // The raw integer is written with %d under its own invalid_enum type, so it cannot be
        // mistaken for a member name.
        kel_putf(stream, "    <object type=\"invalid_enum\" value = \"%d\" />\n", value);
    });
}

void KEL_test_print_param_variant(KEL_variant_s value, const char *name,
                                  KEL_test_print_type_t type)
{
    // The variant's text is asked before the role's element opens. A null answer is written as
    // NULL.
    char *text = KEL_ask_string_of_variant(&value);
    kel_print_value(name, type, [&](FILE *stream) {
        kel_put(stream, "    <object type=\"variant\" value = \"");
        kel_put_escaped(stream, text ? text : "NULL");
        kel_put(stream, "\" />\n");
    });
    // The text is released only after the whole value, role end included, has been written.
    SM_free(text);
}

void KEL_test_print_param_tag(unsigned tag, const char *name, KEL_test_print_type_t type)
{
    // Asked first: a tag the check refuses leaves nothing behind.
    const TaggedObjectTexts texts = tag != 0 ? kel_tagged_object_texts(tag) : TaggedObjectTexts{};
    kel_print_value(name, type, [&](FILE *stream) {
        // Only the indentation is written here. The tag's object start follows it on the same
        // line.
        kel_put(stream, "    ");
        // Tag 0 reaches this with default texts, because the lookup above is skipped for it.
        kel_tag_object_start(stream, tag, texts, nullptr, -1);
    });
}

void KEL_test_print_param_object(unsigned tag, const char *name, const char *class_name,
                                 KEL_test_print_type_t type)
{
    // A tag of no object that can print itself (refused by the check when
    // checks are on) is written as the tag it is: no print function is
    // handed an object of another class.
    if (tag == 0 || !kel_tag_can_be_printed(tag)) {
        // Tag 0 and any tag that cannot print itself fall back to the plain tag writer, under the
        // same name and role.
        KEL_test_print_param_tag(tag, name, type);
        return;
    }
    // The stream is unused. The class printer writes the object itself inside the role's element,
    // with -1 passed as its line.
    kel_print_value(name, type,
                    [&](FILE *) { KEL_test_print_tag_of_class(tag, class_name, name, -1); });
}

void KEL_test_print_param_tag_array(const unsigned *tags, int count, const char *name,
                                    KEL_test_print_type_t type)
{
    // Asked first: a tag the check refuses leaves nothing behind.
    std::vector<TaggedObjectTexts> texts(static_cast<std::size_t>(kel_element_count(tags, count)));
    // Zero tags keep default texts. The vector holds one entry per counted element, so a missing
    // array or negative count gives none.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (tags[i] != 0)
            texts[i] = kel_tagged_object_texts(tags[i]);
    kel_print_value(name, type, [&](FILE *stream) {
        kel_value_array(stream, "Object", [&] {
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (tags[i] == 0) {
                    // A zero tag is written as NULL with no type attribute.
                    kel_put(stream, "<elem value=\"NULL\" />\n");
                    continue;
                }
                // Each element carries the looked-up type and sid texts, both escaped.
                kel_put(stream, "<elem type=\"");
                kel_put_escaped(stream, texts[i].type.c_str());
                kel_put(stream, "\" value = \"");
                kel_put_escaped(stream, texts[i].sid.c_str());
                kel_put(stream, "\" />\n");
            }
        });
    });
}

void KEL_test_print_param_object_array(const unsigned *tags, int count, const char *name,
                                       int line, KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        kel_value_array(stream, "Object", [&] {
            for (int i = 0; i < kel_element_count(tags, count); ++i) {
                if (tags[i] == 0) {
                    kel_put(stream, "<elem value=\"NULL\" />\n");
                    continue;
                }
                // Unlike the tag array, the class name is looked up here, inside the array and
                // while writing. The caller's line is passed through to each object's printer.
                const std::string class_name = kel_tagged_object_type(tags[i]);
                KEL_test_print_tag_of_class(tags[i], class_name.c_str(), name, line);
            }
        });
    });
}

void KEL_test_print_param_ptr(void *object, const char *name, const char *class_name,
                              KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        // The pointer, possibly null, and the class name go straight to the object start writer.
        kel_ptr_object_start(stream, object, class_name, nullptr, -1);
    });
}

void KEL_test_print_param_ptr_array(void *const *objects, int count, const char *name,
                                    const char *class_name, KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        kel_put(stream, "    <array type=\"Object\">\n");
        // Null pointers are not singled out here. Each one is handed to the object start writer as
        // it is.
        for (int i = 0; i < kel_element_count(objects, count); ++i)
            kel_ptr_object_start(stream, objects[i], class_name, nullptr, -1);
        kel_put(stream, "    </array>\n");
    });
}

void KEL_test_print_param_object_ptr(void *object, const char *name, const char *class_name,
                                     KEL_test_print_type_t type)
{
    // A null object cannot reach the class printer, so it is written by the plain pointer writer.
    if (object == nullptr) {
        KEL_test_print_param_ptr(nullptr, name, class_name, type);
        return;
    }
    kel_print_value(name, type,
                    [&](FILE *) { KEL_test_print_ptr_of_class(object, class_name, name, -1); });
}

void KEL_test_print_param_object_ptr_array(void *const *objects, int count, const char *name,
                                           const char *class_name, int line,
                                           KEL_test_print_type_t type)
{
    kel_print_value(name, type, [&](FILE *stream) {
        // The array's type attribute is the caller's class name, escaped by the array writer.
        kel_value_array(stream, class_name, [&] {
            for (int i = 0; i < kel_element_count(objects, count); ++i) {
                // A null element is written as NULL and never passed to the class printer.
                if (objects[i] == nullptr) {
                    kel_put(stream, "<elem value=\"NULL\" />\n");
                    continue;
                }
                // Each non-null object is printed by its class printer with the caller's name and
                // line.
                KEL_test_print_ptr_of_class(objects[i], class_name, name, line);
            }
        });
    });
}
