// The XML test log's stream and counters: opening and closing a log, the
// system-log fallback, comments, escaping and the value wrappers.
#include "autotest/test_log_stream.hpp"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "basalt/error.h"
#include "basalt/text.h"
#include "engine/call/c_entry_guard.hpp"
#include "engine/journal/journal_encoding.hpp"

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

namespace {

// XML 1.0 carries tab, line feed, carriage return and the characters from
// U+0020 on, except the surrogates, U+FFFE and U+FFFF.
bool xml_carries(std::uint32_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    return !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF;
}

// Markup characters become entities in names and values; a comment keeps
// them as they are (an entity there would be read as its letters).
void escape_utf8(std::string &out, const char *text, bool markup = true)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *end = p + std::strlen(text);
    char buffer[16];
    while (p < end) {
        const unsigned char *start = p;
        const std::uint32_t c = kel_utf8_next(p, end);
        if (*start >= 0x80 && p - start == 1) {
            // A byte that is neither UTF-8 nor in the locale's character set.
            std::snprintf(buffer, sizeof buffer, "\\x%02x", *start);
            out += buffer;
            continue;
        }
        switch (markup ? c : 0) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            if (xml_carries(c)) {
                out.append(reinterpret_cast<const char *>(start), static_cast<size_t>(p - start));
            } else {
                // Visible, and the same for the same value in every log.
                std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                out += buffer;
            }
            break;
        }
    }
}

// The log is UTF-8 whatever the locale: a locale string is converted
// before it is escaped.
void escape_locale(std::string &out, const char *text, bool markup)
{
    if (text == nullptr)
        return;
    TEXT_s *utf8 = TEXT_init_string_quiet(text);
    escape_utf8(out, utf8 != nullptr ? TEXT_ask_utf8(utf8) : text, markup);
    TEXT_free(utf8);
}

} // namespace

std::string kel_xml_escape_utf8(const char *text)
{
    std::string out;
    if (text != nullptr)
        escape_utf8(out, text);
    return out;
}

std::string kel_xml_escape(const char *text)
{
    std::string out;
    escape_locale(out, text, true);
    return out;
}

void kel_put(FILE *stream, const char *literal) { std::fputs(literal ? literal : "", stream); }

void kel_put_escaped(FILE *stream, const char *text)
{
    std::fputs(kel_xml_escape(text).c_str(), stream);
}

void kel_put_escaped_utf8(FILE *stream, const char *text)
{
    std::fputs(kel_xml_escape_utf8(text).c_str(), stream);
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
    // A comment carries what a value carries (UTF-8 whatever the locale,
    // the same visible escapes), and may not hold "--": a blank goes between
    // two dashes, which also keeps a trailing dash away from the closing "-->".
    std::string carried;
    escape_locale(carried, text, false);
    std::string body;
    for (char c : carried) {
        if (c == '-' && !body.empty() && body.back() == '-')
            body += ' ';
        body += c;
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
    // Documented to raise 3520033 for a log that cannot be created: its
    // callers are C++ (the bindings turn the error into a status).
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
    kel_c_entry(
        "KEL_test_close_output_file",
        [&] {
            TestLogState &state = kel_state();
            if (!kel_is_log_file(state.stream))
                return;
            kel_put(state.stream, "</document>\n");
            std::fclose(state.stream);
            state.stream = nullptr;
            state.print_version = 0;
        },
        [](int) {});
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
