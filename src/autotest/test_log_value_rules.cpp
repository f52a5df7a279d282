// The rules by which a node of the new test log matches its node of the
// master log: objects, methods, results, arrays, structs and single values.
// They tolerate what legitimately changes between a recording and its
// replay (handles, identities, generated ids, small numeric differences).
//
// Where a node of the new log is looked for among several, each one is
// matched at most once, in document order: two equal children of the master
// meet two children of the new log, never the same one twice.
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "autotest/test_log_compare.hpp"
#include "basalt/error.h"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

const double kel_default_tolerance = 1e-6;
const double kel_default_zero_tolerance = 1e-8;

// The element children of a new node, each handed out at most once.
class FreshChildren {
public:
    explicit FreshChildren(LogNode parent)
        : m_children(kel_element_children(parent)), m_taken(m_children.size(), false) {}

    // The first child not taken yet that is named so and passes the test.
    template <typename Test> LogNode take(const char *name, Test test) {
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            if (m_taken[i] || !kel_node_is(m_children[i], name) || !test(m_children[i]))
                continue;
            m_taken[i] = true;
            return m_children[i];
        }
        return LogNode{};
    }

    const std::vector<LogNode> &all() const { return m_children; }
    bool taken(std::size_t i) const { return m_taken[i]; }
    void take_at(std::size_t i) { m_taken[i] = true; }

private:
    std::vector<LogNode> m_children;
    std::vector<bool> m_taken;
};

bool kel_same_node(LogNode master, LogNode fresh) {
    if (master != fresh)
        return false;
    ERROR_internal(__FILE__, __LINE__, "oops");
    return true;
}

bool kel_is(const char *text, const char *value) {
    return std::strcmp(text, value) == 0;
}

const char *const kel_handle_prefixes[] = {"HANDLE R-", "HANDLE O-", "HANDLE C-"};

bool kel_same_handle_kind(const char *vm, const char *vn) {
    for (const char *prefix : kel_handle_prefixes)
        if (kel_text_begins(vm, prefix) && kel_text_begins(vn, prefix))
            return true;
    return false;
}

// Six numbers each, matched with the master's tolerance and its type.
bool kel_six_numbers_match(LogNode master, const double a[6], const double b[6]) {
    double tolerance = kel_default_tolerance;
    const char *tolerance_text = kel_attribute(master, "tolerance", false);
    if (tolerance_text && !kel_scan_double(tolerance_text, &tolerance))
        kel_report_parse_error(master, kel_format("Cannot parse tolerance %s\n", tolerance_text));
    bool absolute = true;
    const char *type = kel_attribute(master, "tolerance_type", false);
    if (type && kel_is(type, "relative"))
        absolute = false;
    else if (type && !kel_is(type, "absolute"))
        kel_report_parse_error(master, kel_format("Invalid tolerance type %s\n", type));
    for (int i = 0; i < 6; ++i)
        if (!kel_numbers_match(a[i], b[i], tolerance, absolute))
            return false;
    return true;
}

// Handles of one kind, equal texts, or six numbers that match; values that
// are not both six numbers (identities, sids) match too.
bool kel_other_values_match(LogNode master, const char *vm, const char *vn) {
    if (kel_same_handle_kind(vm, vn) || kel_texts_equal(vm, vn))
        return true;
    double a[6], b[6];
    if (kel_scan_six_numbers(vm, a) && kel_scan_six_numbers(vn, b))
        return kel_six_numbers_match(master, a, b);
    return true;
}

// A tolerance attribute of a double node ("tolerance" or "zero_tolerance"),
// or the default.
double kel_read_tolerance(LogNode node, const char *name, double fallback) {
    const char *text = kel_attribute(node, name, false);
    double value = fallback;
    if (text && !kel_scan_double(text, &value))
        kel_report_parse_error(
            node, kel_format("Cannot read %s %s\n",
                             kel_is(name, "tolerance") ? "tolerance" : "zero tolerance", text));
    return value;
}

// A tolerance_type attribute: 'a'bsolute, 'r'elative or 0 when absent.
char kel_tolerance_type(LogNode node) {
    const char *type = kel_attribute(node, "tolerance_type", false);
    if (type == nullptr)
        return 0;
    if (kel_is(type, "absolute"))
        return 'a';
    if (kel_is(type, "relative"))
        return 'r';
    kel_report_parse_error(node, kel_format("Invalid tolerance type %s", type));
}

// The element children of a result, output or struct element: exactly one.
LogNode kel_only_child(LogNode node) {
    const std::vector<LogNode> children = kel_element_children(node);
    if (children.size() != 1)
        kel_report_parse_error(node, kel_format("Node has %d children - should only be 1",
                                                static_cast<int>(children.size())));
    return children.front();
}

} // namespace

bool kel_test_values_match(const char *type, LogNode master, const char *vm, const char *vn) {
    if (kel_is(type, "int") || kel_is(type, "bool") || kel_is(type, "enum") || kel_is(type, "Part"))
        return kel_texts_equal(vm, vn);
    if (kel_is(type, "string"))
        return kel_string_values_match(vm, vn);
    if (kel_is(type, "Expression"))
        return kel_is_parameter_text(vm) == kel_is_parameter_text(vn) &&
               kel_is_measurement_text(vm) == kel_is_measurement_text(vn);
    if (kel_is(type, "FieldExpression"))
        return kel_is_sys_field_text(vm) == kel_is_sys_field_text(vn);
    if (kel_is(type, "Color"))
        return true;
    if (kel_is(type, "Plane") && kel_text_begins(vm, "ENTITY") && kel_text_begins(vn, "ENTITY"))
        return true;
    return kel_other_values_match(master, vm, vn);
}

bool kel_test_compare_doubles(LogNode master, const char *vm, LogNode fresh, const char *vn) {
    double a = 0, b = 0;
    if (!kel_scan_double(vm, &a))
        kel_report_parse_error(master, kel_format("Cannot parse original double value %s\n", vm));
    if (!kel_scan_double(vn, &b))
        kel_report_parse_error(fresh, kel_format("Cannot parse new double value %s\n", vn));

    const char type_m = kel_tolerance_type(master);
    const char type_n = kel_tolerance_type(fresh);
    bool relative = type_m == 'r' || type_n == 'r';
    if ((type_m == 'a' && type_n == 'r') || (type_m == 'r' && type_n == 'a')) {
        kel_report_difference(master, fresh,
                              kel_differ_reason("Different \"tolerance_type\" attributes"));
        relative = false;
    }

    double tm = kel_read_tolerance(master, "tolerance", kel_default_tolerance);
    double tn = kel_read_tolerance(fresh, "tolerance", kel_default_tolerance);
    const double zero = kel_read_tolerance(master, "zero_tolerance", kel_default_zero_tolerance);

    // The same value printed twice matches, infinities and NaN included,
    // which no interval can hold.
    if (a == b || (std::isnan(a) && std::isnan(b)))
        return true;
    if (relative) {
        if (std::fabs(a) <= zero && std::fabs(b) <= zero)
            return true;
        return std::fabs(a - b) < std::fabs(a) * tm;
    }
    tm = std::fabs(kel_tolerance_floor(a, tm));
    tn = std::fabs(kel_tolerance_floor(b, tn));
    if (std::fabs(a) <= std::fabs(zero) && std::fabs(b) <= std::fabs(zero))
        return true;
    return a - tm <= b + tn && b - tn <= a + tm;
}

void kel_test_compare_objects(LogNode master, LogNode fresh, const char *array_type) {
    if (kel_same_node(master, fresh))
        return;
    const char *type = array_type;
    if (type == nullptr) {
        type = kel_attribute(master, "type", true);
        if (!kel_texts_equal(type, kel_attribute(fresh, "type", true)))
            kel_report_difference(master, fresh, kel_differ_reason("Different node types"));
    }
    const char *vm = kel_attribute(master, "value", true);
    const char *vn = kel_attribute(fresh, "value", true);
    const bool match = kel_is(type, "double") ? kel_test_compare_doubles(master, vm, fresh, vn)
                                              : kel_test_values_match(type, master, vm, vn);
    if (!match)
        kel_report_difference(master, fresh, kel_differ_values(vm, vn));

    FreshChildren news(fresh);
    for (const LogNode &child : kel_element_children(master)) {
        if (kel_node_is(child, "method")) {
            const char *name = kel_attribute(child, "name", true);
            if (kel_is(name, "GetColor"))
                continue;
            const LogNode method = news.take("method", [&](LogNode d) {
                return kel_texts_equal(kel_attribute(d, "name", true), name);
            });
            if (method.node != nullptr)
                kel_test_compare_methods(child, method);
        } else if (kel_node_is(child, "output")) {
            const char *name = kel_attribute(child, "name", true);
            const LogNode output = news.take("output", [&](LogNode d) {
                return kel_texts_equal(kel_attribute(d, "name", true), name);
            });
            if (output.node != nullptr)
                kel_test_compare_results(child, output);
            else
                kel_report_node_error(
                    fresh, kel_format("Cannot find \"output\" attribute %s in new node", name));
        } else if (kel_node_is(child, "custom_data")) {
            const char *name = kel_attribute(child, "name", true);
            const LogNode data = news.take("custom_data", [&](LogNode d) {
                return kel_texts_equal(kel_attribute(d, "name", true), name);
            });
            if (data.node == nullptr)
                continue;
            const char *value_m = kel_attribute(child, "value", true);
            const char *value_n = kel_attribute(data, "value", true);
            if (!kel_texts_equal(value_m, value_n))
                kel_report_difference(child, data, kel_differ_values(value_m, value_n));
        }
    }
}

void kel_test_compare_methods(LogNode master, LogNode fresh) {
    if (kel_same_node(master, fresh))
        return;
    FreshChildren news(fresh);
    for (const LogNode &child : kel_element_children(master)) {
        const char *name = kel_node_name(child);
        if (kel_is(name, "result")) {
            // A method error before the next result means the new call failed.
            LogNode result;
            bool failed = false;
            for (std::size_t i = 0; i < news.all().size() && !failed && !result.node; ++i) {
                const LogNode d = news.all()[i];
                if (kel_node_is(d, "method_error")) {
                    failed = true;
                } else if (kel_node_is(d, "result") && !news.taken(i)) {
                    news.take_at(i);
                    result = d;
                }
            }
            if (failed)
                kel_report_difference(
                    master, fresh, kel_differ_reason("New file has an error in the method call"));
            else if (result.node != nullptr)
                kel_test_compare_results(child, result);
            else
                kel_report_node_error(fresh, "Cannot find \"result\" attribute in new node");
        } else if (kel_is(name, "object")) {
            const char *type = kel_attribute(child, "type", true);
            const char *value = kel_attribute(child, "value", true);
            const char *variable = kel_child_attribute(child, "context", "variable_name", true);
            // Handles and missing objects differ from run to run.
            const bool any_value =
                kel_text_begins(value, "HANDLE ") || kel_is(value, "NULL") || kel_is(value, "None");
            const LogNode object = news.take("object", [&](LogNode d) {
                return kel_texts_equal(kel_attribute(d, "type", true), type) &&
                       kel_texts_equal(kel_child_attribute(d, "context", "variable_name", true),
                                       variable) &&
                       (any_value || kel_texts_equal(kel_attribute(d, "value", true), value));
            });
            if (object.node != nullptr)
                kel_test_compare_objects(child, object, nullptr);
            else
                kel_report_node_error(fresh, "Cannot find \"object\" attribute in new node");
        } else if (kel_is(name, "output")) {
            const char *output_name = kel_attribute(child, "name", true);
            const int number = kel_atoi(kel_attribute(child, "number", false));
            const LogNode output = news.take("output", [&](LogNode d) {
                if (!kel_texts_equal(kel_attribute(d, "name", true), output_name))
                    return false;
                const int other = kel_atoi(kel_attribute(d, "number", false));
                return other == number || other == 0 || number == 0;
            });
            if (output.node != nullptr)
                kel_test_compare_results(child, output);
            else
                kel_report_node_error(
                    fresh,
                    kel_format("Cannot find \"output\" attribute %s %d in new method node \"%s\"",
                               output_name, number, kel_attribute(fresh, "name", true)));
        } else if (kel_is(name, "method_error")) {
            const LogNode error = news.take("method_error", [](LogNode) { return true; });
            if (error.node == nullptr)
                kel_report_node_error(fresh, "Original method returned error, new method does not");
            else if (!kel_texts_equal(kel_attribute(child, "code", true),
                                      kel_attribute(error, "code", true)))
                kel_report_difference(child, error, kel_differ_reason("Different error codes"));
        } else {
            kel_report_parse_error(master, kel_format("Unknown method child %s", name));
        }
    }
}

void kel_test_compare_results(LogNode master, LogNode fresh) {
    if (kel_same_node(master, fresh))
        return;
    const LogNode a = kel_only_child(master);
    const LogNode b = kel_only_child(fresh);
    const char *name = kel_node_name(a);
    if (!kel_is(name, kel_node_name(b))) {
        kel_report_difference(a, b, kel_differ_reason("Different result types"));
        return;
    }
    if (kel_is(name, "object"))
        kel_test_compare_objects(a, b, nullptr);
    else if (kel_is(name, "struct"))
        kel_test_compare_structs(a, b);
    else if (kel_is(name, "array"))
        kel_test_compare_arrays(a, b);
    else
        kel_report_parse_error(fresh, kel_format("Unknown result type %s", name));
}

void kel_test_compare_arrays(LogNode master, LogNode fresh) {
    const char *type = kel_attribute(master, "type", true);
    if (!kel_texts_equal(type, kel_attribute(fresh, "type", true)))
        kel_report_difference(master, fresh, kel_differ_reason("Different array types"));
    const std::vector<LogNode> elements_m = kel_element_children(master);
    const std::vector<LogNode> elements_n = kel_element_children(fresh);
    if (elements_m.size() != elements_n.size())
        kel_report_difference(
            master, fresh,
            kel_differ_reason(kel_format("Different number of array elements original %d new %d",
                                         static_cast<int>(elements_m.size()),
                                         static_cast<int>(elements_n.size()))));
    // Elements are compared within the shorter array; the count difference
    // is already reported.
    for (std::size_t i = 0; i < elements_m.size(); ++i) {
        const LogNode element = elements_m[i];
        const bool in_both = i < elements_n.size();
        if (kel_node_is(element, "object") || kel_node_is(element, "elem")) {
            if (in_both)
                kel_test_compare_objects(element, elements_n[i], type);
        } else if (kel_node_is(element, "struct")) {
            if (in_both)
                kel_test_compare_structs(element, elements_n[i]);
        } else {
            kel_report_parse_error(element,
                                   kel_format("Unsupported component node type %s in array.\n",
                                              kel_node_name(element)));
        }
    }
}

void kel_test_compare_structs(LogNode master, LogNode fresh) {
    if (kel_same_node(master, fresh))
        return;
    const char *type_m = kel_attribute(master, "type", true);
    const char *type_n = kel_attribute(fresh, "type", true);
    if (!kel_texts_equal(type_m, type_n))
        kel_report_difference(
            master, fresh,
            kel_differ_reason(kel_format("Different struct types %s and %s", type_m, type_n)));
    if (kel_texts_equal(kel_attribute(fresh, "ignoreForComparison", false), "ignore"))
        return;

    // The master's elements by name, in document order within each name.
    const std::vector<LogNode> elements = kel_element_children(master);
    std::vector<bool> matched(elements.size(), false);
    std::unordered_map<std::string, std::deque<std::size_t>> by_name;
    for (std::size_t i = 0; i < elements.size(); ++i)
        by_name[kel_attribute(elements[i], "name", true)].push_back(i);

    for (const LogNode &element : kel_element_children(fresh)) {
        auto found = by_name.find(kel_attribute(element, "name", true));
        if (found == by_name.end() || found->second.empty()) {
            ERROR_lprintf("Struct element only in new:\n");
            kel_write_path(element);
            continue;
        }
        const std::size_t index = found->second.front();
        found->second.pop_front();
        matched[index] = true;
        kel_test_compare_results(elements[index], element);
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (matched[i])
            continue;
        ERROR_lprintf("Struct element only in master:\n");
        kel_write_path(elements[i]);
    }
}

} // namespace internal
} // namespace Kel
} // namespace Orv
