#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "Shortcuts.h"

using namespace zpkg;

namespace {

TEST(FreeLinkName, LnkAndPifTakenInTurn) {
    struct Case {
        std::set<std::string> taken;
        std::string file;
        int number;
    };
    const Case cases[] = {
        {{}, "G\\Jogo.lnk", 0},
        {{"G\\Jogo.lnk"}, "G\\Jogo1.lnk", 1},
        {{"G\\Jogo.lnk", "G\\Jogo1.lnk", "G\\Jogo2.lnk"}, "G\\Jogo3.lnk", 3},
        // The shell may have stored a shortcut as ".pif": that name is taken too.
        {{"G\\Jogo.pif"}, "G\\Jogo1.lnk", 1},
        {{"G\\Jogo.lnk", "G\\Jogo1.pif"}, "G\\Jogo2.lnk", 2},
        // A ".pif" clash never lands on a ".lnk" that exists.
        {{"G\\Jogo.pif", "G\\Jogo1.lnk"}, "G\\Jogo2.lnk", 2},
        {{"G\\Jogo.lnk", "G\\Jogo1.pif", "G\\Jogo2.lnk", "G\\Jogo3.pif"}, "G\\Jogo4.lnk", 4},
        // Other names and extensions do not matter.
        {{"G\\Jogo", "G\\Jogo.exe", "G\\Jogo1.lnk"}, "G\\Jogo.lnk", 0},
    };
    for (const Case& c : cases) {
        const auto free =
            FindFreeLinkName("G\\Jogo", [&](const std::string& p) { return c.taken.count(p) > 0; });
        EXPECT_EQ(free.LinkFile, c.file);
        EXPECT_EQ(free.Number, c.number) << c.file;
        EXPECT_EQ(LinkDescription("Jogo", free.Number), c.number ? "Jogo" + std::to_string(c.number) : "Jogo");
    }
}

TEST(UninstallLink, CommandSplitAtTheQuotedArgument) {
    struct Case {
        std::string command;
        TLinkCommand expected;
    };
    const Case cases[] = {
        {"\"C:\\WINDOWS\\Purgex1.exe\" \"/f:C:\\Jogo\\Jogo.und\"", {"C:\\WINDOWS\\Purgex1.exe", "\"/f:C:\\Jogo\\Jogo.und\""}},
        // Blanks around the path and a path without quotes.
        {"  C:\\Win\\Purgex.exe   \"/f:C:\\a b\\x.und\"", {"C:\\Win\\Purgex.exe", "\"/f:C:\\a b\\x.und\""}},
        // A path holding "/" only after a blank is no argument of its own.
        {"\"C:\\Pasta com/barra\\P.exe\" \"/f:L.und\"", {"C:\\Pasta com/barra\\P.exe", "\"/f:L.und\""}},
        // No quoted argument at all: all of it starts.
        {"\"C:\\Win\\Purgex.exe\"", {"C:\\Win\\Purgex.exe", ""}},
        {"", {"", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitUninstallCommand(c.command), c.expected) << c.command;
}

TEST(UninstallLink, OnlyTheUninstallerStartsTheSharedCopy) {
    const std::string command = "\"C:\\WINDOWS\\Purgex1.exe\" \"/f:C:\\Jogo\\Jogo.und\"";
    const TLinkCommand uninstall{"C:\\WINDOWS\\Purgex1.exe", "\"/f:C:\\Jogo\\Jogo.und\""};
    EXPECT_EQ(GroupLinkCommand("PURGEX.EXE", "C:\\Jogo\\PURGEX.EXE", "purgex.exe", command), uninstall);
    // Accented letters compare without regard to case as well.
    EXPECT_EQ(GroupLinkCommand("Remo\xC7\xC3O.exe", "C:\\J\\x", "remo\xE7\xE3o.EXE", command), uninstall);
    const TLinkCommand plain{"C:\\Jogo\\Jogo.exe", ""};
    EXPECT_EQ(GroupLinkCommand("Jogo.exe", "C:\\Jogo\\Jogo.exe", "Purgex.exe", command), plain);
    // A package without an uninstaller, and a record whose file index names
    // no file, share the empty name: that is no uninstaller.
    const TLinkCommand missing{"C:\\Jogo\\", ""};
    EXPECT_EQ(GroupLinkCommand("", "C:\\Jogo\\", "", command), missing);
}

TEST(LinkRecord, TargetPathWorkingFolderAndListLine) {
    TGroupList groups;
    groups.push_back(std::make_unique<TZGrupo>());
    groups[0]->BaseFolder = "C:\\Jogo\\";
    groups[0]->AddFolder("");
    groups[0]->AddFolder("bin\\");
    groups[0]->FileLists[1]->AddFile("Jogo.exe", 1, 0);

    TLinkData link;
    link.FolderIndex = 1;
    EXPECT_EQ(LinkTargetPath(groups, link), "C:\\Jogo\\bin\\Jogo.exe");
    link.FileIndex = 5;  // no such file: the folder itself, as the record says
    EXPECT_EQ(LinkTargetPath(groups, link), "C:\\Jogo\\bin\\");
    for (auto [g, f] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 2}, std::pair{0, -1}}) {
        link.GroupIndex = g;
        link.FolderIndex = f;
        EXPECT_EQ(LinkTargetPath(groups, link), std::nullopt) << g << "," << f;
    }

    EXPECT_EQ(LinkWorkingFolder("C:\\Jogo\\bin\\Jogo.exe", 1), "C:\\Jogo\\bin");
    EXPECT_EQ(LinkWorkingFolder("C:\\Jogo\\bin\\Jogo.exe", 0), "");
    EXPECT_EQ(LinkWorkingFolder("C:\\Jogo.exe", 1), "C:\\");
    EXPECT_EQ(LinkWorkingFolder("Jogo.exe", 1), "");

    link.LinkName = "Jogo";
    EXPECT_EQ(LinkListLine(link), "\\Jogo");
    link.SubFolder = "Extras\\Mais";
    EXPECT_EQ(LinkListLine(link), "Extras\\Mais\\Jogo");
}

TEST(BrowseProposal, PickedGroupRelativeToPrograms) {
    const std::string programs = "C:\\Menu\\Programas\\";
    struct Case {
        std::string picked;
        std::string proposal;
    };
    const Case cases[] = {
        {"C:\\Menu\\Programas\\Jogos", "Jogos\\Marvolent"},
        {"C:\\Menu\\Programas\\Jogos\\Antigos", "Jogos\\Antigos\\Marvolent"},
        {"c:\\MENU\\programas\\Acess\xF3rios", "Acess\xF3rios\\Marvolent"},
        // The Programs folder itself, with or without its backslash, or a cancel.
        {"C:\\Menu\\Programas", "Marvolent"},
        {"C:\\Menu\\Programas\\", "Marvolent"},
        {"", "Marvolent"},
        // A folder outside the Programs folder (reached through a link) is no group of it.
        {"D:\\Outra\\Pasta\\Comprida", "Marvolent"},
        {"C:\\Menu\\ProgramasX\\Y", "Marvolent"},
    };
    for (const Case& c : cases) EXPECT_EQ(BrowseProposal(c.picked, programs, "Marvolent"), c.proposal) << c.picked;
}

// Folders by full path, compared without regard to case.
class FakeFolders : public IInstallFiles {
public:
    struct Less {
        bool operator()(const std::string& a, const std::string& b) const {
            std::string x = a, y = b;
            for (char& ch : x) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            for (char& ch : y) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return x < y;
        }
    };
    std::map<std::string, bool, Less> entries{{"C:", true}};  // path -> is a folder
    std::set<std::string> refuse;
    std::vector<std::string> created;

    std::optional<TEntryInfo> Lookup(const std::string& path) override {
        auto it = entries.find(path);
        if (it == entries.end()) return std::nullopt;
        return TEntryInfo{it->second, ""};
    }
    bool Exists(const std::string& path) override { return entries.count(path) > 0; }
    std::optional<TFileStamp> Stamp(const std::string&) override { return std::nullopt; }
    bool CreateFolder(const std::string& path) override {
        const std::string parent = path.substr(0, path.find_last_of('\\'));
        auto p = entries.find(parent);
        if (entries.count(path) || refuse.count(path) || p == entries.end() || !p->second) return false;
        entries[path] = true;
        created.push_back(path);
        return true;
    }
    bool RemoveFolder(const std::string&) override { return false; }
    std::optional<std::string> FullPath(const std::string& path) override { return path; }
    std::int64_t FreeBytes(int) override { return 0; }
    bool ClearReadOnly(const std::string&) override { return false; }
    std::unique_ptr<IWriteStream> Create(const std::string&) override { return nullptr; }
    std::unique_ptr<IReadStream> OpenRead(const std::string&) override { return nullptr; }
    bool RemoveFile(const std::string&) override { return false; }
    bool Rename(const std::string&, const std::string&) override { return false; }
};

TEST(ForceFolders, CreatesTheMissingLevelsAndCountsThem) {
    const std::string programs = "C:\\Menu\\Programas";
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> refuse;
        bool ok;
        std::string failed;
        std::vector<std::string> created;
    };
    const Case cases[] = {
        {"exists", programs + "\\Velho", {}, true, "", {}},
        {"one new level", programs + "\\Velho\\Novo", {}, true, "", {programs + "\\Velho\\Novo"}},
        {"two new levels", programs + "\\A\\B", {}, true, "", {programs + "\\A", programs + "\\A\\B"}},
        {"doubled backslash", programs + "\\\\A\\\\B", {}, true, "", {programs + "\\A", programs + "\\A\\B"}},
        {"case of existing levels", "c:\\MENU\\programas\\velho\\N", {}, true, "", {"c:\\MENU\\programas\\velho\\N"}},
        // The first failing level ends the walk; the levels before it stay.
        {"second level refused", programs + "\\A\\B\\C", {programs + "\\A\\B"}, false, programs + "\\A\\B",
         {programs + "\\A"}},
        // A file in the way of a level cannot become a folder.
        {"file in the way", programs + "\\Arquivo\\X", {}, false, programs + "\\Arquivo", {}},
        // The whole path existing as a file is taken as it is.
        {"whole path is a file", programs + "\\Arquivo", {}, true, "", {}},
        // Never relative to the current folder.
        {"no drive", "Menu\\Grupo", {}, false, "Menu\\Grupo", {}},
    };
    for (const Case& c : cases) {
        FakeFolders files;
        files.entries["C:\\Menu"] = true;
        files.entries[programs] = true;
        files.entries[programs + "\\Velho"] = true;
        files.entries[programs + "\\Arquivo"] = false;
        files.refuse.insert(c.refuse.begin(), c.refuse.end());
        const TForceResult r = ForceFolders(files, c.path);
        EXPECT_EQ(r.Ok, c.ok) << c.name;
        EXPECT_EQ(r.Failed, c.failed) << c.name;
        EXPECT_EQ(r.Created, c.created) << c.name;
        EXPECT_EQ(r.CreatedLevels(), static_cast<int>(c.created.size())) << c.name;
        EXPECT_EQ(files.created, c.created) << c.name;
    }
}

TEST(ForceFolders, LevelsOfTheGroupMadeOverSeveralAttempts) {
    const std::string p = "C:\\Menu\\Programas";
    struct Case {
        std::string path;
        std::vector<std::string> made;
        int levels;
    };
    const Case cases[] = {
        {p + "\\A\\B", {p + "\\A", p + "\\A\\B"}, 2},
        // A refused attempt made A; the accepted one only B: both are ours.
        {p + "\\A\\B", {p + "\\A", p + "\\A\\X", p + "\\A\\B"}, 2},
        {p + "\\a\\b", {p + "\\A", p + "\\A\\B"}, 2},
        // Only trailing levels count: a made parent above an existing level is not removable.
        {p + "\\A\\Velho\\C", {p + "\\A", p + "\\A\\Velho\\C"}, 1},
        {p + "\\Velho", {p + "\\A"}, 0},
        {p + "\\Velho", {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TrailingLevelsAmong(c.path, c.made), c.levels) << c.path;
}

} // namespace
