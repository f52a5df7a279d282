// The comparison of a new XML test log with its master log: the nodes of the
// two parsed logs, the attribute lookups, the reports written to the system
// log, and the rules that decide whether two nodes match.
#ifndef KELCORE_SRC_AUTOTEST_TEST_LOG_COMPARE_HPP
#define KELCORE_SRC_AUTOTEST_TEST_LOG_COMPARE_HPP

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "basalt/zyxml.h"
#include "kelcore/export.h"

namespace Orv {
namespace Kel {
namespace internal {

// ---- the parsed logs ----

// One parsed log. The rules compare texts as the bytes the log holds, not
// as its declaration says to read them: a master written before the
// declaration named the encoding the bytes are really in still matches a
// new log that names it. The parser reads a log declared as Latin-1 byte by
// byte into code points below 256, which give back those bytes.
class LogDocument {
public:
    explicit LogDocument(bool latin1) : m_latin1(latin1) {}
    LogDocument(const LogDocument &) = delete;
    LogDocument &operator=(const LogDocument &) = delete;

    // A text of this log's parser as the bytes of the log (null stays null).
    const char *text(const char *parsed) const;

private:
    bool m_latin1;
    mutable std::unordered_map<const char *, std::string> m_bytes;
};

// Whether an encoding name of an XML declaration names Latin-1.
bool kel_is_latin1_name(const std::string &name);

// A node of one of the two logs.
struct LogNode {
    ZYXML_node_t *node = nullptr;
    const LogDocument *document = nullptr;

    bool operator==(const LogNode &other) const { return node == other.node; }
    bool operator!=(const LogNode &other) const { return node != other.node; }
};

struct LogAttribute {
    const char *name;
    const char *value;
};

const char *kel_node_name(LogNode node);
bool kel_node_is(LogNode node, const char *name);
// The parent element; a node without one gives a node whose node is null.
LogNode kel_parent(LogNode node);
// Element children in document order (text, comments and the like skipped).
std::vector<LogNode> kel_element_children(LogNode node);

// The element children of a node read one by one in document order, through
// the parser's list of the node's children: nothing is copied.
class ElementCursor {
public:
    explicit ElementCursor(LogNode node);
    ~ElementCursor();
    ElementCursor(const ElementCursor &) = delete;
    ElementCursor &operator=(const ElementCursor &) = delete;

    // The next element child; after the last, a node whose node is null.
    LogNode next();

private:
    const LogDocument *m_document;
    ZYXML_child_list_t *m_list;
    int m_count;
    int m_at = 0;
};

int kel_element_count(LogNode node);

// A list of nodes lent to one step of the walk. Lists given back are kept
// for the next step, so that a comparison under way allocates none.
class ScratchNodes {
public:
    ScratchNodes();
    ~ScratchNodes();
    ScratchNodes(const ScratchNodes &) = delete;
    ScratchNodes &operator=(const ScratchNodes &) = delete;

    std::vector<LogNode> &operator*() { return *m_nodes; }
    std::vector<LogNode> *operator->() { return m_nodes; }

private:
    std::vector<LogNode> *m_nodes;
};
std::vector<LogAttribute> kel_attributes(LogNode node);

// ---- attribute lookups ----

// Both absent, or both present and identical byte for byte.
bool kel_texts_equal(const char *a, const char *b);
bool kel_text_begins(const char *text, const char *prefix);
// atoi without its undefined overflow: out-of-range numbers are clamped.
int kel_atoi(const char *text);

// The value of the node's first attribute of that name, or null; a required
// one that is missing is a parse error.
const char *kel_attribute(LogNode node, const char *name, bool required);
// The attribute of the node's first element child of that name.
const char *kel_child_attribute(LogNode node, const char *child, const char *name, bool required);
// The variable name of an "object" node's (last) context, null when empty.
const char *kel_context_variable(LogNode node);
// The line number of an "object" node's (last) context, 0 without one.
int kel_context_line(LogNode node);

// ---- reports ----

// Whether differences, extra and missing children were reported: clear when
// a comparison starts and when it ends.
struct CompareFlags {
    bool differences = false;
    bool extra = false;
    bool missing = false;
};
CompareFlags &kel_compare_flags();

// printf into a string; the format is always a literal of the caller.
std::string kel_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// "\nNodes differ : <reason>\n".
std::string kel_differ_reason(const std::string &reason);
// "\nNodes differ : original value <vm>, new value <vn>\n"; a value that is
// not there (null) is shown as "(none)".
std::string kel_differ_values(const char *vm, const char *vn);

void kel_write_path(LogNode node);
void kel_report_difference(LogNode master, LogNode fresh, const std::string &text);
void kel_report_node_error(LogNode fresh, const std::string &message);
// Reports the node and raises 3520033 "Error parsing XML file".
[[noreturn]] void kel_report_parse_error(LogNode node, const std::string &message);
void kel_report_missing(LogNode master, const std::vector<LogNode> &children);
void kel_report_extra(LogNode master, const std::vector<LogNode> &children);

// ---- the walk and the rules ----

void kel_test_compare_nodes(LogNode master, LogNode fresh);
// Two elements the writer emits outside an object (methods, values, structs,
// arrays, custom data, errors), each by the rule of its element name; an
// element no rule knows is a parse error.
void kel_test_compare_elements(LogNode master, LogNode fresh);
// Whether an element outside objects is one that rule reads.
bool kel_is_element_outside_objects(LogNode node);
void kel_test_compare_objects(LogNode master, LogNode fresh, const char *array_type);
void kel_test_compare_methods(LogNode master, LogNode fresh);
void kel_test_compare_results(LogNode master, LogNode fresh);
void kel_test_compare_arrays(LogNode master, LogNode fresh);
void kel_test_compare_structs(LogNode master, LogNode fresh);
// Whether two double values match; their nodes give the tolerances.
bool kel_test_compare_doubles(LogNode master, const char *vm, LogNode fresh, const char *vn);
// Whether two values of a type other than "double" match (master node for
// the tolerance of six-number values).
bool kel_test_values_match(const char *type, LogNode master, const char *vm, const char *vn);

// ---- values as text ----

// A number read like "%lf" (leading white space skipped); false when nothing
// converts.
bool kel_scan_double(const char *text, double *value, const char **end = nullptr);
// A decimal number after leading white space: optional sign, digits with an
// optional point and fraction, an optional exponent; no hexadecimal,
// infinity or NaN forms, and the value must be finite. *end is where it
// stops.
bool kel_read_decimal(const char *text, double *value, const char **end);
// Six numbers read like "%lf %lf %lf %lf %lf %lf".
bool kel_scan_six_numbers(const char *text, double values[6]);
KEL_INTERNAL double kel_tolerance_floor(double value, double tolerance);
KEL_INTERNAL bool kel_numbers_match(double a, double b, double tolerance, bool absolute);
KEL_INTERNAL bool kel_string_values_match(const char *vm, const char *vn);
// Two variant values by what they hold: numbers by the number match with
// the tolerance, strings by the string rule, logicals exactly, arrays
// element by element, objects by their class.
KEL_INTERNAL bool kel_variant_values_match(const char *vm, const char *vn, double tolerance,
                                           bool absolute);
KEL_INTERNAL bool kel_is_parameter_text(const char *text);
KEL_INTERNAL bool kel_is_sys_field_text(const char *text);
KEL_INTERNAL bool kel_is_measurement_text(const char *text);

// ---- the logs read ----

// Refuses, before either is read, logs that are not regular files: raises
// 3520033 "could not open <log>".
void kel_check_logs(const char *master, const char *newlog);
// The encoding the log's XML declaration names ("" when it names none). A
// log that cannot be opened or read raises 3520033.
std::string kel_declared_encoding(const char *log);

} // namespace internal
} // namespace Kel
} // namespace Orv

#endif
