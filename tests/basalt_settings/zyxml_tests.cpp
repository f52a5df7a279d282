// The XML parser interface, called through the table by entry number as its
// callers do.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "basalt/testing.h"
#include "basalt/zyxml.h"
#include "support/temp_dir.hpp"

namespace {

// Typed calls through the table.
ZYXML_parser_t *create(int *status) {
    return pvtbl_zyxml.create_parser(status, 0, 0);
}
void destroy(ZYXML_parser_t *p) {
    pvtbl_zyxml.destroy_parser(p);
}
int parse(ZYXML_parser_t *p, const std::string &path) {
    return pvtbl_zyxml.parse_file(p, path.c_str(), 0, 2);
}
std::string last_error(ZYXML_parser_t *p) {
    return pvtbl_zyxml.last_error(p);
}
ZYXML_node_t *root(ZYXML_parser_t *p) {
    return pvtbl_zyxml.document_element(p);
}
std::string name(const ZYXML_node_t *n) {
    return pvtbl_zyxml.node_name(n);
}
int type(const ZYXML_node_t *n) {
    return pvtbl_zyxml.node_type(n);
}
ZYXML_node_t *parent(const ZYXML_node_t *n) {
    return pvtbl_zyxml.parent(n);
}

std::vector<ZYXML_node_t *> children(const ZYXML_node_t *n) {
    ZYXML_child_list_t *list = pvtbl_zyxml.child_list(n);
    int count = pvtbl_zyxml.child_count(list);
    std::vector<ZYXML_node_t *> out;
    for (int i = 0; i < count; ++i)
        out.push_back(pvtbl_zyxml.child_at(list, i));
    EXPECT_EQ(pvtbl_zyxml.child_at(list, count), nullptr);
    pvtbl_zyxml.release_child_list(list);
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
    ZYXML_attribute_list_t *list = pvtbl_zyxml.attribute_list(n);
    int count = pvtbl_zyxml.attribute_count(list);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        ZYXML_node_t *a = pvtbl_zyxml.attribute_at(list, i);
        out.push_back(name(a) + "=" + pvtbl_zyxml.attribute_value(a));
    }
    pvtbl_zyxml.release_attribute_list(list);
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

    ZYXML_attribute_list_t *list = pvtbl_zyxml.attribute_list(e);
    ZYXML_node_t *first = pvtbl_zyxml.attribute_at(list, 0);
    EXPECT_EQ(type(first), ZYXML_ATTRIBUTE_NODE);
    EXPECT_EQ(parent(first), e);
    EXPECT_EQ(pvtbl_zyxml.attribute_at(list, -1), nullptr);
    EXPECT_EQ(pvtbl_zyxml.attribute_at(list, 4), nullptr);
    pvtbl_zyxml.release_attribute_list(list);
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

TEST_F(Zyxml, AnExternalDtdIsNotLoadedAndReferencesStayReferences) {
    dir_.write("defaults.dtd", "<!ATTLIST r injected CDATA \"from-dtd\">\n"
                               "<!ENTITY word \"expanded\">\n");
    dir_.write("secret.xml", "<leak/>");
    std::string file = dir_.write("doc.xml", "<?xml version=\"1.0\"?>\n"
                                             "<!DOCTYPE r SYSTEM \"defaults.dtd\">\n"
                                             "<r a=\"1\">&word;<c/></r>\n");
    ASSERT_EQ(parse(parser_, file), 0) << last_error(parser_);
    ZYXML_node_t *r = root(parser_);
    EXPECT_EQ(attributes(r), (std::vector<std::string>{"a=1"}));
    std::vector<std::string> names;
    collect_names(r, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"r", "c"}));
    // The reference stays a reference (type 5), without children here.
    std::vector<ZYXML_node_t *> all = children(r);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(type(all[0]), 5);
    EXPECT_EQ(name(all[0]), "word");
    EXPECT_TRUE(children(all[0]).empty());
}

// A document that declares an entity of any kind is refused at the
// declaration, before anything could expand it, naming the entity.
TEST_F(Zyxml, ADocumentDeclaringAnEntityIsRefused) {
    dir_.write("secret.xml", "<leak/>");
    const struct {
        const char *what;
        const char *declaration;
    } cases[] = {
        {"an internal entity", "<!ENTITY word \"expanded\">"},
        {"an entity of markup", "<!ENTITY word \"<inner/>\">"},
        {"an external entity", "<!ENTITY word SYSTEM \"secret.xml\">"},
        {"an unparsed entity", "<!NOTATION n SYSTEM \"n\"><!ENTITY word SYSTEM \"x\" NDATA n>"},
        {"a parameter entity", "<!ENTITY % word \"<!ATTLIST r b CDATA 'x'>\">"},
    };
    for (const auto &c : cases) {
        const std::string file =
            dir_.write("doc.xml", std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n") +
                                      c.declaration + "\n]>\n<r a=\"&amp;\"><c/></r>\n");
        EXPECT_NE(parse(parser_, file), 0) << c.what;
        EXPECT_NE(last_error(parser_).find("declares entity word"), std::string::npos)
            << c.what << ": " << last_error(parser_);
        EXPECT_EQ(root(parser_), nullptr) << c.what;
    }
}

TEST_F(Zyxml, PrefixedNamesAndListsReadInAnyOrder) {
    std::string file = dir_.write("p.xml", "<p:r xmlns:p=\"urn:x\"><p:c p:a=\"1\" b=\"2\"/>"
                                           "<d/><e/></p:r>");
    ASSERT_EQ(parse(parser_, file), 0) << last_error(parser_);
    ZYXML_node_t *r = root(parser_);
    EXPECT_EQ(name(r), "p:r");
    EXPECT_EQ(name(r), "p:r"); // the name put together once stays
    ZYXML_child_list_t *list = pvtbl_zyxml.child_list(r);
    ASSERT_EQ(pvtbl_zyxml.child_count(list), 3);
    // Backwards, then forwards again from the middle.
    EXPECT_EQ(name(pvtbl_zyxml.child_at(list, 2)), "e");
    EXPECT_EQ(name(pvtbl_zyxml.child_at(list, 0)), "p:c");
    EXPECT_EQ(name(pvtbl_zyxml.child_at(list, 1)), "d");
    EXPECT_EQ(name(pvtbl_zyxml.child_at(list, 1)), "d");
    EXPECT_EQ(attributes(pvtbl_zyxml.child_at(list, 0)),
              (std::vector<std::string>{"p:a=1", "b=2"}));
    pvtbl_zyxml.release_child_list(list);
    // A list given back and made again for another node is that node's.
    EXPECT_EQ(elements(r).size(), 3u);
    EXPECT_TRUE(children(elements(r).at(1)).empty());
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

// Each element knows the line on which its start tag ends, past the 65535
// lines a short count would hold; other nodes have none.
TEST_F(Zyxml, ElementsKnowTheirLines) {
    const std::string file = dir_.write(
        "lines.xml", "<?xml version=\"1.0\"?>\r\n<document>\r\n  <a x=\"1\"/>\n  <b\n    y=\"2\"\n"
                     "  >text</b>\n" +
                         std::string(70000, '\n') + "<c/></document>\n");
    ASSERT_EQ(parse(parser_, file), 0) << last_error(parser_);
    const ZYXML_node_t *document = root(parser_);
    const std::vector<ZYXML_node_t *> kids = elements(document);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(pvtbl_zyxml.node_line(document), 2);
    EXPECT_EQ(pvtbl_zyxml.node_line(kids[0]), 3);
    EXPECT_EQ(pvtbl_zyxml.node_line(kids[1]), 6);
    EXPECT_EQ(pvtbl_zyxml.node_line(kids[2]), 70007);
    EXPECT_EQ(pvtbl_zyxml.node_line(children(kids[1]).at(0)), 0) << "a text";
    ZYXML_attribute_list_t *list = pvtbl_zyxml.attribute_list(kids[0]);
    EXPECT_EQ(pvtbl_zyxml.node_line(pvtbl_zyxml.attribute_at(list, 0)), 0) << "an attribute";
    pvtbl_zyxml.release_attribute_list(list);
}

TEST(ZyxmlTable, EntriesSitAtTheirNumbers) {
    // Read the table as the callers number it: slot N is entry N.
    auto at = [&](int n) {
        ZYXML_entry_t slot;
        std::memcpy(&slot, reinterpret_cast<const char *>(&pvtbl_zyxml) + n * sizeof slot,
                    sizeof slot);
        return slot;
    };
    const std::set<int> used = {22, 23, 24, 26, 28, 29, 30, 31,  32,
                                33, 39, 52, 53, 61, 89, 90, 144, 145};
    for (int n = 0; n < ZYXML_TABLE_SIZE; ++n)
        EXPECT_EQ(at(n) != nullptr, used.count(n) == 1) << "entry " << n;
    EXPECT_EQ(sizeof pvtbl_zyxml, ZYXML_TABLE_SIZE * sizeof(ZYXML_entry_t));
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
    EXPECT_EQ(pvtbl_zyxml.node_name(nullptr), nullptr);
    EXPECT_EQ(pvtbl_zyxml.parse_file(nullptr, "x", 0, 2) != 0, true);
    EXPECT_EQ(pvtbl_zyxml.child_count(nullptr), 0);
    pvtbl_zyxml.release_child_list(nullptr);
    pvtbl_zyxml.destroy_parser(nullptr);
    EXPECT_EQ(basalt_test::Reports().size(), 3u);
}

} // namespace
