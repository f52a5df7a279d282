// The XML test log's stream and counters: opening and closing a log, the
// system-log fallback, comments, escaping and the value wrappers.
#include "autotest/test_log_stream.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "basalt/error.h"
#include "basalt/replacement_file.hpp"
#include "basalt/text.h"
#include "basalt/zyxml.h"
#include "basalt/threading.hpp"
#include "engine/call/c_entry_guard.hpp"
#include "engine/journal/journal_encoding.hpp"
#include "engine/journal/journal_exit_gate.hpp"
#include "engine/journal/journal_file.hpp"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

// Main-thread state of the writer. The counters are not reset when a log is
// opened or closed: a print that spans a log change keeps its numbering.
struct OpenElement {
    const char *closing;
    bool output_scope;
    bool left_out; // written to the stream that keeps nothing
};

struct TestLogState {
    FILE *stream = nullptr; // the log file, the system log, or none
    int print_version = 0;
    std::deque<int> output_counters;
    std::vector<OpenElement> open_elements;
    std::string path; // of the open log file
    // The earlier file at the path was emptied to be written in place: a
    // log that cannot be written whole leaves neither text.
    bool earlier_text_lost = false;
    // The length of the log file when no element was open last: whole up to
    // an element of the document. Kept by the main thread, read by an exit
    // handler on another thread that must leave the log as a kill would.
    std::atomic<off_t> whole_bytes{0};
    // Set by every write of the log's text and cleared where a piece of it
    // (a start, an end, a value, a comment) is written whole: an exit that
    // finds it set came in the middle of a piece. Read on the same thread,
    // by an exit made from a signal handler.
    volatile std::sig_atomic_t piece_under_way = 0;
    // The process that opened the log file: a child forked from it inherits
    // the stream but not the file, which it never writes or ends.
    pid_t owner = 0;
    FILE *inherited = nullptr; // the parent's stream, kept, never used
    bool fork_handled = false;
};

// Made on first use and never destroyed: the handler that closes an open
// log at process exit runs after the static objects made since it was
// registered are gone.
TestLogState &kel_state()
{
    static TestLogState *state = new TestLogState;
    return *state;
}

bool kel_is_log_file(FILE *stream)
{
    return stream != nullptr && stream != ERROR_ask_system_log_stream();
}

// Called each time a piece of the log is written whole.
void kel_mark_piece_written() { kel_state().piece_under_way = 0; }

// In a process that did not open the log (a forked child): the stream is
// let go without a byte of it written, the parent's text still buffered
// included, and no log is open here.
void kel_let_go_of_inherited_log()
{
    TestLogState &state = kel_state();
    if (!kel_is_log_file(state.stream))
        return;
    __fpurge(state.stream);
    state.inherited = state.stream;
    state.stream = nullptr;
    state.print_version = 0;
    state.open_elements.clear();
}

ssize_t kel_keep_nothing(void *, const char *, size_t size)
{
    return static_cast<ssize_t>(size);
}

// Where an element left out of the log, and all inside it, is written.
FILE *kel_left_out_stream()
{
    static FILE *const stream = [] {
        FILE *made = fopencookie(nullptr, "w", {nullptr, kel_keep_nothing, nullptr, nullptr});
        return made != nullptr ? made : std::fopen("/dev/null", "w");
    }();
    return stream;
}

} // namespace

FILE *kel_test_log_stream()
{
    // Every write of the log starts here: once an exit on another thread
    // has taken the files, the main thread stops here for good, between two
    // writes, with every element it began noted as open.
    kel_stop_calls_after_exit();
    TestLogState &state = kel_state();
    if (state.stream == nullptr)
        state.stream = ERROR_ask_system_log_stream();
    if (kel_writing_left_out())
        return kel_left_out_stream();
    return state.stream;
}

bool kel_writing_left_out()
{
    const std::vector<OpenElement> &open = kel_state().open_elements;
    return !open.empty() && open.back().left_out;
}

FILE *kel_element_start_stream(const char *kind, const char *name)
{
    FILE *const stream = kel_test_log_stream();
    if (stream == kel_left_out_stream() || kel_open_depth() < kel_max_open_depth)
        return stream;
    ERROR_note(__FILE__, __LINE__,
               "%s %s not printed: elements nested in the test log deeper than %zu\n", kind,
               name != nullptr ? name : "", kel_max_open_depth);
    return kel_left_out_stream();
}

const char kel_method_end[] = "</method>\n";
const char kel_object_end[] = "</object>\n\n";
const char kel_array_end[] = "   </array>\n";
const char kel_struct_end[] = "   </struct>\n";
const char kel_value_array_end[] = "    </array>\n";

namespace {

const char kel_result_end[] = "  </result>\n";
const char kel_output_end[] = "  </output>\n";
const char kel_elem_end[] = "  </elem>\n";

} // namespace

void kel_open_element(FILE *stream, const char *closing, bool output_scope)
{
    TestLogState &state = kel_state();
    state.open_elements.push_back(
        OpenElement{closing, output_scope, stream == kel_left_out_stream()});
    if (output_scope)
        state.output_counters.push_back(0);
    kel_mark_piece_written();
}

namespace {

// Writes the innermost element's closing text where its start went (the
// stream that keeps nothing for an element left out) and takes it off.
FILE *kel_end_innermost()
{
    FILE *const stream = kel_test_log_stream();
    std::vector<OpenElement> &open = kel_state().open_elements;
    const OpenElement element = open.back();
    open.pop_back();
    kel_put(stream, element.closing);
    kel_mark_piece_written();
    if (element.output_scope)
        kel_pop_output_counter();
    return stream;
}

} // namespace

FILE *kel_close_element(const char *closing)
{
    const std::vector<OpenElement> &open = kel_state().open_elements;
    if (open.empty() || std::strcmp(open.back().closing, closing) != 0)
        return nullptr;
    return kel_end_innermost();
}

std::size_t kel_open_depth() { return kel_state().open_elements.size(); }

void kel_close_elements_to(std::size_t depth)
{
    const std::vector<OpenElement> &open = kel_state().open_elements;
    if (open.size() <= depth)
        return;
    while (open.size() > depth)
        kel_end_innermost();
    kel_flush_at_top_level(kel_test_log_stream());
}

void kel_flush_at_top_level(FILE *stream)
{
    TestLogState &state = kel_state();
    if (!state.open_elements.empty()) {
        kel_mark_piece_written();
        return;
    }
    // A flush interrupted half-way would be written again by the next one.
    state.piece_under_way = 1;
    std::fflush(stream);
    kel_mark_piece_written();
    if (kel_is_log_file(stream))
        state.whole_bytes.store(ftello(stream), std::memory_order_relaxed);
}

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
// them as they are (an entity there would be read as its letters). A value
// longer than the comparison reads (ZYXML_MAX_VALUE_BYTES once escaped) is
// cut after its last whole character that fits, with a note.
void escape_utf8(std::string &out, const char *text, bool markup = true)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *end = p + std::strlen(text);
    const unsigned char *const first = p;
    const std::size_t base = out.size();
    char buffer[16];
    while (p < end) {
        if (markup && out.size() - base > ZYXML_MAX_VALUE_BYTES - 16) {
            ERROR_note(__FILE__, __LINE__,
                       "A value of %zu bytes is cut to the first %zu bytes of its text in the "
                       "test log, which holds values up to %d bytes\n",
                       static_cast<std::size_t>(end - first), static_cast<std::size_t>(p - first),
                       static_cast<int>(ZYXML_MAX_VALUE_BYTES));
            break;
        }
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
        // A parser reads a raw tab, line feed or carriage return inside an
        // attribute value as a blank: as references they read back as
        // written, so a changed line break is a changed value.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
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

void kel_put(FILE *stream, const char *literal)
{
    kel_state().piece_under_way = 1;
    std::fputs(literal ? literal : "", stream);
}

void kel_putf(FILE *stream, const char *format, ...)
{
    kel_state().piece_under_way = 1;
    va_list args;
    va_start(args, format);
    std::vfprintf(stream, format, args);
    va_end(args);
}

void kel_put_escaped(FILE *stream, const char *text)
{
    const std::string escaped = kel_xml_escape(text);
    kel_state().piece_under_way = 1;
    std::fputs(escaped.c_str(), stream);
}

void kel_put_escaped_utf8(FILE *stream, const char *text)
{
    const std::string escaped = kel_xml_escape_utf8(text);
    kel_state().piece_under_way = 1;
    std::fputs(escaped.c_str(), stream);
}

void kel_wrapper_start(FILE *stream, const char *name, KEL_test_print_type_t type)
{
    switch (type) {
    case KEL_TEST_PRINT_RESULT:
        kel_put(stream, "  <result>\n");
        kel_open_element(stream, kel_result_end, false);
        break;
    case KEL_TEST_PRINT_OUTPUT:
        kel_put(stream, "  <output name=\"");
        kel_put_escaped(stream, name);
        kel_putf(stream, "\" number=\"%d\">\n", kel_next_output_number());
        kel_open_element(stream, kel_output_end, false);
        break;
    case KEL_TEST_PRINT_ELEMENT:
    case KEL_TEST_PRINT_ARRAY_ELEMENT:
        kel_put(stream, "  <elem name=\"");
        kel_put_escaped(stream, name);
        kel_put(stream, "\">\n");
        kel_open_element(stream, kel_elem_end, false);
        break;
    default:
        kel_put(stream, "<param_error name=\"");
        kel_put_escaped(stream, name);
        kel_putf(stream, "\" code=\"%d\" />\n", static_cast<int>(type));
        break;
    }
}

void kel_wrapper_end(FILE *stream, KEL_test_print_type_t type)
{
    switch (type) {
    case KEL_TEST_PRINT_RESULT: kel_close_element(kel_result_end); break;
    case KEL_TEST_PRINT_OUTPUT: kel_close_element(kel_output_end); break;
    case KEL_TEST_PRINT_ELEMENT:
    case KEL_TEST_PRINT_ARRAY_ELEMENT: kel_close_element(kel_elem_end); break;
    default: kel_putf(stream, "<param_error code=\"%d\" />\n", static_cast<int>(type)); break;
    }
    kel_flush_at_top_level(stream);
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

void kel_leave_test_log_at_exit(const char *why)
{
    TestLogState &state = kel_state();
    FILE *const stream = state.stream;
    if (!kel_is_log_file(stream) || state.owner != getpid())
        return;
    // Under the stream's lock no write of another thread is under way (the
    // lock is this thread's own when its exit interrupted a write). The
    // text of the print under way goes.
    flockfile(stream);
    const bool left = Orv::System::LeaveAsKilled(
        stream, state.whole_bytes.load(std::memory_order_relaxed));
    funlockfile(stream);
    ERROR_note(__FILE__, __LINE__, "Test log %s left without its end: the process ended %s%s",
               state.path.c_str(), why, left ? "" : "; the print under way could not be cut off");
}

bool kel_test_log_cut_mid_piece()
{
    TestLogState &state = kel_state();
    return kel_is_log_file(state.stream) && state.owner == getpid() &&
           state.piece_under_way != 0;
}

bool kel_take_test_log_at_exit()
{
    TestLogState &state = kel_state();
    if (!kel_is_log_file(state.stream) || state.owner != getpid() ||
        Orv::System::Threading::Thread::IsMainThread() || state.open_elements.empty() ||
        kel_main_thread_stopped_for_exit())
        return true;
    kel_leave_test_log_at_exit(kLeftByAnotherThread);
    return false;
}

} // namespace internal
} // namespace Kel
} // namespace Orv

using namespace Orv::Kel::internal;

void KEL_test_set_output_file(const char *path, int version)
{
    // Documented to raise 3520033 for a log that cannot be created: its
    // callers are C++ (the bindings turn the error into a status).
    TestLogState &state = kel_state();
    const char *refused = nullptr;
    if (kel_is_log_file(state.stream) && state.owner == getpid() && !kel_may_end_files_here())
        refused = "the log open now is closed on the main thread, which prints it";
    else if (kel_files_taken_at_exit())
        refused = "the process is ending, and its test log was closed";
    if (refused != nullptr) {
        ERROR_note(__FILE__, __LINE__, "Test log %s not opened: %s", path ? path : "(null)",
                   refused);
        ERROR_raise(__FILE__, __LINE__, 3520033, "Cannot open %s", path ? path : "(null)");
    }
    KEL_test_close_output_file();
    // A log that cannot be opened leaves no stream, not even a system-log
    // fallback chosen before.
    state.stream = nullptr;
    // The log is made beside its name and put in place once its head is
    // written: an earlier log of that name stays whole when the new one
    // cannot even start, and a link planted at the name is replaced, never
    // followed. From then on it grows in place, so what reached the file
    // survives a crash; an exit closes it whole.
    Orv::System::ReplacementFile file(path);
    if (file.Stream() != nullptr)
        kel_write_log_head(file.Stream());
    if (!file.Commit(true)) {
        // An earlier log written in place is spoilt: a failed write.
        const char *step = file.InPlace() ? "written" : "opened";
        ERROR_note(__FILE__, __LINE__, "Test log %s could not be %s: %s%s",
                   path ? path : "(null)", step, file.Failure().c_str(),
                   file.EarlierTextLost() ? "; its earlier text is lost" : "");
        ERROR_raise(__FILE__, __LINE__, 3520033, "Cannot %s %s", file.InPlace() ? "write" : "open",
                    path ? path : "(null)");
    }
    state.stream = file.Release();
    state.whole_bytes.store(ftello(state.stream), std::memory_order_relaxed);
    state.piece_under_way = 0;
    state.path = path;
    state.earlier_text_lost = file.EarlierTextLost();
    state.owner = getpid();
    state.print_version = version;
    state.open_elements.clear();
    if (!state.fork_handled)
        state.fork_handled = pthread_atfork(nullptr, nullptr, kel_let_go_of_inherited_log) == 0;
    kel_close_files_at_exit();
}

void KEL_test_close_output_file(void)
{
    // A log that could not be written whole raises 3520033 as one that
    // could not be started does: its callers are C++.
    std::string failed_path;
    kel_c_entry(
        "KEL_test_close_output_file",
        [&] {
            // Once an exit on another thread has taken the log, the main
            // thread stops here: the exit handler closes it.
            kel_stop_calls_after_exit();
            TestLogState &state = kel_state();
            if (kel_is_log_file(state.stream) && state.owner != getpid())
                kel_let_go_of_inherited_log();
            if (!kel_is_log_file(state.stream))
                return;
            if (!kel_may_end_files_here()) {
                // The main thread may be in the middle of an element.
                ERROR_note(__FILE__, __LINE__,
                           "Test log %s not closed: it is closed on the main thread, which "
                           "prints it; at the end of the process the library closes it",
                           state.path.c_str());
                return;
            }
            // A print cut short (a host that exits inside a print function,
            // or closes the log after one raised) left elements open: they
            // are closed, innermost first, so that the log stays well-formed.
            if (!state.open_elements.empty()) {
                ERROR_note(__FILE__, __LINE__,
                           "Test log %s is closed with %zu elements open; they are closed first",
                           state.path.c_str(), state.open_elements.size());
                kel_close_elements_to(0);
            }
            FILE *const stream = state.stream;
            state.stream = nullptr;
            state.print_version = 0;
            // Every write of the log ends up in the stream's error flag.
            kel_put(stream, "</document>\n");
            std::string failure;
            if (std::fflush(stream) != 0)
                failure = std::strerror(errno);
            else if (std::ferror(stream) != 0)
                failure = "a write failed";
            if (std::fclose(stream) != 0 && failure.empty())
                failure = std::strerror(errno);
            if (failure.empty())
                return;
            ERROR_note(__FILE__, __LINE__, "Test log %s could not be written: %s%s",
                       state.path.c_str(), failure.c_str(),
                       state.earlier_text_lost ? "; its earlier text is lost" : "");
            failed_path = state.path;
        },
        [](int) {});
    if (!failed_path.empty())
        ERROR_raise(__FILE__, __LINE__, 3520033, "Cannot write %s", failed_path.c_str());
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
    const int length = fmt != nullptr ? std::vsnprintf(nullptr, 0, fmt, measure) : 0;
    va_end(measure);
    std::vector<char> text(length > 0 ? length + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), fmt, args);
    va_end(args);
    FILE *const stream = kel_test_log_stream();
    kel_write_comment(stream, text.data());
    kel_flush_at_top_level(stream);
}
