// The nodes of the parsed test logs, read through the XML parser interface,
// and the attribute lookups the comparison rules make on them.
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "autotest/test_log_compare.hpp"
#include "basalt/thread_storage.hpp"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

struct ChildListRelease {
    void operator()(ZYXML_child_list_t *list) const { pvtbl_zyxml.release_child_list(list); }
};
struct AttributeListRelease {
    void operator()(ZYXML_attribute_list_t *list) const {
        pvtbl_zyxml.release_attribute_list(list);
    }
};
using ChildList = std::unique_ptr<ZYXML_child_list_t, ChildListRelease>;
using AttributeList = std::unique_ptr<ZYXML_attribute_list_t, AttributeListRelease>;

// UTF-8 of code points below 256 back to one byte each; anything else (a
// character reference beyond Latin-1) keeps its UTF-8 bytes.
std::string kel_latin1_bytes(const char *utf8) {
    std::string bytes;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8); *p; ++p) {
        if ((p[0] == 0xC2 || p[0] == 0xC3) && (p[1] & 0xC0) == 0x80) {
            bytes += static_cast<char>(((p[0] & 0x03) << 6) | (p[1] & 0x3F));
            ++p;
        } else {
            bytes += static_cast<char>(*p);
        }
    }
    return bytes;
}

bool kel_is_ascii(const char *text) {
    for (const char *p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    return true;
}

} // namespace

const char *LogDocument::text(const char *parsed) const {
    if (!m_latin1 || parsed == nullptr || kel_is_ascii(parsed))
        return parsed;
    auto found = m_bytes.find(parsed);
    if (found == m_bytes.end())
        found = m_bytes.emplace(parsed, kel_latin1_bytes(parsed)).first;
    return found->second.c_str();
}

bool kel_is_latin1_name(const std::string &name) {
    static const char *const names[] = {"ISO-8859-1",     "ISO8859-1", "ISO_8859-1", "ISO-LATIN-1",
                                        "ISO LATIN 1",    "LATIN1",    "LATIN-1",    "L1",
                                        "ISO-IR-100",     "IBM819",    "CP819",      "CSISOLATIN1",
                                        "ISO_8859-1:1987"};
    for (const char *known : names)
        if (strcasecmp(name.c_str(), known) == 0)
            return true;
    return false;
}

const char *kel_node_name(LogNode node) {
    const char *name = pvtbl_zyxml.node_name(node.node);
    return name ? name : "";
}

bool kel_node_is(LogNode node, const char *name) {
    return std::strcmp(kel_node_name(node), name) == 0;
}

LogNode kel_parent(LogNode node) {
    return LogNode{pvtbl_zyxml.parent(node.node), node.document};
}

std::vector<LogNode> kel_element_children(LogNode node) {
    std::vector<LogNode> children;
    ChildList list(pvtbl_zyxml.child_list(node.node));
    const int count = pvtbl_zyxml.child_count(list.get());
    for (int i = 0; i < count; ++i) {
        ZYXML_node_t *child = pvtbl_zyxml.child_at(list.get(), i);
        if (child != nullptr && pvtbl_zyxml.node_type(child) == ZYXML_ELEMENT_NODE)
            children.push_back(LogNode{child, node.document});
    }
    return children;
}

ElementCursor::ElementCursor(LogNode node)
    : m_document(node.document), m_list(pvtbl_zyxml.child_list(node.node)),
      m_count(pvtbl_zyxml.child_count(m_list)) {}

ElementCursor::~ElementCursor() {
    pvtbl_zyxml.release_child_list(m_list);
}

LogNode ElementCursor::next() {
    while (m_at < m_count) {
        ZYXML_node_t *child = pvtbl_zyxml.child_at(m_list, m_at++);
        if (child != nullptr && pvtbl_zyxml.node_type(child) == ZYXML_ELEMENT_NODE)
            return LogNode{child, m_document};
    }
    return LogNode{nullptr, m_document};
}

int kel_element_count(LogNode node) {
    ElementCursor children(node);
    int count = 0;
    while (children.next().node != nullptr)
        ++count;
    return count;
}

namespace {

// The lists lent by ScratchNodes and given back, for the main thread's walk
// (and any other thread's own), also to a comparison an exit handler makes.
std::vector<std::unique_ptr<std::vector<LogNode>>> &kel_scratch_lists() {
    static Orv::System::Threading::ThreadStorage<std::vector<std::unique_ptr<std::vector<LogNode>>>>
        lists;
    return lists.Get();
}

} // namespace

ScratchNodes::ScratchNodes() {
    auto &lists = kel_scratch_lists();
    if (lists.empty()) {
        m_nodes = new std::vector<LogNode>;
    } else {
        m_nodes = lists.back().release();
        lists.pop_back();
    }
}

ScratchNodes::~ScratchNodes() {
    m_nodes->clear();
    try {
        kel_scratch_lists().emplace_back(m_nodes);
    } catch (const std::bad_alloc &) {
        delete m_nodes; // not kept, then
    }
}

namespace {

// Hands each attribute of the node, in document order, to visit with its
// name as the log's bytes, until visit answers true; answers how many the
// node has.
template <class Visit> int kel_visit_attributes(LogNode node, Visit visit) {
    AttributeList list(pvtbl_zyxml.attribute_list(node.node));
    const int count = pvtbl_zyxml.attribute_count(list.get());
    for (int i = 0; i < count; ++i) {
        ZYXML_node_t *attribute = pvtbl_zyxml.attribute_at(list.get(), i);
        if (attribute == nullptr)
            continue;
        const char *name = pvtbl_zyxml.node_name(attribute);
        if (visit(node.document->text(name ? name : ""), attribute))
            break;
    }
    return count;
}

const char *kel_attribute_value(LogNode node, ZYXML_node_t *attribute) {
    const char *value = pvtbl_zyxml.attribute_value(attribute);
    return node.document->text(value ? value : "");
}

} // namespace

std::vector<LogAttribute> kel_attributes(LogNode node) {
    std::vector<LogAttribute> attributes;
    kel_visit_attributes(node, [&](const char *name, ZYXML_node_t *attribute) {
        attributes.push_back(LogAttribute{name, kel_attribute_value(node, attribute)});
        return false;
    });
    return attributes;
}

bool kel_texts_equal(const char *a, const char *b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

bool kel_text_begins(const char *text, const char *prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int kel_atoi(const char *text) {
    if (text == nullptr)
        return 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

const char *kel_attribute(LogNode node, const char *name, bool required) {
    // Only the value asked for is read.
    const char *value = nullptr;
    const int count = kel_visit_attributes(node, [&](const char *own, ZYXML_node_t *attribute) {
        if (std::strcmp(own, name) != 0)
            return false;
        value = kel_attribute_value(node, attribute);
        return true;
    });
    if (value == nullptr && required) {
        if (count == 0)
            kel_report_parse_error(node, "Node has no attributes");
        kel_report_parse_error(node, kel_format("Node has no attribute named \"%s\"", name));
    }
    return value;
}

const char *kel_child_attribute(LogNode node, const char *child, const char *name, bool required) {
    ElementCursor children(node);
    bool any = false;
    for (LogNode c = children.next(); c.node != nullptr; c = children.next(), any = true)
        if (kel_node_is(c, child))
            return kel_attribute(c, name, required);
    if (required) {
        if (!any)
            kel_report_parse_error(node, "Node has no child nodes");
        kel_report_parse_error(node, kel_format("Node has no child node named \"%s\"", child));
    }
    return nullptr;
}

namespace {

// The last "context" child of an "object" node (null node otherwise).
LogNode kel_last_context(LogNode node) {
    LogNode context;
    if (!kel_node_is(node, "object"))
        return context;
    ElementCursor children(node);
    for (LogNode child = children.next(); child.node != nullptr; child = children.next())
        if (kel_node_is(child, "context"))
            context = child;
    return context;
}

} // namespace

const char *kel_context_variable(LogNode node) {
    const LogNode context = kel_last_context(node);
    if (context.node == nullptr)
        return nullptr;
    const char *variable = kel_attribute(context, "variable_name", true);
    return *variable != '\0' ? variable : nullptr;
}

int kel_context_line(LogNode node) {
    const LogNode context = kel_last_context(node);
    if (context.node == nullptr)
        return 0;
    return kel_atoi(kel_attribute(context, "line_number", true));
}

} // namespace internal
} // namespace Kel
} // namespace Orv
