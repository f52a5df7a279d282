// The redo journal's data: pairs of tags and pointers, the record context
// with its levels and checkpoints, marks and their canned tags.
#include <set>
#include <string>
#include <vector>

#include "basalt/om.h"
#include "basalt/testing.h"
#include "kelcore/session_tags.h"
#include "redo_fixture.hpp"

namespace redo_test {
namespace {

using Orv::Kel::MapPair;
using Orv::Kel::RecordContext;
using Orv::Kel::StringSubstitutions;
using Orv::Kel::TagPtrMap;

// Collects the text of each assertion report made since the last ClearReports, with every
// lowercase hex number replaced by "P", so that "2/&0x7ffd10" is compared as "2/&P" wherever the
// stack put the object.
std::vector<std::string> AssertionTexts() {
    std::vector<std::string> texts;
    for (const basalt_test::Report &report : basalt_test::Reports()) {
        if (report.kind == basalt_test::ReportKind::Assertion)
            texts.push_back(std::regex_replace(report.text, std::regex("0x[0-9a-f]+"), "P"));
    }
    return texts;
}

TEST(TagPtrMap, AddPairKeepsFirstMatchesAndReportsConflicts) {
    // Level 1 stays in force for every case below, and the expected assertion texts are the ones
    // reported under it.
    basalt_test::ScopedCheckingLevel level(1);
    int a = 0;
    int b = 0;
    // A conflicting add is still stored (size 2) and only reported; GetPtr is checked for the
    // added tag after the earlier pairs are rebuilt.
    struct Case {
        const char *what;
        std::vector<TagPtrMap::Pair> before;
        TagPtrMap::Pair added;
        size_t size;
        std::vector<std::string> assertions;
    } cases[] = {
        {"new pair", {}, {1, &a}, 1, {}},
        {"same pair", {{1, &a}}, {1, &a}, 1, {}},
        {"pointer of another tag", {{1, &a}}, {2, &a}, 2,
         {"trying to add pair 2/&P when GetTag returned 1"}},
        {"tag with another pointer", {{1, &a}}, {1, &b}, 2, {"GetPtr(tag) == NULL"}},
    };
    for (const Case &c : cases) {
        // Without clearing, the previous case's reports would show up in this case's
        // AssertionTexts.
        basalt_test::ClearReports();
        TagPtrMap map;
        for (const TagPtrMap::Pair &pair : c.before)
            map.AddPair(pair.first, pair.second);
        map.AddPair(c.added.first, c.added.second);
        EXPECT_EQ(map.Pairs().size(), c.size) << c.what;
        EXPECT_EQ(AssertionTexts(), c.assertions) << c.what;
        // Once a pair exists for the tag, GetPtr keeps returning that pair's pointer, even after
        // tag 1 was added again with &b.
        EXPECT_EQ(map.GetPtr(c.added.first), c.before.empty() ? c.added.second
                                                              : c.before.front().second)
            << c.what << ": the first pair wins";
    }
}

TEST(TagPtrMap, LookupsAndRemovalTakeTheFirstPair) {
    int a = 0;
    int b = 0;
    TagPtrMap map;
    // An empty map answers null for any tag and 0 for any pointer.
    EXPECT_EQ(map.GetPtr(7), nullptr);
    EXPECT_EQ(map.GetTag(&a), 0u);
    map.AddPair(7, &a);
    map.AddPair(7, &b);
    map.AddPair(8, &b);
    // Only the first pair with tag 7, {7,&a}, goes; {7,&b} stays, so GetTag(&b) finds it before
    // {8,&b}.
    map.Remove(7);
    EXPECT_EQ(map.Pairs(), (std::vector<TagPtrMap::Pair>{{7, &b}, {8, &b}}));
    EXPECT_EQ(map.GetTag(&b), 7u);
}

// Direction 1 fills the input map and every other direction the output map, so directions 2 and 5
// share one map.
TEST(MapPair, DirectionOneIsInputsAnyOtherOutputs) {
    int a = 0;
    MapPair pair;
    pair.AddPair(1, 3, &a);
    pair.AddPair(2, 4, &a);
    pair.AddPair(5, 6, &a);
    EXPECT_EQ(pair.GetTag(1, &a), 3u);
    EXPECT_EQ(pair.GetTag(2, &a), 4u);
    // Map(5) is the output map that direction 2 also filled, so it holds 4 and 6.
    EXPECT_EQ(pair.Map(5).Pairs().size(), 2u);
    basalt_test::ClearSyslog();
    pair.Dump();
    EXPECT_EQ(MaskedSyslog(), "Map Pair &P: Input map\n  3 &P\nOutput map\n  4 &P\n  6 &P\n");
}

// One added entry makes GetNumSubstitutions 1, which sets it apart from an empty
// StringSubstitutions of the same text.
StringSubstitutions OneSubstitution(const char *text) {
    StringSubstitutions substitutions(text);
    substitutions.AddSubstitution(9, "Name", "x", 0);
    return substitutions;
}

TEST(RecordContext, CheckpointKeepsNoStringsAndRestoringEmptiesThem) {
    int a = 0;
    RecordContext live;
    live.CurrentMapPair().AddPair(1, 3, &a);
    live.AddSubstitutions("x y", OneSubstitution("x y"));
    live.AddSubstitutions("x y", StringSubstitutions("x y")); // the first one stays
    // The empty second set did not replace the first one for the same text.
    EXPECT_EQ(live.CurrentStrings().at("x y").GetNumSubstitutions(), 1);

    // The checkpoint copies the current map pairs (pair 1/3 in mapPairs[0]), while the strings are
    // not brought back on restore.
    const RecordContext::Checkpoint saved = live.Save();
    EXPECT_EQ(saved.mapPairs[0].GetPtr(1, 3), &a);
    // After the save a new call begins and "z" is added; the restore must bring back the pairs and
    // drop both "x y" and "z".
    live.BeginCall();
    live.AddSubstitutions("z", OneSubstitution("z"));
    live.Restore(saved);
    EXPECT_EQ(live.CurrentMapPair().GetPtr(1, 3), &a) << "the pairs of the moment come back";
    EXPECT_TRUE(live.CurrentStrings().empty()) << "restoring a checkpoint empties the strings";
}

// The known tags come back as each checkpoint saw them, however they changed
// since (made known, forgotten for a deleted object, all forgotten at once);
// once no checkpoint may be restored, nothing is logged.
TEST(RecordContext, RestoredCheckpointsKnowWhatTheySaw) {
    fake_host::Start();
    const unsigned a = fake_host::NewObject("RdBlock"), b = fake_host::NewObject("RdBlock");
    RecordContext context;
    context.AddOutputTag(a);
    // knows_a sees {a}; after b is added and a deleted, knows_b sees {b}; Clear and a new a leave
    // {a} before the restores.
    const RecordContext::Checkpoint knows_a = context.Save();
    context.AddOutputTag(b);
    context.TagDeleted(a);
    const RecordContext::Checkpoint knows_b = context.Save();
    context.Clear();
    context.AddOutputTag(a);
    // Each restore undoes the changes logged since that checkpoint, so the set is {b} here and {a}
    // after the older one.
    context.Restore(knows_b);
    EXPECT_EQ(context.KnownTags(), (std::set<unsigned>{b}));
    context.Restore(knows_a);
    EXPECT_EQ(context.KnownTags(), (std::set<unsigned>{a}));
    // From here on no checkpoint may be restored, so adding b is not logged and the restore below
    // leaves both a and b.
    context.KeepChangesSince(nullptr);
    const RecordContext::Checkpoint unlogged{0, {}, 0};
    context.AddOutputTag(b);
    context.Restore(unlogged);
    EXPECT_EQ(context.KnownTags(), (std::set<unsigned>{a, b})) << "no change was logged";
}

// EnterSidLookup gives level 1 its own empty pairs, and leaving brings back the pairs of level 0.
TEST(RecordContext, SidLookupLevelKeepsThePairsOfTheCallAtHand) {
    basalt_test::ScopedCheckingLevel level(1);
    int a = 0;
    RecordContext context;
    context.CurrentMapPair().AddPair(1, 3, &a);
    context.EnterSidLookup();
    EXPECT_EQ(context.Nesting(), 1);
    EXPECT_EQ(context.CurrentMapPair().GetPtr(1, 3), nullptr);
    context.CurrentMapPair().AddPair(2, 4, &a);
    context.LeaveSidLookup();
    EXPECT_EQ(context.CurrentMapPair().GetPtr(1, 3), &a);
    context.EnterSidLookup();
    EXPECT_EQ(context.CurrentMapPair().GetPtr(2, 4), nullptr) << "level 1 was emptied";
    // Entering again at level 1 and then leaving twice are reported in the order shown, and
    // nesting still ends at 0.
    context.EnterSidLookup();
    context.LeaveSidLookup();
    context.LeaveSidLookup();
    EXPECT_EQ(AssertionTexts(), (std::vector<std::string>{"m_nesting == 0", "m_nesting == 1"}));
    EXPECT_EQ(context.Nesting(), 0);
}

TEST(RecordContext, DeletedTagLeavesTheKnownTagsAndTheOutputs) {
    fake_host::Start();
    const unsigned tag = fake_host::NewObject("RdBlock");
    RecordContext context;
    context.AddOutputTag(tag);
    // Tag 0 does not become known: the count stays at 1.
    context.AddOutputTag(0);
    EXPECT_TRUE(context.IsKnownTag(tag));
    EXPECT_EQ(context.KnownTags().size(), 1u);
    context.TagDeleted(tag + 1); // not known: nothing
    EXPECT_EQ(context.CurrentMapPair().Map(2).Pairs().size(), 1u);
    // Deleting a known tag removes it from the known tags and from the output map of direction 2.
    context.TagDeleted(tag);
    EXPECT_FALSE(context.IsKnownTag(tag));
    EXPECT_TRUE(context.CurrentMapPair().Map(2).Pairs().empty());
}

// Every use of a deleted object is refused, not only the first.
TEST(RecordContext, DeletedInputIsRefusedEveryTime) {
    fake_host::Start();
    const unsigned tag = fake_host::NewObject("RdBlock");
    fake_host::DeleteObject(tag);
    RecordContext context;
    // The second attempt raises the same code and message as the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Orv::Error::Exception error = Raised([&] { context.AddInputTag(tag); });
        EXPECT_EQ(error.askCode(), 3615009);
        EXPECT_EQ(std::string(error.what()), "passed deleted tag " + std::to_string(tag));
    }
    // The refused tag never becomes known and is never added to the input map of direction 1.
    EXPECT_FALSE(context.IsKnownTag(tag));
    EXPECT_TRUE(context.CurrentMapPair().Map(1).Pairs().empty());
}

// No fake host is started here, so a mark gets six canned tags of 0 and the context learns none of
// them.
TEST(RedoMark, WithoutSessionTagsNotesSixZerosAndNoKnownTag) {
    RecordContext context;
    RedoJournal::Mark mark(4, context);
    EXPECT_EQ(mark.CannedTags(), std::vector<unsigned>(6, 0));
    EXPECT_TRUE(context.KnownTags().empty());
}

TEST(RedoMark, CannedTagsBecomeKnownAfterTheCopyWasTaken) {
    fake_host::Start();
    RecordContext context;
    // With the host started, canned tag 1 is the session tag and tag 2 the part collection tag.
    RedoJournal::Mark mark(4, context);
    EXPECT_EQ(mark.CannedTags()[1], fake_host::SessionTag());
    EXPECT_EQ(mark.CannedTags()[2], fake_host::PartCollectionTag());
    EXPECT_TRUE(context.IsKnownTag(fake_host::SessionTag()));
    // The checkpoint the mark saved was taken before the canned tags were made known.
    context.Restore(mark.SavedCheckpoint());
    EXPECT_FALSE(context.IsKnownTag(fake_host::SessionTag())) << "the mark saw the context before";
}

TEST(RedoJournalState, NotEnabledBeforeTheFirstMark) {
    // Enable(true) alone leaves IsEnabled false until the first SetMark.
    RedoJournal::Enable(true);
    EXPECT_FALSE(RedoJournal::IsEnabled());
    RedoJournal::SetMark(1);
    EXPECT_TRUE(RedoJournal::IsEnabled());
}

} // namespace
} // namespace redo_test
