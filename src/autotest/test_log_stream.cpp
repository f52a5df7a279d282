// The XML test log's stream and counters: opening and closing a log, the
// system-log fallback, comments, escaping and the value wrappers.
#include "autotest/test_log_stream.hpp"

#include <cstdarg>
#include <deque>
#include <vector>

#include "basalt/error.h"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

// Main-thread state of the writer. The counters are not reset when a log is
// opened or closed: a print that spans a log change keeps its numbering.
struct TestLogState {
    FILE *stream = nullptr; // the log file, the system log, or none
    int print_version = 0;
    std::deque<int> output_counters;
};

TestLogState &kel_state()
{
    static TestLogState state;
    return state;
}

bool kel_is_log_file(FILE *stream)
{
    return stream != nullptr && stream != ERROR_ask_system_log_stream();
}

} // namespace

FILE *kel_test_log_stream()
{
    TestLogState &state = kel_state();
    if (state.stream == nullptr)
        state.stream = ERROR_ask_system_log_stream();
    return state.stream;
}

void kel_push_output_counter() { kel_state().output_counters.push_back(0); }

void kel_pop_output_counter()
{
    std::deque<int> &counters = kel_state().output_counters;
    if (!counters.empty())
        counters.pop_back();
}

int kel_next_output_number()
{
    std::deque<int> &counters = kel_state().output_counters;
    if (counters.empty())
        counters.push_back(0);
    return ++counters.back();
}

std::string kel_xml_escape(const char *text)
{
    std::string out;
    if (text == nullptr)
        return out;
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += *p; break;
        }
    }
    return out;
}

void kel_put(FILE *stream, const char *literal) { std::fputs(literal ? literal : "", stream); }

void kel_put_escaped(FILE *stream, const char *text)
{
    std::fputs(kel_xml_escape(text).c_str(), stream);
}

void kel_wrapper_start(FILE *stream, const char *name, KEL_test_print_type_t type)
{
    switch (type) {
    case KEL_TEST_PRINT_RESULT:
        kel_put(stream, "  <result>\n");
        break;
    case KEL_TEST_PRINT_OUTPUT:
        kel_put(stream, "  <output name=\"");
        kel_put_escaped(stream, name);
        std::fprintf(stream, "\" number=\"%d\">\n", kel_next_output_number());
        break;
    case KEL_TEST_PRINT_ELEMENT:
    case KEL_TEST_PRINT_ARRAY_ELEMENT:
        kel_put(stream, "  <elem name=\"");
        kel_put_escaped(stream, name);
        kel_put(stream, "\">\n");
        break;
    default:
        kel_put(stream, "<param_error name=\"");
        kel_put_escaped(stream, name);
        std::fprintf(stream, "\" code=\"%d\" />\n", static_cast<int>(type));
        break;
    }
}

void kel_wrapper_end(FILE *stream, KEL_test_print_type_t type)
{
    switch (type) {
    case KEL_TEST_PRINT_RESULT: kel_put(stream, "  </result>\n"); break;
    case KEL_TEST_PRINT_OUTPUT: kel_put(stream, "  </output>\n"); break;
    case KEL_TEST_PRINT_ELEMENT:
    case KEL_TEST_PRINT_ARRAY_ELEMENT: kel_put(stream, "  </elem>\n"); break;
    default: std::fprintf(stream, "<param_error code=\"%d\" />\n", static_cast<int>(type)); break;
    }
}

void kel_write_comment(FILE *stream, const char *text)
{
    // A comment may not hold "--": a blank goes between two dashes, which
    // also keeps a trailing dash away from the closing "-->".
    std::string body;
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '-' && !body.empty() && body.back() == '-')
            body += ' ';
        body += *p;
    }
    kel_put(stream, "<!-- ");
    kel_put(stream, body.c_str());
    kel_put(stream, " -->\n");
}

} // namespace internal
} // namespace Kel
} // namespace Orv

using namespace Orv::Kel::internal;

void KEL_test_set_output_file(const char *path, int version)
{
    KEL_test_close_output_file();
    TestLogState &state = kel_state();
    state.stream = path ? std::fopen(path, "w") : nullptr;
    if (state.stream == nullptr)
        ERROR_raise(__FILE__, __LINE__, 3520033, "Cannot open %s", path ? path : "(null)");
    state.print_version = version;
    kel_write_log_head(state.stream);
}

void KEL_test_close_output_file(void)
{
    TestLogState &state = kel_state();
    if (!kel_is_log_file(state.stream))
        return;
    kel_put(state.stream, "</document>\n");
    std::fclose(state.stream);
    state.stream = nullptr;
    state.print_version = 0;
}

bool KEL_test_is_printing() { return kel_state().stream != nullptr; }

bool KEL_IsAutotestXMLStreamActive() { return KEL_test_is_printing(); }

int KEL_get_test_print_version() { return kel_state().print_version; }

void KEL_test_print_xml_comment(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, fmt ? fmt : "", measure);
    va_end(measure);
    std::vector<char> text(length > 0 ? length + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), fmt, args);
    va_end(args);
    kel_write_comment(kel_test_log_stream(), text.data());
}
