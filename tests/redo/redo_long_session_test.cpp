// The redo journal over a long session: thousands of marks, objects by the
// thousand made, deleted and forgotten, calls on many objects. What its
// structures keep must stay exactly what a short session keeps.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "basalt/om.h"
#include "basalt/testing.h"
#include "bindings/rd_block.hpp"
#include "bindings/rd_session.hpp"
#include "kelcore/call.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "rd_model.hpp"
#include "redo_fixture.hpp"

namespace redo_test {
namespace {

using Orv::Kel::TagPtrMap;

// The pairs as a walk from the front finds them: the first match wins.
struct WalkedPairs {
    std::vector<TagPtrMap::Pair> pairs;

    void *GetPtr(unsigned tag) const {
        for (const TagPtrMap::Pair &pair : pairs)
            if (pair.first == tag)
                return pair.second;
        return nullptr;
    }
    unsigned GetTag(const void *ptr) const {
        for (const TagPtrMap::Pair &pair : pairs)
            if (pair.second == ptr)
                return pair.first;
        return 0;
    }
    void AddPair(unsigned tag, void *ptr) {
        if (GetTag(ptr) != tag)
            pairs.emplace_back(tag, ptr);
    }
    void Remove(unsigned tag) {
        for (auto it = pairs.begin(); it != pairs.end(); ++it) {
            if (it->first == tag) {
                pairs.erase(it);
                return;
            }
        }
    }
};

// Thousands of pairs added, removed, copied and cleared in a random order:
// the pairs and every look-up answer what a walk from the front answers.
// With pointers shared between tags and tags paired twice, looked up by
// pointer at every step; and with one tag per object, as in a session, where
// recording only adds, removes and finds by tag (the index by pointer is
// made on the first look-up by pointer, at the end).
TEST(TagPtrMapOfManyPairs, AnswersAsAWalkFromTheFront) {
    struct Case {
        const char *what;
        unsigned seed;
        bool one_tag_per_object;
        bool ask_by_pointer_each_step;
    };
    const Case cases[] = {
        {"pointers shared, asked by pointer each step", 55, false, true},
        {"one tag per object, found by tag until the end", 57, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> objects(c.one_tag_per_object ? 701 : 300);
        std::mt19937 random(c.seed);
        TagPtrMap map;
        WalkedPairs walked;
        std::size_t largest = 0;
        for (int step = 0; step < 40000; ++step) {
            const unsigned tag = 1 + random() % 700;
            void *ptr = c.one_tag_per_object ? &objects[tag] : &objects[random() % objects.size()];
            const unsigned what = random() % 100;
            if (what < 55) {
                map.AddPair(tag, ptr);
                walked.AddPair(tag, ptr);
            } else if (what < 95) {
                map.Remove(tag);
                walked.Remove(tag);
            } else if (what < 99) {
                map = TagPtrMap(map);
            } else if (random() % 20 == 0) {
                map.Clear();
                walked.pairs.clear();
            }
            ASSERT_EQ(map.GetPtr(tag), walked.GetPtr(tag)) << "step " << step;
            if (c.ask_by_pointer_each_step) {
                ASSERT_EQ(map.GetTag(ptr), walked.GetTag(ptr)) << "step " << step;
            }
            largest = std::max(largest, walked.pairs.size());
            if (step % 1000 == 0) {
                ASSERT_EQ(map.Pairs(), walked.pairs) << "step " << step;
            }
        }
        EXPECT_GT(largest, 200u) << "the map grew large";
        EXPECT_EQ(map.Pairs(), walked.pairs);
        for (unsigned tag = 0; tag <= 700; ++tag)
            ASSERT_EQ(map.GetPtr(tag), walked.GetPtr(tag)) << tag;
        for (int &object : objects)
            ASSERT_EQ(map.GetTag(&object), walked.GetTag(&object));
        TagPtrMap moved = std::move(map);
        EXPECT_EQ(moved.Pairs(), walked.pairs);
        EXPECT_TRUE(map.Pairs().empty()) << "a map moved from is left empty";
    }
}

class RedoLongSession : public RedoSessionTest {};

// A recorded call on the blocks that makes pieces new blocks: its outputs.
std::vector<unsigned> RecordSplit(const std::vector<unsigned> &blocks, int pieces) {
    KEL_type_class_s *block = KEL_lookup_or_create_class("RdBlock");
    KEL_start_static_call(block, "Split", nullptr);
    KEL_in_tag_array(block, static_cast<int>(blocks.size()), blocks.data(), "blocks");
    int count = 0;
    unsigned *values = nullptr;
    KEL_result_tag_array(block, &count, &values, "pieces", KEL_PARAMETER_NAME_ELEMENTS_BY_PLACE);
    KEL_end_of_arguments();
    std::vector<unsigned> outputs;
    for (int i = 0; i < pieces; ++i)
        outputs.push_back(fake_host::NewObject("RdBlock"));
    count = static_cast<int>(outputs.size());
    values = outputs.data();
    KEL_end_call(0);
    return outputs;
}

// A call on thousands of objects, in and out: the recorded call pairs each
// object with its pointer, in the order of the arrays.
TEST_F(RedoLongSession, CallOnManyObjectsPairsEachWithItsPointer) {
    RedoJournal::SetMark(1);
    std::vector<unsigned> inputs, outputs;
    std::vector<TagPtrMap::Pair> input_pairs, output_pairs;
    for (int i = 0; i < 3000; ++i) {
        unsigned made = 0;
        ASSERT_EQ(XWJ_RDSESSION_new_block(&made), 0);
        inputs.push_back(made);
        input_pairs.emplace_back(made, TAG_ask_pointer_of_tag(made));
    }
    outputs = RecordSplit(inputs, 2000);
    for (unsigned output : outputs)
        output_pairs.emplace_back(output, TAG_ask_pointer_of_tag(output));

    const RedoJournal::RecordedCall &split = Newest()->Journal().back();
    ASSERT_STREQ(split.m_call.method_name, "Split");
    EXPECT_EQ(split.m_mapPair.Map(1).Pairs(), input_pairs);
    EXPECT_EQ(split.m_mapPair.Map(2).Pairs(), output_pairs);
    EXPECT_EQ(split.m_mapPair.GetTag(1, input_pairs[2500].second), inputs[2500]);
    EXPECT_EQ(split.m_mapPair.GetPtr(2, outputs[1999]), output_pairs[1999].second);

    // The call's pairs went with the recorded call: the context keeps none
    // of them, so that a mark set before the next call copies none however
    // many objects this one had. Outputs deleted afterwards leave the
    // recorded call's pairs whole.
    EXPECT_TRUE(RedoJournal::m_recordContext->CurrentMapPair().Map(1).Pairs().empty());
    EXPECT_TRUE(RedoJournal::m_recordContext->CurrentMapPair().Map(2).Pairs().empty());
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (i % 3 != 0)
            fake_host::DeleteObject(outputs[i]);
    }
    EXPECT_EQ(split.m_mapPair.Map(2).Pairs(), output_pairs);
}

// The marks that kept calls are deleted (the places of their calls are used
// again): calls kept afterwards hold only their own arguments and pairs,
// however many the earlier ones had, and a redo replays them.
TEST_F(RedoLongSession, CallsKeptAfterDeletedOnesHoldOnlyTheirOwn) {
    std::vector<unsigned> blocks;
    for (int i = 0; i < 40; ++i) {
        unsigned made = 0;
        ASSERT_EQ(XWJ_RDSESSION_new_block(&made), 0);
        blocks.push_back(made);
    }
    RedoJournal::SetMark(1);
    RecordSplit(blocks, 30);
    RedoJournal::SetMark(2);
    while (Ids(RedoJournal::m_markList).size() > 1)
        RedoJournal::DeleteMark(Ids(RedoJournal::m_markList).front());

    int mark = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Work", &mark), 0);
    std::map<unsigned, int> moved_to;
    for (unsigned b : blocks) {
        ASSERT_EQ(XWJ_RDBLOCK_move(b, 1), 0);
        moved_to[b] = rd_model().positions[b] + 1;
    }
    int moves = 0;
    for (const RedoJournal::RecordedCall &kept : Newest()->Journal()) {
        if (std::string(kept.m_call.method_name) != "Move")
            continue;
        const unsigned b = blocks[static_cast<size_t>(moves++)];
        EXPECT_EQ(kept.m_call.subject_tag, b);
        EXPECT_EQ(kept.m_call.args.size(), 1u);
        EXPECT_EQ(kept.m_mapPair.Map(1).Pairs(),
                  (std::vector<TagPtrMap::Pair>{{b, TAG_ask_pointer_of_tag(b)}}));
        EXPECT_TRUE(kept.m_mapPair.Map(2).Pairs().empty());
        EXPECT_TRUE(kept.m_strings.empty());
    }
    EXPECT_EQ(moves, 40);
    fake_host::UndoToMark(mark);
    ASSERT_TRUE(RedoJournal::IsRedoPossible());
    EXPECT_EQ(RedoJournal::Redo(), 0);
    for (unsigned b : blocks)
        EXPECT_EQ(rd_model().positions[b], moved_to[b]) << "moved when recorded and when redone";
}

struct Saw {
    std::set<unsigned> known;
    std::vector<TagPtrMap::Pair> inputs;
    std::vector<TagPtrMap::Pair> outputs;
};

Saw WhatTheJournalSees() {
    Saw saw;
    if (RedoJournal::m_recordContext == nullptr)
        return saw;
    saw.known = RedoJournal::m_recordContext->KnownTags();
    saw.inputs = RedoJournal::m_recordContext->CurrentMapPair().Map(1).Pairs();
    saw.outputs = RedoJournal::m_recordContext->CurrentMapPair().Map(2).Pairs();
    return saw;
}

void ExpectSaw(const Saw &expected, const std::string &what) {
    const Saw now = WhatTheJournalSees();
    EXPECT_EQ(now.known, expected.known) << what;
    EXPECT_EQ(now.inputs, expected.inputs) << what;
    EXPECT_EQ(now.outputs, expected.outputs) << what;
}

// Thousands of marks with objects made and deleted between them, marks
// deleted (the oldest among them), marks born disabled (which forget every
// known object) and undos on the way: an undo to any mark still on the list
// restores exactly the objects and pairs the journal saw when it was set.
TEST_F(RedoLongSession, UndoAfterThousandsOfMarksRestoresWhatItsMarkSaw) {
    std::map<int, Saw> saw_at;
    std::vector<unsigned> blocks;
    int id = 0;
    auto set_mark = [&] {
        saw_at[++id] = WhatTheJournalSees();
        RedoJournal::SetMark(id);
    };
    auto undo_to = [&](int target) {
        RedoJournal::Undo(target);
        ExpectSaw(saw_at[target], "undo to " + std::to_string(target));
    };
    std::mt19937 random(55);
    for (int round = 1; round <= 3000; ++round) {
        set_mark();
        unsigned block = 0;
        ASSERT_EQ(XWJ_RDSESSION_new_block(&block), 0);
        blocks.push_back(block);
        if (round % 2 == 0) {
            ASSERT_EQ(XWJ_RDBLOCK_move(blocks[random() % blocks.size()], 1), 0);
        }
        if (round % 3 == 0) {
            const size_t which = random() % blocks.size();
            fake_host::DeleteObject(blocks[which]);
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(which));
        }
        if (round % 500 == 250) {
            RedoJournal::EnableForCommand(false);
            set_mark();
            RedoJournal::EnableForCommand(true);
        }
        if (round % 100 == 0) {
            const std::vector<int> ids = Ids(RedoJournal::m_markList);
            RedoJournal::DeleteMark(ids.front());
            RedoJournal::DeleteMark(ids[ids.size() / 2]);
        }
        if (round % 700 == 0) {
            const std::vector<int> ids = Ids(RedoJournal::m_markList);
            undo_to(ids[ids.size() - 5]);
        }
    }
    std::vector<int> ids = Ids(RedoJournal::m_markList);
    ASSERT_GT(ids.size(), 1000u);
    for (size_t back : {1, 2, 10, 300, 700}) {
        ids = Ids(RedoJournal::m_markList);
        undo_to(ids[ids.size() - back]);
    }
    // Every mark left, newest first, then the oldest one.
    ids = Ids(RedoJournal::m_markList);
    undo_to(ids[ids.size() / 2]);
    undo_to(Ids(RedoJournal::m_markList).front());
}

// The block of that name, or 0.
unsigned BlockNamed(const std::string &name) {
    for (const auto &entry : rd_model().names) {
        if (entry.second == name && TAG_allocated_tag(entry.first))
            return entry.first;
    }
    return 0;
}

// After thousands of objects were made under the host's marks and most of
// them deleted, work undone is redone onto the session as it is.
TEST_F(RedoLongSession, RedoReplaysAfterManyDeletions) {
    std::vector<unsigned> blocks;
    for (int i = 0; i < 3000; ++i) {
        if (i % 100 == 0)
            fake_host::SetUndoMark();
        unsigned block = 0;
        ASSERT_EQ(XWJ_RDSESSION_new_block(&block), 0);
        blocks.push_back(block);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i % 4 != 0)
            fake_host::DeleteObject(blocks[i]);
    }
    const unsigned survivor = blocks[2000];
    int mark = 0;
    ASSERT_EQ(XWJ_RDSESSION_set_undo_mark("Work", &mark), 0);
    unsigned made = 0;
    ASSERT_EQ(XWJ_RDSESSION_new_block(&made), 0);
    ASSERT_EQ(XWJ_RDBLOCK_move(made, 7), 0);
    ASSERT_EQ(XWJ_RDBLOCK_move(survivor, 3), 0);
    fake_host::UndoToMark(mark);
    EXPECT_FALSE(TAG_allocated_tag(made));

    ASSERT_TRUE(RedoJournal::IsRedoPossible());
    EXPECT_EQ(RedoJournal::Redo(), 0);
    const unsigned again = BlockNamed("Block" + std::to_string(rd_model().blocks_made));
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, made);
    EXPECT_EQ(rd_model().positions[again], 7);
    EXPECT_EQ(rd_model().positions[survivor], 6) << "moved when recorded and when redone";
    EXPECT_EQ(Calls(Newest()),
              (std::vector<std::string>{"SetUndoMark", "NewBlock", "Move", "Move"}));
}

} // namespace
} // namespace redo_test
