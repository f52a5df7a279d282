// Comparing a new XML test log with its master log: the parser, the walk
// over the two trees, and the verdict raised from what the walk reported.
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "autotest/test_log_compare.hpp"
#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "kelcore/test_compare.hpp"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

const int kel_compare_error = 3520033;

// How a child of the document is known when the two lists of children
// differ in length. An object by its type, its variable name (or value) and
// its journal line; anything else printed outside objects (custom data,
// errors, methods, values) by its element name and what it carries (its
// name, value, code and type), so that extra or missing objects around it
// are judged as they are without it.
struct ChildKey {
    std::string element;
    std::string type;
    std::string label;
    int line;

    bool operator==(const ChildKey &other) const {
        return line == other.line && element == other.element && type == other.type &&
               label == other.label;
    }
};

// Every field the key compares: keys that differ in one field alone fall
// into different buckets.
struct ChildKeyHash {
    std::size_t operator()(const ChildKey &key) const {
        const std::hash<std::string> hash;
        std::size_t h = hash(key.element);
        h = h * 31 + hash(key.type);
        h = h * 31 + hash(key.label);
        return h * 31 + std::hash<int>()(key.line);
    }
};

// Children by key, as indexes into their list; children with equal keys
// are handed out in order, each once.
using ChildMap = std::unordered_map<ChildKey, std::deque<std::size_t>, ChildKeyHash>;

// An attribute of a key: its value, or a byte no XML text holds when it is
// absent (so that absent and empty differ).
void kel_append_carried(std::string &label, const char *value) {
    if (value != nullptr)
        label += value;
    else
        label += '\x01';
    label += '\0';
}

ChildKey kel_child_key(LogNode child) {
    if (kel_node_is(child, "object")) {
        const char *type = kel_attribute(child, "type", true);
        const char *value = kel_attribute(child, "value", true);
        const char *variable = kel_context_variable(child);
        return ChildKey{"object", type, variable ? variable : value, kel_context_line(child)};
    }
    std::string label;
    for (const char *name : {"name", "value", "code"})
        kel_append_carried(label, kel_attribute(child, name, false));
    const char *type = kel_attribute(child, "type", false);
    return ChildKey{kel_node_name(child), type ? type : "", std::move(label), 0};
}

ChildMap kel_map_children(const std::vector<LogNode> &children) {
    ChildMap map;
    for (std::size_t i = 0; i < children.size(); ++i)
        map[kel_child_key(children[i])].push_back(i);
    return map;
}

// Matches the children of two lists of unequal length by key: each pair is
// compared. A master child left over is missing from the new log whichever
// list is longer; a new child left over is reported as extra when the new
// list is the longer one.
void kel_compare_children_by_key(LogNode master, const std::vector<LogNode> &children_m,
                                 const std::vector<LogNode> &children_n) {
    ChildMap map = kel_map_children(children_m);
    std::vector<bool> matched(children_m.size(), false);
    std::vector<LogNode> extra;
    for (const LogNode &child : children_n) {
        auto found = map.find(kel_child_key(child));
        if (found == map.end() || found->second.empty()) {
            extra.push_back(child);
            continue;
        }
        const std::size_t index = found->second.front();
        found->second.pop_front();
        matched[index] = true;
        kel_test_compare_nodes(children_m[index], child);
    }
    std::vector<LogNode> missing;
    for (std::size_t i = 0; i < children_m.size(); ++i)
        if (!matched[i])
            missing.push_back(children_m[i]);
    if (!extra.empty() && children_n.size() > children_m.size())
        kel_report_extra(master, extra);
    if (!missing.empty())
        kel_report_missing(master, missing);
}

struct ParserDestroy {
    void operator()(ZYXML_parser_t *parser) const { pvtbl_zyxml.destroy_parser(parser); }
};

// The document element of a log parsed by the parser.
ZYXML_node_t *kel_parse_log(ZYXML_parser_t *parser, const char *log) {
    const int status = pvtbl_zyxml.parse_file(parser, log, 0, 2);
    ZYXML_node_t *root = status == 0 ? pvtbl_zyxml.document_element(parser) : nullptr;
    if (root == nullptr) {
        const char *message = pvtbl_zyxml.last_error(parser);
        ERROR_raise(__FILE__, __LINE__, kel_compare_error, "Failed to parse %s, status %d, msg %s",
                    log, status, message ? message : "");
    }
    return root;
}

// Parses and walks the two logs. The logs are read where they are, and the
// parser gives each node's line: nothing is written, so nothing is left
// behind however the comparison ends.
void kel_compare_logs(const char *master, const char *newlog) {
    kel_check_logs(master, newlog);
    const std::string master_encoding = kel_declared_encoding(master);
    const std::string new_encoding = kel_declared_encoding(newlog);

    const int init = ZYXML_init();
    if (init != 0)
        ERROR_raise(__FILE__, __LINE__, kel_compare_error,
                    "Failed to load ZYXML library - status %d\n", init);
    int status = 0;
    std::unique_ptr<ZYXML_parser_t, ParserDestroy> parser(pvtbl_zyxml.create_parser(&status, 0, 0));
    if (status != 0 || !parser)
        ERROR_raise(__FILE__, __LINE__, kel_compare_error,
                    "Failed to initialize XML parser status %d\n", status);

    const LogDocument master_document(kel_is_latin1_name(master_encoding));
    const LogDocument new_document(kel_is_latin1_name(new_encoding));
    const LogNode master_root{kel_parse_log(parser.get(), master), &master_document};
    const LogNode new_root{kel_parse_log(parser.get(), newlog), &new_document};
    kel_test_compare_nodes(master_root, new_root);
}

// The last line of a comparison's report: what it found, in the words it
// raises, then the closing rule.
void kel_write_verdict(std::string_view verdict) {
    if (!verdict.empty() && verdict.back() == '\n')
        verdict.remove_suffix(1);
    ERROR_lprintf("%.*s\n%s\n", static_cast<int>(verdict.size()), verdict.data(),
                  std::string(47, '=').c_str());
}

// The three report flags are clear again however a comparison ends.
struct FlagsClearedAtExit {
    ~FlagsClearedAtExit() { kel_compare_flags() = CompareFlags{}; }
};

} // namespace

void kel_test_compare_nodes(LogNode master, LogNode fresh) {
    if (kel_node_is(master, "object")) {
        kel_test_compare_objects(master, fresh, nullptr);
        return;
    }
    if (!kel_node_is(master, "document")) {
        kel_test_compare_elements(master, fresh);
        return;
    }
    const std::vector<LogNode> children_m = kel_element_children(master);
    const std::vector<LogNode> children_n = kel_element_children(fresh);
    // What either log holds outside objects is known before any of it is
    // paired: an element no rule reads is named whichever log holds it.
    for (const std::vector<LogNode> *children : {&children_m, &children_n})
        for (const LogNode &child : *children)
            if (!kel_node_is(child, "object") && !kel_is_element_outside_objects(child))
                kel_report_parse_error(child, kel_format("Unknown node %s", kel_node_name(child)));
    if (children_n.size() == children_m.size()) {
        for (std::size_t i = 0; i < children_m.size(); ++i)
            kel_test_compare_nodes(children_m[i], children_n[i]);
    } else {
        kel_compare_children_by_key(master, children_m, children_n);
    }
}

} // namespace internal
} // namespace Kel
} // namespace Orv

void KEL_test_compare_output(const char *master, const char *newlog) {
    using namespace Orv::Kel::internal;
    const std::string rule(47, '=');
    ERROR_lprintf("%s\n", rule.c_str());
    ERROR_lprintf("Comparing files %s and %s\n", master ? master : "(null)",
                  newlog ? newlog : "(null)");

    CompareFlags &flags = kel_compare_flags();
    flags = CompareFlags{};
    const FlagsClearedAtExit clear_flags;
    std::optional<Orv::Error::Severe> held;
    try {
        kel_compare_logs(master, newlog);
    } catch (const std::exception &error) {
        held.emplace(Orv::Error::Severe::Convert(error));
        held->addLocation(__FILE__, __LINE__);
    }
    if (held) {
        kel_write_verdict(held->askMessage());
        held->reThrow();
    }
    const char *failure = nullptr;
    if (flags.differences)
        failure = "XML comparison failed";
    else if (flags.missing) // extra objects in the new log alone do not fail
        failure = "Nodes in the master XML file are missing from the log XML file";
    if (failure != nullptr) {
        kel_write_verdict(failure);
        ERROR_raise(__FILE__, __LINE__, kel_compare_error, "%s", failure);
    }
    kel_write_verdict("No differences found");
}
