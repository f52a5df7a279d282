/* XML parser interface: ZYXML_init and the table pvtbl_zyxml of functions,
 * used by entry number.
 *
 * Each entry in use has its own precise function type below and its own
 * member of the table (ZYXML_table_t), at the position of its number; the
 * positions between them are null.
 *
 * The parser keeps every document it parsed until it is destroyed, so the
 * nodes of an earlier file stay good after the same parser parses another.
 * Names and values are UTF-8 texts that belong to the parser: good until it
 * is destroyed (the error message of entry 26: until the next parse). Parsing never reaches the
 * network and never loads an external DTD; a document that declares an entity is refused at its
 * first declaration (the message names the entity), so no entity is loaded or expanded.
 * Nodes and attributes share one type: entry 28 names both. */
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
    ZYXML_NODE_LINE = 33,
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

/* The bounds of what the parser reads: elements nested at most
 * ZYXML_MAX_DEPTH deep (the document element is at depth 1) and attribute
 * values of at most ZYXML_MAX_VALUE_BYTES bytes. A file beyond one of them
 * is refused with a message that names the bound. Writers of files this
 * parser reads stay within them. */
enum { ZYXML_MAX_DEPTH = 1024, ZYXML_MAX_VALUE_BYTES = 32 * 1024 * 1024 };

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
/* 26: why the last parse failed; "" when it did not fail. */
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
/* 33: the line of the file on which an element's start tag ends (the first
 * line is 1); 0 for anything else. */
typedef long (*ZYXML_node_line_fn)(const ZYXML_node_t *node);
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

/* A slot of the table that holds no operation (always null). */
typedef void (*ZYXML_entry_t)(void);

/* The table. Entry N is the member at position N (each member is one
 * function pointer wide; the numbers are checked where the table is
 * defined), and every entry has its own precise type, so callers call a
 * member by name without any cast:
 *     pvtbl_zyxml.node_name(node)      (entry 28) */
typedef struct ZYXML_table_s {
    ZYXML_entry_t unused_0_21[22];
    ZYXML_create_parser_fn create_parser;   /* 22 */
    ZYXML_destroy_parser_fn destroy_parser; /* 23 */
    ZYXML_parse_file_fn parse_file;         /* 24 */
    ZYXML_entry_t unused_25;
    ZYXML_last_error_fn last_error; /* 26 */
    ZYXML_entry_t unused_27;
    ZYXML_node_name_fn node_name;             /* 28 */
    ZYXML_attribute_value_fn attribute_value; /* 29 */
    ZYXML_node_type_fn node_type;             /* 30 */
    ZYXML_parent_fn parent;                   /* 31 */
    ZYXML_child_list_fn child_list;           /* 32 */
    ZYXML_node_line_fn node_line;             /* 33 */
    ZYXML_entry_t unused_34_38[5];
    ZYXML_attribute_list_fn attribute_list; /* 39 */
    ZYXML_entry_t unused_40_51[12];
    ZYXML_attribute_count_fn attribute_count; /* 52 */
    ZYXML_attribute_at_fn attribute_at;       /* 53 */
    ZYXML_entry_t unused_54_60[7];
    ZYXML_document_element_fn document_element; /* 61 */
    ZYXML_entry_t unused_62_88[27];
    ZYXML_child_count_fn child_count; /* 89 */
    ZYXML_child_at_fn child_at;       /* 90 */
    ZYXML_entry_t unused_91_143[53];
    ZYXML_release_child_list_fn release_child_list;         /* 144 */
    ZYXML_release_attribute_list_fn release_attribute_list; /* 145 */
} ZYXML_table_t;

/* Prepares the XML library: 0, or a failure status. */
BASALT_API int ZYXML_init(void);

/* The table: constant, filled before any code runs. */
BASALT_API extern const ZYXML_table_t pvtbl_zyxml;

BASALT_EXTERN_C_END

#endif
