/* XML parser interface: ZYXML_init and the table pvtbl_zyxml of functions,
 * used by entry number.
 *
 * Every slot of the table has the neutral type ZYXML_entry_t; each entry in
 * use has its own precise function type below, and a caller converts the
 * slot to that type before calling (ZYXML_ENTRY does it). Converting a
 * function pointer to another function-pointer type and back to its own
 * type is well defined, so calls through the table are exact. Slots that
 * hold no operation are null.
 *
 * The parser keeps every document it parsed until it is destroyed, so the
 * nodes of an earlier file stay good after the same parser parses another.
 * Texts (names, values, error messages) are UTF-8 and belong to the parser:
 * good until it is destroyed. Parsing never reaches the network, never
 * loads an external DTD or external entity, and leaves entity references
 * unexpanded. Nodes and attributes share one type: entry 28 names both. */
#ifndef BASALT_ZYXML_H
#define BASALT_ZYXML_H

#include "basalt/export.h"

BASALT_EXTERN_C_BEGIN

typedef struct ZYXML_parser_s ZYXML_parser_t;
typedef struct ZYXML_node_s ZYXML_node_t; /* element, text, ..., or attribute */
typedef struct ZYXML_child_list_s ZYXML_child_list_t;
typedef struct ZYXML_attribute_list_s ZYXML_attribute_list_t;

/* Entry numbers in use. */
enum {
    ZYXML_CREATE_PARSER = 22,
    ZYXML_DESTROY_PARSER = 23,
    ZYXML_PARSE_FILE = 24,
    ZYXML_LAST_ERROR = 26,
    ZYXML_NODE_NAME = 28,
    ZYXML_ATTRIBUTE_VALUE = 29,
    ZYXML_NODE_TYPE = 30,
    ZYXML_PARENT = 31,
    ZYXML_CHILD_LIST = 32,
    ZYXML_ATTRIBUTE_LIST = 39,
    ZYXML_ATTRIBUTE_COUNT = 52,
    ZYXML_ATTRIBUTE_AT = 53,
    ZYXML_DOCUMENT_ELEMENT = 61,
    ZYXML_CHILD_COUNT = 89,
    ZYXML_CHILD_AT = 90,
    ZYXML_RELEASE_CHILD_LIST = 144,
    ZYXML_RELEASE_ATTRIBUTE_LIST = 145,
    ZYXML_TABLE_SIZE = 146
};

/* Node types answered by entry 30 (the DOM numbering). */
enum { ZYXML_ELEMENT_NODE = 1, ZYXML_ATTRIBUTE_NODE = 2, ZYXML_TEXT_NODE = 3 };

/* 22: (status out, 0, 0) -> a new parser, *status 0; on failure null and a
 * non-zero *status. The two ints are reserved. */
typedef ZYXML_parser_t *(*ZYXML_create_parser_fn)(int *status, int reserved1, int reserved2);
/* 23: destroys the parser and every document it parsed. */
typedef void (*ZYXML_destroy_parser_fn)(ZYXML_parser_t *parser);
/* 24: (parser, path, 0, 2) -> 0, or a non-zero status (the message through
 * entry 26). The two ints are reserved. */
typedef int (*ZYXML_parse_file_fn)(ZYXML_parser_t *parser, const char *path, int reserved1,
                                   int reserved2);
/* 26: the message of the last failed parse, "" when there was none. */
typedef const char *(*ZYXML_last_error_fn)(ZYXML_parser_t *parser);
/* 28: the name of an element or attribute ("text", "comment", ... for other
 * nodes). */
typedef const char *(*ZYXML_node_name_fn)(const ZYXML_node_t *node);
/* 29: the value of an attribute. */
typedef const char *(*ZYXML_attribute_value_fn)(const ZYXML_node_t *attribute);
/* 30: the node type (ZYXML_ELEMENT_NODE for an element). */
typedef int (*ZYXML_node_type_fn)(const ZYXML_node_t *node);
/* 31: the parent element (the element of an attribute); null for the
 * document element. */
typedef ZYXML_node_t *(*ZYXML_parent_fn)(const ZYXML_node_t *node);
/* 32: all children in document order (elements, text, comments, ...);
 * released with entry 144. */
typedef ZYXML_child_list_t *(*ZYXML_child_list_fn)(const ZYXML_node_t *node);
/* 39: the attributes in document order; released with entry 145. */
typedef ZYXML_attribute_list_t *(*ZYXML_attribute_list_fn)(const ZYXML_node_t *node);
/* 52 / 53: count of an attribute list / its attribute at index (null out of
 * range). */
typedef int (*ZYXML_attribute_count_fn)(const ZYXML_attribute_list_t *list);
typedef ZYXML_node_t *(*ZYXML_attribute_at_fn)(const ZYXML_attribute_list_t *list, int index);
/* 61: the document element of the last file parsed; null when the last parse
 * failed or nothing was parsed. */
typedef ZYXML_node_t *(*ZYXML_document_element_fn)(ZYXML_parser_t *parser);
/* 89 / 90: count of a child list / its node at index (null out of range). */
typedef int (*ZYXML_child_count_fn)(const ZYXML_child_list_t *list);
typedef ZYXML_node_t *(*ZYXML_child_at_fn)(const ZYXML_child_list_t *list, int index);
/* 144 / 145: release a list (null is ignored). */
typedef void (*ZYXML_release_child_list_fn)(ZYXML_child_list_t *list);
typedef void (*ZYXML_release_attribute_list_fn)(ZYXML_attribute_list_t *list);

/* The neutral slot type. */
typedef void (*ZYXML_entry_t)(void);

/* Prepares the XML library: 0, or a failure status. */
BASALT_API int ZYXML_init(void);

/* The table, filled at load; read only. */
BASALT_API extern const ZYXML_entry_t pvtbl_zyxml[ZYXML_TABLE_SIZE];

/* The entry `number` as a function of type `type`, e.g.
 *   ZYXML_ENTRY(ZYXML_NODE_NAME, ZYXML_node_name_fn)(node) */
#ifdef __cplusplus
#define ZYXML_ENTRY(number, type) (reinterpret_cast<type>(pvtbl_zyxml[(number)]))
#else
#define ZYXML_ENTRY(number, type) ((type)pvtbl_zyxml[(number)])
#endif

BASALT_EXTERN_C_END

#endif
