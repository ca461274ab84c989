#include <gtest/gtest.h>

#include <set>

#include "UninstallLog.h"

using namespace zpkg;

namespace {

TGroupList SampleGroups() {
    TGroupList groups;
    auto g = std::make_unique<TZGrupo>();
    g->BaseFolder = "C:\\Jogos\\";
    g->CreatedLevels = 1;
    g->AddFolder("", 1);
    g->AddFolder("dados\\", 0);
    g->FileLists[0]->AddFile("Purgex.exe", 5, 0x5A8C6000);
    g->FileLists[0]->SetCopied(0, 1);
    g->FileLists[1]->AddFile("x.dat", 7, 0x5A8C6001);  // not copied, still listed
    groups.push_back(std::move(g));
    return groups;
}

} // namespace

TEST(UninstallLog, LiteralLayout) {
    TGroupList groups = SampleGroups();
    std::vector<std::string> links = {"C:\\L.lnk"};
    TLogSource s;
    s.DisplayName = "Ex";
    s.GroupCreatedLevels = 2;
    s.RegKeys = {"/1 \\S"};
    s.RegKeyLevels = {3};
    s.RequiredBytes = 12;
    s.PreRemovalRef = "";
    s.UninstallKeyName = "";
    s.GroupFolder = "C:\\G\\";
    s.CreatedLinks = &links;
    s.Groups = &groups;
    auto log = BuildUninstallLog(s);
    ASSERT_TRUE(log);
    const std::vector<std::uint8_t> expected = {
        1, 2, 'E', 'x', 2, 1, 3, 5, '/', '1', ' ', '\\', 'S', 12, 0, 0, 0, 0, 4, 'n', 'o', 'n', 'o',
        5, 'C', ':', '\\', 'G', '\\', 1, 0, 0, 0, 8, 'C', ':', '\\', 'L', '.', 'l', 'n', 'k',
        2, 1, 9, 'C', ':', '\\', 'J', 'o', 'g', 'o', 's', '\\',
        1, 0, 1,
        0, 10, 'P', 'u', 'r', 'g', 'e', 'x', '.', 'e', 'x', 'e', 5, 0, 0, 0, 0x00, 0x60, 0x8C, 0x5A, 1,
        1, 6, 'd', 'a', 'd', 'o', 's', '\\', 0,
        0, 5, 'x', '.', 'd', 'a', 't', 7, 0, 0, 0, 0x01, 0x60, 0x8C, 0x5A, 0};
    EXPECT_EQ(*log, expected);

    TLoadedLog back;
    ASSERT_TRUE(ParseUninstallLog(*log, back));
    EXPECT_EQ(back.Header.FantaName, "Ex");
    EXPECT_EQ(back.Header.GroupLevels, 2);
    EXPECT_EQ(back.KeySpecs, s.RegKeys);
    EXPECT_EQ(back.KeyLevels, (std::vector<int>{3}));
    EXPECT_EQ(back.Header.TotalBytes, 12);
    EXPECT_EQ(back.Header.UninstallKey, "");
    EXPECT_EQ(back.Header.GroupFolder, "C:\\G\\");
    ASSERT_TRUE(back.LinkList);
    EXPECT_EQ(*back.LinkList, links);
    ASSERT_EQ(back.Groups.size(), 1u);
    const TZGrupo& g = *back.Groups[0];
    EXPECT_EQ(g.CreatedLevels, 1);
    EXPECT_EQ(g.Folders[0].Text, "");  // the root stays empty
    EXPECT_EQ(g.Folders[0].Data->Created, 1);
    EXPECT_EQ(g.FileLists[0]->GetCopied(0), 1);
    EXPECT_EQ(g.FileLists[1]->GetValue(0, 0), 7);
    EXPECT_EQ(g.FileLists[1]->GetCopied(0), 0);
}

TEST(UninstallLog, DefaultsAndNono) {
    TLogSource s;  // no display name, no keys, no group, shortcut step never ran
    auto log = BuildUninstallLog(s);
    ASSERT_TRUE(log);
    TLoadedLog back;
    ASSERT_TRUE(ParseUninstallLog(*log, back));
    EXPECT_EQ(back.Header.FantaName, "Aplica\xE7\xE3o desconhecida");
    EXPECT_TRUE(back.KeySpecs.empty());
    EXPECT_TRUE(back.KeyLevels.empty());
    EXPECT_EQ(back.Header.GroupFolder, "");
    EXPECT_FALSE(back.LinkList);  // a count of 0 makes no list
    EXPECT_TRUE(back.Groups.empty());  // the file ends after the shortcut paths

    // Only a desktop shortcut: no group folder, one path. A folder stored
    // without its backslash gets one on reading.
    std::vector<std::string> links = {"C:\\Desktop\\Ex.lnk"};
    s.CreatedLinks = &links;
    s.UninstallKeyName = "Exemplo";
    auto desk = BuildUninstallLog(s);
    TLoadedLog d;
    ASSERT_TRUE(ParseUninstallLog(*desk, d));
    EXPECT_EQ(d.Header.GroupFolder, "");
    EXPECT_EQ(d.Header.UninstallKey, "Exemplo");
    ASSERT_TRUE(d.LinkList);
    EXPECT_EQ(d.LinkList->size(), 1u);

    s.GroupFolder = "C:\\Menu\\Exemplo";
    auto withGroup = BuildUninstallLog(s);
    TLoadedLog w;
    ASSERT_TRUE(ParseUninstallLog(*withGroup, w));
    EXPECT_EQ(w.Header.GroupFolder, "C:\\Menu\\Exemplo\\");
}

TEST(UninstallLog, EveryTruncationFailsAndDamageNeverCrashes) {
    TGroupList groups = SampleGroups();
    std::vector<std::string> links = {"C:\\L.lnk", "C:\\M.lnk"};
    TLogSource s;
    s.DisplayName = "Exemplo";
    s.RegKeys = {"/1 \\Software\\X", "/2 \\Software\\Y"};
    s.CreatedLinks = &links;
    s.Groups = &groups;
    auto log = BuildUninstallLog(s);
    ASSERT_TRUE(log);
    // A cut at a record boundary is a shorter log that still loads; any other
    // cut ends inside a field and fails the whole load.
    std::set<std::size_t> boundaries;
    {
        const std::size_t headerEnd = 1 + 8 + 1 + 1 + (1 + 15) * 2 + 4 + 1 + 5 + 5 + 4 + 9 * 2;
        boundaries = {headerEnd, headerEnd + 12, headerEnd + 15, headerEnd + 36, headerEnd + 45};
    }
    for (std::size_t len = 0; len < log->size(); ++len) {
        std::vector<std::uint8_t> cut(log->begin(), log->begin() + static_cast<std::ptrdiff_t>(len));
        TLoadedLog back;
        EXPECT_EQ(ParseUninstallLog(cut, back), boundaries.count(len) == 1) << len;
    }
    for (std::size_t at = 0; at < log->size(); ++at) {
        std::vector<std::uint8_t> bad = *log;
        bad[at] ^= 0xFF;
        TLoadedLog back;
        ParseUninstallLog(bad, back);
    }
    // A huge shortcut count is refused before anything is reserved for it.
    std::vector<std::uint8_t> huge = *log;
    const std::size_t countAt = 1 + 8 + 1 + 1 + (1 + 15) * 2 + 4 + 1 + 5 + 5;
    huge[countAt + 3] = 0x7F;
    TLoadedLog back;
    EXPECT_FALSE(ParseUninstallLog(huge, back));
}

TEST(UninstallLog, RecordsMustReferToExistingGroupsAndFolders) {
    // header with no keys, no links, then a record stream
    std::vector<std::uint8_t> head = {1, 1, 'A', 0, 0, 0, 0, 0, 0, 0, 4, 'n', 'o', 'n', 'o', 4, 'n', 'o', 'n', 'o', 0, 0, 0, 0};
    auto with = [&](std::vector<std::uint8_t> tail) {
        std::vector<std::uint8_t> b = head;
        b.insert(b.end(), tail.begin(), tail.end());
        TLoadedLog out;
        return ParseUninstallLog(b, out);
    };
    EXPECT_TRUE(with({}));
    EXPECT_TRUE(with({9, 9}));                           // unknown tags are single bytes
    EXPECT_FALSE(with({1, 0, 0}));                       // folder before any group
    EXPECT_FALSE(with({2, 0, 1, 'C', 0, 1, 'a', 1, 0, 0, 0, 1, 0, 0, 0, 0}));  // file before any folder
    EXPECT_TRUE(with({2, 0, 1, 'C', 1, 0, 0, 0, 1, 'a', 1, 0, 0, 0, 1, 0, 0, 0, 0}));
    // The folder index carries over into the next group, whose folder 0 does not exist yet.
    EXPECT_FALSE(with({2, 0, 1, 'C', 1, 0, 0, 2, 0, 1, 'D', 0, 1, 'a', 1, 0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(UninstallLog, TextsOverAByteAreRefused) {
    TLogSource s;
    s.GroupFolder = std::string(256, 'g');
    EXPECT_FALSE(BuildUninstallLog(s));
    s.GroupFolder = std::string(255, 'g');
    EXPECT_TRUE(BuildUninstallLog(s));
    TGroupList groups = SampleGroups();
    groups[0]->FileLists[1]->AddFile(std::string(300, 'n'), 1, 1);
    s.Groups = &groups;
    EXPECT_FALSE(BuildUninstallLog(s));
}

TEST(UninstallLog, LogNames) {
    std::set<std::string> existing;
    auto exists = [&](const std::string& p) { return existing.count(p) > 0; };
    EXPECT_EQ(ChooseLogName("C:\\Jogos\\", "Purgex.exe", exists), "C:\\Jogos\\Purgex.und");
    EXPECT_EQ(ChooseLogName("C:\\Jogos", "Purgex.exe", exists), "C:\\Jogos\\Purgex.und");
    existing = {"C:\\Jogos\\Purgex.und", "C:\\Jogos\\Purgex1.und"};
    EXPECT_EQ(ChooseLogName("C:\\Jogos\\", "Purgex.exe", exists), "C:\\Jogos\\Purgex2.und");
    EXPECT_EQ(ChooseLogName("C:\\Jogos\\", "Unin", exists), "C:\\Jogos\\Unin.und");  // nothing left: the whole name
    EXPECT_EQ(ChooseLogName("C:\\Jogos\\", "", exists), "");
}
