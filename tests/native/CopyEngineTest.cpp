#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>

#include "Catalogue.h"
#include "CopyEngine.h"
#include "FakeFiles.h"
#include "FakeRegistry.h"

using namespace zpkg;

namespace {

// Answers from a table, and a record of every question.
class ScriptedUi : public ICopyUi {
public:
    std::map<unsigned, std::deque<int>> answers;  // per message number; Yes when none is left
    std::deque<int> overwrite;                    // overwrite answers; 0 when none is left
    std::vector<std::pair<unsigned, std::string>> asked;
    std::vector<std::string> overwriteAsked;
    std::vector<std::string> failures;
    std::vector<TRunCursor> cursors;
    std::string drive = "d:\\";
    int cancelAtFile = -1;  // the Cancel button, pressed while file n is handled
    int filesSeen = 0;
    std::uint8_t* cancelFlag = nullptr;
    bool progressOpen = false;

    int Ask(unsigned n, const std::string& arg) override {
        asked.push_back({n, arg});
        auto& q = answers[n];
        if (q.empty()) return kAnswerYes;
        int a = q.front();
        q.pop_front();
        return a;
    }
    int AskOverwrite(const std::string& existing, const std::string&, std::uint32_t) override {
        overwriteAsked.push_back(existing);
        if (overwrite.empty()) return 0;
        int a = overwrite.front();
        overwrite.pop_front();
        return a;
    }
    std::string SelectedDrive() override { return drive; }
    void ShowDestination(const std::string&) override {}
    std::string FormatKilobytes(double kb) override { return std::to_string(static_cast<long long>(kb + 0.5)); }
    void SetCursor(TRunCursor c) override { cursors.push_back(c); }
    void OpenProgress(std::int32_t) override { progressOpen = true; }
    void Progress(const std::string&, const std::string&, double) override {}
    void CloseProgress(bool) override { progressOpen = false; }
    void LetMessagesRun() override {
        if (filesSeen++ == cancelAtFile && cancelFlag) *cancelFlag = 1;
    }
    void ShowFailures(const std::vector<std::string>& lines) override { failures = lines; }
    std::vector<unsigned> Numbers() const {
        std::vector<unsigned> n;
        for (auto& a : asked) n.push_back(a.first);
        return n;
    }
};

// A package of one group: root files a.txt and b.txt, folder "dados\" with c.dat and d.dat.
struct Fixture {
    TPackageRecord rec;
    TGroupList groups;
    FakeFiles fs;
    ScriptedUi ui;

    Fixture() {
        rec.DisplayName = "Exemplo";
        auto g = std::make_unique<TZGrupo>();
        g->BaseFolder = "C:\\Program Files\\Exemplo\\";
        g->AddFolder("E:\\autor\\");
        g->AddFolder("dados\\");
        g->FileLists[0]->AddFile("a.txt", 99, 1);  // recorded figures are replaced by the source's
        g->FileLists[0]->AddFile("b.txt", 2, 1);
        g->FileLists[1]->AddFile("c.dat", 0, 1);
        g->FileLists[1]->AddFile("d.dat", 5000, 1);
        groups.push_back(std::move(g));
        fs.Folder("D:\\disco");
        fs.Folder("D:\\disco\\dados");
        fs.File("D:\\disco\\a.txt", "aaa", 0x5A8C6001);
        fs.File("D:\\disco\\b.txt", "bb", 0x5A8C6002);
        fs.File("D:\\disco\\dados\\c.dat", "", 0x5A8C6003);
        fs.File("D:\\disco\\dados\\d.dat", std::string(5000, 'd'), 0x5A8C6004);
        rec.RequiredBytes = 5005;
    }
    TRunOutcome Run(const std::string& destination) {
        TCopyRun run(rec, groups, fs, ui, "D:\\disco\\");
        ui.cancelFlag = &run.CancelFlag;
        return run.Run(destination);
    }
    std::uint8_t Copied(int folder, int file) const { return groups[0]->FileLists[folder]->GetCopied(file); }
};

} // namespace

TEST(CopyEngine, CopiesIntoANewDestinationAndRecordsWhatItMade) {
    Fixture f;
    f.fs.Folder("C:\\Jogos");
    ASSERT_EQ(f.Run("C:\\Jogos\\Novo\\Exemplo\\"), TRunOutcome::Completed);
    EXPECT_EQ(f.ui.asked, (std::vector<std::pair<unsigned, std::string>>{{12, "C:\\Jogos\\Novo\\Exemplo"},
                                                                           {33, "Exemplo"}}));
    const TZGrupo& g = *f.groups[0];
    EXPECT_EQ(g.BaseFolder, "C:\\Jogos\\Novo\\Exemplo\\");
    EXPECT_EQ(g.CreatedLevels, 2);
    EXPECT_EQ(g.Folders[0].Text, "");
    EXPECT_EQ(g.Folders[1].Data->Created, 1);
    EXPECT_EQ(f.fs.entries["C:\\Jogos\\Novo\\Exemplo\\a.txt"].content, "aaa");
    EXPECT_EQ(f.fs.entries["C:\\Jogos\\Novo\\Exemplo\\a.txt"].date, 0x5A8C6001u);
    EXPECT_EQ(f.fs.entries["C:\\Jogos\\Novo\\Exemplo\\dados\\d.dat"].content.size(), 5000u);
    ASSERT_TRUE(f.fs.Has("C:\\Jogos\\Novo\\Exemplo\\dados\\c.dat"));  // size 0, dated
    EXPECT_EQ(f.fs.entries["C:\\Jogos\\Novo\\Exemplo\\dados\\c.dat"].date, 0x5A8C6003u);
    EXPECT_EQ(g.FileLists[0]->GetValue(0, 0), 3);
    EXPECT_EQ(g.FileLists[0]->GetValue(0, 1), 0x5A8C6001);
    for (int folder : {0, 1})
        for (int file : {0, 1}) EXPECT_EQ(f.Copied(folder, file), 1);
}

TEST(CopyEngine, DestinationQuestions) {
    struct Case {
        const char* name;
        const char* typed;
        std::int64_t freeBytes;
        std::vector<std::pair<unsigned, int>> answers;
        std::vector<unsigned> expectAsked;
        TRunOutcome outcome;
    } cases[] = {
        {"declined missing folder", "C:\\Novo", 1LL << 40, {{12, kAnswerNo}}, {12}, TRunOutcome::Declined},
        {"existing folder declined", "C:\\Existe", 1LL << 40, {{5, kAnswerNo}}, {5}, TRunOutcome::Declined},
        {"existing folder accepted", "C:\\Existe\\", 1LL << 40, {}, {5, 33}, TRunOutcome::Completed},
        {"bare name confirmed", "Existe", 1LL << 40, {{1, kAnswerNo}}, {1}, TRunOutcome::Declined},
        {"too little room", "C:\\Existe", 5004, {{2, kAnswerNo}}, {2}, TRunOutcome::Declined},
        {"no room figure", "C:\\Existe", -1, {{2, kAnswerYes}}, {2, 5, 33}, TRunOutcome::Completed},
        {"too long for the log", "C:\\Existe\\", 0, {}, {17}, TRunOutcome::Declined},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.fs.Folder("C:\\Existe");
        f.fs.Folder("D:\\Existe");
        f.fs.freeBytes = c.freeBytes;
        for (auto [n, a] : c.answers) f.ui.answers[n].push_back(a);
        std::string typed = c.typed;
        if (std::string(c.name) == "too long for the log") typed += std::string(250, 'x');
        EXPECT_EQ(f.Run(typed), c.outcome) << c.name;
        EXPECT_EQ(f.ui.Numbers(), c.expectAsked) << c.name;
        if (c.outcome == TRunOutcome::Declined) {
            EXPECT_FALSE(f.fs.Has("C:\\Novo")) << c.name;
            EXPECT_FALSE(f.fs.Has("C:\\Existe\\a.txt")) << c.name;
        }
    }
    // A bare folder name goes on the drive of the tree's selection.
    Fixture f;
    f.fs.Folder("D:\\Existe");
    f.ui.answers[5].push_back(kAnswerNo);
    f.Run("Existe");
    EXPECT_EQ(f.ui.asked[1], (std::pair<unsigned, std::string>{5, "d:\\Existe"}));
    EXPECT_EQ(f.ui.asked[0].first, 1u);
    EXPECT_EQ(f.ui.asked.size(), 2u);

    // Without a drive in the tree it is completed against the current
    // folder; one code page 1252 cannot name is refused before anything is made.
    Fixture g;
    g.ui.drive = "";
    g.fs.fullPathUnholdable = true;
    EXPECT_EQ(g.Run("Novo"), TRunOutcome::Declined);
    EXPECT_EQ(g.ui.Numbers(), std::vector<unsigned>{4});
    EXPECT_FALSE(g.fs.Has("C:\\Atual\\Novo"));
}

TEST(CopyEngine, OverwriteAnswers) {
    // Every destination file exists already (with other content); the answers
    // given in order, and which files end up overwritten.
    struct Case {
        const char* name;
        std::deque<int> answers;
        int questions;
        std::vector<std::uint8_t> copied;  // a, b, c, d
        TRunOutcome outcome;
    } cases[] = {
        {"Sim, Nao, Sim, Nao", {0, 1, 0, 1}, 4, {1, 0, 1, 0}, TRunOutcome::Completed},
        {"Sim para todos nesta pasta asks again in the next folder", {2, 1, 1}, 3, {1, 1, 0, 0}, TRunOutcome::Completed},
        {"Sim ate o fim asks no more", {4}, 1, {1, 1, 1, 1}, TRunOutcome::Completed},
        {"Nao para todos nesta pasta", {3, 0, 0}, 3, {0, 0, 1, 1}, TRunOutcome::Completed},
        {"Nao ate o fim", {5}, 1, {0, 0, 0, 0}, TRunOutcome::Completed},
        {"an unknown answer keeps the file", {9, 0, 0, 0}, 4, {0, 1, 1, 1}, TRunOutcome::Completed},
    };
    for (const auto& c : cases) {
        Fixture f;
        const std::string base = "C:\\Destino\\";
        f.fs.Folder("C:\\Destino");
        f.fs.Folder("C:\\Destino\\dados");
        for (const char* name : {"a.txt", "b.txt", "dados\\c.dat", "dados\\d.dat"}) f.fs.File(base + name, "velho", 7);
        f.ui.overwrite = c.answers;
        EXPECT_EQ(f.Run("C:\\Destino"), c.outcome) << c.name;
        EXPECT_EQ(static_cast<int>(f.ui.overwriteAsked.size()), c.questions) << c.name;
        const std::uint8_t got[] = {f.Copied(0, 0), f.Copied(0, 1), f.Copied(1, 0), f.Copied(1, 1)};
        EXPECT_EQ(std::vector<std::uint8_t>(got, got + 4), c.copied) << c.name;
        EXPECT_EQ(f.fs.entries[base + "a.txt"].content, c.copied[0] ? "aaa" : "velho") << c.name;
    }
    // "Nao para todos nesta pasta" still copies files that are not there yet.
    Fixture f;
    f.fs.Folder("C:\\Destino");
    f.fs.File("C:\\Destino\\a.txt", "velho", 7);
    f.ui.overwrite = {3};
    f.Run("C:\\Destino");
    EXPECT_EQ(f.fs.entries["C:\\Destino\\a.txt"].content, "velho");
    EXPECT_EQ(f.fs.entries["C:\\Destino\\b.txt"].content, "bb");
    EXPECT_EQ(f.ui.overwriteAsked.size(), 1u);
}

TEST(CopyEngine, CancelRemovesOnlyWhatThisRunMade) {
    for (int cancelAt : {1, 3}) {
        Fixture f;
        f.fs.Folder("C:\\Jogos");
        f.fs.Folder("C:\\Jogos\\Antigo");
        f.fs.File("C:\\Jogos\\Antigo\\b.txt", "meu", 7);  // kept by the user's No
        f.ui.overwrite = {1};
        f.ui.cancelAtFile = cancelAt;
        EXPECT_EQ(f.Run("C:\\Jogos\\Antigo"), TRunOutcome::Cancelled) << cancelAt;
        EXPECT_FALSE(f.fs.Has("C:\\Jogos\\Antigo\\a.txt")) << cancelAt;
        EXPECT_EQ(f.fs.entries["C:\\Jogos\\Antigo\\b.txt"].content, "meu") << cancelAt;
        EXPECT_FALSE(f.fs.Has("C:\\Jogos\\Antigo\\dados")) << cancelAt;  // made by this run, removed
        EXPECT_TRUE(f.fs.Has("C:\\Jogos\\Antigo")) << cancelAt;           // was there before
        EXPECT_EQ(f.ui.Numbers(), std::vector<unsigned>{5}) << cancelAt;   // no success message
        EXPECT_TRUE(f.ui.failures.empty()) << cancelAt;
        // The busy arrow while it works, the hourglass while it removes.
        EXPECT_EQ(f.ui.cursors, (std::vector<TRunCursor>{TRunCursor::AppStart, TRunCursor::Normal,
                                                         TRunCursor::HourGlass, TRunCursor::Normal}))
            << cancelAt;
    }
}

TEST(CopyEngine, ProgressCancelAndOverwritePromptCancel) {
    Fixture f;
    f.fs.Folder("C:\\Jogos");
    f.ui.cancelAtFile = 2;
    EXPECT_EQ(f.Run("C:\\Jogos\\Novo"), TRunOutcome::Cancelled);
    EXPECT_FALSE(f.fs.Has("C:\\Jogos\\Novo"));  // its created level is removed too
    EXPECT_TRUE(f.fs.Has("C:\\Jogos"));
    EXPECT_FALSE(f.ui.progressOpen);

    Fixture g;
    g.fs.Folder("C:\\Jogos");
    g.fs.File("C:\\Jogos\\b.txt", "velho", 7);
    g.ui.overwrite = {6};
    EXPECT_EQ(g.Run("C:\\Jogos"), TRunOutcome::Cancelled);
    EXPECT_FALSE(g.fs.Has("C:\\Jogos\\a.txt"));
    EXPECT_EQ(g.fs.entries["C:\\Jogos\\b.txt"].content, "velho");
}

TEST(CopyEngine, FailedCopies) {
    // A missing source: message 15 names the destination; Yes goes on.
    Fixture f;
    f.fs.entries.erase("D:\\disco\\b.txt");
    f.fs.Folder("C:\\Jogos");
    EXPECT_EQ(f.Run("C:\\Jogos"), TRunOutcome::Completed);
    EXPECT_EQ(f.ui.Numbers(), (std::vector<unsigned>{5, 15, 33}));
    EXPECT_EQ(f.ui.asked[1].second, "C:\\Jogos\\b.txt");
    EXPECT_EQ(f.Copied(0, 1), 1);  // created before the copy failed
    EXPECT_EQ(f.groups[0]->FileLists[0]->GetValue(1, 0), 2);  // the recorded size stays

    // No stops the run, and what it made is removed.
    Fixture g;
    g.fs.entries.erase("D:\\disco\\b.txt");
    g.fs.Folder("C:\\Jogos");
    g.ui.answers[15].push_back(kAnswerNo);
    EXPECT_EQ(g.Run("C:\\Jogos"), TRunOutcome::Cancelled);
    EXPECT_FALSE(g.fs.Has("C:\\Jogos\\a.txt"));
    // The file whose copy failed never got its date, so the removal keeps and lists it.
    EXPECT_TRUE(g.fs.Has("C:\\Jogos\\b.txt"));
    EXPECT_EQ(g.ui.failures, (std::vector<std::string>{kFailFilesHeader, "    C:\\Jogos\\b.txt"}));
    EXPECT_FALSE(g.fs.Has("C:\\Jogos\\dados\\c.dat"));

    // A source shorter than its recorded size is damaged.
    Fixture h;
    h.fs.entries["D:\\disco\\dados\\d.dat"].content = "curto";
    h.fs.entries.erase("D:\\disco\\dados\\d.dat");
    h.groups[0]->FileLists[1]->SetValue(1, 0, 100);
    h.fs.Folder("C:\\Jogos");
    h.Run("C:\\Jogos");
    EXPECT_EQ(h.ui.Numbers(), (std::vector<unsigned>{5, 15, 33}));

    // A package folder that cannot be made: message 13, and the run is undone.
    Fixture k;
    k.fs.Folder("C:\\Jogos");
    k.fs.failCreate = {"C:\\Jogos\\Novo\\dados"};
    EXPECT_EQ(k.Run("C:\\Jogos\\Novo"), TRunOutcome::Cancelled);
    EXPECT_EQ(k.ui.Numbers(), (std::vector<unsigned>{12, 13}));
    EXPECT_EQ(k.ui.asked[1].second, "C:\\Jogos\\Novo\\dados");
    EXPECT_FALSE(k.fs.Has("C:\\Jogos\\Novo"));
}

TEST(CopyEngine, FurtherGroups) {
    // A further group without a base folder but with folders: message 44 with its index.
    Fixture f;
    f.fs.Folder("C:\\Jogos");
    auto g = std::make_unique<TZGrupo>();
    g->AddFolder("");
    f.groups.push_back(std::move(g));
    EXPECT_EQ(f.Run("C:\\Jogos"), TRunOutcome::Cancelled);
    EXPECT_EQ(f.ui.asked.back(), (std::pair<unsigned, std::string>{44, "1"}));

    // One with a base folder gets its missing levels without a question.
    Fixture h;
    h.fs.Folder("C:\\Jogos");
    auto fonts = std::make_unique<TZGrupo>();
    fonts->BaseFolder = "C:\\Windows\\Fonts\\Marvolent\\";
    fonts->AddFolder("C:\\autor\\fontes\\");
    fonts->FileLists[0]->AddFile("a.txt", 3, 1);
    h.groups.push_back(std::move(fonts));
    EXPECT_EQ(h.Run("C:\\Jogos"), TRunOutcome::Completed);
    EXPECT_EQ(h.groups[1]->CreatedLevels, 3);
    EXPECT_EQ(h.fs.entries["C:\\Windows\\Fonts\\Marvolent\\a.txt"].content, "aaa");
    EXPECT_EQ(h.ui.Numbers(), (std::vector<unsigned>{5, 33}));
}

TEST(CopyEngine, RemovalListsWhatStays) {
    Fixture f;
    f.fs.Folder("C:\\Jogos");
    ASSERT_EQ(f.Run("C:\\Jogos\\Novo"), TRunOutcome::Completed);
    // Afterwards one file was changed and a stranger's file sits in "dados".
    f.fs.entries["C:\\Jogos\\Novo\\a.txt"].date = 0x12345678;
    f.fs.File("C:\\Jogos\\Novo\\dados\\meu.txt", "x");
    TCopyRun run(f.rec, f.groups, f.fs, f.ui, "D:\\disco\\");
    run.DeleteUnpacked();
    EXPECT_TRUE(f.fs.Has("C:\\Jogos\\Novo\\a.txt"));
    EXPECT_FALSE(f.fs.Has("C:\\Jogos\\Novo\\b.txt"));
    EXPECT_EQ(f.ui.failures, (std::vector<std::string>{kFailFilesHeader, "    C:\\Jogos\\Novo\\a.txt", kFailFoldersHeader,
                                                        "    C:\\Jogos\\Novo\\dados", "    C:\\Jogos\\Novo"}));
}

// After a demonstration: what the steps after the copy made goes too.
struct AfterDemo : Fixture {
    FakeRegistry reg;
    TInstallRecord made;
    const std::string uninstallKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Exemplo 2";

    AfterDemo() {
        fs.Folder("C:\\Jogos");
        fs.Folder("C:\\Menu");
        EXPECT_EQ(Run("C:\\Jogos\\Novo"), TRunOutcome::Completed);
        // The shortcut step made "Marvolent\Exemplo" in the menu, a subfolder
        // with two shortcuts, one shortcut at the top and one on the desktop.
        for (const char* folder : {"C:\\Menu\\Marvolent", "C:\\Menu\\Marvolent\\Exemplo",
                                   "C:\\Menu\\Marvolent\\Exemplo\\Extras", "C:\\Desktop"})
            fs.Folder(folder);
        made.GroupFolder = "C:\\Menu\\Marvolent\\Exemplo\\";
        made.GroupCreatedLevels = 2;
        made.CreatedLinks = std::vector<std::string>{
            "C:\\Menu\\Marvolent\\Exemplo\\Exemplo.lnk", "C:\\Menu\\Marvolent\\Exemplo\\extras\\Leia.lnk",
            "C:\\Menu\\Marvolent\\Exemplo\\Extras\\Ajuda.lnk", "C:\\Desktop\\Exemplo.lnk"};
        for (const auto& link : *made.CreatedLinks) fs.File(link, "lnk");
        fs.entries["C:\\Desktop\\Exemplo.lnk"].readOnly = true;
        fs.File("C:\\Desktop\\Outro.lnk", "lnk");

        // Package keys: \Software\Marvolent existed with a value of its own;
        // KVX5 and KVX5\Dados were made (counted 1 and 2 before any was
        // made); Comum existed (0); the entry under Uninstall was made.
        rec.RegKeys = {"/1 \\Software\\Marvolent\\KVX5", "/1 \\Software\\Marvolent\\KVX5\\Dados",
                       "/1 \\Software\\Comum"};
        reg.Make(kRootCurrentUser, "\\Software\\Marvolent");
        reg.WriteString(kRootCurrentUser, "\\Software\\Marvolent", "Dono", "outro");
        reg.Make(kRootCurrentUser, "\\Software\\Marvolent\\KVX5\\Dados");
        reg.Make(kRootCurrentUser, "\\Software\\Comum");
        reg.WriteString(kRootCurrentUser, "\\Software\\Comum", "Valor", "deste");
        made.RegKeyLevels = {1, 2, 0};
        made.RegistryWritten = true;
        reg.Make(kRootLocalMachine, uninstallKey);
        made.UninstallKeyName = "Exemplo 2";
    }
    void Delete(IRegistry* registry) {
        TCopyRun run(rec, groups, fs, ui, "D:\\disco\\");
        run.DeleteUnpacked(made, registry);
    }
};

TEST(CopyEngine, RemovalAfterADemonstrationTakesEverythingTheRunMade) {
    AfterDemo d;
    d.Delete(&d.reg);
    EXPECT_EQ(d.ui.failures, std::vector<std::string>{});
    EXPECT_FALSE(d.fs.Has("C:\\Jogos\\Novo"));
    for (const auto& link : *d.made.CreatedLinks) EXPECT_FALSE(d.fs.Has(link)) << link;
    EXPECT_TRUE(d.fs.Has("C:\\Desktop\\Outro.lnk"));
    EXPECT_FALSE(d.fs.Has("C:\\Menu\\Marvolent"));
    EXPECT_TRUE(d.fs.Has("C:\\Menu"));
    EXPECT_FALSE(d.reg.Has(kRootLocalMachine, d.uninstallKey));
    EXPECT_TRUE(d.reg.Has(kRootLocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
    EXPECT_FALSE(d.reg.Has(kRootCurrentUser, "\\Software\\Marvolent\\KVX5"));
    EXPECT_EQ(d.reg.Get(kRootCurrentUser, "\\Software\\Marvolent", "Dono"), FakeRegistry::Value(std::string("outro")));
    EXPECT_EQ(d.reg.Get(kRootCurrentUser, "\\Software\\Comum", "Valor"), FakeRegistry::Value(std::string("deste")));
}

TEST(CopyEngine, RemovalAfterADemonstrationListsWhatStays) {
    AfterDemo d;
    // A stranger's file in the shortcut subfolder, another program's key
    // below KVX5\Dados, an entry that refuses deletion.
    d.fs.File("C:\\Menu\\Marvolent\\Exemplo\\Extras\\meu.txt", "x");
    d.reg.Make(kRootCurrentUser, "\\Software\\Marvolent\\KVX5\\Dados\\Alheio");
    d.reg.refuseDelete.insert(FakeRegistry::K(kRootLocalMachine, d.uninstallKey));
    d.Delete(&d.reg);
    EXPECT_EQ(d.ui.failures,
              (std::vector<std::string>{
                  kFailLinkFoldersHeader, "    C:\\Menu\\Marvolent\\Exemplo\\EXTRAS",
                  "    C:\\Menu\\Marvolent\\Exemplo", "    C:\\Menu\\Marvolent", kFailRegistryHeader,
                  " HKEY_LOCAL_MACHINE\\\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Exemplo 2"}));
    // The climbs stop silently at the key with a subkey: both package keys stay.
    EXPECT_TRUE(d.reg.Has(kRootCurrentUser, "\\Software\\Marvolent\\KVX5\\Dados\\Alheio"));
    EXPECT_FALSE(d.fs.Has("C:\\Desktop\\Exemplo.lnk"));
}

TEST(CopyEngine, RemovalLeavesTheRegistryAloneWhenTheRunWroteNothingThere) {
    AfterDemo d;
    d.made.RegistryWritten = false;
    d.made.UninstallKeyName.clear();
    d.Delete(&d.reg);
    EXPECT_TRUE(d.reg.Has(kRootLocalMachine, d.uninstallKey));
    EXPECT_TRUE(d.reg.Has(kRootCurrentUser, "\\Software\\Marvolent\\KVX5\\Dados"));
    // Without a registry at all (a cancelled copy) the files still go.
    AfterDemo e;
    e.Delete(nullptr);
    EXPECT_TRUE(e.reg.Has(kRootLocalMachine, e.uninstallKey));
    EXPECT_FALSE(e.fs.Has("C:\\Menu\\Marvolent"));
}

TEST(CopyEngine, ASecondRunNeverRemovesWhatAnEarlierRunMade) {
    // In one window, run 1 goes towards C:\Um and ends as the row says; run 2
    // then goes towards C:\Antes, which holds an earlier installation of the
    // same disc (same contents, same dates), and is cancelled. Run 2 made
    // nothing, so the earlier installation must be left whole.
    struct Run1 {
        const char* name;
        void (*prepare)(Fixture&);
        const char* destination;
        TRunOutcome outcome;
        bool leavesFiles;  // run 1's own files stay at C:\Um
    } firsts[] = {
        {"completed", [](Fixture&) {}, "C:\\Um", TRunOutcome::Completed, true},
        {"cancelled in the progress window", [](Fixture& f) { f.ui.cancelAtFile = 2; }, "C:\\Um",
         TRunOutcome::Cancelled, false},
        {"stopped at a failed copy",
         [](Fixture& f) {
             f.fs.Folder("C:\\Um");
             f.fs.Folder("C:\\Um\\dados");
             f.fs.Folder("C:\\Um\\dados\\c.dat");  // in the way of the file
             f.ui.answers[15].push_back(kAnswerNo);
         },
         "C:\\Um", TRunOutcome::Cancelled, false},
        {"declined", [](Fixture& f) { f.ui.answers[12].push_back(kAnswerNo); }, "C:\\Um", TRunOutcome::Declined,
         false},
        {"a level failed", [](Fixture& f) { f.fs.failCreate = {"C:\\Um\\Dois"}; }, "C:\\Um\\Dois",
         TRunOutcome::Cancelled, false},
    };
    struct Run2 {
        const char* name;
        std::deque<int> overwrite;
        int cancelAtFile;
    } seconds[] = {
        {"Cancelar processo at the first question", {6}, -1},
        {"Cancel pressed after keeping the first file", {1}, 1},
    };
    const std::vector<std::pair<std::string, std::string>> earlier = {
        {"a.txt", "aaa"}, {"b.txt", "bb"}, {"dados\\c.dat", ""}, {"dados\\d.dat", std::string(5000, 'd')}};
    for (const auto& first : firsts) {
        for (const auto& second : seconds) {
            SCOPED_TRACE(std::string(first.name) + " / " + second.name);
            Fixture f;
            f.fs.Folder("C:\\Antes");
            f.fs.Folder("C:\\Antes\\dados");
            for (const auto& [name, content] : earlier)
                f.fs.entries["C:\\Antes\\" + name] = f.fs.entries["D:\\disco\\" + name];
            first.prepare(f);
            EXPECT_EQ(f.Run(first.destination), first.outcome);
            EXPECT_EQ(f.fs.Has("C:\\Um\\a.txt"), first.leavesFiles);

            f.ui = ScriptedUi{};
            f.ui.overwrite = second.overwrite;
            f.ui.cancelAtFile = second.cancelAtFile;
            EXPECT_EQ(f.Run("C:\\Antes"), TRunOutcome::Cancelled);
            for (const auto& [name, content] : earlier) {
                const std::string path = "C:\\Antes\\" + name;
                ASSERT_TRUE(f.fs.Has(path)) << path;
                EXPECT_EQ(f.fs.entries[path].content, content) << path;
            }
            EXPECT_TRUE(f.fs.Has("C:\\Antes\\dados"));
            // The removal tries every package folder; this one is not empty.
            EXPECT_EQ(f.ui.failures, (std::vector<std::string>{kFailFoldersHeader, "    C:\\Antes\\dados"}));
            EXPECT_EQ(f.fs.Has("C:\\Um\\a.txt"), first.leavesFiles);
            // Nothing of run 1 is recorded as made by run 2.
            for (int folder : {0, 1})
                for (int file : {0, 1}) EXPECT_EQ(f.Copied(folder, file), 0);
            EXPECT_EQ(f.groups[0]->CreatedLevels, 0);
            EXPECT_EQ(f.groups[0]->Folders[1].Data->Created, 0);
        }
    }
}

TEST(CopyEngine, AFailedLevelRemovesOnlyTheLevelsThisRunMade) {
    // Before the run: C:\Jogos and, at the description's own base folder, an
    // empty "dados" that belongs to no one here.
    struct Case {
        const char* name;
        const char* failing;
        std::vector<const char*> gone;
        std::vector<const char*> kept;
    } cases[] = {
        {"first new level", "C:\\Jogos\\Um", {"C:\\Jogos\\Um"}, {"C:\\Jogos"}},
        {"second new level", "C:\\Jogos\\Um\\Dois", {"C:\\Jogos\\Um"}, {"C:\\Jogos"}},
        {"third new level", "C:\\Jogos\\Um\\Dois\\Tres", {"C:\\Jogos\\Um\\Dois", "C:\\Jogos\\Um"}, {"C:\\Jogos"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.fs.Folder("C:\\Jogos");
        f.fs.Folder("C:\\Program Files");
        f.fs.Folder("C:\\Program Files\\Exemplo");
        f.fs.Folder("C:\\Program Files\\Exemplo\\dados");
        f.fs.failCreate = {c.failing};
        EXPECT_EQ(f.Run("C:\\Jogos\\Um\\Dois\\Tres"), TRunOutcome::Cancelled);
        EXPECT_EQ(f.ui.Numbers(), (std::vector<unsigned>{12, 13}));
        EXPECT_EQ(f.ui.asked[1].second, c.failing);
        for (const char* p : c.gone) EXPECT_FALSE(f.fs.Has(p)) << p;
        for (const char* p : c.kept) EXPECT_TRUE(f.fs.Has(p)) << p;
        EXPECT_TRUE(f.fs.Has("C:\\Program Files\\Exemplo\\dados"));
        EXPECT_TRUE(f.ui.failures.empty());
        EXPECT_FALSE(f.ui.progressOpen);
    }

    // A further group's level fails: its own new levels and those of the
    // destination go, deepest first; an empty folder that was already in the
    // destination stays.
    Fixture f;
    f.fs.Folder("C:\\Jogos");
    f.fs.Folder("C:\\Jogos\\Velho");
    f.fs.Folder("C:\\Jogos\\Velho\\dados");
    auto fonts = std::make_unique<TZGrupo>();
    fonts->BaseFolder = "D:\\Fontes\\Marvolent\\Extra\\";
    fonts->AddFolder("C:\\autor\\fontes\\");
    f.groups.push_back(std::move(fonts));
    f.fs.failCreate = {"D:\\Fontes\\Marvolent\\Extra"};
    EXPECT_EQ(f.Run("C:\\Jogos\\Velho\\Novo"), TRunOutcome::Cancelled);
    EXPECT_EQ(f.ui.asked.back(), (std::pair<unsigned, std::string>{13, "D:\\Fontes\\Marvolent\\Extra"}));
    EXPECT_FALSE(f.fs.Has("D:\\Fontes"));
    EXPECT_FALSE(f.fs.Has("C:\\Jogos\\Velho\\Novo"));
    EXPECT_TRUE(f.fs.Has("C:\\Jogos\\Velho\\dados"));

    // A level made by this run that someone filled meanwhile stays, and is listed.
    Fixture g;
    g.fs.Folder("C:\\Jogos");
    g.fs.failCreate = {"C:\\Jogos\\Um\\Dois"};
    struct FillingUi : ScriptedUi {
        FakeFiles* fs = nullptr;
        int Ask(unsigned n, const std::string& arg) override {
            if (n == 13) fs->File("C:\\Jogos\\Um\\alheio.txt", "x");
            return ScriptedUi::Ask(n, arg);
        }
    } filling;
    filling.fs = &g.fs;
    TCopyRun run(g.rec, g.groups, g.fs, filling, "D:\\disco\\");
    EXPECT_EQ(run.Run("C:\\Jogos\\Um\\Dois"), TRunOutcome::Cancelled);
    EXPECT_EQ(filling.failures, (std::vector<std::string>{kFailFoldersHeader, "    C:\\Jogos\\Um"}));
}

TEST(CopyEngine, AFurtherBaseFolderTooLongForTheLogIsRefusedFirst) {
    Fixture f;
    f.fs.Folder("C:\\Jogos");
    auto big = std::make_unique<TZGrupo>();
    big->BaseFolder = "C:\\" + std::string(252, 'x') + "\\";  // 256 bytes
    big->AddFolder("C:\\autor\\");
    f.groups.push_back(std::move(big));
    EXPECT_EQ(f.Run("C:\\Jogos\\Novo"), TRunOutcome::Declined);
    EXPECT_EQ(f.ui.Numbers(), std::vector<unsigned>{17});
    EXPECT_FALSE(f.fs.Has("C:\\Jogos\\Novo"));

    f.groups[1]->BaseFolder.erase(4, 1);  // 255 bytes fit
    f.ui = ScriptedUi{};
    f.fs.Folder("C:\\" + std::string(251, 'x'));
    EXPECT_EQ(f.Run("C:\\Jogos\\Novo"), TRunOutcome::Completed);
}

// An earlier installation with all four files (one read-only); the new run
// overwrites them and then fails or is cancelled at every possible file: every
// earlier version comes back under its name, with its content, date and
// attribute, and nothing the run set aside is left. On success the earlier
// versions are gone and nothing is left aside either.
TEST(CopyEngine, OverwrittenFilesComeBackWhenTheRunDoesNotComplete) {
    const std::vector<std::string> names = {"C:\\Jogos\\a.txt", "C:\\Jogos\\b.txt", "C:\\Jogos\\dados\\c.dat",
                                            "C:\\Jogos\\dados\\d.dat"};
    auto earlier = [&](Fixture& f) {
        f.fs.Folder("C:\\Jogos");
        f.fs.Folder("C:\\Jogos\\dados");
        for (std::size_t i = 0; i < names.size(); ++i) f.fs.File(names[i], "antigo" + std::to_string(i), 0x4A000000 + i);
        f.fs.entries[names[1]].readOnly = true;
    };
    auto asideLeft = [](const FakeFiles& fs) {
        for (const auto& [path, e] : fs.entries)
            if (path.find(".~zold") != std::string::npos) return true;
        return false;
    };
    for (int fail = 0; fail < 4; ++fail) {
        for (bool byCancel : {false, true}) {
            SCOPED_TRACE(std::to_string(fail) + (byCancel ? " cancel" : " failure"));
            Fixture f;
            earlier(f);
            f.ui.overwrite = {4};  // "Sim até o fim"
            if (byCancel) {
                f.ui.cancelAtFile = fail;
            } else {
                f.fs.filesLeft = fail;            // the creation of file `fail` fails
                f.ui.answers[15] = {kAnswerNo};  // and the person stops there
            }
            ASSERT_EQ(f.Run("C:\\Jogos"), TRunOutcome::Cancelled);
            for (std::size_t i = 0; i < names.size(); ++i) {
                ASSERT_TRUE(f.fs.Has(names[i])) << names[i];
                const auto& e = f.fs.entries[names[i]];
                EXPECT_EQ(e.content, "antigo" + std::to_string(i)) << names[i];
                EXPECT_EQ(e.date, 0x4A000000 + i) << names[i];
                EXPECT_EQ(e.readOnly, i == 1) << names[i];
            }
            EXPECT_FALSE(asideLeft(f.fs));
        }
    }
    Fixture ok;
    earlier(ok);
    ok.ui.overwrite = {4};
    ASSERT_EQ(ok.Run("C:\\Jogos"), TRunOutcome::Completed);
    EXPECT_EQ(ok.fs.entries[names[0]].content, "aaa");
    EXPECT_EQ(ok.fs.entries[names[3]].content, std::string(5000, 'd'));
    EXPECT_FALSE(asideLeft(ok.fs));
    // A failed file the person goes past keeps its earlier version too.
    Fixture past;
    earlier(past);
    past.ui.overwrite = {4};
    past.fs.filesLeft = 1;
    past.ui.answers[15] = {kAnswerYes, kAnswerYes, kAnswerYes};
    past.fs.failCreate.clear();
    ASSERT_EQ(past.Run("C:\\Jogos"), TRunOutcome::Completed);
    EXPECT_EQ(past.fs.entries[names[0]].content, "aaa");
    EXPECT_EQ(past.fs.entries[names[1]].content, "antigo1");
    EXPECT_FALSE(asideLeft(past.fs));
}

TEST(CopyEngine, LargerBlocksCopyTheSameBytesAndDates) {
    Fixture f;
    f.fs.Folder("C:\\Jogos");
    TCopyRun run(f.rec, f.groups, f.fs, f.ui, "D:\\disco\\");
    run.SetBlockSize(1 << 20);
    ASSERT_EQ(run.Run("C:\\Jogos"), TRunOutcome::Completed);
    EXPECT_EQ(f.fs.entries["C:\\Jogos\\dados\\d.dat"].content, std::string(5000, 'd'));
    EXPECT_EQ(f.fs.entries["C:\\Jogos\\dados\\d.dat"].date, 0x5A8C6004u);
    EXPECT_EQ(f.fs.entries["C:\\Jogos\\a.txt"].content, "aaa");
}
