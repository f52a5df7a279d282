// The XML parser interface, called through the table by entry number as its
// callers do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basalt/testing.h"
#include "basalt/zyxml.h"
#include "temp_dir.hpp"

namespace {

// Typed calls through the table.
ZYXML_parser_t *create(int *status) {
    return ZYXML_ENTRY(ZYXML_CREATE_PARSER, ZYXML_create_parser_fn)(status, 0, 0);
}
void destroy(ZYXML_parser_t *p) {
    ZYXML_ENTRY(ZYXML_DESTROY_PARSER, ZYXML_destroy_parser_fn)(p);
}
int parse(ZYXML_parser_t *p, const std::string &path) {
    return ZYXML_ENTRY(ZYXML_PARSE_FILE, ZYXML_parse_file_fn)(p, path.c_str(), 0, 2);
}
std::string last_error(ZYXML_parser_t *p) {
    return ZYXML_ENTRY(ZYXML_LAST_ERROR, ZYXML_last_error_fn)(p);
}
ZYXML_node_t *root(ZYXML_parser_t *p) {
    return ZYXML_ENTRY(ZYXML_DOCUMENT_ELEMENT, ZYXML_document_element_fn)(p);
}
std::string name(const ZYXML_node_t *n) {
    return ZYXML_ENTRY(ZYXML_NODE_NAME, ZYXML_node_name_fn)(n);
}
int type(const ZYXML_node_t *n) {
    return ZYXML_ENTRY(ZYXML_NODE_TYPE, ZYXML_node_type_fn)(n);
}
ZYXML_node_t *parent(const ZYXML_node_t *n) {
    return ZYXML_ENTRY(ZYXML_PARENT, ZYXML_parent_fn)(n);
}

std::vector<ZYXML_node_t *> children(const ZYXML_node_t *n) {
    ZYXML_child_list_t *list = ZYXML_ENTRY(ZYXML_CHILD_LIST, ZYXML_child_list_fn)(n);
    int count = ZYXML_ENTRY(ZYXML_CHILD_COUNT, ZYXML_child_count_fn)(list);
    std::vector<ZYXML_node_t *> out;
    for (int i = 0; i < count; ++i)
        out.push_back(ZYXML_ENTRY(ZYXML_CHILD_AT, ZYXML_child_at_fn)(list, i));
    EXPECT_EQ(ZYXML_ENTRY(ZYXML_CHILD_AT, ZYXML_child_at_fn)(list, count), nullptr);
    ZYXML_ENTRY(ZYXML_RELEASE_CHILD_LIST, ZYXML_release_child_list_fn)(list);
    return out;
}

std::vector<ZYXML_node_t *> elements(const ZYXML_node_t *n) {
    std::vector<ZYXML_node_t *> out;
    for (ZYXML_node_t *c : children(n))
        if (type(c) == ZYXML_ELEMENT_NODE)
            out.push_back(c);
    return out;
}

// "name=value" for each attribute, in order.
std::vector<std::string> attributes(const ZYXML_node_t *n) {
    ZYXML_attribute_list_t *list = ZYXML_ENTRY(ZYXML_ATTRIBUTE_LIST, ZYXML_attribute_list_fn)(n);
    int count = ZYXML_ENTRY(ZYXML_ATTRIBUTE_COUNT, ZYXML_attribute_count_fn)(list);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        ZYXML_node_t *a = ZYXML_ENTRY(ZYXML_ATTRIBUTE_AT, ZYXML_attribute_at_fn)(list, i);
        out.push_back(name(a) + "=" +
                      ZYXML_ENTRY(ZYXML_ATTRIBUTE_VALUE, ZYXML_attribute_value_fn)(a));
    }
    ZYXML_ENTRY(ZYXML_RELEASE_ATTRIBUTE_LIST, ZYXML_release_attribute_list_fn)(list);
    return out;
}

// Element names of the whole tree, depth first.
void collect_names(const ZYXML_node_t *n, std::vector<std::string> *out) {
    out->push_back(name(n));
    for (ZYXML_node_t *c : elements(n))
        collect_names(c, out);
}

class Zyxml : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ZYXML_init(), 0);
        int status = -1;
        parser_ = create(&status);
        ASSERT_NE(parser_, nullptr);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override { destroy(parser_); }

    TempDir dir_;
    ZYXML_parser_t *parser_ = nullptr;
};

TEST_F(Zyxml, BothDocumentsStayWalkableAfterTheSecondParse) {
    std::string master = dir_.write(
        "master.xml_xln", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                          "<!-- META Created by:         tester -->\n"
                          "<document>\n"
                          "  <object type=\"A\" value=\"x&amp;y\" xml_line_number=\"4\">\n"
                          "    <context variable_name=\"a1\" line_number=\"9\"/>\n"
                          "  </object>\n"
                          "</document>\n");
    std::string fresh = dir_.write("new.xml_xln", "<document><object type=\"B\"/>"
                                                  "<object type=\"C\"/></document>");
    ASSERT_EQ(parse(parser_, master), 0) << last_error(parser_);
    ZYXML_node_t *master_root = root(parser_);
    ASSERT_EQ(parse(parser_, fresh), 0) << last_error(parser_);
    ZYXML_node_t *new_root = root(parser_);
    ASSERT_NE(master_root, nullptr);
    ASSERT_NE(new_root, master_root);
    EXPECT_EQ(last_error(parser_), "");

    // The first document after the second parse.
    EXPECT_EQ(name(master_root), "document");
    EXPECT_EQ(parent(master_root), nullptr);
    std::vector<ZYXML_node_t *> objects = elements(master_root);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(parent(objects[0]), master_root);
    EXPECT_EQ(attributes(objects[0]),
              (std::vector<std::string>{"type=A", "value=x&y", "xml_line_number=4"}));
    std::vector<ZYXML_node_t *> contexts = elements(objects[0]);
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(name(contexts[0]), "context");
    EXPECT_EQ(parent(parent(contexts[0])), master_root);

    std::vector<std::string> names;
    collect_names(new_root, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"document", "object", "object"}));
}

TEST_F(Zyxml, AttributesInDocumentOrderAndTheirParent) {
    std::string file = dir_.write("a.xml", "<e zeta=\"1\" alpha=\"2\" mid='3' empty=\"\"/>");
    ASSERT_EQ(parse(parser_, file), 0);
    ZYXML_node_t *e = root(parser_);
    EXPECT_EQ(attributes(e), (std::vector<std::string>{"zeta=1", "alpha=2", "mid=3", "empty="}));

    ZYXML_attribute_list_t *list = ZYXML_ENTRY(ZYXML_ATTRIBUTE_LIST, ZYXML_attribute_list_fn)(e);
    ZYXML_node_t *first = ZYXML_ENTRY(ZYXML_ATTRIBUTE_AT, ZYXML_attribute_at_fn)(list, 0);
    EXPECT_EQ(type(first), ZYXML_ATTRIBUTE_NODE);
    EXPECT_EQ(parent(first), e);
    EXPECT_EQ(ZYXML_ENTRY(ZYXML_ATTRIBUTE_AT, ZYXML_attribute_at_fn)(list, -1), nullptr);
    EXPECT_EQ(ZYXML_ENTRY(ZYXML_ATTRIBUTE_AT, ZYXML_attribute_at_fn)(list, 4), nullptr);
    ZYXML_ENTRY(ZYXML_RELEASE_ATTRIBUTE_LIST, ZYXML_release_attribute_list_fn)(list);
}

TEST_F(Zyxml, OnlyElementsHaveNodeTypeOne) {
    std::string file = dir_.write("t.xml", "<r>text<!-- note --><c/><![CDATA[raw]]><?pi x?></r>");
    ASSERT_EQ(parse(parser_, file), 0);
    std::vector<int> types;
    for (ZYXML_node_t *c : children(root(parser_)))
        types.push_back(type(c));
    EXPECT_EQ(types, (std::vector<int>{3, 8, 1, 4, 7}));
    EXPECT_EQ(elements(root(parser_)).size(), 1u);
}

TEST_F(Zyxml, ExternalDtdAndEntitiesAreNotLoadedOrExpanded) {
    dir_.write("defaults.dtd", "<!ATTLIST r injected CDATA \"from-dtd\">\n");
    dir_.write("secret.xml", "<leak/>");
    std::string file = dir_.write("doc.xml", "<?xml version=\"1.0\"?>\n"
                                             "<!DOCTYPE r SYSTEM \"defaults.dtd\" [\n"
                                             "  <!ENTITY ext SYSTEM \"secret.xml\">\n"
                                             "  <!ENTITY int \"<inner/>\">\n"
                                             "  <!ENTITY word \"expanded\">\n"
                                             "]>\n"
                                             "<r a=\"&word;\">&ext;&int;<c/></r>\n");
    ASSERT_EQ(parse(parser_, file), 0) << last_error(parser_);
    ZYXML_node_t *r = root(parser_);
    EXPECT_EQ(attributes(r), (std::vector<std::string>{"a=&word;"}));
    std::vector<std::string> names;
    collect_names(r, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"r", "c"}));
    // The references stay references (type 5), without children here.
    std::vector<ZYXML_node_t *> all = children(r);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(type(all[0]), 5);
    EXPECT_EQ(name(all[0]), "ext");
    EXPECT_TRUE(children(all[0]).empty());
}

TEST_F(Zyxml, FailedParseKeepsEarlierDocumentAndReportsWhy) {
    std::string good = dir_.write("good.xml", "<good><kid/></good>");
    std::string bad = dir_.write("bad.xml", "<open><unclosed></open>");
    ASSERT_EQ(parse(parser_, good), 0);
    ZYXML_node_t *good_root = root(parser_);

    EXPECT_NE(parse(parser_, bad), 0);
    EXPECT_NE(last_error(parser_), "");
    EXPECT_EQ(root(parser_), nullptr);
    EXPECT_NE(parse(parser_, dir_.file("missing.xml")), 0);
    EXPECT_NE(last_error(parser_), "");

    EXPECT_EQ(name(good_root), "good");
    EXPECT_EQ(name(elements(good_root).at(0)), "kid");
}

TEST(ZyxmlTable, UnusedSlotsAreEmpty) {
    for (int i : {0, 21, 25, 27, 33, 60, 143})
        EXPECT_EQ(pvtbl_zyxml[i], nullptr) << i;
    for (int i : {22, 23, 24, 26, 28, 29, 30, 31, 32, 39, 52, 53, 61, 89, 90, 144, 145})
        EXPECT_NE(pvtbl_zyxml[i], nullptr) << i;
}

TEST(ZyxmlFailures, InitAndCreateStatusesFromTheHooks) {
    basalt_test::SetZyxmlInitStatus(17);
    EXPECT_EQ(ZYXML_init(), 17);
    basalt_test::SetZyxmlInitStatus(0);
    EXPECT_EQ(ZYXML_init(), 0);

    basalt_test::SetParserCreateStatus(5);
    int status = 0;
    EXPECT_EQ(create(&status), nullptr);
    EXPECT_EQ(status, 5);
    basalt_test::SetParserCreateStatus(0);
    ZYXML_parser_t *p = create(&status);
    EXPECT_EQ(status, 0);
    destroy(p);
}

TEST(ZyxmlFailures, NullArgumentsAreReportedNotFatal) {
    basalt_test::ClearReports();
    EXPECT_EQ(ZYXML_ENTRY(ZYXML_NODE_NAME, ZYXML_node_name_fn)(nullptr), nullptr);
    EXPECT_EQ(ZYXML_ENTRY(ZYXML_PARSE_FILE, ZYXML_parse_file_fn)(nullptr, "x", 0, 2) != 0, true);
    EXPECT_EQ(ZYXML_ENTRY(ZYXML_CHILD_COUNT, ZYXML_child_count_fn)(nullptr), 0);
    ZYXML_ENTRY(ZYXML_RELEASE_CHILD_LIST, ZYXML_release_child_list_fn)(nullptr);
    ZYXML_ENTRY(ZYXML_DESTROY_PARSER, ZYXML_destroy_parser_fn)(nullptr);
    EXPECT_EQ(basalt_test::Reports().size(), 3u);
}

} // namespace
