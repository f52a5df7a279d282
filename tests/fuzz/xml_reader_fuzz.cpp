// The XML reader: any file is parsed or refused, and every node of what it
// parsed can be walked (names, values, attributes, children, parents)
// without a crash or a leak.
#include <cstdint>
#include <cstring>

#include "basalt/zyxml.h"
#include "fuzz_support.hpp"

namespace {

// Every reader call in this file goes through this table.
const ZYXML_table_t &X = pvtbl_zyxml;

// Visits a node, then its attributes, then each child depth-first; a null node or a depth past 64
// ends the walk, so deep input cannot exhaust the stack.
void Walk(const ZYXML_node_t *node, int depth) {
    if (node == nullptr || depth > 64)
        return;
    const char *name = X.node_name(node);
    // strlen touches every byte of the name, so a bad string faults here instead of passing
    // unread.
    if (name != nullptr)
        (void)std::strlen(name);
    (void)X.node_type(node);
    ZYXML_attribute_list_t *attributes = X.attribute_list(node);
    if (attributes != nullptr) {
        const int n = X.attribute_count(attributes);
        for (int i = 0; i < n; ++i) {
            const ZYXML_node_t *attribute = X.attribute_at(attributes, i);
            fuzz::Check(attribute != nullptr, "an attribute within the count is missing");
            const char *value = X.attribute_value(attribute);
            if (value != nullptr)
                (void)std::strlen(value);
            // Each attribute must lead back to the element whose list holds it.
            fuzz::Check(X.parent(attribute) == node, "an attribute's parent is not its element");
        }
        // Asking at index n must give null, so the count and the indexing agree at the boundary.
        fuzz::Check(X.attribute_at(attributes, n) == nullptr, "an attribute past the count");
        // The caller releases the list once every attribute has been read.
        X.release_attribute_list(attributes);
    }
    ZYXML_child_list_t *children = X.child_list(node);
    if (children != nullptr) {
        const int n = X.child_count(children);
        for (int i = 0; i < n; ++i) {
            const ZYXML_node_t *child = X.child_at(children, i);
            fuzz::Check(child != nullptr, "a child within the count is missing");
            fuzz::Check(X.parent(child) == node, "a child's parent is not its element");
            Walk(child, depth + 1);
        }
        // The child list is released only after every subtree has been walked.
        X.release_child_list(children);
    }
}

} // namespace

// Initialises the reader once per process, before any input runs.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ZYXML_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string path = fuzz::ScratchPath("input.xml");
    // The parser reads from a path, so each input is written to the scratch file first.
    fuzz::WriteFile(path, data, size);
    int status = 0;
    ZYXML_parser_t *parser = X.create_parser(&status, 0, 0);
    fuzz::Check(parser != nullptr, "no parser");
    // Zero means the file was parsed; any other result must come with error text.
    if (X.parse_file(parser, path.c_str(), 0, 0) == 0)
        Walk(X.document_element(parser), 0);
    else
        fuzz::Check(X.last_error(parser) != nullptr, "a refused file without an error text");
    // The parser is destroyed on both paths.
    X.destroy_parser(parser);
    return 0;
}
