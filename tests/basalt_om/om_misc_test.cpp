// Printing, debug names, string hashes, undo bytes and test classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"

namespace {

TEST(OmPrint, OneLineForAnObjectAndAttributeLinesInFull) {
    basalt_test::ClearSyslog();
    // A null object still prints a line naming it as null.
    OM_error_print_object(nullptr);
    EXPECT_NE(basalt_test::SyslogText().find("OM object (null)"), std::string::npos);

    basalt_test::SidObject *o = basalt_test::MakeSidObject();
    OM_set_string(o, basalt_test::SidObject::labelAttId, "hello");
    basalt_test::ClearSyslog();
    OM_error_print_object_in_full(o);
    // The full print gives the class name and one line per attribute with its value.
    std::string log = basalt_test::SyslogText();
    EXPECT_NE(log.find("basalt_test::SidObject"), std::string::npos);
    EXPECT_NE(log.find("label = \"hello\""), std::string::npos);
    EXPECT_NE(log.find("value = 0"), std::string::npos);
    // ClearSyslog does not clear PrintedObjects, so the null print is still entry 0 and the full
    // print is entry 1.
    ASSERT_EQ(basalt_test::PrintedObjects().size(), 2u);
    EXPECT_TRUE(basalt_test::PrintedObjects()[1].full);

    // The debug name is the class name, a space and the decimal tag; the caller frees it with
    // SM_free.
    char *name = OM_ask_debug_object_name(o);
    EXPECT_EQ(std::string(name), "basalt_test::SidObject " + std::to_string(OM_ask_object_tag(o)));
    SM_free(name);
    EXPECT_EQ(OM_ask_debug_object_name(nullptr), nullptr);
}

TEST(OmHash, IsFnv1aAndTheCaseBlindFormFoldsAscii) {
    // The empty string and null both hash to the 32-bit FNV-1a offset basis, since no byte is
    // mixed in.
    EXPECT_EQ(OM_hash_string(""), 0x811c9dc5u);
    EXPECT_EQ(OM_hash_string(nullptr), 0x811c9dc5u);
    EXPECT_EQ(OM_hash_string("a"), 0xe40c292cu);
    EXPECT_EQ(OM_hash_string("foobar"), 0xbf9cf968u);
    // The case-blind form folds ASCII letters before hashing, so it matches the hash of the
    // lower-case text, while the plain hash tells the two apart.
    EXPECT_EQ(OM_hash_string_i("FooBar"), OM_hash_string("foobar"));
    EXPECT_NE(OM_hash_string("FooBar"), OM_hash_string("foobar"));
}

TEST(UndoBytes, AreRecordedWithTheirContent) {
    unsigned tag = 0x01020304u;
    // UNDO_save_bytes records both the address and the bytes found there.
    UNDO_save_bytes(&tag, 4);
    auto saved = basalt_test::SavedUndo();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].address, &tag);
    ASSERT_EQ(saved[0].bytes.size(), 4u);
    unsigned copy;
    // memcpy reads the saved bytes back without assuming the storage is aligned for an unsigned.
    std::memcpy(&copy, saved[0].bytes.data(), 4);
    EXPECT_EQ(copy, tag);
}

TEST(TestClasses, ConfigurableAnswersAndRegisteredNames) {
    // The name given to MakeSidObject is what ask_journal_class_name answers; a SubObj configured
    // with none answers null.
    basalt_test::SidObject *parent = basalt_test::MakeSidObject("Some.Journal.Class");
    basalt_test::SubObj *child = basalt_test::MakeSubObj();
    child->config().context = parent;
    // The children list maps in both directions, from sid to object and from object to sid; an
    // unknown sid gives null.
    parent->config().children.push_back({child, ".Child"});
    char *jc = parent->ask_journal_class_name();
    EXPECT_STREQ(jc, "Some.Journal.Class");
    SM_free(jc);
    EXPECT_EQ(child->ask_journal_class_name(), nullptr);
    EXPECT_EQ(child->ask_sid_context(), parent);
    char *sid = parent->ask_sid_of_object(child);
    EXPECT_STREQ(sid, ".Child");
    SM_free(sid);
    EXPECT_EQ(parent->ask_object_of_sid(".Child"), child);
    EXPECT_EQ(parent->ask_object_of_sid(".Other"), nullptr);

    // A registered test class gets a positive id that OM_lookup_class finds. Objects created from
    // it under a tagged parent get a tag, and an unknown parent gives -1.
    int builder = basalt_test::RegisterTestClass("WJX_BUILDER", "Orv::OM::TaggedObject");
    ASSERT_GT(builder, 0);
    EXPECT_EQ(OM_lookup_class("WJX_BUILDER"), builder);
    Orv::OM::Object *b = OM_create_object(builder);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ask_class_id(), builder);
    EXPECT_NE(OM_ask_object_tag(b), 0u);
    EXPECT_EQ(basalt_test::RegisterTestClass("X", "no such parent"), -1);

    // SetNewlyCreated overrides the flag that creation set.
    basalt_test::SetNewlyCreated(parent, false);
    EXPECT_FALSE(parent->IsNewlyCreated());
}

} // namespace
