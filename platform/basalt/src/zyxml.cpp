// The XML parser interface over libxml2.
//
// A node or attribute of this interface is libxml2's own xmlNode or xmlAttr,
// handed out as it is: a handle costs nothing to make, and reading a name or
// a value reads libxml2's text in place. Only the few texts libxml2 does not
// hold as one string (a name with a namespace prefix, an attribute value made
// of several parts) are put together once and kept by the parser, reached
// through the node's _private field. A parser owns every document it parsed,
// so that nodes of earlier files stay good until the parser is destroyed.
// Documents are read without network access and without loading external
// DTDs; a document that declares an entity is refused, so no entity is ever
// loaded or expanded.
#include "basalt/zyxml.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/testing_settings.h"
#include "basalt/thread_storage.hpp"

namespace {

// The texts of one node that libxml2 holds in parts, put together on first
// use.
struct NodeTexts {
    std::optional<std::string> name;
    std::optional<std::string> value;
};

} // namespace

struct ZYXML_parser_s {
    std::vector<xmlDocPtr> documents;
    xmlNodePtr root = nullptr;
    std::string last_error;
    std::deque<NodeTexts> texts; // pointed to by the nodes' _private fields

    ~ZYXML_parser_s() {
        for (xmlDocPtr doc : documents)
            xmlFreeDoc(doc);
    }
};

// A list of the children or attributes of one element: its first member,
// how many there are, and where the last look-up ended, so that reading a
// list in order walks it once.
struct ZYXML_child_list_s {
    xmlNodePtr first;
    int count;
    mutable int at;
    mutable xmlNodePtr cursor;
};

struct ZYXML_attribute_list_s {
    xmlAttrPtr first;
    int count;
    mutable int at;
    mutable xmlAttrPtr cursor;
};

namespace {

std::atomic<int> init_status{0};
std::atomic<int> create_status{0};

// The interface's node is libxml2's node or attribute itself; both begin
// with the same fields (_private, type, name, children, last, parent, next,
// prev, doc), which is all that is read before the type is known.
xmlNodePtr as_node(const ZYXML_node_t *node) {
    return reinterpret_cast<xmlNodePtr>(const_cast<ZYXML_node_t *>(node));
}
xmlAttrPtr as_attribute(const ZYXML_node_t *node) {
    return reinterpret_cast<xmlAttrPtr>(const_cast<ZYXML_node_t *>(node));
}
ZYXML_node_t *handle(xmlNodePtr node) {
    return reinterpret_cast<ZYXML_node_t *>(node);
}
ZYXML_node_t *handle(xmlAttrPtr attribute) {
    return reinterpret_cast<ZYXML_node_t *>(attribute);
}
bool is_attribute(const ZYXML_node_t *node) {
    return as_node(node)->type == XML_ATTRIBUTE_NODE;
}

// Lists are used and released by the thousand during one comparison; the
// released ones are kept for the next rather than freed.
template <class List> class ListPool {
public:
    ~ListPool() {
        for (List *list : m_free)
            delete list;
    }
    List *take() {
        if (m_free.empty())
            return new List{};
        List *list = m_free.back();
        m_free.pop_back();
        return list;
    }
    void give_back(List *list) {
        if (m_free.size() < kKept)
            m_free.push_back(list);
        else
            delete list;
    }

private:
    static constexpr std::size_t kKept = 64;
    std::vector<List *> m_free;
};

// Each thread's pools; a log compared by an exit handler still finds its
// thread's.
ListPool<ZYXML_child_list_s> &child_lists() {
    static Orv::System::Threading::ThreadStorage<ListPool<ZYXML_child_list_s>> pools;
    return pools.Get();
}
ListPool<ZYXML_attribute_list_s> &attribute_lists() {
    static Orv::System::Threading::ThreadStorage<ListPool<ZYXML_attribute_list_s>> pools;
    return pools.Get();
}

// The texts kept for a node, made on first need by the parser of its
// document.
NodeTexts *texts_of(xmlNodePtr node) {
    if (node->_private == nullptr) {
        auto *parser = static_cast<ZYXML_parser_s *>(node->doc ? node->doc->_private : nullptr);
        if (parser == nullptr)
            return nullptr;
        parser->texts.emplace_back();
        node->_private = &parser->texts.back();
    }
    return static_cast<NodeTexts *>(node->_private);
}

const char *qualified_name(xmlNodePtr node, xmlNsPtr ns) {
    const char *name = node->name ? reinterpret_cast<const char *>(node->name) : "";
    if (ns == nullptr || ns->prefix == nullptr)
        return name;
    NodeTexts *texts = texts_of(node);
    if (texts == nullptr)
        return name;
    if (!texts->name)
        texts->name = std::string(reinterpret_cast<const char *>(ns->prefix)) + ":" + name;
    return texts->name->c_str();
}

// Refuses every external entity and DTD the parser asks for.
xmlParserInputPtr refuse_entity(void *, const xmlChar *, const xmlChar *) {
    return nullptr;
}

void skip_external_subset(void *, const xmlChar *, const xmlChar *, const xmlChar *) {}

// libxml2 reads deep documents and long values only with its "huge"
// option, which also drops its bound on entity expansion: the parse keeps
// bounds of its own (zyxml.h), checked as elements start, and refuses a
// document at its first entity declaration, before any entity can be
// expanded (however the declarations nest, nothing is expanded twice). The
// first refusal stops the parse and is its message.
struct ParseBounds {
    startElementNsSAX2Func start_element = nullptr;
    std::string refused;
};

thread_local ParseBounds *current_bounds = nullptr;

void refuse(void *ctx, std::string why) {
    if (current_bounds->refused.empty())
        current_bounds->refused = std::move(why);
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void bounded_start_element(void *ctx, const xmlChar *localname, const xmlChar *prefix,
                           const xmlChar *uri, int nb_namespaces, const xmlChar **namespaces,
                           int nb_attributes, int nb_defaulted, const xmlChar **attributes) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt->nodeNr >= ZYXML_MAX_DEPTH) {
        refuse(ctx, "Excessive depth in document: elements nested deeper than " +
                        std::to_string(ZYXML_MAX_DEPTH));
        return;
    }
    // Five pointers per attribute: name, prefix, URI, value and its end.
    for (int i = 0; i < nb_attributes; ++i) {
        if (attributes[5 * i + 4] - attributes[5 * i + 3] > ZYXML_MAX_VALUE_BYTES) {
            refuse(ctx, "AttValue length too long: an attribute value over " +
                            std::to_string(ZYXML_MAX_VALUE_BYTES) + " bytes");
            return;
        }
    }
    current_bounds->start_element(ctx, localname, prefix, uri, nb_namespaces, namespaces,
                                  nb_attributes, nb_defaulted, attributes);
    // The element's own short line count stops at 65535: its whole line
    // is kept beside it.
    if (ctxt->node != nullptr && ctxt->input != nullptr)
        ctxt->node->psvi = reinterpret_cast<void *>(static_cast<intptr_t>(ctxt->input->line));
}

void refuse_entity_declaration(void *ctx, const xmlChar *name) {
    refuse(ctx, "Document declares entity " +
                    std::string(name ? reinterpret_cast<const char *>(name) : "") +
                    ": entity declarations are not read");
}

void refused_entity_decl(void *ctx, const xmlChar *name, int, const xmlChar *, const xmlChar *,
                         xmlChar *) {
    refuse_entity_declaration(ctx, name);
}

void refused_unparsed_entity_decl(void *ctx, const xmlChar *name, const xmlChar *, const xmlChar *,
                                  const xmlChar *) {
    refuse_entity_declaration(ctx, name);
}

class BoundsInForce {
public:
    BoundsInForce(xmlParserCtxtPtr ctxt, ParseBounds *bounds) : m_saved(current_bounds) {
        bounds->start_element = ctxt->sax->startElementNs;
        ctxt->sax->startElementNs = bounded_start_element;
        ctxt->sax->entityDecl = refused_entity_decl;
        ctxt->sax->unparsedEntityDecl = refused_unparsed_entity_decl;
        current_bounds = bounds;
    }
    ~BoundsInForce() { current_bounds = m_saved; }
    BoundsInForce(const BoundsInForce &) = delete;
    BoundsInForce &operator=(const BoundsInForce &) = delete;

private:
    ParseBounds *m_saved;
};

// The reader and closer of a file libxml2 parses: a failed read is -1.
int read_block(void *file, char *buffer, int length) {
    FILE *in = static_cast<FILE *>(file);
    const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(length), in);
    return got == 0 && std::ferror(in) ? -1 : static_cast<int>(got);
}

int close_file(void *file) {
    return std::fclose(static_cast<FILE *>(file));
}

template <typename T> bool present(T *p, const char *what) {
    if (!p)
        ERROR_internal(__FILE__, __LINE__, "XML interface: null %s", what);
    return p != nullptr;
}

ZYXML_parser_t *zyxml_create_parser(int *status, int, int) {
    int forced = create_status.load();
    if (forced != 0) {
        if (status)
            *status = forced;
        return nullptr;
    }
    if (status)
        *status = 0;
    return new ZYXML_parser_s;
}

void zyxml_destroy_parser(ZYXML_parser_t *parser) {
    delete parser;
}

int zyxml_parse_file(ZYXML_parser_t *parser, const char *path, int, int) {
    if (!present(parser, "parser"))
        return XML_ERR_INTERNAL_ERROR;
    parser->root = nullptr;
    parser->last_error.clear();
    if (!path) {
        parser->last_error = "no file name";
        return XML_IO_LOAD_ERROR;
    }
    // The file is opened here, not by libxml2, so that a path never reaches
    // libxml2's loaders (which would take a URL as one); libxml2 reads it
    // in blocks as it parses, as it reads a file of its own.
    const int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    FILE *in = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!in) {
        if (fd >= 0)
            close(fd);
        parser->last_error = std::string("could not read ") + path;
        return XML_IO_LOAD_ERROR;
    }
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(),
                                                                    xmlFreeParserCtxt);
    if (!ctxt) {
        std::fclose(in);
        parser->last_error = "out of memory";
        return XML_ERR_NO_MEMORY;
    }
    ctxt->sax->resolveEntity = refuse_entity;
    ctxt->sax->externalSubset = skip_external_subset;
    ParseBounds bounds;
    xmlDocPtr doc = nullptr;
    {
        const BoundsInForce in_force(ctxt.get(), &bounds);
        // The parser closes the file when it is done with it, or at once
        // when it cannot take it.
        doc = xmlCtxtReadIO(ctxt.get(), read_block, close_file, in, path, nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                XML_PARSE_COMPACT | XML_PARSE_HUGE);
    }
    if (!bounds.refused.empty()) {
        if (doc)
            xmlFreeDoc(doc);
        parser->last_error = bounds.refused;
        return XML_ERR_INTERNAL_ERROR;
    }
    if (doc && ctxt->wellFormed && xmlDocGetRootElement(doc)) {
        doc->_private = parser; // where its nodes keep the texts made for them
        parser->documents.push_back(doc);
        parser->root = xmlDocGetRootElement(doc);
        return 0;
    }
    if (doc)
        xmlFreeDoc(doc);
    const xmlError *error = xmlCtxtGetLastError(ctxt.get());
    int status = error && error->code != 0 ? error->code : XML_ERR_DOCUMENT_EMPTY;
    std::string message = error && error->message ? error->message : "no document element";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    if (error && error->line > 0)
        message = "line " + std::to_string(error->line) + ": " + message;
    parser->last_error = message;
    return status;
}

const char *zyxml_last_error(ZYXML_parser_t *parser) {
    if (!present(parser, "parser"))
        return "";
    return parser->last_error.c_str();
}

const char *zyxml_node_name(const ZYXML_node_t *node) {
    if (!present(node, "node"))
        return nullptr;
    if (is_attribute(node))
        return qualified_name(as_node(node), as_attribute(node)->ns);
    xmlNodePtr n = as_node(node);
    return qualified_name(n, n->type == XML_ELEMENT_NODE ? n->ns : nullptr);
}

const char *zyxml_attribute_value(const ZYXML_node_t *attribute) {
    if (!present(attribute, "attribute"))
        return nullptr;
    if (!is_attribute(attribute)) {
        ERROR_internal(__FILE__, __LINE__,
                       "XML interface: attribute value of a node that is "
                       "not an attribute");
        return nullptr;
    }
    // Text as written, entity references kept as references. Mostly one
    // text that libxml2 holds already.
    xmlNodePtr parts = as_attribute(attribute)->children;
    if (parts == nullptr)
        return "";
    if (parts->next == nullptr && parts->type == XML_TEXT_NODE)
        return parts->content ? reinterpret_cast<const char *>(parts->content) : "";
    NodeTexts *texts = texts_of(as_node(attribute));
    if (texts == nullptr)
        return "";
    if (!texts->value) {
        std::string text;
        for (xmlNodePtr part = parts; part; part = part->next) {
            if (part->type == XML_TEXT_NODE && part->content)
                text += reinterpret_cast<const char *>(part->content);
            else if (part->type == XML_ENTITY_REF_NODE && part->name)
                text += "&" + std::string(reinterpret_cast<const char *>(part->name)) + ";";
        }
        texts->value = std::move(text);
    }
    return texts->value->c_str();
}

int zyxml_node_type(const ZYXML_node_t *node) {
    if (!present(node, "node"))
        return 0;
    return is_attribute(node) ? ZYXML_ATTRIBUTE_NODE : static_cast<int>(as_node(node)->type);
}

ZYXML_node_t *zyxml_parent(const ZYXML_node_t *node) {
    if (!present(node, "node"))
        return nullptr;
    xmlNodePtr parent = as_node(node)->parent;
    // The document itself is not a node of this interface.
    if (!parent || parent->type == XML_DOCUMENT_NODE || parent->type == XML_HTML_DOCUMENT_NODE)
        return nullptr;
    return handle(parent);
}

ZYXML_child_list_t *zyxml_child_list(const ZYXML_node_t *node) {
    if (!present(node, "node"))
        return nullptr;
    ZYXML_child_list_s *list = child_lists().take();
    *list = ZYXML_child_list_s{nullptr, 0, 0, nullptr};
    // Only elements have children here: an entity reference's "children"
    // are the entity's declaration, which is not part of the tree.
    if (!is_attribute(node) && as_node(node)->type == XML_ELEMENT_NODE) {
        list->first = list->cursor = as_node(node)->children;
        for (xmlNodePtr child = list->first; child; child = child->next)
            ++list->count;
    }
    return list;
}

long zyxml_node_line(const ZYXML_node_t *node) {
    if (!present(node, "node") || is_attribute(node) || as_node(node)->type != XML_ELEMENT_NODE)
        return 0;
    return static_cast<long>(reinterpret_cast<intptr_t>(as_node(node)->psvi));
}

ZYXML_attribute_list_t *zyxml_attribute_list(const ZYXML_node_t *node) {
    if (!present(node, "node"))
        return nullptr;
    ZYXML_attribute_list_s *list = attribute_lists().take();
    *list = ZYXML_attribute_list_s{nullptr, 0, 0, nullptr};
    if (!is_attribute(node) && as_node(node)->type == XML_ELEMENT_NODE) {
        list->first = list->cursor = as_node(node)->properties;
        for (xmlAttrPtr attr = list->first; attr; attr = attr->next)
            ++list->count;
    }
    return list;
}

// The member at index of a list read through its cursor: reading forward
// from where the last look-up ended, or from the start.
template <class List> decltype(List::first) list_at(const List &list, int index) {
    if (index < list.at) {
        list.at = 0;
        list.cursor = list.first;
    }
    while (list.at < index) {
        list.cursor = list.cursor->next;
        ++list.at;
    }
    return list.cursor;
}

int zyxml_attribute_count(const ZYXML_attribute_list_t *list) {
    return present(list, "attribute list") ? list->count : 0;
}

ZYXML_node_t *zyxml_attribute_at(const ZYXML_attribute_list_t *list, int index) {
    if (!present(list, "attribute list"))
        return nullptr;
    if (index < 0 || index >= list->count)
        return nullptr;
    return handle(list_at(*list, index));
}

ZYXML_node_t *zyxml_document_element(ZYXML_parser_t *parser) {
    if (!present(parser, "parser"))
        return nullptr;
    return handle(parser->root);
}

int zyxml_child_count(const ZYXML_child_list_t *list) {
    return present(list, "child list") ? list->count : 0;
}

ZYXML_node_t *zyxml_child_at(const ZYXML_child_list_t *list, int index) {
    if (!present(list, "child list"))
        return nullptr;
    if (index < 0 || index >= list->count)
        return nullptr;
    return handle(list_at(*list, index));
}

void zyxml_release_child_list(ZYXML_child_list_t *list) {
    if (list)
        child_lists().give_back(list);
}

void zyxml_release_attribute_list(ZYXML_attribute_list_t *list) {
    if (list)
        attribute_lists().give_back(list);
}

} // namespace

// Entry N sits at position N of the table.
#define ZYXML_CHECK(member, number)                                                                \
    static_assert(offsetof(ZYXML_table_t, member) == (number) * sizeof(ZYXML_entry_t),             \
                  #member " is not at its entry number")
ZYXML_CHECK(create_parser, ZYXML_CREATE_PARSER);
ZYXML_CHECK(destroy_parser, ZYXML_DESTROY_PARSER);
ZYXML_CHECK(parse_file, ZYXML_PARSE_FILE);
ZYXML_CHECK(last_error, ZYXML_LAST_ERROR);
ZYXML_CHECK(node_name, ZYXML_NODE_NAME);
ZYXML_CHECK(attribute_value, ZYXML_ATTRIBUTE_VALUE);
ZYXML_CHECK(node_type, ZYXML_NODE_TYPE);
ZYXML_CHECK(parent, ZYXML_PARENT);
ZYXML_CHECK(child_list, ZYXML_CHILD_LIST);
ZYXML_CHECK(node_line, ZYXML_NODE_LINE);
ZYXML_CHECK(attribute_list, ZYXML_ATTRIBUTE_LIST);
ZYXML_CHECK(attribute_count, ZYXML_ATTRIBUTE_COUNT);
ZYXML_CHECK(attribute_at, ZYXML_ATTRIBUTE_AT);
ZYXML_CHECK(document_element, ZYXML_DOCUMENT_ELEMENT);
ZYXML_CHECK(child_count, ZYXML_CHILD_COUNT);
ZYXML_CHECK(child_at, ZYXML_CHILD_AT);
ZYXML_CHECK(release_child_list, ZYXML_RELEASE_CHILD_LIST);
ZYXML_CHECK(release_attribute_list, ZYXML_RELEASE_ATTRIBUTE_LIST);
static_assert(sizeof(ZYXML_table_t) == ZYXML_TABLE_SIZE * sizeof(ZYXML_entry_t),
              "the table has one slot per entry number");
#undef ZYXML_CHECK

int ZYXML_init(void) {
    int forced = init_status.load();
    if (forced != 0)
        return forced;
    xmlInitParser();
    return 0;
}

// Plain function addresses: a constant initialisation, done before any code
// (another library's static initialisers included) can look at the table.
const ZYXML_table_t pvtbl_zyxml = {
    {},
    zyxml_create_parser,
    zyxml_destroy_parser,
    zyxml_parse_file,
    nullptr,
    zyxml_last_error,
    nullptr,
    zyxml_node_name,
    zyxml_attribute_value,
    zyxml_node_type,
    zyxml_parent,
    zyxml_child_list,
    zyxml_node_line,
    {},
    zyxml_attribute_list,
    {},
    zyxml_attribute_count,
    zyxml_attribute_at,
    {},
    zyxml_document_element,
    {},
    zyxml_child_count,
    zyxml_child_at,
    {},
    zyxml_release_child_list,
    zyxml_release_attribute_list,
};

namespace basalt_test {
void SetZyxmlInitStatus(int status) {
    init_status = status;
}

void SetParserCreateStatus(int status) {
    create_status = status;
}

} // namespace basalt_test
