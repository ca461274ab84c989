/*
 * Checks the package model on its own: a file list whose getters and setters ignore indices
 * outside the list and empty slots, a group whose folders and file lists grow together, and the
 * group,folder,file references that are parsed, printed back and looked up in a group list.
 */
#include <gtest/gtest.h>

#include "Model.h"

using namespace zpkg;

TEST(Model, FileEntryOperationsIgnoreIndicesOutsideTheList) {
    TZDataList list;
    list.AddFile("a.txt", 10, 0x11112222);
    list.AddFile("b.txt", 20, 0x33334444);
    EXPECT_EQ(list.GetCopied(0), 0);

    // Selector 0 is AddFile's first number and selector 1 its second. Any other selector, or any
    // index outside the list, changes nothing when set and reads back as -1.
    list.SetValue(0, 0, 99);
    list.SetValue(1, 1, 0x55556666);
    list.SetValue(1, 2, 7);   // unknown selector
    list.SetValue(5, 0, 7);   // beyond the list
    list.SetValue(-1, 0, 7);
    EXPECT_EQ(list.GetValue(0, 0), 99);
    EXPECT_EQ(list.GetValue(1, 1), 0x55556666);
    EXPECT_EQ(list.GetValue(1, 0), 20);
    EXPECT_EQ(list.GetValue(1, 2), -1);
    EXPECT_EQ(list.GetValue(2, 0), -1);
    EXPECT_EQ(list.GetName(1), "b.txt");
    EXPECT_EQ(list.GetName(2), "");

    list.SetCopied(1, 1);
    list.SetCopied(9, 1);
    EXPECT_EQ(list.GetCopied(1), 1);
    EXPECT_EQ(list.GetCopied(9), 0);

    // An empty slot behaves like a missing entry.
    list.Items.push_back(nullptr);
    EXPECT_EQ(list.GetName(2), "");
    EXPECT_EQ(list.GetValue(2, 0), -1);
    EXPECT_EQ(list.GetCopied(2), 0);
    list.SetCopied(2, 1);
    list.SetValue(2, 0, 1);

    // Index 7 is past the end, so the count stays at 3: two files plus the null slot. Deleting
    // index 0 moves "b.txt" down to index 0.
    list.DeleteEntry(7);
    EXPECT_EQ(list.Count(), 3);
    list.DeleteEntry(0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetName(0), "b.txt");
}

TEST(Model, FolderAndFileListsStayAligned) {
    TZGrupo g;
    EXPECT_EQ(g.AddFolder(""), 0);
    // AddFolder returns the new folder's index and adds one file list per folder. Its second
    // argument becomes the folder's Created value.
    EXPECT_EQ(g.AddFolder("dados\\", 1), 1);
    ASSERT_EQ(g.FileLists.size(), 2u);
    EXPECT_EQ(g.Folders[1].Data->Created, 1);
    g.ClearFolders();
    EXPECT_TRUE(g.Folders.empty());
}

TEST(Model, FileReferences) {
    struct Case {
        const char* text;
        bool ok;
        TFileRef ref;
    } cases[] = {
        {"0,2,1", true, {0, 2, 1}}, {"10,0,33", true, {10, 0, 33}}, {"", false, {}},      {"0,1", false, {}},
        {"0,1,2,3", false, {}},     {"a,b,c", false, {}},           {"0,-1,2", false, {}}, {"0, 1,2", false, {}},
    };
    // Only exactly three comma-separated non-negative numbers with no spaces are accepted. Each
    // accepted text must print back unchanged through FormatFileRef.
    for (const auto& c : cases) {
        TFileRef r;
        EXPECT_EQ(ParseFileRef(c.text, r), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(r.Group, c.ref.Group);
            EXPECT_EQ(r.Folder, c.ref.Folder);
            EXPECT_EQ(r.File, c.ref.File);
            EXPECT_EQ(FormatFileRef(r), c.text);
        }
    }

    TGroupList groups;
    groups.push_back(std::make_unique<TZGrupo>());
    groups[0]->AddFolder("");
    groups[0]->AddFolder("dados\\");
    groups[0]->FileLists[1]->AddFile("x.dat", 1, 2);
    // Group 0's folder 1 holds one file, so only {0,1,0} resolves. A file, folder or group index
    // one past its list gives null.
    ASSERT_NE(ResolveFileRef(groups, {0, 1, 0}), nullptr);
    EXPECT_EQ(ResolveFileRef(groups, {0, 1, 0})->Name, "x.dat");
    EXPECT_EQ(ResolveFileRef(groups, {0, 1, 1}), nullptr);
    EXPECT_EQ(ResolveFileRef(groups, {0, 2, 0}), nullptr);
    EXPECT_EQ(ResolveFileRef(groups, {1, 0, 0}), nullptr);
}
