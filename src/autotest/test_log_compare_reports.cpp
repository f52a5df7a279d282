// What the comparison of two test logs writes to the system log: nodes as
// lines that carry their line numbers in their logs, their chains and paths, and the
// reports of differences, node errors, parse errors and missing or extra
// children. Texts from the logs are always arguments, never formats.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "autotest/test_log_compare.hpp"
#include "basalt/error.h"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

const std::string kel_report_rule(89, '=');

void kel_write_rule() {
    ERROR_lprintf("%s\n", kel_report_rule.c_str());
}

// "<name attr="value" ... xml_line_number="<line>" />" at the indentation,
// the line being where the node's start tag ends in its log (unless the log
// gives the node a line number of its own); an object's context elements
// follow on lines of their own, one column further in.
void kel_write_node_line(LogNode node, int indent, bool line_end) {
    ERROR_lprintf("%*s<%s ", indent, "", kel_node_name(node));
    for (const LogAttribute &attribute : kel_attributes(node))
        ERROR_lprintf("%s=\"%s\" ", attribute.name, attribute.value);
    const long line = pvtbl_zyxml.node_line(node.node);
    if (line > 0 && kel_attribute(node, "xml_line_number", false) == nullptr)
        ERROR_lprintf("xml_line_number=\"%ld\" ", line);
    ERROR_lprintf("%s", line_end ? "/>\n" : "/>");
    if (kel_node_is(node, "object"))
        for (const LogNode &child : kel_element_children(node))
            if (kel_node_is(child, "context"))
                kel_write_node_line(child, indent + 1, true);
}

// The node and its ancestors below the "document" element, topmost first.
// The document element itself is its own chain.
std::vector<LogNode> kel_chain(LogNode node) {
    std::vector<LogNode> chain{node};
    for (LogNode up = kel_parent(node); up.node != nullptr && !kel_node_is(up, "document");
         up = kel_parent(up))
        chain.insert(chain.begin(), up);
    return chain;
}

// The lines of a chain's ancestors, leaving out the node at its end.
void kel_write_ancestors(const std::vector<LogNode> &chain) {
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        kel_write_node_line(chain[i], static_cast<int>(2 * i), true);
}

void kel_differences_banner() {
    CompareFlags &flags = kel_compare_flags();
    if (flags.differences)
        return;
    flags.differences = true;
    kel_write_rule();
    ERROR_lprintf("Differences found in XML comparison\n");
    kel_write_rule();
}

} // namespace

CompareFlags &kel_compare_flags() {
    static CompareFlags flags;
    return flags;
}

std::string kel_format(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&text[0], text.size(), fmt, args);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    return text;
}

std::string kel_differ_reason(const std::string &reason) {
    return "\nNodes differ : " + reason + "\n";
}

std::string kel_differ_values(const char *vm, const char *vn) {
    return kel_format("\nNodes differ : original value %s, new value %s\n", vm ? vm : "(none)",
                      vn ? vn : "(none)");
}

void kel_write_path(LogNode node) {
    const std::vector<LogNode> chain = kel_chain(node);
    for (std::size_t i = 0; i < chain.size(); ++i)
        kel_write_node_line(chain[i], static_cast<int>(2 * i), true);
    const int child_indent = static_cast<int>(2 * chain.size());
    for (const LogNode &child : kel_element_children(node))
        kel_write_node_line(child, child_indent, true);
}

void kel_report_difference(LogNode master, LogNode fresh, const std::string &text) {
    kel_differences_banner();
    ERROR_lprintf("%s", text.c_str());
    ERROR_lprintf("Difference: (line numbers are in the new file)\n");
    const std::vector<LogNode> fresh_chain = kel_chain(fresh);
    kel_write_ancestors(fresh_chain);
    kel_write_node_line(master, static_cast<int>(2 * fresh_chain.size() - 2), false);
    ERROR_lprintf(" *** changed to *** ");
    kel_write_node_line(fresh, 0, true);
    kel_write_ancestors(kel_chain(master));
}

void kel_report_node_error(LogNode fresh, const std::string &message) {
    kel_differences_banner();
    ERROR_lprintf("\nNODE ERROR: %s\nFrom log file:\n", message.c_str());
    kel_write_path(fresh);
}

void kel_report_parse_error(LogNode node, const std::string &message) {
    ERROR_lprintf("\nNODE ERROR: %s\n", message.c_str());
    kel_write_path(node);
    ERROR_raise(__FILE__, __LINE__, 3520033, "Error parsing XML file");
}

namespace {

// The missing or extra children of one master node: the banner once per
// comparison, then the master node and each child.
void kel_report_children(bool *reported, const char *title, LogNode master,
                         const char *child_heading, const std::vector<LogNode> &children) {
    if (!*reported) {
        *reported = true;
        kel_write_rule();
        ERROR_lprintf("%s", title);
        kel_write_rule();
    }
    ERROR_lprintf("Original node from master file:\n");
    kel_write_path(master);
    for (const LogNode &child : children) {
        ERROR_lprintf("%s", child_heading);
        kel_write_path(child);
    }
}

} // namespace

void kel_report_missing(LogNode master, const std::vector<LogNode> &children) {
    kel_report_children(&kel_compare_flags().missing,
                        "Child nodes from master XML file are missing in the log XML file\n",
                        master, "From master file:\n", children);
}

void kel_report_extra(LogNode master, const std::vector<LogNode> &children) {
    kel_report_children(&kel_compare_flags().extra, "Extra child nodes found in XML comparison\n",
                        master, "From new file:\n", children);
}

} // namespace internal
} // namespace Kel
} // namespace Orv
