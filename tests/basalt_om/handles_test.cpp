// Files, roots and handle information through the "RM" data manager.
#include <gtest/gtest.h>

#include "basalt/om.hpp"
#include "basalt/testing.h"

namespace {

TEST(Handles, ObjectsOfARootResolveThroughTheirFileAndSubFileId) {
    // The name "RM" resolves to the tag data manager's id; an unknown name gives 0.
    int dm = OM_ask_tag_data_manager_id();
    EXPECT_EQ(TAG_ask_dm_of_name("RM"), dm);
    EXPECT_EQ(TAG_ask_dm_of_name("NOPE"), 0);
    // Establishing the same name again returns the same file id instead of making a second file.
    int file = TAG_establish_file(dm, "KELTEST module root");
    ASSERT_NE(file, 0);
    EXPECT_EQ(TAG_establish_file(dm, "KELTEST module root"), file);
    Orv::OM::RootObject *root = OM_create_root_object(nullptr, file);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(OM_ask_file_head(root), nullptr);

    basalt_test::SidObject *a = basalt_test::MakeSidObject();
    basalt_test::SidObject *b = basalt_test::MakeSidObject();
    // Sub-file ids are given per file in init order from 1, so a gets 1 and b gets 2.
    a->init_object(root);
    b->init_object(root);
    unsigned ta = OM_ask_object_tag(a), tb = OM_ask_object_tag(b);
    EXPECT_EQ(TAG_ask_file_id_of_tag(tb), file);
    EXPECT_STREQ(TAG_ask_filename_of_file_id(file), "KELTEST module root");
    EXPECT_EQ(TAG_ask_sub_file_id_of_tag(ta), 1);
    EXPECT_EQ(TAG_ask_sub_file_id_of_tag(tb), 2);
    EXPECT_EQ(TAG_ask_file_id_of_filename_tol(TAG_ask_dm_of_name("RM"), "KELTEST module root"),
              file);
    // Lookup by file name needs the whole name; a prefix finds no file.
    EXPECT_EQ(TAG_ask_file_id_of_filename_tol(dm, "KELTEST module"), 0);
    // A file id and a sub-file id resolve back to the tag; id 3 was never handed out, so it gives
    // 0.
    EXPECT_EQ(TAG_ask_tag_of_handle_info_tol(file, 2, 0), tb);
    EXPECT_EQ(TAG_ask_tag_of_handle_info_tol(file, 3, 0), 0u);

    OM_delete_object(b);
    // Once b is deleted, its handle info and its file no longer resolve, and RestoreTag brings
    // both back.
    EXPECT_EQ(TAG_ask_tag_of_handle_info_tol(file, 2, 0), 0u);
    EXPECT_EQ(TAG_ask_file_id_of_tag(tb), 0);
    basalt_test::RestoreTag(tb);
    EXPECT_EQ(TAG_ask_tag_of_handle_info_tol(file, 2, 0), tb);

    // The root is listed among the roots.
    bool listed = false;
    // Passing null starts the walk over roots, and a null result ends it.
    for (Orv::OM::RootObject *r = OM_next_root_object(nullptr); r; r = OM_next_root_object(r))
        listed = listed || r == root;
    EXPECT_TRUE(listed);
}

TEST(Handles, TestHooksPlaceTagsInFiles) {
    basalt_test::SidObject *a = basalt_test::MakeSidObject();
    unsigned tag = OM_ask_object_tag(a);
    // AssignFile places an existing tag at a chosen sub-file id, here 12, in a file named by the
    // string; tag 0 is refused.
    ASSERT_TRUE(basalt_test::AssignFile(tag, "D:\\parts\\my part.prt", 12));
    int file = TAG_ask_file_id_of_tag(tag);
    EXPECT_STREQ(TAG_ask_filename_of_file_id(file), "D:\\parts\\my part.prt");
    EXPECT_EQ(TAG_ask_sub_file_id_of_tag(tag), 12);
    EXPECT_EQ(TAG_ask_tag_of_handle_info_tol(file, 12, 0), tag);
    EXPECT_FALSE(basalt_test::AssignFile(0, "x", 1));
    // MakeFile with a known name returns the existing file id; data manager 99 is unknown, so it
    // gives 0.
    EXPECT_EQ(basalt_test::MakeFile(OM_ask_tag_data_manager_id(), "D:\\parts\\my part.prt"), file);
    EXPECT_EQ(basalt_test::MakeFile(99, "x"), 0);
}

} // namespace
