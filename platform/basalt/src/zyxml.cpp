// The XML parser interface over libxml2.
//
// A parser owns every document it parsed and a handle object for every node
// or attribute it handed out, so that nodes of earlier files stay good until
// the parser is destroyed. Documents are read without network access,
// without loading external DTDs or entities and without expanding entity
// references.
#include "basalt/zyxml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "basalt/error.h"
#include "basalt/testing_settings.h"

struct ZYXML_node_s {
    ZYXML_parser_s *parser;
    xmlNodePtr node; // set for every node but attributes
    xmlAttrPtr attr; // set for attributes
    std::optional<std::string> name;
    std::optional<std::string> value;
};

struct ZYXML_parser_s {
    std::vector<xmlDocPtr> documents;
    xmlNodePtr root = nullptr;
    std::string last_error;
    std::unordered_map<const void *, std::unique_ptr<ZYXML_node_s>> handles;

    ~ZYXML_parser_s() {
        for (xmlDocPtr doc : documents)
            xmlFreeDoc(doc);
    }

    ZYXML_node_s *handle(xmlNodePtr node) {
        if (!node)
            return nullptr;
        auto &h = handles[node];
        if (!h)
            h.reset(new ZYXML_node_s{this, node, nullptr, std::nullopt, std::nullopt});
        return h.get();
    }

    ZYXML_node_s *handle(xmlAttrPtr attr) {
        if (!attr)
            return nullptr;
        auto &h = handles[attr];
        if (!h)
            h.reset(new ZYXML_node_s{this, nullptr, attr, std::nullopt, std::nullopt});
        return h.get();
    }
};

struct ZYXML_child_list_s {
    std::vector<ZYXML_node_t *> nodes;
};

struct ZYXML_attribute_list_s {
    std::vector<ZYXML_node_t *> attributes;
};

namespace {

std::atomic<int> init_status{0};
std::atomic<int> create_status{0};

std::string qualified_name(const xmlChar *name, xmlNsPtr ns) {
    std::string text = name ? reinterpret_cast<const char *>(name) : "";
    if (ns && ns->prefix)
        text = reinterpret_cast<const char *>(ns->prefix) + (":" + text);
    return text;
}

// Refuses every external entity and DTD the parser asks for.
xmlParserInputPtr refuse_entity(void *, const xmlChar *, const xmlChar *) {
    return nullptr;
}

void skip_external_subset(void *, const xmlChar *, const xmlChar *, const xmlChar *) {}

bool read_file(const char *path, std::string *text) {
    std::unique_ptr<FILE, int (*)(FILE *)> in(std::fopen(path, "rb"), std::fclose);
    if (!in)
        return false;
    char block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, in.get())) > 0)
        text->append(block, got);
    return !std::ferror(in.get());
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
    // The file is read here, not by libxml2, so that a path never reaches
    // libxml2's loaders (which would take a URL as one).
    std::string text;
    if (!read_file(path, &text)) {
        parser->last_error = std::string("could not read ") + path;
        return XML_IO_LOAD_ERROR;
    }
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        parser->last_error = std::string("too large: ") + path;
        return XML_IO_LOAD_ERROR;
    }
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(),
                                                                    xmlFreeParserCtxt);
    if (!ctxt) {
        parser->last_error = "out of memory";
        return XML_ERR_NO_MEMORY;
    }
    ctxt->sax->resolveEntity = refuse_entity;
    ctxt->sax->externalSubset = skip_external_subset;
    xmlDocPtr doc =
        xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), path, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc && ctxt->wellFormed && xmlDocGetRootElement(doc)) {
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
    ZYXML_node_s *n = const_cast<ZYXML_node_s *>(node);
    if (!n->name) {
        if (n->attr)
            n->name = qualified_name(n->attr->name, n->attr->ns);
        else
            n->name = qualified_name(n->node->name,
                                     n->node->type == XML_ELEMENT_NODE ? n->node->ns : nullptr);
    }
    return n->name->c_str();
}

const char *zyxml_attribute_value(const ZYXML_node_t *attribute) {
    if (!present(attribute, "attribute"))
        return nullptr;
    ZYXML_node_s *a = const_cast<ZYXML_node_s *>(attribute);
    if (!a->attr) {
        ERROR_internal(__FILE__, __LINE__,
                       "XML interface: attribute value of a node that is "
                       "not an attribute");
        return nullptr;
    }
    if (!a->value) {
        // Text as written, entity references kept as references.
        std::string text;
        for (xmlNodePtr part = a->attr->children; part; part = part->next) {
            if (part->type == XML_TEXT_NODE && part->content)
                text += reinterpret_cast<const char *>(part->content);
            else if (part->type == XML_ENTITY_REF_NODE && part->name)
                text += "&" + std::string(reinterpret_cast<const char *>(part->name)) + ";";
        }
        a->value = std::move(text);
    }
    return a->value->c_str();
}

int zyxml_node_type(const ZYXML_node_t *node) {
    if (!present(node, "node"))
        return 0;
    return node->attr ? ZYXML_ATTRIBUTE_NODE : static_cast<int>(node->node->type);
}

ZYXML_node_t *zyxml_parent(const ZYXML_node_t *node) {
    if (!present(node, "node"))
        return nullptr;
    xmlNodePtr parent = node->attr ? node->attr->parent : node->node->parent;
    // The document itself is not a node of this interface.
    if (!parent || parent->type == XML_DOCUMENT_NODE || parent->type == XML_HTML_DOCUMENT_NODE)
        return nullptr;
    return node->parser->handle(parent);
}

ZYXML_child_list_t *zyxml_child_list(const ZYXML_node_t *node) {
    if (!present(node, "node"))
        return nullptr;
    auto *list = new ZYXML_child_list_s;
    // Only elements have children here: an entity reference's "children"
    // are the entity's declaration, which is not part of the tree.
    if (!node->attr && node->node->type == XML_ELEMENT_NODE)
        for (xmlNodePtr child = node->node->children; child; child = child->next)
            list->nodes.push_back(node->parser->handle(child));
    return list;
}

ZYXML_attribute_list_t *zyxml_attribute_list(const ZYXML_node_t *node) {
    if (!present(node, "node"))
        return nullptr;
    auto *list = new ZYXML_attribute_list_s;
    if (!node->attr && node->node->type == XML_ELEMENT_NODE)
        for (xmlAttrPtr attr = node->node->properties; attr; attr = attr->next)
            list->attributes.push_back(node->parser->handle(attr));
    return list;
}

int zyxml_attribute_count(const ZYXML_attribute_list_t *list) {
    return present(list, "attribute list") ? static_cast<int>(list->attributes.size()) : 0;
}

ZYXML_node_t *zyxml_attribute_at(const ZYXML_attribute_list_t *list, int index) {
    if (!present(list, "attribute list"))
        return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= list->attributes.size())
        return nullptr;
    return list->attributes[index];
}

ZYXML_node_t *zyxml_document_element(ZYXML_parser_t *parser) {
    if (!present(parser, "parser"))
        return nullptr;
    return parser->handle(parser->root);
}

int zyxml_child_count(const ZYXML_child_list_t *list) {
    return present(list, "child list") ? static_cast<int>(list->nodes.size()) : 0;
}

ZYXML_node_t *zyxml_child_at(const ZYXML_child_list_t *list, int index) {
    if (!present(list, "child list"))
        return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= list->nodes.size())
        return nullptr;
    return list->nodes[index];
}

void zyxml_release_child_list(ZYXML_child_list_t *list) {
    delete list;
}

void zyxml_release_attribute_list(ZYXML_attribute_list_t *list) {
    delete list;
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
