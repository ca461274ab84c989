/*
 * Tests the uninstall run end to end and its retry helpers. The Installed fixture builds a loaded
 * log together with fake files, shortcuts and registry keys that match it, runs
 * TUninstallRun::Uninstall through a RecordingUi, and returns the fail list, which Render turns
 * into text. The tests compare the recorded phases and progress, what is gone or still there, and
 * the listed lines, with each case changing the fixture before the run. The remaining tests cover
 * PreRemovalPath, ProgressPercent, DeleteOneFile, DeleteFolderTree and RetryFailLines; the last
 * two take yes/no answers from an Asked callback and folder contents from FakeListing.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "CopyEngine.h"
#include "FakeFiles.h"
#include "FakeRegistry.h"
#include "Uninstall.h"

using namespace zpkg;

namespace {

// Each logged file is stamped kDate plus a small offset, both in the log and on disk, so dates
// match unless a case changes one on purpose.
constexpr std::uint32_t kDate = 0x5A8C6000;

// Every call, in order: "S:" phase lines, "P:" objects with the bytes done.
class RecordingUi : public IUninstallUi {
public:
    std::vector<std::string> events;
    std::vector<bool> busy;
    // Stays -1 until the first progress call, so a run that never reports progress is visible.
    double lastToDo = -1;
    void SetStatus(const std::string& text) override { events.push_back("S:" + text); }
    void ShowProgress(const std::string& object, double done, double toDo) override {
        // The bytes done are truncated to a whole number, which keeps the expected strings exact.
        events.push_back("P:" + object + " " + std::to_string(static_cast<long long>(done)));
        lastToDo = toDo;
    }
    void SetBusy(bool b) override { busy.push_back(b); }
};

class FakeListing : public IFolderListing {
public:
    explicit FakeListing(FakeFiles& fs) : fs_(fs) {}
    // Returns nullopt for a missing path or a file, so callers can tell an absent folder apart
    // from an empty one.
    std::optional<std::vector<TEntryInfo>> List(const std::string& folder) override {
        auto entry = fs_.Lookup(folder);
        if (!entry || !entry->IsFolder) return std::nullopt;
        return fs_.Children(folder);
    }

private:
    FakeFiles& fs_;
};

const std::string kBase = "C:\\Programas\\Marvolent\\Exemplo";  // two created levels
const std::string kGroup = "C:\\Menu\\Marvolent\\Exemplo";      // two created levels
const std::string kUninstallKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Exemplo";

// An installation as its log names it, with everything in place: two groups
// (the second in a folder that existed before), three shortcuts (one in a
// subfolder of the group, one on the desktop), two package keys.
struct Installed {
    TLoadedLog log;
    FakeFiles fs;
    FakeRegistry reg;
    RecordingUi ui;

    Installed() {
        log.Header.FantaName = "Exemplo";
        log.Header.TotalBytes = 1000;
        log.Header.UninstallKey = "Exemplo";
        log.Header.GroupFolder = kGroup + "\\";
        log.Header.GroupLevels = 2;
        // KeyLevels gives, line by line, how many trailing levels of each key were created: 3
        // takes Opcoes, Exemplo and Marvolent; 1 takes only Exemplo under Software.
        log.KeySpecs = {"/2 \\Software\\Marvolent\\Exemplo\\Opcoes", "/1 \\Software\\Exemplo"};
        log.KeyLevels = {3, 1};
        log.LinkList = std::vector<std::string>{kGroup + "\\Exemplo.lnk", kGroup + "\\Ajuda\\Leia-me.lnk",
                                                "C:\\Desktop\\Exemplo.lnk"};

        auto g = std::make_unique<TZGrupo>();
        g->BaseFolder = kBase + "\\";
        // With two created levels, the base folder and C:\Programas\Marvolent go after the files
        // and folders, while C:\Programas stays.
        g->CreatedLevels = 2;
        g->AddFolder("");
        g->AddFolder("dados\\");
        g->AddFolder("dados\\sub\\");
        // The file sizes add up to TotalBytes: 100, 150, 450, 1000, the running totals the main
        // test expects.
        g->FileLists[0]->AddFile("a.exe", 100, kDate + 1);
        g->FileLists[0]->AddFile("b.txt", 50, kDate + 2);
        g->FileLists[1]->AddFile("c.dat", 300, kDate + 3);
        g->FileLists[2]->AddFile("d.dat", 550, kDate + 4);
        log.Groups.push_back(std::move(g));
        // The second group sets no created levels, so D:\Comum survives its only file.
        auto common = std::make_unique<TZGrupo>();
        common->BaseFolder = "D:\\Comum\\";
        common->AddFolder("");
        common->FileLists[0]->AddFile("e.dll", 0, kDate + 5);
        log.Groups.push_back(std::move(common));

        for (auto f : {"C:\\Programas", "C:\\Programas\\Marvolent", kBase.c_str(), "D:\\Comum", "C:\\Menu",
                       "C:\\Menu\\Marvolent", kGroup.c_str(), "C:\\Desktop"})
            fs.Folder(f);
        fs.Folder(kBase + "\\dados");
        fs.Folder(kBase + "\\dados\\sub");
        fs.Folder(kGroup + "\\Ajuda");
        fs.File(kBase + "\\a.exe", "x", kDate + 1);
        fs.File(kBase + "\\b.txt", "x", kDate + 2);
        fs.File(kBase + "\\dados\\c.dat", "x", kDate + 3);
        fs.File(kBase + "\\dados\\sub\\d.dat", "x", kDate + 4);
        fs.File("D:\\Comum\\e.dll", "x", kDate + 5);
        // A file the log does not name, which keeps D:\Comum.
        fs.File("D:\\Comum\\outro.dll", "x");
        for (auto& link : *log.LinkList) fs.File(link, "lnk");

        // A sibling key, which keeps \Software after Marvolent goes.
        reg.Make(kRootLocalMachine, "\\Software\\Outro");
        reg.Make(kRootLocalMachine, "\\Software\\Marvolent\\Exemplo\\Opcoes");
        // A value alone does not keep a key: the main test still expects Opcoes and its parents to
        // go.
        reg.keys[FakeRegistry::K(kRootLocalMachine, "\\Software\\Marvolent\\Exemplo\\Opcoes")]["Cor"] =
            std::string("azul");
        reg.Make(kRootCurrentUser, "\\Software\\Exemplo");
        reg.Make(kRootLocalMachine, kUninstallKey);
    }

    // Each call builds a fresh run over the fixture, so the fail list reflects that run only.
    std::vector<TFailLine> Run() {
        TUninstallRun run(log, fs, reg, ui);
        run.Uninstall();
        return run.FailList();
    }
};

// A line as text, with "#kind" when it can be retried.
std::vector<std::string> Render(const std::vector<TFailLine>& lines) {
    std::vector<std::string> out;
    for (auto& line : lines) {
        // Only retryable lines carry Data; headers and registry lines render without "#".
        out.push_back(line.Text + (line.Data ? " #" + std::to_string(line.Data->Kind) : ""));
        if (line.Data) {
            // A retryable line's text is its path indented by four spaces.
            EXPECT_EQ("    " + line.Data->Path, line.Text);
        }
    }
    return out;
}

const std::string kFiles = kFailFilesHeader;
const std::string kFolders = kUninsFoldersHeader;
const std::string kLinks = kFailLinksHeader;
const std::string kLinkFolders = kFailLinkFoldersHeader;
const std::string kRegistry = kFailRegistryHeader;

TEST(Uninstall, RemovesEverythingTheLogNamesPhaseByPhase) {
    Installed t;
    EXPECT_TRUE(t.Run().empty());

    const std::string hklm = "HKEY_LOCAL_MACHINE\\Software\\Marvolent";
    // Folders go deepest first, link folders are reported in capitals, the group root as an empty
    // name, and the uninstall key is removed before the logged keys climb to their parents; the
    // second host-folder phase reports nothing because the common group made no levels.
    const std::vector<std::string> expected = {
        "S:Destruindo arquivos...",
        "P:a.exe 100", "P:b.txt 150", "P:c.dat 450", "P:d.dat 1000", "P:e.dll 1000",
        "S:Destruindo pastas...",
        "P:dados\\sub\\ 1000", "P:dados\\ 1000",
        "S:Destruindo pastas hospedeiras...",
        "P:" + kBase + " 1000", "P:C:\\Programas\\Marvolent 1000",
        "S:Destruindo pastas hospedeiras...",
        "S:Destruindo atalhos...",
        "P:" + kGroup + "\\Exemplo.lnk 1000", "P:" + kGroup + "\\Ajuda\\Leia-me.lnk 1000",
        "P:C:\\Desktop\\Exemplo.lnk 1000",
        "S:Destruindo pastas de atalhos...",
        "P:C:\\DESKTOP\\ 1000", "P:AJUDA\\ 1000", "P: 1000",
        "S:Destruindo registros...",
        "P:HKEY_LOCAL_MACHINE\\" + kUninstallKey + " 1000",
        "P:" + hklm + "\\Exemplo\\Opcoes 1000", "P:" + hklm + "\\Exemplo 1000", "P:" + hklm + " 1000",
        "P:HKEY_CURRENT_USER\\Software\\Exemplo 1000",
    };
    EXPECT_EQ(expected, t.ui.events);
    // The total to do is the log's TotalBytes throughout.
    EXPECT_EQ(1000, t.ui.lastToDo);
    // Busy is set once at the start and cleared once at the end.
    EXPECT_EQ((std::vector<bool>{true, false}), t.ui.busy);

    for (auto gone : {kBase, std::string("C:\\Programas\\Marvolent"), std::string("D:\\Comum\\e.dll"), kGroup,
                      std::string("C:\\Menu\\Marvolent"), std::string("C:\\Desktop\\Exemplo.lnk")})
        EXPECT_FALSE(t.fs.Has(gone)) << gone;
    // What the installation found in place stays.
    for (auto stays : {"C:\\Programas", "D:\\Comum", "D:\\Comum\\outro.dll", "C:\\Menu", "C:\\Desktop"})
        EXPECT_TRUE(t.fs.Has(stays)) << stays;
    EXPECT_FALSE(t.reg.Has(kRootLocalMachine, "\\Software\\Marvolent"));
    EXPECT_FALSE(t.reg.Has(kRootCurrentUser, "\\Software\\Exemplo"));
    EXPECT_FALSE(t.reg.Has(kRootLocalMachine, kUninstallKey));
    EXPECT_TRUE(t.reg.Has(kRootLocalMachine, "\\Software\\Outro"));
    EXPECT_TRUE(t.reg.Has(kRootCurrentUser, "\\Software"));
}

struct StayCase {
    const char* name;
    std::function<void(Installed&)> setup;
    std::vector<std::string> lines;
    std::vector<std::string> stays;  // files and folders still there afterwards
};

TEST(Uninstall, WhatStaysIsListed) {
    const std::string b = kBase + "\\b.txt";
    const std::vector<StayCase> cases = {
        {"changed file stays; read-only file with its date goes",
         [&](Installed& t) {
             // A later date marks b.txt as changed, so it stays and keeps its folder and the
             // levels above; a.exe is read-only but its date matches, so it still goes.
             t.fs.entries[b].date = kDate + 99;
             t.fs.entries[kBase + "\\a.exe"].readOnly = true;
         },
         {kFiles, "    " + b + " #0", kFolders, "    " + kBase + " #1", "    C:\\Programas\\Marvolent #1"},
         {b}},
        {"file in use",
         [&](Installed& t) { t.fs.inUse.insert(kBase + "\\dados\\c.dat"); },
         {kFiles, "    " + kBase + "\\dados\\c.dat #0", kFolders, "    " + kBase + "\\dados #1",
          "    " + kBase + " #1", "    C:\\Programas\\Marvolent #1"},
         {kBase + "\\dados\\c.dat"}},
        {"files removed by hand beforehand",
         [&](Installed& t) {
             // Files already gone count as removed and produce no lines.
             t.fs.entries.erase(kBase + "\\a.exe");
             t.fs.entries.erase(kBase + "\\dados\\sub\\d.dat");
         },
         {},
         {}},
        {"folders and shortcuts removed by hand beforehand",
         [&](Installed& t) {
             // A shortcut folder removed by hand, together with its shortcut, also leaves nothing
             // to list.
             t.fs.entries.erase(kGroup + "\\Ajuda\\Leia-me.lnk");
             t.fs.entries.erase(kGroup + "\\Ajuda");
             t.fs.entries.erase(kBase + "\\dados\\sub\\d.dat");
             t.fs.entries.erase(kBase + "\\dados\\sub");
         },
         {},
         {}},
        {"foreign file keeps its folder and the levels above",
         [&](Installed& t) { t.fs.File(kBase + "\\dados\\sub\\meu.doc", "x"); },
         {kFolders, "    " + kBase + "\\dados\\sub #1", "    " + kBase + "\\dados #1", "    " + kBase + " #1",
          "    C:\\Programas\\Marvolent #1"},
         {kBase + "\\dados\\sub\\meu.doc"}},
        {"shortcut in use keeps its folder and the group levels",
         [&](Installed& t) { t.fs.inUse.insert(kGroup + "\\Ajuda\\Leia-me.lnk"); },
         {kLinks, "    " + kGroup + "\\Ajuda\\Leia-me.lnk", kLinkFolders, "    " + kGroup + "\\AJUDA #1",
          "    " + kGroup + " #1", "    C:\\Menu\\Marvolent #1"},
         {kGroup + "\\Ajuda\\Leia-me.lnk"}},
        {"no shortcuts: the group levels are listed under the shortcut header",
         [&](Installed& t) {
             // Without a shortcut list, the group levels kept by the foreign shortcut are listed
             // under the shortcut header, not the link-folder header.
             t.log.LinkList.reset();
             t.fs.File(kGroup + "\\meu.lnk", "x");
         },
         {kLinks, "    " + kGroup + " #1", "    C:\\Menu\\Marvolent #1"},
         {kGroup + "\\meu.lnk"}},
        {"uninstall entry that cannot be deleted",
         [&](Installed& t) { t.reg.refuseDelete.insert(FakeRegistry::K(kRootLocalMachine, kUninstallKey)); },
         {kRegistry, " HKEY_LOCAL_MACHINE\\\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Exemplo"},
         {}},
        {"uninstall entry already gone",
         [&](Installed& t) { t.reg.keys.erase(FakeRegistry::K(kRootLocalMachine, kUninstallKey)); },
         {},
         {}},
        {"key that cannot be opened ends its climb",
         [&](Installed& t) {
             // Opcoes goes, but failing to open Exemplo stops the climb: Marvolent is neither
             // removed nor listed.
             t.reg.refuseOpen.insert(FakeRegistry::K(kRootLocalMachine, "\\Software\\Marvolent\\Exemplo"));
         },
         {kRegistry, " HKEY_LOCAL_MACHINE\\Software\\Marvolent\\Exemplo"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installed t;
        // Each case changes a fresh fixture before the run.
        c.setup(t);
        EXPECT_EQ(c.lines, Render(t.Run()));
        for (auto& path : c.stays) EXPECT_TRUE(t.fs.Has(path)) << path;
    }
}

TEST(Uninstall, ForeignSubkeyKeepsTheKeyAndItsParents) {
    Installed t;
    // A subkey the log does not name keeps Opcoes with its value and every parent, and this counts
    // as no failure.
    t.reg.Make(kRootLocalMachine, "\\Software\\Marvolent\\Exemplo\\Opcoes\\Outro");
    EXPECT_TRUE(t.Run().empty());
    EXPECT_TRUE(t.reg.Get(kRootLocalMachine, "\\Software\\Marvolent\\Exemplo\\Opcoes", "Cor"));
    EXPECT_TRUE(t.reg.Has(kRootLocalMachine, "\\Software\\Marvolent"));
}

TEST(Uninstall, KeysThatExistedBeforeAreLeftAlone) {
    Installed t;
    // A count of 0 leaves the first key alone, and a missing count for the second line is read the
    // same way.
    t.log.KeyLevels = {0};  // and the second line's count is missing
    EXPECT_TRUE(t.Run().empty());
    EXPECT_TRUE(t.reg.Has(kRootLocalMachine, "\\Software\\Marvolent\\Exemplo\\Opcoes"));
    EXPECT_TRUE(t.reg.Has(kRootCurrentUser, "\\Software\\Exemplo"));
}

TEST(Uninstall, ProgressPercent) {
    // A zero total gives no percent at all rather than dividing by zero.
    EXPECT_EQ(std::nullopt, ProgressPercent(10, 0));
    EXPECT_EQ(0, ProgressPercent(0, 1000));
    EXPECT_EQ(50, ProgressPercent(500, 1000));
    EXPECT_EQ(2, ProgressPercent(25, 1000));   // 2.5: to the even neighbour
    EXPECT_EQ(4, ProgressPercent(35, 1000));   // 3.5
    // Work beyond the total is clamped to 100.
    EXPECT_EQ(100, ProgressPercent(1500, 1000));
}

// The summary's retry.

struct Asked {
    std::deque<bool> answers;  // Yes when none is left
    std::vector<std::string> questions;
    TAskYes Fn() {
        return [this](unsigned number, const std::string& path) {
            questions.push_back(std::to_string(number) + " " + path);
            // Answering Yes when no answer is left lets a case list only the answers up to its
            // first No.
            if (answers.empty()) return true;
            bool a = answers.front();
            answers.pop_front();
            return a;
        };
    }
};

TEST(Uninstall, PreRemovalPathFollowsTheReference) {
    Installed in;
    // The reference is group, folder and file index, as exactly three non-negative integers;
    // anything else, or any index out of range, gives no path.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"0,0,0", kBase + "\\a.exe"},
        {"0,2,0", kBase + "\\dados\\sub\\d.dat"},
        {"1,0,0", std::string("D:\\Comum\\e.dll")},
        {"2,0,0", std::nullopt},   // no such group
        {"0,3,0", std::nullopt},   // no such folder
        {"0,1,1", std::nullopt},   // no such file
        {"0,1", std::nullopt},     // two numbers
        {"a,b,c", std::nullopt},
        {"0,0,0,", std::nullopt},
        {"-1,0,0", std::nullopt},
    };
    for (const auto& [ref, expected] : cases) {
        SCOPED_TRACE(ref);
        in.log.Header.PreRemovalRef = ref;
        EXPECT_EQ(PreRemovalPath(in.log), expected);
    }
}

TEST(Retry, DeleteOneFile) {
    FakeFiles fs;
    fs.Folder("C:\\p");
    fs.File("C:\\p\\ro.txt", "x");
    fs.entries["C:\\p\\ro.txt"].readOnly = true;
    fs.File("C:\\p\\busy.txt", "x");
    fs.inUse.insert("C:\\p\\busy.txt");
    // The read-only flag does not stop the delete, and a file already missing counts as deleted;
    // only the file in use fails.
    EXPECT_TRUE(DeleteOneFile(fs, "C:\\p\\ro.txt"));
    EXPECT_FALSE(fs.Has("C:\\p\\ro.txt"));
    EXPECT_TRUE(DeleteOneFile(fs, "C:\\p\\gone.txt"));
    EXPECT_FALSE(DeleteOneFile(fs, "C:\\p\\busy.txt"));
}

struct TreeCase {
    const char* name;
    std::deque<bool> answers;
    bool result;
    std::vector<std::string> stays;
};

TEST(Retry, DeleteFolderTreeAsksForEachEntry) {
    // Listing order is a.txt, b.txt, s, then s's contents, so in the second case the No lands on
    // b.txt and in the third on the folder s.
    const std::vector<TreeCase> cases = {
        {"all Yes", {}, true, {}},
        {"No to one file", {true, false}, false, {"C:\\p\\d", "C:\\p\\d\\b.txt"}},
        {"No to the subfolder", {true, true, false}, false, {"C:\\p\\d", "C:\\p\\d\\s", "C:\\p\\d\\s\\c.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles fs;
        FakeListing listing(fs);
        fs.Folder("C:\\p");
        fs.Folder("C:\\p\\d");
        fs.Folder("C:\\p\\d\\s");
        fs.File("C:\\p\\d\\s\\c.txt", "x");
        fs.File("C:\\p\\d\\a.txt", "x");
        fs.File("C:\\p\\d\\b.txt", "x");
        Asked ask{c.answers, {}};
        EXPECT_EQ(c.result, DeleteFolderTree(fs, listing, "C:\\p\\d\\", ask.Fn()));
        // The question order is checked only when every answer is Yes, since a No ends questions
        // about what it guards.
        if (c.answers.empty()) {
            EXPECT_EQ((std::vector<std::string>{"43 C:\\p\\d\\a.txt", "43 C:\\p\\d\\b.txt", "42 C:\\p\\d\\s",
                                                "43 C:\\p\\d\\s\\c.txt"}),
                      ask.questions);
        }
        for (auto& path : c.stays) EXPECT_TRUE(fs.Has(path)) << path;
        // The folder itself goes only when the whole tree went.
        EXPECT_EQ(!c.result, fs.Has("C:\\p\\d"));
    }
    FakeFiles fs;
    FakeListing listing(fs);
    Asked ask;
    // A folder that does not exist counts as deleted without asking anything.
    EXPECT_TRUE(DeleteFolderTree(fs, listing, "C:\\nada", ask.Fn()));
    EXPECT_TRUE(ask.questions.empty());
}

TEST(Retry, SelectedLinesThatWereDeletedBecomeEmpty) {
    Installed t;
    t.fs.entries[kBase + "\\b.txt"].date = kDate + 99;                // changed: listed
    t.fs.inUse.insert(kBase + "\\dados\\c.dat");                      // in use: listed, and its folders
    t.fs.inUse.insert(kGroup + "\\Exemplo.lnk");                      // a shortcut: not retried
    std::vector<TFailLine> lines = t.Run();
    ASSERT_EQ((std::vector<std::string>{kFiles, "    " + kBase + "\\b.txt #0", "    " + kBase + "\\dados\\c.dat #0",
                                        kFolders, "    " + kBase + "\\dados #1", "    " + kBase + " #1",
                                        "    C:\\Programas\\Marvolent #1", kLinks, "    " + kGroup + "\\Exemplo.lnk",
                                        kLinkFolders, "    " + kGroup + " #1", "    C:\\Menu\\Marvolent #1"}),
              Render(lines));

    // The file in use is freed, the changed one goes by hand meanwhile; the
    // header, the shortcut and the base folder (not selected) are selected or not alike.
    t.fs.inUse.clear();
    t.fs.entries.erase(kBase + "\\b.txt");
    FakeListing listing(t.fs);
    Asked ask;
    // Selected rows are the files header (0), b.txt (1), c.dat (2), the folders header (3), dados
    // (4) and the shortcut (8); headers and the shortcut carry no Data, so they are skipped
    // whether selected or not.
    const auto deleted = RetryFailLines(
        lines, [](std::size_t row) { return row <= 4 || row == 8; }, t.fs, listing, ask.Fn());
    // b.txt is already gone and counts as deleted; c.dat is now free; dados is empty once c.dat
    // has gone before it.
    EXPECT_EQ((std::vector<std::size_t>{1, 2, 4}), deleted);
    EXPECT_EQ((std::vector<std::string>{kFiles, "", "", kFolders, "", "    " + kBase + " #1",
                                        "    C:\\Programas\\Marvolent #1", kLinks, "    " + kGroup + "\\Exemplo.lnk",
                                        kLinkFolders, "    " + kGroup + " #1", "    C:\\Menu\\Marvolent #1"}),
              Render(lines));
    // Files come before folders in the list, so dados is empty when its turn comes and there is
    // nothing to ask about.
    EXPECT_TRUE(ask.questions.empty());  // the folder was empty by then
    EXPECT_FALSE(t.fs.Has(kBase + "\\dados"));
}

} // namespace
