// Objects through their life: creation, tags, events, ownership, deletion,
// restore, purge and tag reuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"

namespace {

using basalt_test::SidObject;
using basalt_test::SubObj;

// One recorded event; the == operator lets whole sequences be compared at once.
struct Event {
    int event;
    unsigned tag;
    bool resolves; // TAG_ask_pointer_of_tag answered the object during the event
    bool operator==(const Event &o) const {
        return event == o.event && tag == o.tag && resolves == o.resolves;
    }
};

class ObjectLifecycle : public ::testing::Test {
protected:
    static std::vector<Event> events;
    // Record is shared by every test in the fixture and stores each event in order. On creation it
    // also calls a virtual, so these tests fail if a handler runs before the object is fully
    // built.
    static void Record(TAG_event_t event, unsigned tag, void *) {
        auto *o = static_cast<Orv::OM::Object *>(TAG_ask_pointer_of_tag(tag));
        events.push_back({event, tag, o != nullptr});
        // Handlers may use the object's virtuals: it is fully constructed.
        if (o && event == TAG_EVENT_CREATED &&
            Orv::OM::IsSubClass(o->ask_class_id(), Orv::OM::MethodicObjectClassId)) {
            // The journal class name is allocated for the caller, who frees it with SM_free.
            char *name = static_cast<Orv::OM::MethodicObject *>(o)->ask_journal_class_name();
            SM_free(name);
        }
    }
    void SetUp() override {
        events.clear();
        basalt_test::SidObjectClassId(); // classes registered before recording
        TAG_register_event_cb(Record, nullptr);
    }
    // The callbacks are cleared after each test, so Record and the static vector are not called by
    // later tests.
    void TearDown() override { basalt_test::ClearTagEventCallbacks(); }
};
// The vector is static so that the plain function Record can reach it without any user data.
std::vector<Event> ObjectLifecycle::events;

TEST_F(ObjectLifecycle, NewObjectIsZeroFilledTaggedAndAnnouncedOnce) {
    SidObject *o = basalt_test::MakeSidObject();
    ASSERT_NE(o, nullptr);
    unsigned tag = OM_ask_object_tag(o);
    EXPECT_NE(tag, 0u);
    EXPECT_EQ(o->ask_class_id(), basalt_test::SidObjectClassId());
    EXPECT_EQ(o->owned(), nullptr);
    EXPECT_EQ(o->value(), 0);
    EXPECT_EQ(o->label(), nullptr);
    EXPECT_TRUE(o->IsNewlyCreated());
    EXPECT_EQ(TAG_ask_pointer_of_tag(tag), o);
    EXPECT_TRUE(TAG_allocated_tag(tag));
    // CREATED fires exactly once, and the tag already resolves while the handler runs.
    EXPECT_EQ(events, (std::vector<Event>{{TAG_EVENT_CREATED, tag, true}}));

    // A second object takes another tag; sub-objects have none until asked.
    SidObject *p = basalt_test::MakeSidObject();
    EXPECT_NE(OM_ask_object_tag(p), tag);
    SubObj *s = basalt_test::MakeSubObj();
    // The sub-object gets neither a tag nor a CREATED event, so the count stays at two.
    EXPECT_EQ(OM_ask_object_tag(s), 0u);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ObjectLifecycle, DeletingTheOwnerDeletesItsSubObjectFirst) {
    SidObject *owner = basalt_test::MakeSidObject();
    SubObj *sub = basalt_test::MakeSubObj();
    OM_set_pointer(owner, SidObject::ownedAttId, sub);
    ASSERT_EQ(owner->owned(), sub);
    unsigned tag = OM_ask_object_tag(owner);
    // Asking for the special tag gives the sub-object a tag, which is what lets its deletion
    // appear among the events.
    unsigned special = OM_ask_special_tag(sub);
    ASSERT_NE(special, 0u);
    // The CREATED events are cleared so that only the order of deletion is compared.
    events.clear();

    OM_delete_object(owner);
    // The sub-object's DELETED comes before its owner's, and both tags still resolve during their
    // events.
    EXPECT_EQ(events, (std::vector<Event>{{TAG_EVENT_DELETED, special, true},
                                          {TAG_EVENT_DELETED, tag, true}}));
    EXPECT_EQ(TAG_ask_pointer_of_tag(tag), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(special), nullptr);
    EXPECT_FALSE(TAG_allocated_tag(tag));
    // Both deleted objects stay in memory, counted by DeletedCount, until a purge.
    EXPECT_TRUE(basalt_test::IsDeleted(sub));
    EXPECT_EQ(basalt_test::DeletedCount(), 2);
    // The deleted object keeps its tag.
    EXPECT_EQ(OM_ask_object_tag(owner), tag);

    events.clear();
    ASSERT_TRUE(basalt_test::RestoreTag(tag));
    // Restore runs in the opposite order, owner first and then its sub-object, and the ownership
    // link survives.
    EXPECT_EQ(events, (std::vector<Event>{{TAG_EVENT_RESTORED, tag, true},
                                          {TAG_EVENT_RESTORED, special, true}}));
    EXPECT_EQ(TAG_ask_pointer_of_tag(tag), owner);
    EXPECT_EQ(TAG_ask_pointer_of_tag(special), sub);
    EXPECT_EQ(owner->owned(), sub);
    // Only a deleted tag can be restored, so a second restore of a live one returns false.
    EXPECT_FALSE(basalt_test::RestoreTag(tag)); // it is live again
}

// Among many deleted objects a restore brings back the one asked for, from
// wherever it stands among them; the others stay deleted and a purge frees
// them alone.
TEST_F(ObjectLifecycle, RestoreAmongManyDeletedBringsBackThatOneOnly) {
    std::vector<SidObject *> objects;
    // With 3000 deleted objects, the restores below reach the middle, the last and the first of a
    // large deleted set.
    for (int i = 0; i < 3000; ++i)
        objects.push_back(basalt_test::MakeSidObject());
    for (SidObject *o : objects)
        OM_delete_object(o);
    const std::vector<size_t> restored = {1500, 2999, 0};
    for (size_t i : restored) {
        const unsigned tag = OM_ask_object_tag(objects[i]);
        ASSERT_TRUE(basalt_test::RestoreTag(tag)) << i;
        EXPECT_EQ(TAG_ask_pointer_of_tag(tag), objects[i]) << i;
    }
    // 3000 deleted minus the 3 restored leaves 2997.
    EXPECT_EQ(basalt_test::DeletedCount(), 2997);
    for (size_t i = 0; i < objects.size(); ++i) {
        const bool back = std::find(restored.begin(), restored.end(), i) != restored.end();
        EXPECT_EQ(basalt_test::IsDeleted(objects[i]), !back) << i;
    }
    // A restored object deleted again takes a place among the deleted anew.
    OM_delete_object(objects[1500]);
    // Deleting it again brings the count to 2998, and restoring it again returns the count to 2997
    // before the purge.
    EXPECT_EQ(basalt_test::DeletedCount(), 2998);
    ASSERT_TRUE(basalt_test::RestoreTag(OM_ask_object_tag(objects[1500])));
    // The purge frees the 2997 still deleted, while the three restored objects stay live and
    // resolvable.
    basalt_test::PurgeDeleted();
    EXPECT_EQ(basalt_test::DeletedCount(), 0);
    for (size_t i : restored)
        EXPECT_EQ(TAG_ask_pointer_of_tag(OM_ask_object_tag(objects[i])), objects[i]) << i;
}

TEST_F(ObjectLifecycle, ReplacedSubObjectIsGoneAndNotOwned) {
    SidObject *owner = basalt_test::MakeSidObject();
    SubObj *first = basalt_test::MakeSubObj();
    OM_set_pointer(owner, SidObject::ownedAttId, first);
    // Replacing, as an owner does: drop, delete, set the new one.
    OM_set_pointer(owner, SidObject::ownedAttId, nullptr);
    OM_delete_object(first);
    SubObj *second = basalt_test::MakeSubObj();
    OM_set_pointer(owner, SidObject::ownedAttId, second);
    // The old one's memory is kept until a purge, so addresses stay distinct.
    EXPECT_NE(first, second);
    EXPECT_TRUE(basalt_test::IsDeleted(first));
    OM_delete_object(owner);
    // Deleting the owner takes its current sub-object with it.
    EXPECT_TRUE(basalt_test::IsDeleted(second));
    basalt_test::PurgeDeleted();
    EXPECT_EQ(basalt_test::DeletedCount(), 0);
}

TEST_F(ObjectLifecycle, PurgeLeavesNoOwnerPointingAtFreedMemory) {
    SidObject *owner = basalt_test::MakeSidObject();
    SubObj *sub = basalt_test::MakeSubObj();
    OM_set_pointer(owner, SidObject::ownedAttId, sub);
    OM_delete_object(sub); // deleted on its own; the owner still holds it
    EXPECT_EQ(owner->owned(), sub);
    basalt_test::PurgeDeleted();
    // The purge clears the owner's pointer to the purged sub-object, so a later delete of the
    // owner does not follow freed memory.
    EXPECT_EQ(owner->owned(), nullptr);
    OM_delete_object(owner); // nothing left to follow
    EXPECT_TRUE(basalt_test::IsDeleted(owner));
}

TEST_F(ObjectLifecycle, PurgedTagCanBeReusedAndIsAnnouncedAfresh) {
    SidObject *o = basalt_test::MakeSidObject();
    unsigned tag = OM_ask_object_tag(o);
    OM_delete_object(o);
    // ReuseTag is refused while a deleted object still holds the tag.
    EXPECT_FALSE(basalt_test::ReuseTag(tag)); // still held by the deleted object
    events.clear();
    basalt_test::PurgeDeleted();
    // Announced once the object is gone: the tag no longer resolves.
    EXPECT_EQ(events, (std::vector<Event>{{TAG_EVENT_PURGED, tag, false}}));
    // After the purge the tag can no longer be restored, but it can be queued for reuse. The next
    // new object takes it, and CREATED is sent again.
    EXPECT_FALSE(basalt_test::RestoreTag(tag));
    ASSERT_TRUE(basalt_test::ReuseTag(tag));
    events.clear();
    SidObject *again = basalt_test::MakeSidObject();
    EXPECT_EQ(OM_ask_object_tag(again), tag);
    EXPECT_EQ(events, (std::vector<Event>{{TAG_EVENT_CREATED, tag, true}}));
}

TEST_F(ObjectLifecycle, EventsReachEveryHandlerAndFiredEventsToo) {
    // It is static so the lambda needs no capture to reach it.
    static std::vector<std::pair<int, void *>> second;
    TAG_register_event_cb(
        [](TAG_event_t e, unsigned, void *data) {
            second.push_back({e, data});
        },
        &second);
    basalt_test::FireTagEvent(7, 1234);
    // FireTagEvent reaches both handlers with any event number and tag; here 1234 does not
    // resolve, so resolves is false.
    EXPECT_EQ(events, (std::vector<Event>{{7, 1234, false}}));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].first, 7);
    // Each handler receives the data pointer it was registered with.
    EXPECT_EQ(second[0].second, &second);
}

TEST_F(ObjectLifecycle, BadDeletesAreReportedAndHarmless) {
    basalt_test::ClearReports();
    OM_delete_object(nullptr);
    // Deleting null is ignored without a report.
    EXPECT_TRUE(basalt_test::Reports().empty());
    SidObject *o = basalt_test::MakeSidObject();
    OM_delete_object(o);
    events.clear();
    OM_delete_object(o);
    // A second delete of o sends no event, but it is reported, as is the delete through a pointer
    // that is no object; this makes two reports.
    EXPECT_TRUE(events.empty());
    int local = 0;
    OM_delete_object(reinterpret_cast<Orv::OM::Object *>(&local));
    EXPECT_EQ(basalt_test::Reports().size(), 2u);
    // A pointer that is no object has tag 0, and a null object has special tag 0.
    EXPECT_EQ(OM_ask_object_tag(reinterpret_cast<Orv::OM::Object *>(&local)), 0u);
    EXPECT_EQ(OM_ask_special_tag(nullptr), 0u);
}

TEST_F(ObjectLifecycle, ResetDestroysObjectsAndRestartsTags) {
    basalt_test::MakeSidObject();
    SubObj *sub = basalt_test::MakeSubObj();
    unsigned special = OM_ask_special_tag(sub);
    // ResetObjects destroys all objects and returns the tag numbering restarts at, so the next
    // object gets 500.
    EXPECT_EQ(basalt_test::ResetObjects(500), 500u);
    EXPECT_EQ(TAG_ask_pointer_of_tag(special), nullptr);
    SidObject *o = basalt_test::MakeSidObject();
    EXPECT_EQ(OM_ask_object_tag(o), 500u);
}

TEST(SpecialTag, NamesTheSubObjectAndIsStable) {
    SubObj *sub = basalt_test::MakeSubObj();
    unsigned special = OM_ask_special_tag(sub);
    ASSERT_NE(special, 0u);
    // A second ask returns the same tag rather than allocating another.
    EXPECT_EQ(OM_ask_special_tag(sub), special);
    EXPECT_EQ(TAG_ask_pointer_of_tag(special), sub);
    // OM_check_tag_class returns the tag when it is of the given class; the file and line identify
    // the caller.
    EXPECT_EQ(OM_check_tag_class(__FILE__, __LINE__, special, Orv::OM::SubObjectClassId), special);
    // A tagged object's special tag is its own tag.
    SidObject *o = basalt_test::MakeSidObject();
    EXPECT_EQ(OM_ask_special_tag(o), OM_ask_object_tag(o));
}

TEST(UndoLog, AttributeWritesLogOncePerMark) {
    SidObject *o = basalt_test::MakeSidObject();
    SubObj *a = basalt_test::MakeSubObj();
    // Writes are logged once per mark: the label write after the pointer write adds no second
    // entry.
    EXPECT_FALSE(o->is_logged());
    OM_set_pointer(o, SidObject::ownedAttId, a);
    OM_set_string(o, SidObject::labelAttId, "first");
    EXPECT_TRUE(o->is_logged());
    EXPECT_EQ(basalt_test::LogCount(o), 1);
    basalt_test::ClearLoggedFlags();
    OM_set_string(o, SidObject::labelAttId, o->label()); // its own text: copied before freed
    EXPECT_STREQ(o->label(), "first");
    // ClearLoggedFlags starts a new mark, so this write logs again and the count reaches 2.
    EXPECT_EQ(basalt_test::LogCount(o), 2);
}

TEST(UndoLog, WritesThatDoNotFitTheObjectAreRefused) {
    basalt_test::ClearReports();
    SubObj *s = basalt_test::MakeSubObj();
    // An attribute of another class, a string write to a pointer attribute,
    // and a dead object.
    OM_set_pointer(s, basalt_test::SidObject::ownedAttId, s);
    SidObject *o = basalt_test::MakeSidObject();
    OM_set_string(o, SidObject::ownedAttId, "x");
    OM_delete_object(o);
    OM_set_pointer(o, SidObject::ownedAttId, s);
    // One report for each of the three refused writes; none of them changed o or logged s.
    EXPECT_EQ(basalt_test::Reports().size(), 3u);
    EXPECT_EQ(o->owned(), nullptr);
    EXPECT_EQ(basalt_test::LogCount(s), 0);
}

} // namespace
