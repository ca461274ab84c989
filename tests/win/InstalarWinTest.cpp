// The installer of a disc made by Empacotar.exe, driven through its windows
// as a person drives it; afterwards the file system shows what it did.
#include <gtest/gtest.h>

#include "InstallerDriver.h"
#include "PackageFormat.h"
#include "UiaTree.h"

namespace {

using namespace wintest;

// Contents keyed by relative path: the empty file adds a zero-length copy, and the "dados" entries
// add a subfolder.
const std::map<std::string, std::string> kFiles = {
    {"leia.txt", "leia-me"}, {"vazio.dat", ""}, {"dados\\a.dat", "aaaa"}, {"dados\\b.dat", "bbbbbb"}};
// The same names in the order the OverwriteChoices flags use (leia, vazio, a, b); kFiles, being a
// map, iterates in sorted order instead.
const std::vector<std::string> kNames = {"leia.txt", "vazio.dat", "dados\\a.dat", "dados\\b.dat"};

// extraPackage lands before the [Group] section, among the package-wide lines, while locked adds a
// line to the group. Example: Manifest("C:\\X") gives
// "DisplayName=Teste\n[Group]\nBaseFolder=C:\\X\nSource=stage\n".
std::string Manifest(const std::string& base, const std::string& extraPackage = "", bool locked = false) {
    return "DisplayName=Teste\n" + extraPackage + "[Group]\nBaseFolder=" + base + "\nSource=stage\n" +
           (locked ? "Locked=yes\n" : "");
}

class Instalar : public TInstallerTest {
protected:
    // insert leaves the kFiles entry in place when extra repeats a name. An empty result means the
    // build failed, and maker's output is shown with the failure.
    std::string Disc(const std::string& manifest, const std::map<std::string, std::string>& extra = {}) {
        std::map<std::string, std::string> files = kFiles;
        files.insert(extra.begin(), extra.end());
        const std::string disc = maker.Build(manifest, files);
        EXPECT_FALSE(disc.empty()) << maker.LastOutput;
        return disc;
    }
    // Puts the old versions of the package's files at `folder`.
    static void Populate(const std::string& folder, const std::vector<std::string>& names) {
        // The "dados" folder is made before any file goes into it; each file gets the five bytes
        // "velho", which later checks read as the old content.
        CreateDirectoryW(uia::Wide(folder).c_str(), nullptr);
        CreateDirectoryW(uia::Wide(folder + "\\dados").c_str(), nullptr);
        for (const auto& n : names) WriteFileBytes(folder + "\\" + n, {'v', 'e', 'l', 'h', 'o'});
    }
    // Lists the names directly inside folder, without "." and "..", in the order the find calls
    // return them; a missing folder gives an empty list.
    static std::vector<std::string> Entries(const std::string& folder) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW data{};
        HANDLE h = FindFirstFileW(uia::Wide(folder + "\\*").c_str(), &data);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            std::string n = uia::Cp1252(data.cFileName);
            if (n != "." && n != "..") names.push_back(n);
        } while (FindNextFileW(h, &data));
        FindClose(h);
        return names;
    }

    // Waits for the failure summary, returns its text and closes it.
    static std::string CloseSummary(TInstaller& run) {
        // Only a window with this caption and class, owned by run's process, counts; if none
        // appears, a marker string is returned so the comparison fails with a readable value.
        HWND summary = uia::WaitForWindow("Sum\xE1rio de impossibilidades", "ZFormWindow", run.Pid());
        if (!summary) return "(no summary)";
        std::string memo;
        // If there are several Edit controls, the last one's text is kept.
        for (const auto& c : uia::Controls(summary))
            if (c.ClassName == "Edit") memo = c.Text;
        run.PressButton("&OK", summary);
        uia::WaitForWindowGone(summary);
        return memo;
    }
    static void WaitVisible(HWND window) {
        // Polls at most 100 times 50 ms, about five seconds, and returns whether or not the window
        // became visible.
        for (int i = 0; i < 100 && !IsWindowVisible(window); ++i) Sleep(50);
    }

    // The fixture's maker; its Work() folder also holds the staged files whose dates
    // CompleteInstallationIntoANewFolder compares.
    TDiscMaker maker{"zinst"};
};

TEST_F(Instalar, WindowShowsThePackageAndCancelarEndsAtOnce) {
    const std::string disc = Disc(Manifest("C:\\ZTeste\\Padrao"));
    ASSERT_TRUE(installer.Start(disc));
    EXPECT_EQ(installer.LabelStartingWith("Quero"), "Quero instalar \" Teste\"");
    EXPECT_EQ(installer.LabelStartingWith("Espa\xE7o m\xEDnimo"), "Espa\xE7o m\xEDnimo requerido: 0.0 MB");
    const std::string free = installer.LabelStartingWith("Espa\xE7o dispon\xEDvel no HD selecionado: ");
    // The free space of the prefix's disk, with the locale's separators.
    EXPECT_NE(free.find(','), std::string::npos) << free;
    // Together with the next check, this requires the text to end as ".N MB": a point five
    // characters from the end, one character after it, then " MB".
    EXPECT_EQ(free.substr(free.size() - 5, 5).find(" MB"), 2u) << free;
    EXPECT_EQ(free[free.size() - 5], '.') << free;
    // The proposed destination is the base folder with a trailing backslash added.
    EXPECT_EQ(installer.Destination(), "C:\\ZTeste\\Padrao\\");
    auto tree = installer.Control("SysTreeView32");
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->Visible);
    // The tree opens on the proposed destination as far as it exists.
    EXPECT_EQ(uia::SelectedTreeItemText(tree->Hwnd), "ZTeste");

    // A press on the window's border drags it instead of sizing it.
    RECT frame{};
    GetWindowRect(installer.Main(), &frame);
    // A point one pixel inside the left edge, halfway down the frame.
    const LPARAM leftBorder = MAKELPARAM(frame.left + 1, (frame.top + frame.bottom) / 2);
    EXPECT_EQ(SendMessageW(installer.Main(), WM_NCHITTEST, 0, leftBorder), HTCAPTION);

    installer.PressButton("&Cancelar");
    // Exit code 0 within ten seconds; the next check shows nothing was left under C:\\ZTeste.
    EXPECT_EQ(installer.WaitExit(10000), std::optional<DWORD>(0));
    EXPECT_TRUE(Entries("C:\\ZTeste").empty());
}

// One installer at a time: a second one says so and ends with code 6, or
// ends with it at once when started unattended; the first goes on.
TEST_F(Instalar, ASecondInstallerWhileOneRunsSaysSoAndEnds) {
    const std::string disc = Disc(Manifest("C:\\ZTeste\\Padrao"));
    ASSERT_TRUE(installer.Start(disc));
    uia::TProcess second;
    ASSERT_TRUE(second.Start(disc + "\\Instalar.exe"));
    // The caption, the dialog class and the second process's pid together keep the first
    // installer's windows from matching.
    HWND hwnd = uia::WaitForWindow("Instalador - Marvolent", "#32770", second.Pid(), 15000);
    ASSERT_NE(hwnd, nullptr) << "no message from the second installer";
    auto box = uia::ReadMessageBox(hwnd);
    ASSERT_TRUE(box);
    // The line break is matched as "\n\r", exactly as the box shows it.
    EXPECT_EQ(box->Text, "Outra instala\xE7\xE3o j\xE1 est\xE1 em andamento.\n\rAguarde o seu t\xE9rmino e tente de novo.");
    EXPECT_EQ(box->ButtonIds, std::vector<int>{IDOK});
    uia::PressMessageBoxButton(*box, IDOK);
    EXPECT_EQ(second.Wait(15000), std::optional<DWORD>(6));
    uia::TProcess quiet;
    // Run with /VERYSILENT, no box is expected, so the exit code alone is checked.
    ASSERT_TRUE(quiet.Start(disc + "\\Instalar.exe", "/VERYSILENT"));
    EXPECT_EQ(quiet.Wait(15000), std::optional<DWORD>(6));
    // The first installer keeps its window through both refusals.
    EXPECT_TRUE(IsWindowVisible(installer.Main()));
    // Once the first has ended, the next one starts as usual.
    installer.PressButton("&Cancelar");
    ASSERT_TRUE(installer.WaitExit());
    TInstaller next;
    // Started only after the first one has exited; Kill ends it without going through its buttons.
    EXPECT_TRUE(next.Start(disc));
    next.Kill();
}

TEST_F(Instalar, DemonstrationAndLockedPackages) {
    {
        const std::string disc = Disc(Manifest("C:\\ZTeste\\Demo", "Demo=yes\n"));
        ASSERT_TRUE(installer.Start(disc));
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // With Demo=yes, the destination is the folder GetTempPathW reports, not the BaseFolder.
        EXPECT_EQ(installer.Destination(), uia::Cp1252(temp));
        installer.PressButton("&Cancelar");
        installer.WaitExit();
    }
    {
        TInstaller locked;
        const std::string disc = Disc(Manifest("C:\\ZTeste\\Travada", "", true));
        ASSERT_TRUE(locked.Start(disc));
        std::string text;
        for (const auto& c : uia::Controls(locked.Main()))
            if (c.Visible && c.Text.rfind("Pasta destino", 0) == 0) text = c.Text;
        EXPECT_EQ(text, "Pasta destino: C:\\ZTeste\\Travada\\\r\n\r\n(\xE9 preciso instalar o programa nesta pasta)");
        // A locked group hides both the folder tree and the destination edit, leaving the fixed
        // text as the only place the destination is shown.
        EXPECT_FALSE(locked.Control("SysTreeView32")->Visible);
        EXPECT_FALSE(locked.Control("Edit")->Visible);
        locked.PressButton("&Cancelar");
        locked.WaitExit();
    }
}

TEST_F(Instalar, TreeClickFillsTheDestination) {
    const std::string disc = Disc(Manifest("C:\\ZTeste\\Padrao"));
    // Made before the start, so that the tree lists the folder.
    CreateDirectoryW(L"C:\\ZTeste\\Escolhida", nullptr);
    ASSERT_TRUE(installer.Start(disc));
    HWND tree = installer.Control("SysTreeView32")->Hwnd;
    // Item texts from the root down; a drive is listed as its lowercase letter followed by " []".
    HTREEITEM item = uia::FindTreeItem(tree, {"Computador", "c: []", "ZTeste", "Escolhida"});
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(uia::ClickTreeItem(tree, item));
    // The destination changes some time after the click, so it is polled up to 40 * 50 ms = 2 s;
    // the drive letter comes back in lowercase from the tree, while the rest keeps its case.
    for (int i = 0; i < 40 && installer.Destination() != "c:\\ZTeste\\Escolhida\\"; ++i) Sleep(50);
    EXPECT_EQ(installer.Destination(), "c:\\ZTeste\\Escolhida\\");
    // A drive's root as the destination becomes just "z:\\", and the free-space label must still
    // have text.
    ASSERT_TRUE(uia::ClickTreeItem(tree, uia::FindTreeItem(tree, {"Computador", "z: []"})));
    for (int i = 0; i < 40 && installer.Destination() != "z:\\"; ++i) Sleep(50);
    EXPECT_EQ(installer.Destination(), "z:\\");
    EXPECT_NE(installer.LabelStartingWith("Espa\xE7o dispon\xEDvel"), "");
}

TEST_F(Instalar, CompleteInstallationIntoANewFolder) {
    const std::string disc = Disc(Manifest("C:\\ZTeste\\Padrao"));
    ASSERT_TRUE(installer.Start(disc));
    installer.TypeDestination("C:\\ZTeste\\Novo\\Fundo");
    installer.PressButton("&Instalar");
    // The question about making the missing folder comes first, then the success message.
    installer.Answer("Aten\xE7\xE3o!", MissingFolderText("C:\\ZTeste\\Novo\\Fundo"), IDYES);
    installer.Answer("Sucesso", SuccessText("Teste"), IDOK);
    EXPECT_TRUE(installer.Finish());
    EXPECT_EQ(installer.WaitExit(), std::optional<DWORD>(0));

    // The staged copies under maker's work folder carry the dates the installed files must match.
    const std::string stage = maker.Work() + "\\build1\\stage\\";
    for (const auto& name : kNames) {
        const std::string installed = "C:\\ZTeste\\Novo\\Fundo\\" + name;
        ASSERT_TRUE(Exists(installed)) << name;
        EXPECT_EQ(Content(installed), kFiles.at(name)) << name;
        EXPECT_EQ(DosDateOf(installed), DosDateOf(stage + name)) << name;
    }
    // Nothing outside the destination changed.
    EXPECT_EQ(Entries("C:\\ZTeste"), std::vector<std::string>{"Novo"});
    EXPECT_EQ(Entries("C:\\ZTeste\\Novo"), std::vector<std::string>{"Fundo"});
}

TEST_F(Instalar, DestinationQuestionsThatEndTheRun) {
    const std::string disc = Disc(Manifest("C:\\ZTeste\\Padrao"));
    ASSERT_TRUE(installer.Start(disc));
    // Each case types a destination, presses Instalar, answers No and expects the main window
    // back, showing shownAfter. "ZPasta" has no drive and is shown afterwards as "c:\\ZPasta"; Q:
    // is a drive the free-space query finds absent, which raises the space question with "0
    // Kbytes".
    struct Case {
        const char* typed;
        const char* caption;
        std::string text;
        const char* shownAfter;
    } cases[] = {
        {"C:\\ZTeste\\Nao\\Criar", "Aten\xE7\xE3o!", MissingFolderText("C:\\ZTeste\\Nao\\Criar"), "C:\\ZTeste\\Nao\\Criar"},
        {"ZPasta", "Aten\xE7\xE3o", "Por favor, confirme a pasta de instala\xE7\xE3o.\n\rProsseguir?", "c:\\ZPasta"},
        {"Q:\\ZTeste", "Problemas",
         "S\xE3o necess\xE1rios \"0 Kbytes\" livres de HD para descomprimir o programa.\n\rO dispositivo escolhido "
         "parece n\xE3o possuir esse espa\xE7o.\n\rContinuar mesmo assim?",
         "Q:\\ZTeste"},
        {"C:\\ZTeste\\", "Aten\xE7\xE3o", ExistingFolderText("C:\\ZTeste"), "C:\\ZTeste\\"},
    };
    for (const auto& c : cases) {
        installer.TypeDestination(c.typed);
        installer.PressButton("&Instalar");
        installer.Answer(c.caption, c.text, IDNO);
        EXPECT_EQ(installer.Destination(), c.shownAfter) << c.typed;
        EXPECT_TRUE(IsWindowVisible(installer.Main())) << c.typed;
    }
    // A destination the code page cannot name is refused before anything is made.
    auto edit = installer.Control("Edit");
    ASSERT_TRUE(edit);
    // Characters outside code page 1252 are put straight into the edit as UTF-16, since the narrow
    // strings used elsewhere cannot hold them.
    SendMessageW(edit->Hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\ZTeste\\\x65E5\x672C"));
    installer.PressButton("&Instalar");
    installer.Answer("Problemas", "A sele\xE7\xE3o n\xE3o \xE9 permitida.\n\rVerifique se h\xE1 caracteres ilegais.", IDOK);
    // Neither the refused destination nor "ZPasta", answered No earlier, was created.
    EXPECT_TRUE(Entries("C:\\ZTeste").empty());
    EXPECT_FALSE(Exists("C:\\ZPasta"));

    // Closing the window while nothing is awaited closes it at once.
    PostMessageW(installer.Main(), WM_CLOSE, 0, 0);
    // Exit code 0 within ten seconds after WM_CLOSE.
    EXPECT_EQ(installer.WaitExit(10000), std::optional<DWORD>(0));
}

TEST_F(Instalar, OverwriteChoices) {
    // Each case fills the destination with the old files not in notThere, marks leia.txt read-only
    // and answers the prompts in order; overwritten tells, in kNames order, which files must end
    // with the disc's content.
    struct Case {
        const char* name;
        std::vector<int> answers;  // -1: the prompt is closed without its button
        std::vector<std::string> notThere;
        std::vector<bool> overwritten;  // leia, vazio, a, b
        bool completes;
    } cases[] = {
        {"Sim, Nao, Sim, Nao (a read-only file too)", {0, 1, 0, 1}, {}, {true, false, true, false}, true},
        {"Sim para todos nesta pasta asks again in the next folder", {2, 1, 1}, {}, {true, true, false, false}, true},
        {"Nao para todos nesta pasta still copies new files", {0, 0, 3}, {"dados\\b.dat"}, {true, true, false, true}, true},
        {"Sim ate o fim asks no more", {4}, {}, {true, true, true, true}, true},
        {"Nao ate o fim asks no more", {5}, {}, {false, false, false, false}, true},
        {"closing the prompt overwrites", {-1, -1, -1, -1}, {}, {true, true, true, true}, true},
        {"Cancelar processo keeps what was there", {1, 6}, {}, {false, false, false, false}, false},
    };
    // One disc serves every case; the destination is removed and filled again each time.
    const std::string disc = Disc(Manifest("C:\\ZTeste\\Sobre"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree("C:\\ZTeste\\Sobre");
        std::vector<std::string> present;
        for (const auto& n : kNames)
            if (std::find(c.notThere.begin(), c.notThere.end(), n) == c.notThere.end()) present.push_back(n);
        Populate("C:\\ZTeste\\Sobre", present);
        // The read-only attribute makes each case also cover an overwrite of a read-only file.
        SetFileAttributesW(L"C:\\ZTeste\\Sobre\\leia.txt", FILE_ATTRIBUTE_READONLY);

        TInstaller run;
        ASSERT_TRUE(run.Start(disc));
        run.PressButton("&Instalar");
        run.Answer("Aten\xE7\xE3o", ExistingFolderText("C:\\ZTeste\\Sobre"), IDYES);
        for (int answer : c.answers) {
            if (answer >= 0) {
                // The button index given: going by the case names, 0 and 1 answer one file, 2 and
                // 3 the rest of the folder, 4 and 5 the rest of the run, and 6 cancels.
                ASSERT_TRUE(run.AnswerOverwrite(answer));
            } else {
                HWND prompt = uia::WaitForWindow("Sobrescrever?", "ZFormWindow", run.Pid());
                ASSERT_NE(prompt, nullptr);
                // The prompt is closed through WM_CLOSE rather than a button; in that case every
                // file is expected to be overwritten.
                PostMessageW(prompt, WM_CLOSE, 0, 0);
                uia::WaitForWindowGone(prompt);
            }
        }
        if (c.completes) {
            run.Answer("Sucesso", SuccessText("Teste"), IDOK);
            EXPECT_TRUE(run.Finish());
            EXPECT_EQ(run.WaitExit(), std::optional<DWORD>(0));
        } else {
            // Back to the idle window; nothing else is asked.
            for (int i = 0; i < 100 && !IsWindowVisible(run.Main()); ++i) Sleep(50);
            EXPECT_TRUE(IsWindowVisible(run.Main()));
            run.PressButton("&Cancelar");
            run.WaitExit();
        }
        // With a timeout of 0 this is a single look: no overwrite prompt of the finished process
        // may be left.
        EXPECT_EQ(uia::WaitForWindow("Sobrescrever?", "ZFormWindow", run.Pid(), 0), nullptr);
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            const std::string path = "C:\\ZTeste\\Sobre\\" + kNames[i];
            const bool wasThere = std::find(present.begin(), present.end(), kNames[i]) != present.end();
            // Example: in the third case b.dat was absent and is marked overwritten, so the new
            // "bbbbbb" is expected; files kept are expected to hold "velho".
            const std::string expected = c.overwritten[i] ? kFiles.at(kNames[i]) : (wasThere ? "velho" : "");
            EXPECT_EQ(Content(path), expected) << kNames[i];
        }
    }
}

TEST_F(Instalar, MissingSourceFile) {
    const std::string disc = Disc(Manifest("C:\\ZTeste\\Padrao"));
    // Removing a.dat from the disc makes its copy fail.
    DeleteFileW(uia::Wide(disc + "\\dados\\a.dat").c_str());
    // Yes goes on with the next file.
    ASSERT_TRUE(installer.Start(disc));
    installer.TypeDestination("C:\\ZTeste\\Falta");
    installer.PressButton("&Instalar");
    installer.Answer("Aten\xE7\xE3o!", MissingFolderText("C:\\ZTeste\\Falta"), IDYES);
    // Yes on the copy failure skips a.dat and goes on with the next file.
    installer.Answer("Problemas", CopyFailedText("C:\\ZTeste\\Falta\\dados\\a.dat"), IDYES);
    installer.Answer("Sucesso", SuccessText("Teste"), IDOK);
    EXPECT_TRUE(installer.Finish());
    installer.WaitExit();
    // b.dat, after the failed a.dat, was still copied.
    EXPECT_EQ(Content("C:\\ZTeste\\Falta\\dados\\b.dat"), "bbbbbb");

    // No stops the run and removes what it made; the file it could not
    // fill never got its date, so it stays and is listed.
    TInstaller second;
    ASSERT_TRUE(second.Start(disc));
    second.TypeDestination("C:\\ZTeste\\Para");
    second.PressButton("&Instalar");
    second.Answer("Aten\xE7\xE3o!", MissingFolderText("C:\\ZTeste\\Para"), IDYES);
    second.Answer("Problemas", CopyFailedText("C:\\ZTeste\\Para\\dados\\a.dat"), IDNO);
    // The summary lists the unfilled a.dat, then the two folders that still hold it, deepest
    // first.
    EXPECT_EQ(CloseSummary(second),
              "Arquivos que n\xE3o puderam ser apagados:\r\n    C:\\ZTeste\\Para\\dados\\a.dat\r\n"
              "Pastas que n\xE3o puderam apagadas:\r\n    C:\\ZTeste\\Para\\dados\r\n    C:\\ZTeste\\Para");
    // The files copied before the failure were removed again.
    EXPECT_FALSE(Exists("C:\\ZTeste\\Para\\leia.txt"));
    EXPECT_FALSE(Exists("C:\\ZTeste\\Para\\vazio.dat"));
    EXPECT_TRUE(IsWindowVisible(second.Main()));
    second.PressButton("&Cancelar");
    second.WaitExit();
}

TEST_F(Instalar, CancelInTheProgressWindowRemovesWhatThisRunMade) {
    // A large file and a batch of small ones after the first file keep the
    // run busy long enough for a person's click on Cancel, which acts before
    // the next file.
    std::map<std::string, std::string> extra = {{"m_grande.bin", std::string(48 << 20, 'g')}};
    // 48 << 20 is 50,331,648 bytes; numbering from 1000 to 1399 gives the 400 small files names of
    // equal length.
    for (int i = 0; i < 400; ++i) extra["lote\\f" + std::to_string(1000 + i) + ".dat"] = std::string(2048, 'l');
    const std::string disc = Disc(Manifest("C:\\ZTeste\\Padrao"), extra);
    Populate("C:\\ZTeste\\Cancela", {"leia.txt"});
    // Removing dados leaves only the old leia.txt, so anything else found there after the cancel
    // would have come from this run.
    RemoveDirectoryW(L"C:\\ZTeste\\Cancela\\dados");
    ASSERT_TRUE(installer.Start(disc));
    installer.TypeDestination("C:\\ZTeste\\Cancela");
    installer.PressButton("&Instalar");
    installer.Answer("Aten\xE7\xE3o", ExistingFolderText("C:\\ZTeste\\Cancela"), IDYES);
    HWND progress = uia::WaitForWindow("Andamento da Instala\xE7\xE3o", "ZFormWindow", installer.Pid());
    ASSERT_NE(progress, nullptr);
    auto cancel = uia::FindControl(progress, "Button", "&Cancelar");
    ASSERT_TRUE(cancel);
    // Answered before Cancel is pressed, so the first file is settled first.
    ASSERT_TRUE(installer.AnswerOverwrite(1));  // keep the old leia.txt
    uia::Press(cancel->Hwnd);
    // The progress window gets up to 30 seconds to close.
    uia::WaitForWindowGone(progress, 30000);
    for (int i = 0; i < 100 && !IsWindowVisible(installer.Main()); ++i) Sleep(50);
    EXPECT_TRUE(IsWindowVisible(installer.Main()));
    EXPECT_EQ(uia::WaitForWindow("Sucesso", "#32770", installer.Pid(), 500), nullptr);
    EXPECT_EQ(Content("C:\\ZTeste\\Cancela\\leia.txt"), "velho");
    // Only the old leia.txt remains: the large file, the batch and their folders made by this run
    // were removed.
    EXPECT_EQ(Entries("C:\\ZTeste\\Cancela"), std::vector<std::string>{"leia.txt"});
}

TEST_F(Instalar, FurtherGroupWithoutABaseFolder) {
    // A description an authoring tool would not write: made here byte by byte.
    zpkg::TDescription d;
    d.DisplayName = "Teste";
    d.GroupName = "nono";
    d.Groups.push_back({0, "C:\\ZTeste\\G0", {{"", {}}}});
    // The second group has an empty base folder, which Manifest has no way to write.
    d.Groups.push_back({0, "", {{"", {}}, {"extra\\", {}}}});
    // The installer image named by the test's first argument, with the description appended after
    // it and the image size passed in.
    const auto image = ReadFileBytes(WinePath(Args().at(1)));
    std::string error;
    auto tail = zpkg::BuildDescription(d, static_cast<std::int64_t>(image.size()), error);
    ASSERT_TRUE(tail) << error;
    std::vector<unsigned char> disc = image;
    disc.insert(disc.end(), tail->begin(), tail->end());
    const std::string folder = maker.Work() + "\\g44";
    CreateDirectoryW(uia::Wide(folder).c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(folder + "\\Instalar.exe", disc));

    ASSERT_TRUE(installer.Start(folder));
    installer.TypeDestination("C:\\ZTeste\\G44");
    installer.PressButton("&Instalar");
    installer.Answer("Aten\xE7\xE3o!", MissingFolderText("C:\\ZTeste\\G44"), IDYES);
    // Group 1, the one without a base folder, cannot get its destination made.
    installer.Answer("Problemas", "N\xE3o foi poss\xEDvel criar a pasta destino grupo: 1", IDOK);
    for (int i = 0; i < 100 && !IsWindowVisible(installer.Main()); ++i) Sleep(50);
    // C:\\ZTeste\\G44 was made by this run after the Yes answer, so it must be gone after the
    // failure.
    EXPECT_FALSE(Exists("C:\\ZTeste\\G44"));  // the level this run made is gone again
}

TEST_F(Instalar, ASecondPressLeavesAnEarlierInstallationWhole) {
    const std::string disc = Disc(Manifest("C:\\ZTeste\\Padrao"));
    // An earlier installation of the same disc: the same files with the same dates.
    CreateDirectoryW(L"C:\\ZTeste\\Antes", nullptr);
    CreateDirectoryW(L"C:\\ZTeste\\Antes\\dados", nullptr);
    // With TRUE the copy fails if the target exists; the copies keep the disc files' contents and
    // dates.
    for (const auto& name : kNames)
        ASSERT_TRUE(CopyFileW(uia::Wide(disc + "\\" + name).c_str(), uia::Wide("C:\\ZTeste\\Antes\\" + name).c_str(),
                              TRUE));
    // Run 1 copies two files, then fails on a folder in the way of the third and is stopped.
    CreateDirectoryW(L"C:\\ZTeste\\Um", nullptr);
    CreateDirectoryW(L"C:\\ZTeste\\Um\\dados", nullptr);
    // A folder named a.dat stands where a file has to go.
    CreateDirectoryW(L"C:\\ZTeste\\Um\\dados\\a.dat", nullptr);
    ASSERT_TRUE(installer.Start(disc));
    installer.TypeDestination("C:\\ZTeste\\Um");
    installer.PressButton("&Instalar");
    installer.Answer("Aten\xE7\xE3o", ExistingFolderText("C:\\ZTeste\\Um"), IDYES);
    ASSERT_TRUE(installer.AnswerOverwrite(0));  // the folder in the way counts as an existing file
    installer.Answer("Problemas", CopyFailedText("C:\\ZTeste\\Um\\dados\\a.dat"), IDNO);
    // The summary names only dados, which still holds the a.dat folder made before the run; the
    // files copied by this run are gone, as the check below shows.
    EXPECT_EQ(CloseSummary(installer), "Pastas que n\xE3o puderam apagadas:\r\n    C:\\ZTeste\\Um\\dados");
    WaitVisible(installer.Main());
    EXPECT_FALSE(Exists("C:\\ZTeste\\Um\\leia.txt"));

    // Run 2, in the same window, goes to the earlier installation and is
    // cancelled at the first overwrite question: it made nothing, so
    // nothing there may go.
    installer.TypeDestination("C:\\ZTeste\\Antes");
    installer.PressButton("&Instalar");
    installer.Answer("Aten\xE7\xE3o", ExistingFolderText("C:\\ZTeste\\Antes"), IDYES);
    // Index 6 cancels at the first overwrite question.
    ASSERT_TRUE(installer.AnswerOverwrite(6));
    EXPECT_EQ(CloseSummary(installer), "Pastas que n\xE3o puderam apagadas:\r\n    C:\\ZTeste\\Antes\\dados");
    WaitVisible(installer.Main());
    EXPECT_TRUE(IsWindowVisible(installer.Main()));
    // Every file of the earlier installation is still there with the disc's content.
    for (const auto& name : kNames) {
        const std::string path = "C:\\ZTeste\\Antes\\" + name;
        ASSERT_TRUE(Exists(path)) << name;
        EXPECT_EQ(Content(path), kFiles.at(name)) << name;
    }
    installer.PressButton("&Cancelar");
    installer.WaitExit();
}

TEST_F(Instalar, ALevelThatCannotBeMadeRemovesOnlyTheLevelsThisRunMade) {
    // The description's own base folder holds an empty "dados" from before.
    const std::string disc = Disc(Manifest("C:\\ZTeste\\Padrao"));
    CreateDirectoryW(L"C:\\ZTeste\\Padrao", nullptr);
    // An empty dados made before the run, inside the description's own base folder.
    CreateDirectoryW(L"C:\\ZTeste\\Padrao\\dados", nullptr);
    ASSERT_TRUE(installer.Start(disc));
    // A wildcard names no folder, not the one it would match ("Padrao").
    for (const char* typed : {"C:\\ZTeste\\Um\\Dois\\Tr|s", "C:\\ZTeste\\Padr?o"}) {
        SCOPED_TRACE(typed);
        installer.TypeDestination(typed);
        installer.PressButton("&Instalar");
        installer.Answer("Aten\xE7\xE3o!", MissingFolderText(typed), IDYES);
        installer.Answer("Problemas",
                         "A pasta \"" + std::string(typed) + "\"\n\rn\xE3o pode ser criada.\n\rVerifique se a sintaxe "
                         "est\xE1 correta.",
                         IDOK);
        WaitVisible(installer.Main());
        EXPECT_TRUE(IsWindowVisible(installer.Main()));
        // No summary window appears within 500 ms.
        EXPECT_EQ(uia::WaitForWindow("Sum\xE1rio de impossibilidades", "ZFormWindow", installer.Pid(), 500), nullptr);
        // Um, made by this run for the first path, is removed again.
        EXPECT_FALSE(Exists("C:\\ZTeste\\Um"));
        // The dados folder made before the run is kept.
        EXPECT_TRUE(Exists("C:\\ZTeste\\Padrao\\dados"));
    }
    installer.PressButton("&Cancelar");
    installer.WaitExit();
}

} // namespace
