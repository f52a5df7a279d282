// Sid paths written and read back, paths of objects and finding them again,
// handle sids, the orderings by sid and naming contexts.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/testing_om.h"
#include "basalt/testing_settings.h"
#include "engine/naming/sid_paths.hpp"
#include "kelcore/sids.hpp"
#include "naming_fixture.hpp"

namespace naming_test {
namespace {

// Tests the sid path functions in both directions. Join builds a path with
// kel_append_sid_component, and SplitAll takes it apart with kel_split_sid, so each round-trip
// case checks the writer and the reader against the same expected text. The SidObjects fixture
// links three test objects into a context chain. Its tests check that KEL_get_sid_path and
// KEL_find_object_from_sid agree, and how a missing sid, a malformed path and a context loop are
// reported. Further tests cover ordering objects and tags by sid, handle sids built from a part
// file's name and a number, and making and releasing naming contexts.
std::string Take(char *text) {
    std::string result = text != nullptr ? text : "<null>";
    SM_free(text);
    return result;
}

// Join starts from a null path, so the first sid is appended to nothing. Each append makes a new
// string and the old one is freed; Take frees the last. For {"A","B|C","D"} the result is
// "A|(B||C|)|D".
std::string Join(const std::vector<std::string> &sids) {
    char *path = nullptr;
    for (const std::string &sid : sids) {
        char *longer = kel_append_sid_component(sid.c_str(), path);
        SM_free(path);
        path = longer;
    }
    return Take(path);
}

// Splits a whole path; false when a split fails.
bool SplitAll(const std::string &path, std::vector<std::string> &sids) {
    std::string rest = path;
    // The guard caps the walk at 100 sids, so a split that kept handing back a tail ends with
    // false instead of looping.
    for (int guard = 0; guard < 100; ++guard) {
        char *first = nullptr;
        char *tail = nullptr;
        // A failed split leaves both outputs null, as RejectsMalformedPaths shows, so there is
        // nothing to free here.
        if (!kel_split_sid(rest.c_str(), &first, &tail))
            return false;
        sids.push_back(Take(first));
        if (tail == nullptr)
            return true;
        // Take copies the tail and frees it, so rest owns its text before the next split.
        rest = Take(tail);
    }
    return false;
}

// One case: the sids in order, and the exact path text they must be written as and read back from.
struct RoundTrip {
    std::vector<std::string> sids;
    const char *path;
};

// Lets gtest print a case as its path rather than as the struct's raw bytes.
void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.path; }

class SidRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SidRoundTrip, WritesThePathAndReadsTheSidsBack) {
    const RoundTrip &c = GetParam();
    // The written path must match exactly, and the sids read back must equal the originals, so any
    // quoting must be undone on reading.
    EXPECT_EQ(Join(c.sids), c.path);
    std::vector<std::string> read;
    ASSERT_TRUE(SplitAll(c.path, read));
    EXPECT_EQ(read, c.sids);
}

// A sid holding a bar, an unbalanced bracket or a leading '(' is written between "|(" and "|)"
// with each inner bar doubled, and the opening "|(" also serves as the separator. So
// {"A","B|C","D"} gives "A|(B||C|)|D", not "A||(B||C|)|D".
INSTANTIATE_TEST_SUITE_P(
    Paths, SidRoundTrip,
    ::testing::Values(
        RoundTrip{{"A"}, "A"}, RoundTrip{{"A", "B", "C"}, "A|B|C"},
        RoundTrip{{"A", "B|C", "D"}, "A|(B||C|)|D"}, RoundTrip{{"(x)"}, "|((x)|)"},
        RoundTrip{{"a(b|c)"}, "|(a(b||c)|)"}, RoundTrip{{"a(b)c", "d[e]"}, "a(b)c|d[e]"},
        RoundTrip{{"A", "(x)", "B"}, "A|((x)|)|B"},
        RoundTrip{{"|(", "|)"}, "|(||(|)|(||)|)"},
        // Unbalanced brackets are quoted, or the reader would reject them or
        // run them into the next sid.
        RoundTrip{{"a)b"}, "|(a)b|)"}, RoundTrip{{"a]b", "c"}, "|(a]b|)|c"},
        RoundTrip{{"a(b", "c"}, "|(a(b|)|c"}, RoundTrip{{"x", "p[q"}, "x|(p[q|)"},
        RoundTrip{{".Features", "HANDLE part-A-12"}, ".Features|HANDLE part-A-12"}),
    // The case's number, then its path with every other character as "_".
    [](const ::testing::TestParamInfo<RoundTrip> &info) {
        // The index prefix keeps test names unique when two paths reduce to the same underscores:
        // {"A","B","C"} at index 1 is named "1_A_B_C".
        std::string name = std::to_string(info.index) + "_";
        for (const char *p = info.param.path; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(SidSplit, RejectsMalformedPaths) {
    // Each path has an unbalanced closer, a mismatched pair, or a single bar inside a quote.
    for (const char *path : {"a)b", "a]b", "a(b]", "|(a|b|)"}) {
        // Non-null sentinels show that a failed split writes null to both outputs rather than
        // leaving them as they were.
        char *first = reinterpret_cast<char *>(1);
        char *rest = reinterpret_cast<char *>(1);
        EXPECT_FALSE(kel_split_sid(path, &first, &rest)) << path;
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(rest, nullptr);
    }
}

TEST(SidSplit, KeepsBracketedBarsInOneSid) {
    std::vector<std::string> sids;
    // The bar sits inside balanced parentheses, so it does not separate sids.
    ASSERT_TRUE(SplitAll("a(b|c)d", sids));
    EXPECT_EQ(sids, std::vector<std::string>{"a(b|c)d"});
    sids.clear();
    // A quoted sid without its end runs to the end of the text.
    ASSERT_TRUE(SplitAll("|(a||b", sids));
    // The doubled bar inside the quote reads back as a single bar.
    EXPECT_EQ(sids, std::vector<std::string>{"a|b"});
}

// A chain root -> folder -> leaf, each child named by a sid in its context.
class SidObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is made with "Part", the leaf with "Body", and the folder with null.
        Class("Body");
        root = basalt_test::MakeSidObject("Part");
        folder = basalt_test::MakeSidObject(nullptr);
        leaf = basalt_test::MakeSidObject("Body");
        folder->config().context = root;
        leaf->config().context = folder;
        // Both child sids need quoting on the path: "F|1" holds a bar and "a)b" an unbalanced
        // bracket. Together they give "|(F||1|)|(a)b|)".
        root->config().children = {{folder, "F|1"}};
        folder->config().children = {{leaf, "a)b"}};
    }

    basalt_test::SidObject *root = nullptr;
    basalt_test::SidObject *folder = nullptr;
    basalt_test::SidObject *leaf = nullptr;
};

TEST_F(SidObjects, PathOfAnObjectFindsItAgain) {
    const std::string path = Take(KEL_get_sid_path(root, leaf));
    EXPECT_EQ(path, "|(F||1|)|(a)b|)");
    // The folder has no journal class: the walk goes on through its own
    // ask_object_of_sid instead of answering the folder.
    EXPECT_EQ(KEL_find_object_from_sid(root, path.c_str()), leaf);
    // A sid that no child answers to gives null.
    EXPECT_EQ(KEL_find_object_from_sid(root, "nothing"), nullptr);
}

TEST_F(SidObjects, AnObjectWithoutSidIsReportedUnlessTolerant) {
    // With no children the folder cannot give leaf a sid, so no path from root can be built.
    folder->config().children.clear();
    basalt_test::ClearReports();
    // The tolerant form answers null silently. The plain form also answers null but raises one
    // assertion, whose text names the object's type.
    EXPECT_EQ(KEL_get_sid_path_tolerant(root, leaf), nullptr);
    EXPECT_TRUE(Assertions().empty());
    EXPECT_EQ(KEL_get_sid_path(root, leaf), nullptr);
    ASSERT_EQ(Assertions().size(), 1u);
    EXPECT_NE(Assertions()[0].find("but basalt_test::SidObject &"), std::string::npos)
        << Assertions()[0];
}

TEST_F(SidObjects, MalformedPathIsReported) {
    basalt_test::ClearReports();
    // The first sid is well formed, but the second has a ')' outside any quote, so the report
    // quotes just that sid.
    EXPECT_EQ(KEL_find_object_from_sid(root, "|(F||1|)|a)b"), nullptr);
    ASSERT_EQ(InternalErrors().size(), 1u);
    EXPECT_EQ(InternalErrors()[0], "malformed sid \"a)b\"");
}

TEST_F(SidObjects, ContextLoopEndsTheWalk) {
    // Making leaf root's context closes root, folder and leaf into a loop. With a null start the
    // walk climbs contexts until it is ended with an internal error.
    root->config().context = leaf;
    leaf->config().children = {{root, "R"}};
    basalt_test::ClearReports();
    EXPECT_EQ(KEL_get_sid_path(nullptr, leaf), nullptr);
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"Context path unexpectedly deep"});
}

TEST_F(SidObjects, OrderingBySid) {
    basalt_test::SidObject *a = basalt_test::MakeSidObject();
    basalt_test::SidObject *b = basalt_test::MakeSidObject();
    EXPECT_TRUE(KEL_compare_objects_by_sid(a, b)); // neither has a sid
    b->config().has_sid = true;
    b->config().sid = "\xC3\xA9";
    // An object with a sid sorts after one without, so the comparison holds one way and fails the
    // other.
    EXPECT_TRUE(KEL_compare_objects_by_sid(a, b));
    EXPECT_FALSE(KEL_compare_objects_by_sid(b, a));
    a->config().has_sid = true;
    a->config().sid = "z"; // bytes compare unsigned: 'z' sorts before 0xC3
    EXPECT_TRUE(KEL_compare_objects_by_sid(a, b));
    // Comparing the objects' tags gives the same order as comparing the objects.
    EXPECT_TRUE(KEL_compare_tags_by_sid(a->ask_tag(), b->ask_tag()));
    EXPECT_FALSE(KEL_compare_tags_by_sid(b->ask_tag(), a->ask_tag()));
}

// A sid to resolve, and whether it should find the object.
struct HandleCase {
    const char *sid;
    bool found;
};

TEST(HandleSids, WrittenAndResolvedAgainstThePartFile) {
    basalt_test::SidObject *context = basalt_test::MakeSidObject();
    basalt_test::SidObject *object = basalt_test::MakeSidObject();
    ASSERT_TRUE(basalt_test::AssignFile(context->ask_tag(), "/parts/my part-A", 3));
    ASSERT_TRUE(basalt_test::AssignFile(object->ask_tag(), "/parts/my part-A", 12));
    // The handle sid is "HANDLE " followed by the text after the blank in the file name, a dash
    // and the object's number: "/parts/my part-A" with 12 gives "HANDLE part-A-12".
    EXPECT_EQ(Take(KEL_ask_sid_by_handle(object)), "HANDLE part-A-12");
    // Only the exact sid resolves. Trailing text, a missing or wrong number, another file name, no
    // blank after HANDLE, or a number far past any handle all give null.
    const HandleCase cases[] = {
        {"HANDLE part-A-12", true},   {"HANDLE part-A-12x", false}, {"HANDLE part-A-", false},
        {"HANDLE part-A-99", false},  {"HANDLE other-12", false},   {"HANDLEpart-A-12", false},
        {"HANDLE part-A-99999999999999", false},
    };
    for (const HandleCase &c : cases) {
        EXPECT_EQ(KEL_ask_object_of_sid_by_handle(context, c.sid), c.found ? object : nullptr)
            << c.sid;
    }
}

TEST(HandleSids, NoBlankInTheFileNameGivesNone) {
    basalt_test::SidObject *object = basalt_test::MakeSidObject();
    ASSERT_TRUE(basalt_test::AssignFile(object->ask_tag(), "/parts/plain", 4));
    // Without a blank in the file name no sid is built, and a sid of the same form does not
    // resolve either.
    EXPECT_EQ(KEL_ask_sid_by_handle(object), nullptr);
    EXPECT_EQ(KEL_ask_object_of_sid_by_handle(object, "HANDLE plain-4"), nullptr);
}

TEST(HandleSids, NonTaggedObjectIsReportedAndAnswersNull) {
    basalt_test::SubObj *sub = basalt_test::MakeSubObj();
    basalt_test::ClearReports();
    // A sub-object has no tag, so asking its handle is an internal error whose text starts with
    // the fixed message, followed by the object.
    EXPECT_EQ(KEL_ask_sid_by_handle(sub), nullptr);
    ASSERT_EQ(InternalErrors().size(), 1u);
    EXPECT_EQ(InternalErrors()[0].rfind("Asking handle of non-tagged object &", 0), 0u);
    EXPECT_FALSE(KEL_can_use_handle_sid(sub));
}

TEST(HandleSids, NewlyCreatedObjectsCannotUseThem) {
    basalt_test::SidObject *object = basalt_test::MakeSidObject();
    basalt_test::SetNewlyCreated(object, true);
    // A newly created object is refused a handle sid; clearing the flag allows it again.
    EXPECT_FALSE(KEL_can_use_handle_sid(object));
    basalt_test::SetNewlyCreated(object, false);
    EXPECT_TRUE(KEL_can_use_handle_sid(object));
}

TEST(NamingContexts, NameASubObjectByItsOwnersProperty) {
    basalt_test::SidObject *owner = basalt_test::MakeSidObject();
    Orv::OM::MethodicObject *context = KEL_create_naming_context(owner, ".Features");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(std::string(OM_ask_class_name(context->ask_class_id())), "Orv::KEL_naming_context");
    EXPECT_EQ(OM_ask_class_number(context->ask_class_id()), static_cast<int>(0x80000002u));
    // The context is an object of its own class: its sid context is the owner and its sid is the
    // property text.
    EXPECT_EQ(context->ask_sid_context(), owner);
    EXPECT_EQ(Take(context->ask_sid()), ".Features");
    EXPECT_EQ(basalt_test::LogCount(context), 1);

    KEL_release_naming_context(context);
    // Releasing a naming context deletes it.
    EXPECT_TRUE(basalt_test::IsDeleted(context));
}

TEST(NamingContexts, ReleaseLeavesOtherObjectsAlone) {
    basalt_test::SidObject *object = basalt_test::MakeSidObject();
    // An ordinary object and null are passed through without deleting anything.
    KEL_release_naming_context(object);
    KEL_release_naming_context(nullptr);
    EXPECT_FALSE(basalt_test::IsDeleted(object));
}

TEST(NamingContexts, PropertyWithoutDotIsAsserted) {
    // At checking level 1 a property without a leading dot raises the assertion. Whatever was made
    // is still released afterwards.
    basalt_test::ScopedCheckingLevel level(1);
    basalt_test::ClearReports();
    basalt_test::SidObject *owner = basalt_test::MakeSidObject();
    Orv::OM::MethodicObject *context = KEL_create_naming_context(owner, "Features");
    EXPECT_EQ(Assertions(), std::vector<std::string>{"property[0] == '.'"});
    KEL_release_naming_context(context);
}

} // namespace
} // namespace naming_test
