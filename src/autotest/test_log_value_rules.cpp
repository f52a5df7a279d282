// The rules by which a node of the new test log matches its node of the
// master log: objects, methods, results, arrays, structs and single values.
// They tolerate what legitimately changes between a recording and its
// replay (handles, identities, generated ids, small numeric differences).
//
// Where a node of the new log is looked for among several, each one is
// matched at most once, in document order: two equal children of the master
// meet two children of the new log, never the same one twice.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "autotest/test_log_compare.hpp"
#include "basalt/error.h"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

const double kel_default_tolerance = 1e-6;
const double kel_default_zero_tolerance = 1e-8;

// What a child is looked for by, besides its element name: one or two of
// its texts, as the parser holds them.
struct PickKey {
    std::string_view first;
    std::string_view second;

    bool operator==(const PickKey &other) const {
        return first == other.first && second == other.second;
    }
};

struct PickKeyHash {
    std::size_t operator()(const PickKey &key) const {
        const std::hash<std::string_view> hash;
        return hash(key.first) * 31 + hash(key.second);
    }
};

// The element children of a node of the new log, each handed out at most
// once: the first one not handed out yet that has the element name (any,
// when null) and key asked for and passes a test, in document order. Logs
// whose children come in the master's order find each at once, reading
// onwards from the first child not handed out; a long list read in another
// order gets an index by key for each element name asked for, made once.
class ChildPicker {
public:
    using KeyOf = PickKey (*)(LogNode);

    explicit ChildPicker(LogNode node) {
        ElementCursor children(node);
        for (LogNode child = children.next(); child.node != nullptr; child = children.next())
            m_children->push_back(child);
    }

    // The children not handed out yet, in order (those handed out are null
    // nodes).
    const std::vector<LogNode> &children() { return *m_children; }

    template <typename Test>
    LogNode take(const char *element, KeyOf key_of, const PickKey &key, Test test) {
        std::vector<LogNode> &children = *m_children;
        const auto fits = [&](LogNode child) {
            return (element == nullptr || kel_node_is(child, element)) && key_of(child) == key &&
                   test(child);
        };
        // Onwards from the first child left: all of a short list, or the
        // next few of a long one.
        const bool all = children.size() - m_first <= kReadAll;
        int left = kReadAhead;
        std::size_t i = m_first;
        for (; i < children.size() && (all || left > 0); ++i) {
            if (children[i].node == nullptr)
                continue;
            if (fits(children[i]))
                return handOut(i);
            --left;
        }
        if (i == children.size())
            return LogNode{}; // every child left was read
        Places &places = indexed(element, key_of, key);
        while (places.head < places.at.size() && children[places.at[places.head]].node == nullptr)
            ++places.head;
        for (std::size_t k = places.head; k < places.at.size(); ++k) {
            const std::uint32_t at = places.at[k];
            if (children[at].node != nullptr && test(children[at]))
                return handOut(at);
        }
        return LogNode{};
    }

    LogNode take(const char *element, KeyOf key_of, const PickKey &key) {
        return take(element, key_of, key, [](LogNode) { return true; });
    }

private:
    static constexpr std::size_t kReadAll = 32;
    static constexpr int kReadAhead = 8;

    LogNode handOut(std::size_t i) {
        std::vector<LogNode> &children = *m_children;
        const LogNode child = children[i];
        children[i].node = nullptr;
        while (m_first < children.size() && children[m_first].node == nullptr)
            ++m_first;
        return child;
    }

    // The places of the children of one element name and key, in order;
    // those before head are handed out.
    struct Places {
        std::vector<std::uint32_t> at;
        std::size_t head = 0;
    };

    // The places of the children named element (any, when null) with the
    // key; the index of an element name is made when first asked for, of
    // its children not handed out yet.
    Places &indexed(const char *element, KeyOf key_of, const PickKey &key) {
        const std::string name = element ? element : "";
        auto group = m_index.find(name);
        if (group == m_index.end()) {
            group = m_index.emplace(name, Group{}).first;
            const std::vector<LogNode> &children = *m_children;
            for (std::size_t i = 0; i < children.size(); ++i)
                if (children[i].node != nullptr &&
                    (element == nullptr || kel_node_is(children[i], element)))
                    group->second[key_of(children[i])].at.push_back(static_cast<std::uint32_t>(i));
        }
        return group->second[key];
    }

    using Group = std::unordered_map<PickKey, Places, PickKeyHash>;
    ScratchNodes m_children;
    std::size_t m_first = 0;
    std::unordered_map<std::string, Group> m_index;
};

PickKey kel_name_key(LogNode node) {
    return PickKey{kel_attribute(node, "name", true), {}};
}

// An object inside a method is looked for by its type and context variable.
PickKey kel_object_key(LogNode node) {
    return PickKey{kel_attribute(node, "type", true),
                   kel_child_attribute(node, "context", "variable_name", true)};
}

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

// The tolerance of numbers inside a value (six-number values, variants):
// the master's tolerance and its type, 1e-6 absolute when it has none.
void kel_master_number_tolerance(LogNode master, double *tolerance, bool *absolute) {
    *tolerance = kel_default_tolerance;
    const char *tolerance_text = kel_attribute(master, "tolerance", false);
    if (tolerance_text && !kel_scan_double(tolerance_text, tolerance))
        kel_report_parse_error(master, kel_format("Cannot parse tolerance %s\n", tolerance_text));
    *absolute = true;
    const char *type = kel_attribute(master, "tolerance_type", false);
    if (type && kel_is(type, "relative"))
        *absolute = false;
    else if (type && !kel_is(type, "absolute"))
        kel_report_parse_error(master, kel_format("Invalid tolerance type %s\n", type));
}

// Six numbers each, matched with the master's tolerance and its type.
bool kel_six_numbers_match(LogNode master, const double a[6], const double b[6]) {
    double tolerance = 0;
    bool absolute = true;
    kel_master_number_tolerance(master, &tolerance, &absolute);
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
    ElementCursor children(node);
    const LogNode first = children.next();
    int count = first.node != nullptr ? 1 : 0;
    while (children.next().node != nullptr)
        ++count;
    if (count != 1)
        kel_report_parse_error(node, kel_format("Node has %d children - should only be 1", count));
    return first;
}

} // namespace

bool kel_test_values_match(const char *type, LogNode master, const char *vm, const char *vn) {
    // An enum value that is no member of its enum is written as its number.
    if (kel_is(type, "int") || kel_is(type, "bool") || kel_is(type, "enum") ||
        kel_is(type, "invalid_enum") || kel_is(type, "Part"))
        return kel_texts_equal(vm, vn);
    if (kel_is(type, "variant")) {
        double tolerance = 0;
        bool absolute = true;
        kel_master_number_tolerance(master, &tolerance, &absolute);
        return kel_variant_values_match(vm, vn, tolerance, absolute);
    }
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

namespace {

// The custom data of one name, compared when the master's first of that
// name is reached. The values are matched as two multisets: each master
// value meets one equal new value, in document order. Every value of either
// log left without a partner is a difference, shown against the other
// log's next unpaired value of the name, or against none (its object then
// stands for the datum that is not there).
void kel_compare_custom_data(LogNode master_object, LogNode fresh_object,
                             const std::vector<LogNode> &masters,
                             const std::vector<LogNode> &news) {
    std::unordered_map<std::string_view, std::deque<std::size_t>> by_value;
    for (std::size_t i = 0; i < masters.size(); ++i)
        by_value[kel_attribute(masters[i], "value", true)].push_back(i);
    std::vector<bool> paired(masters.size(), false);
    std::vector<LogNode> unpaired_news;
    for (const LogNode &data : news) {
        auto found = by_value.find(kel_attribute(data, "value", true));
        if (found == by_value.end() || found->second.empty()) {
            unpaired_news.push_back(data);
            continue;
        }
        paired[found->second.front()] = true;
        found->second.pop_front();
    }
    std::vector<LogNode> unpaired_masters;
    for (std::size_t i = 0; i < masters.size(); ++i)
        if (!paired[i])
            unpaired_masters.push_back(masters[i]);
    const std::size_t count = std::max(unpaired_masters.size(), unpaired_news.size());
    for (std::size_t k = 0; k < count; ++k) {
        const bool in_master = k < unpaired_masters.size();
        const bool in_new = k < unpaired_news.size();
        const LogNode master = in_master ? unpaired_masters[k] : master_object;
        const LogNode fresh = in_new ? unpaired_news[k] : fresh_object;
        kel_report_difference(
            master, fresh,
            kel_differ_values(in_master ? kel_attribute(master, "value", true) : nullptr,
                              in_new ? kel_attribute(fresh, "value", true) : nullptr));
    }
}

// The custom data among the children of an object or a method: all data of
// one name are compared when the master's first of that name is reached.
class CustomDataOfNode {
public:
    CustomDataOfNode(LogNode master, LogNode fresh) : m_master(master), m_fresh(fresh) {}

    void compare(LogNode datum, ChildPicker &news) {
        if (!m_gathered) {
            ElementCursor all(m_master);
            for (LogNode data = all.next(); data.node != nullptr; data = all.next())
                if (kel_node_is(data, "custom_data"))
                    m_by_name[kel_name_key(data).first].push_back(data);
            m_gathered = true;
        }
        const PickKey name = kel_name_key(datum);
        auto masters = m_by_name.find(name.first);
        if (masters == m_by_name.end())
            return; // compared at the first of its name
        ScratchNodes data;
        for (LogNode d = news.take("custom_data", kel_name_key, name); d.node != nullptr;
             d = news.take("custom_data", kel_name_key, name))
            data->push_back(d);
        kel_compare_custom_data(m_master, m_fresh, masters->second, *data);
        m_by_name.erase(masters);
    }

private:
    LogNode m_master;
    LogNode m_fresh;
    // The master's data by name, gathered when the first is reached; a name
    // is taken out once its data are compared.
    std::unordered_map<std::string_view, std::vector<LogNode>> m_by_name;
    bool m_gathered = false;
};

// The element names the writers put in one kind of element, and so the
// names its rule reads; any other is a parse error in either log.
struct KnownNames {
    const char *const *names;
    std::size_t count;

    template <std::size_t N>
    constexpr KnownNames(const char *const (&known)[N]) : names(known), count(N) {}
};

bool kel_is_known(LogNode node, KnownNames known) {
    const char *name = kel_node_name(node);
    for (std::size_t i = 0; i < known.count; ++i)
        if (kel_is(name, known.names[i]))
            return true;
    return false;
}

// An object holds its context, methods, outputs and custom data, and values
// printed outside a method, which an object does not compare.
const char *const kel_object_children[] = {"method", "output",       "custom_data", "context",
                                           "object", "result",       "struct",      "array",
                                           "elem",   "method_error", "param_error"};
const char *const kel_method_children[] = {"result", "object", "output", "method_error",
                                           "custom_data"};
// What a result, an output or an element holds: one value.
const char *const kel_result_children[] = {"object", "struct", "array"};
const char *const kel_array_children[] = {"object", "elem", "struct", "custom_data"};
// A struct's elements, each in the element of its role, and custom data.
const char *const kel_struct_children[] = {"elem", "output", "custom_data"};

// Every element child of a node must be one its rule reads: the first that
// is not is a parse error, reported on that child.
void kel_check_children(LogNode node, KnownNames known, const char *message) {
    ElementCursor children(node);
    for (LogNode child = children.next(); child.node != nullptr; child = children.next())
        if (!kel_is_known(child, known))
            kel_report_parse_error(child, kel_format(message, kel_node_name(child)));
}

// An element of an array is a value (its "value" attribute), or, printed
// on its own, the element of its role around one.
bool kel_is_wrapped_element(LogNode node) {
    return kel_node_is(node, "elem") && kel_attribute(node, "value", false) == nullptr;
}

} // namespace

void kel_test_compare_objects(LogNode master, LogNode fresh, const char *array_type) {
    if (kel_same_node(master, fresh))
        return;
    // An element of an array takes its value rule from the array; an
    // object element still has its class, compared as a single object's is
    // (an element without one, such as a null object, has none to compare).
    const char *type = array_type;
    const bool own_type = array_type == nullptr;
    const char *type_m = kel_attribute(master, "type", own_type);
    if (own_type)
        type = type_m;
    if (!kel_texts_equal(type_m, kel_attribute(fresh, "type", own_type)))
        kel_report_difference(master, fresh, kel_differ_reason("Different node types"));
    const char *vm = kel_attribute(master, "value", true);
    const char *vn = kel_attribute(fresh, "value", true);
    const bool match = kel_is(type, "double") ? kel_test_compare_doubles(master, vm, fresh, vn)
                                              : kel_test_values_match(type, master, vm, vn);
    if (!match)
        kel_report_difference(master, fresh, kel_differ_values(vm, vn));

    ElementCursor children_m(master);
    LogNode child = children_m.next();
    if (child.node == nullptr) {
        // A value: nothing of the new node's is looked for, but what it
        // holds must be known.
        kel_check_children(fresh, kel_object_children, "Unknown object child %s");
        return;
    }
    ChildPicker news(fresh);
    for (const LogNode &d : news.children())
        if (!kel_is_known(d, kel_object_children))
            kel_report_parse_error(d, kel_format("Unknown object child %s", kel_node_name(d)));
    CustomDataOfNode data(master, fresh);
    for (; child.node != nullptr; child = children_m.next()) {
        if (kel_node_is(child, "method")) {
            const char *name = kel_attribute(child, "name", true);
            if (kel_is(name, "GetColor"))
                continue;
            const LogNode method = news.take("method", kel_name_key, PickKey{name, {}});
            if (method.node != nullptr)
                kel_test_compare_methods(child, method);
        } else if (kel_node_is(child, "output")) {
            const char *name = kel_attribute(child, "name", true);
            const LogNode output = news.take("output", kel_name_key, PickKey{name, {}});
            if (output.node != nullptr)
                kel_test_compare_results(child, output);
            else
                kel_report_node_error(
                    fresh, kel_format("Cannot find \"output\" attribute %s in new node", name));
        } else if (kel_node_is(child, "custom_data")) {
            data.compare(child, news);
        } else if (!kel_is_known(child, kel_object_children)) {
            kel_report_parse_error(child,
                                   kel_format("Unknown object child %s", kel_node_name(child)));
        }
    }
}

void kel_test_compare_methods(LogNode master, LogNode fresh) {
    if (kel_same_node(master, fresh))
        return;
    ScratchNodes children_m;
    {
        ElementCursor children(master);
        for (LogNode child = children.next(); child.node != nullptr; child = children.next())
            children_m->push_back(child);
    }
    ChildPicker news(fresh);
    // Results and errors are paired by position: the k-th of the master with
    // the k-th of the new method. Errors the master holds too are no
    // difference; any error beyond the master's is one.
    ScratchNodes results_n, errors_n;
    for (const LogNode &d : news.children()) {
        if (!kel_is_known(d, kel_method_children))
            kel_report_parse_error(fresh, kel_format("Unknown method child %s", kel_node_name(d)));
        if (kel_node_is(d, "result"))
            results_n->push_back(d);
        else if (kel_node_is(d, "method_error"))
            errors_n->push_back(d);
    }
    std::size_t errors_m = 0;
    for (const LogNode &c : *children_m)
        errors_m += kel_node_is(c, "method_error") ? 1 : 0;
    const bool new_error = errors_n->size() > errors_m;

    CustomDataOfNode data(master, fresh);
    std::size_t result_at = 0, error_at = 0;
    for (const LogNode &child : *children_m) {
        const char *name = kel_node_name(child);
        if (kel_is(name, "result")) {
            if (result_at < results_n->size())
                kel_test_compare_results(child, (*results_n)[result_at]);
            else if (!new_error) // a new error stands for its missing result below
                kel_report_node_error(fresh, "Cannot find \"result\" attribute in new node");
            ++result_at;
        } else if (kel_is(name, "object")) {
            const char *value = kel_attribute(child, "value", true);
            // Handles and missing objects differ from run to run.
            const bool any_value =
                kel_text_begins(value, "HANDLE ") || kel_is(value, "NULL") || kel_is(value, "None");
            const LogNode object =
                news.take("object", kel_object_key, kel_object_key(child), [&](LogNode d) {
                    return any_value || kel_texts_equal(kel_attribute(d, "value", true), value);
                });
            if (object.node != nullptr)
                kel_test_compare_objects(child, object, nullptr);
            else
                kel_report_node_error(fresh, "Cannot find \"object\" attribute in new node");
        } else if (kel_is(name, "output")) {
            const char *output_name = kel_attribute(child, "name", true);
            const int number = kel_atoi(kel_attribute(child, "number", false));
            const LogNode output =
                news.take("output", kel_name_key, PickKey{output_name, {}}, [&](LogNode d) {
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
            if (error_at >= errors_n->size())
                kel_report_node_error(fresh, "Original method returned error, new method does not");
            else if (!kel_texts_equal(kel_attribute(child, "code", true),
                                      kel_attribute((*errors_n)[error_at], "code", true)))
                kel_report_difference(child, (*errors_n)[error_at],
                                      kel_differ_reason("Different error codes"));
            ++error_at;
        } else if (kel_is(name, "custom_data")) {
            data.compare(child, news);
        } else {
            kel_report_parse_error(master, kel_format("Unknown method child %s", name));
        }
    }
    if (new_error)
        kel_report_difference(master, fresh,
                              kel_differ_reason("New file has an error in the method call"));
}

bool kel_is_element_outside_objects(LogNode node) {
    static const char *const known[] = {"method",      "result",       "output",
                                        "elem",        "struct",       "array",
                                        "custom_data", "method_error", "param_error"};
    return kel_is_known(node, known);
}

void kel_test_compare_elements(LogNode master, LogNode fresh) {
    if (kel_same_node(master, fresh))
        return;
    const char *element = kel_node_name(master);
    if (!kel_is(element, kel_node_name(fresh))) {
        kel_report_difference(master, fresh,
                              kel_differ_reason(kel_format("Different elements %s and %s", element,
                                                           kel_node_name(fresh))));
        return;
    }
    // Methods, outputs, struct and array elements, data and errors are
    // known by their names.
    const char *name_m = kel_attribute(master, "name", false);
    const char *name_n = kel_attribute(fresh, "name", false);
    if (!kel_texts_equal(name_m, name_n))
        kel_report_difference(
            master, fresh,
            kel_differ_reason(kel_format("Different names %s and %s", name_m ? name_m : "(none)",
                                         name_n ? name_n : "(none)")));
    if (kel_is(element, "method")) {
        kel_test_compare_methods(master, fresh);
    } else if (kel_is(element, "result") || kel_is(element, "output") || kel_is(element, "elem")) {
        kel_test_compare_results(master, fresh);
    } else if (kel_is(element, "struct")) {
        kel_test_compare_structs(master, fresh);
    } else if (kel_is(element, "array")) {
        kel_test_compare_arrays(master, fresh);
    } else if (kel_is(element, "custom_data")) {
        const char *vm = kel_attribute(master, "value", true);
        const char *vn = kel_attribute(fresh, "value", true);
        if (!kel_texts_equal(vm, vn))
            kel_report_difference(master, fresh, kel_differ_values(vm, vn));
    } else if (kel_is(element, "method_error") || kel_is(element, "param_error")) {
        if (!kel_texts_equal(kel_attribute(master, "code", true),
                             kel_attribute(fresh, "code", true)))
            kel_report_difference(master, fresh, kel_differ_reason("Different error codes"));
    } else {
        kel_report_parse_error(master, kel_format("Unknown node %s", element));
    }
}

void kel_test_compare_results(LogNode master, LogNode fresh) {
    if (kel_same_node(master, fresh))
        return;
    const LogNode a = kel_only_child(master);
    const LogNode b = kel_only_child(fresh);
    for (const auto &[node, value] : {std::pair{master, a}, std::pair{fresh, b}})
        if (!kel_is_known(value, kel_result_children))
            kel_report_parse_error(node,
                                   kel_format("Unknown result type %s", kel_node_name(value)));
    const char *name = kel_node_name(a);
    if (!kel_is(name, kel_node_name(b))) {
        kel_report_difference(a, b, kel_differ_reason("Different result types"));
        return;
    }
    if (kel_is(name, "object"))
        kel_test_compare_objects(a, b, nullptr);
    else if (kel_is(name, "struct"))
        kel_test_compare_structs(a, b);
    else
        kel_test_compare_arrays(a, b);
}

void kel_test_compare_arrays(LogNode master, LogNode fresh) {
    const char *type = kel_attribute(master, "type", true);
    if (!kel_texts_equal(type, kel_attribute(fresh, "type", true)))
        kel_report_difference(master, fresh, kel_differ_reason("Different array types"));
    const int count_m = kel_element_count(master);
    const int count_n = kel_element_count(fresh);
    if (count_m != count_n)
        kel_report_difference(
            master, fresh,
            kel_differ_reason(kel_format("Different number of array elements original %d new %d",
                                         count_m, count_n)));
    kel_check_children(fresh, kel_array_children, "Unsupported component node type %s in array.\n");
    // Elements are compared within the shorter array; the count difference
    // is already reported.
    ElementCursor elements_m(master), elements_n(fresh);
    for (LogNode element = elements_m.next(); element.node != nullptr;
         element = elements_m.next()) {
        const LogNode other = elements_n.next(); // a null node past the new array's end
        const bool in_both = other.node != nullptr;
        if (kel_is_wrapped_element(element)) {
            if (in_both)
                kel_test_compare_results(element, other);
        } else if (kel_node_is(element, "object") || kel_node_is(element, "elem")) {
            if (in_both)
                kel_test_compare_objects(element, other, type);
        } else if (kel_node_is(element, "struct")) {
            if (in_both)
                kel_test_compare_structs(element, other);
        } else if (kel_node_is(element, "custom_data")) {
            if (in_both)
                kel_test_compare_elements(element, other);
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

    for (const LogNode &node : {master, fresh})
        kel_check_children(node, kel_struct_children, "Unknown struct element %s");
    // The master's elements by name, in document order within each name;
    // every one of them needs its name.
    ChildPicker elements(master);
    for (const LogNode &element : elements.children())
        kel_attribute(element, "name", true);

    ElementCursor fresh_elements(fresh);
    for (LogNode element = fresh_elements.next(); element.node != nullptr;
         element = fresh_elements.next()) {
        // Custom data meet custom data of their name; the elements, any
        // element of theirs.
        const bool datum = kel_node_is(element, "custom_data");
        const LogNode match =
            elements.take(datum ? "custom_data" : nullptr, kel_name_key, kel_name_key(element));
        if (match.node != nullptr) {
            if (datum || kel_node_is(match, "custom_data"))
                kel_test_compare_elements(match, element);
            else
                kel_test_compare_results(match, element);
            continue;
        }
        ERROR_lprintf("Struct element only in new:\n");
        kel_write_path(element);
    }
    for (const LogNode &element : elements.children()) {
        if (element.node == nullptr)
            continue; // matched
        ERROR_lprintf("Struct element only in master:\n");
        kel_write_path(element);
    }
}

} // namespace internal
} // namespace Kel
} // namespace Orv
