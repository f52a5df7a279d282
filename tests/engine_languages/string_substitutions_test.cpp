// String arguments that embed object references: the concatenation written
// in each language, the edge cases of positions, copies of the record, the
// per-frame search and the rebuild on redo.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "basalt/om.hpp"
#include "basalt/property.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/values/string_substitutions.hpp"
#include "journal_fixture.hpp"
#include "kelcore/call.hpp"
#include "kelcore/property_framework.hpp"
#include "kelcore/registry.hpp"

namespace languages_test {
namespace {

using journal_test::JournalTest;
using Orv::Kel::StringSubstitutions;

// Tags 1 and 2 are block1 and block2; other tags have no journal variable.
char *BlockVariable(unsigned tag) {
    // A null result means the object has no journal variable, and the writer then keeps the
    // recorded text for it.
    if (tag == 1)
        return SM_string_copy_persistent("block1");
    if (tag == 2)
        return SM_string_copy_persistent("block2");
    return nullptr;
}

// One match the host search reports: the object's tag, the byte position in the original string
// and the text found there, whose length gives the span.
struct Found {
    unsigned tag;
    int position;
    const char *replaced;
};

// Notes the matches in the order given and does not sort them, so the "out of order" and
// "overlapping" cases reach the writer exactly as written. Every match uses the property "Name".
StringSubstitutions Make(const char *original, std::initializer_list<Found> found) {
    StringSubstitutions substitutions(original);
    for (const Found &f : found)
        KEL_substitute_property_var(substitutions, f.position, f.replaced, f.tag, "Name");
    return substitutions;
}

struct LanguageCase {
    KEL_journal_language_t language;
    const char *file;
    const char *written;
};

class SubstitutionLanguages : public JournalTest,
                              public ::testing::WithParamInterface<LanguageCase> {};

// "Size=Block1" with Block1 at position 5 becomes the literal "Size=" joined to block1's property
// in the language's syntax.
TEST_P(SubstitutionLanguages, PropertyExpressionJoinsTheLiteral) {
    StartJournal(GetParam().language, KEL_FILE_FORMAT_ASCII, GetParam().file);
    const StringSubstitutions substitutions = Make("Size=Block1", {{1, 5, "Block1"}});

    EXPECT_EQ(Captured([&] { kel_write_substituted_string(substitutions, BlockVariable); }),
              GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    AllLanguages, SubstitutionLanguages,
    ::testing::Values(LanguageCase{KEL_LANGUAGE_VB, "j.vb", "\"Size=\" & block1.Name"},
                      LanguageCase{KEL_LANGUAGE_CS, "j.cs", "\"Size=\" + block1.Name"},
                      LanguageCase{KEL_LANGUAGE_JAVA, "J.java", "\"Size=\" + block1.name()"},
                      LanguageCase{KEL_LANGUAGE_CPP, "j.cxx", "\"Size=\" + block1->Name()"}),
    [](const ::testing::TestParamInfo<LanguageCase> &info) {
        // Drops the first two characters of the file name, so "j.vb" gives "vb", "J.java" gives
        // "java" and "j.cxx" gives "cxx".
        return std::string(info.param.file).substr(2);
    });

struct WriterCase {
    const char *name;
    const char *original;
    std::initializer_list<Found> found;
    const char *written; // in C#
};

// An entry that starts before the end of the one before it is skipped. In "out of order", the
// match at 7 is kept and the one at 0 dropped. In "overlapping", a match at 3 falls inside 0 to 6.
// Spans past the end (3 + 7 > 6), after it (4 > 3) or at a negative position are skipped. A tag
// without a variable keeps its text inside the literal, merged with its neighbours. A zero-length
// match at 0 of an empty string is still accepted.
const WriterCase kWriterCases[] = {
    {"none", "Size=Block1", {}, "\"Size=Block1\""},
    {"at the start", "Block1 size", {{1, 0, "Block1"}}, "block1.Name + \" size\""},
    {"at the end", "Size=Block1", {{1, 5, "Block1"}}, "\"Size=\" + block1.Name"},
    {"the whole string", "Block1", {{1, 0, "Block1"}}, "block1.Name"},
    {"several", "a Block1 b Block2 c", {{1, 2, "Block1"}, {2, 11, "Block2"}},
     "\"a \" + block1.Name + \" b \" + block2.Name + \" c\""},
    {"adjacent", "Block1Block2", {{1, 0, "Block1"}, {2, 6, "Block2"}},
     "block1.Name + block2.Name"},
    {"empty string", "", {{1, 0, ""}}, "block1.Name"},
    {"empty string, object without variable", "", {{9, 0, ""}}, "\"\""},
    {"object without variable", "a Block9 b Block1", {{9, 2, "Block9"}, {1, 11, "Block1"}},
     "\"a Block9 b \" + block1.Name"},
    {"no object has a variable", "x Block9", {{9, 2, "Block9"}}, "\"x Block9\""},
    {"out of order", "Block1 Block2", {{2, 7, "Block2"}, {1, 0, "Block1"}},
     "\"Block1 \" + block2.Name"},
    {"overlapping", "Block1", {{1, 0, "Block1"}, {2, 3, "ck1"}}, "block1.Name"},
    {"past the end", "abcdef", {{1, 3, "defghij"}}, "\"abcdef\""},
    {"after the end", "abc", {{1, 4, ""}}, "\"abc\""},
    {"negative position", "abc", {{1, -1, "a"}}, "\"abc\""},
};

TEST_F(JournalTest, SubstitutedStringsInEveryPosition) {
    StartJournal(KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8, "j.cs");
    for (const WriterCase &c : kWriterCases) {
        const StringSubstitutions substitutions = Make(c.original, c.found);
        EXPECT_EQ(Captured([&] { kel_write_substituted_string(substitutions, BlockVariable); }),
                  c.written)
            << c.name;
    }
}

// A misplaced entry from the host's search function is reported (checking
// level above 0) and skipped; an empty record is written as a literal.
TEST_F(JournalTest, MisplacedSubstitutionIsAsserted) {
    // A checking level of 1 turns on the reports for misplaced entries. Reports are cleared only
    // after the journal starts.
    basalt_test::ScopedCheckingLevel level(1);
    StartJournal(KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8, "j.cs");
    // Position 2 plus length 4 runs past "abc", which is 3 long.
    const StringSubstitutions past_end = Make("abc", {{1, 2, "cdef"}});
    const StringSubstitutions empty("abc");
    basalt_test::ClearReports();

    EXPECT_EQ(Captured([&] { kel_write_substituted_string(past_end, BlockVariable); }), "\"abc\"");
    EXPECT_EQ(Captured([&] { kel_write_substituted_string(empty, BlockVariable); }), "\"abc\"");
    std::vector<std::string> assertions;
    for (const basalt_test::Report &report : basalt_test::Reports()) {
        if (report.kind == basalt_test::ReportKind::Assertion)
            assertions.push_back(report.text);
    }
    EXPECT_EQ(assertions, (std::vector<std::string>{
                              "substitution in order and inside the original string",
                              "subst.GetNumSubstitutions() > 0"}));
}

// The source is deleted before the checks, so the copy and the assigned object must hold their own
// copies of every string. Assigning an object to itself must keep the property name. A length of 6
// is the length of "Block1".
TEST(StringSubstitutionsRecord, CopiesOwnTheirText) {
    auto *source = new StringSubstitutions(Make("a Block1 b", {{1, 2, "Block1"}}));
    StringSubstitutions copy(*source);
    StringSubstitutions assigned;
    assigned = *source;
    delete source;

    for (const StringSubstitutions *s : {&copy, &assigned}) {
        ASSERT_EQ(s->GetNumSubstitutions(), 1);
        EXPECT_STREQ(s->GetOriginalString(), "a Block1 b");
        EXPECT_STREQ(s->GetPropertyName(0), "Name");
        EXPECT_EQ(s->GetPosition(0), 2);
        EXPECT_EQ(s->GetLength(0), 6);
        EXPECT_EQ(s->GetTag(0), 1u);
    }
    assigned = assigned;
    EXPECT_STREQ(assigned.GetPropertyName(0), "Name");
}

// More substitutions than the string has characters, and more on a copy
// than it had room for: the names are kept, nothing is written past them.
TEST(StringSubstitutionsRecord, GrowsBeyondTheLengthOfTheString) {
    // Five matches are added to a zero-length string, then one more to a copy. Names alternate by
    // parity, so index 3 (i = 3) is "Odd".
    StringSubstitutions empty("");
    for (int i = 0; i < 5; ++i)
        KEL_substitute_property_var(empty, 0, "", 1, i % 2 ? "Odd" : "Even");
    StringSubstitutions copy(empty);
    KEL_substitute_property_var(copy, 0, "", 2, "Late");

    EXPECT_EQ(empty.GetNumSubstitutions(), 5);
    ASSERT_EQ(copy.GetNumSubstitutions(), 6);
    EXPECT_STREQ(copy.GetPropertyName(3), "Odd");
    EXPECT_STREQ(copy.GetPropertyName(5), "Late");
}

// With no original string, AddSubstitution records nothing.
TEST(StringSubstitutionsRecord, WithoutOriginalNothingIsNoted) {
    StringSubstitutions none;
    none.AddSubstitution(1, "Name", "x", 0);
    EXPECT_EQ(none.GetNumSubstitutions(), 0);
    EXPECT_EQ(none.GetOriginalString(), nullptr);
}

// Finds "Block1" in the string as the name of tag 1.
void FindBlock1(StringSubstitutions &substitutions) {
    const char *original = substitutions.GetOriginalString();
    if (const char *at = std::strstr(original, "Block1"))
        KEL_substitute_property_var(substitutions, static_cast<int>(at - original), "Block1", 1,
                                    "Name");
}

class SubstitutionSearch : public ::testing::Test {
protected:
    // The function is registered on the parent class only. The child class must find it through
    // its parent.
    void SetUp() override {
        m_parent = KEL_create_class("Subst.Parent", nullptr);
        m_child = KEL_create_class("Subst.Child", "Subst.Parent");
        KEL_register_substitution_fn("Subst.Parent", FindBlock1);
    }
    void TearDown() override {
        // Unwinds every call a test left open, so that call frames do not carry into the next
        // test.
        while (kel_current_call() != nullptr)
            KEL_recover_from_non_orv_exception_from_wj_call();
    }
    KEL_type_class_s *m_parent = nullptr;
    KEL_type_class_s *m_child = nullptr;
};

TEST_F(SubstitutionSearch, CallOfASubclassUsesTheParentsFunction) {
    KEL_start_call(m_child, "SetExpression", nullptr);
    Orv::Kel::Call &call = *kel_current_call();
    EXPECT_EQ(kel_call_substitution_fn(), &FindBlock1);

    // "Block1" sits at index 4 of "p = Block1 + 1". Argument 0 holds no match, so nothing is
    // stored for it; argument 7 was never searched.
    kel_search_string_substitutions(call, 2, "p = Block1 + 1");
    kel_search_string_substitutions(call, 0, "nothing here");
    const StringSubstitutions *kept = kel_string_substitutions_of(call, 2);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetNumSubstitutions(), 1);
    EXPECT_EQ(kept->GetPosition(0), 4);
    EXPECT_EQ(kel_string_substitutions_of(call, 0), nullptr);
    EXPECT_EQ(kel_string_substitutions_of(call, 7), nullptr);

    // Dropping at depth minus one clears the records of the current call.
    kel_drop_string_substitutions(kel_call_depth() - 1);
    EXPECT_EQ(kel_string_substitutions_of(call, 2), nullptr);
}

TEST_F(SubstitutionSearch, UseChoosesOrClearsTheFunction) {
    KEL_type_class_s *other = KEL_create_class("Subst.Other", nullptr);
    KEL_start_call(other, "SetExpression", nullptr);
    EXPECT_EQ(kel_call_substitution_fn(), nullptr);

    // Passing the child class selects its parent's function; passing nullptr clears it.
    KEL_use_string_substitution_fn(m_child);
    EXPECT_EQ(kel_call_substitution_fn(), &FindBlock1);
    KEL_use_string_substitution_fn(nullptr);
    EXPECT_EQ(kel_call_substitution_fn(), nullptr);
}

TEST_F(SubstitutionSearch, UseWithoutOpenCallDoesNothing) {
    KEL_use_string_substitution_fn(m_child);
    EXPECT_EQ(kel_call_substitution_fn(), nullptr);
}

// Returning 0 means the recorded tag has no replayed object.
unsigned MapToNothing(unsigned, void *) { return 0; }

TEST(SubstitutionRebuild, UnmappedObjectsLeaveTheStringAsRecorded) {
    const StringSubstitutions substitutions =
        Make("a Block1 b Block2", {{1, 2, "Block1"}, {2, 11, "Block2"}});
    // With every tag unmapped, the rebuilt string equals the recorded one. It is released with
    // SM_free.
    char *rebuilt = kel_rebuild_substituted_string(substitutions, MapToNothing, nullptr);
    EXPECT_STREQ(rebuilt, "a Block1 b Block2");
    SM_free(rebuilt);
}

// Counters answer their Count property as the number 42.
class CountOwner : public Orv::Kel::TaggedObjectPropertyOwner {
public:
    // Gives a new Integer of 42 for "Count" and nullptr for every other property.
    Orv::Property::Value *GetProperty(Orv::OM::Object *, const char *name) const override {
        return std::string(name) == "Count" ? new Orv::Property::Integer(42) : nullptr;
    }
};

// The tag of the replayed counter, set by the test before the mapping function runs.
unsigned g_replayed_tag = 0;
// The recorded tag 1 is the replayed counter; other tags map to nothing.
unsigned MapToCounter(unsigned tag, void *) { return tag == 1 ? g_replayed_tag : 0; }

TEST(SubstitutionRebuild, MappedObjectGivesItsCurrentValue) {
    CountOwner owner;
    Orv::Kel::PropertyMapper::RegisterPropertyOwner("Subst.Counter", &owner);
    basalt_test::SidObject *counter = basalt_test::MakeSidObject("Subst.Counter");
    g_replayed_tag = OM_ask_object_tag(counter);
    ASSERT_NE(g_replayed_tag, 0u);
    // Tag 1 covers "5" at position 2 and maps to the counter, so it becomes 42. Tag 2 covers "6"
    // at position 6, maps to nothing and stays as recorded. The result grows by one character.
    StringSubstitutions substitutions("n=5 m=6");
    substitutions.AddSubstitution(1, "Count", "5", 2);
    substitutions.AddSubstitution(2, "Count", "6", 6);

    char *rebuilt = kel_rebuild_substituted_string(substitutions, MapToCounter, nullptr);
    EXPECT_STREQ(rebuilt, "n=42 m=6");
    SM_free(rebuilt);
}

} // namespace
} // namespace languages_test
