// The shortcut step run on a hand-made package in this process, with its
// dialog and message boxes answered from a second thread as a person would.
// Groups are made in the prefix's real Programs folder under names of this
// process, and removed again.
#include <gtest/gtest.h>

#include "LinkFile.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Forms.h"
#include "InstallRecord.h"
#include "ShellUtl.h"
#include "Uia.h"
#include "WinInstallFiles.h"
#include "WinTestUtil.h"
#include "uLinks.h"

namespace {

// The dialog shares the main form's caption, so Dialog and Rescue tell them apart by excluding
// main_.
const std::string kCaption = "Instalador - Teste de atalhos";

void PutI32(std::vector<unsigned char>& out, std::int32_t v) {
    // Little-endian: 1 becomes 01 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
void PutString(std::vector<unsigned char>& out, const std::string& s) {
    // A single length byte comes first, so this form holds strings of up to 255 bytes.
    out.push_back(static_cast<unsigned char>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// Wine reuses small process numbers: the clock makes a name of this run.
std::string RunName() { return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()); }

// Gives INVALID_FILE_ATTRIBUTES for a missing path, which the tests compare against.
DWORD Attributes(const std::string& path) { return GetFileAttributesW(uia::Wide(path).c_str()); }

using wintest::TLinkFields;

TLinkFields ReadBack(const std::string& linkFile) {
    TLinkFields out = wintest::ReadLinkFile(linkFile);
    // The failure is non-fatal; the fields stay empty, so the checks that follow fail too.
    if (!out.Loaded) ADD_FAILURE() << "cannot load " << linkFile;
    return out;
}

// The person at the dialog, on a thread of its own. Every wait is bounded;
// whatever the script leaves open is closed afterwards so the step always ends.
class TPerson {
public:
    TPerson(HWND mainWindow, std::function<void(TPerson&)> script)
        : main_(mainWindow), thread_([this, script = std::move(script)] {
              script(*this);
              // Rescue runs even when the script returns early, closing whatever it left open.
              Rescue();
              finished_ = true;
          }) {}
    // Joining here avoids destroying a joinable std::thread, which would terminate the program.
    ~TPerson() { Finish(); }
    // The person reads this thread's windows: they must answer until the end.
    void Finish() {
        // done_ stops Rescue's loop. Pumping this thread's messages lets the person thread's sent
        // messages to these windows be answered until it finishes.
        done_ = true;
        while (!finished_) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            Sleep(10);
        }
        // A second call finds the thread finished and no longer joinable, so it does nothing.
        if (thread_.joinable()) thread_.join();
    }

    // The dialog has the main window's caption; the main window may still be showing.
    HWND Dialog() {
        // 100 tries of 100 ms each give about 10 s.
        for (int i = 0; i < 100; ++i) {
            HWND w = uia::WaitForWindow(kCaption, "", GetCurrentProcessId(), 100);
            if (w && w != main_) return w;
        }
        ADD_FAILURE() << "the dialog did not appear";
        return nullptr;
    }
    // The next message box: its caption and text; it is answered with `id`.
    uia::TMessageBox Answer(int id) {
        // Takes any message box of this process, whatever its caption.
        HWND box = uia::WaitForWindow(std::nullopt, "#32770", GetCurrentProcessId(), 10000);
        Sleep(150);
        auto read = uia::ReadMessageBox(box);
        if (!read) {
            ADD_FAILURE() << "no message box";
            return {};
        }
        uia::PressMessageBoxButton(*read, id);
        uia::WaitForWindowGone(box, 5000);
        return *read;
    }
    static HWND Control(HWND dialog, const std::string& className, const std::string& text) {
        auto c = uia::FindControl(dialog, className, text);
        // The failure is non-fatal; nullptr is returned and later calls get that handle.
        EXPECT_TRUE(c) << className << " " << text;
        return c ? c->Hwnd : nullptr;
    }
    static HWND Edit(HWND dialog) {
        for (const auto& c : uia::Controls(dialog))
            if (c.ClassName == "Edit") return c.Hwnd;
        ADD_FAILURE() << "no edit box";
        return nullptr;
    }
    static std::vector<std::string> ListLines(HWND dialog) {
        // Lines from every ListBox on the dialog are joined in control order.
        std::vector<std::string> out;
        for (const auto& c : uia::Controls(dialog)) {
            if (c.ClassName != "ListBox") continue;
            const int n = static_cast<int>(SendMessageW(c.Hwnd, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                wchar_t buffer[512] = {};
                SendMessageW(c.Hwnd, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
                out.push_back(uia::Cp1252(buffer));
            }
        }
        return out;
    }
    // Waits until the edit box shows `text` (the dialog handles a press in its own time).
    static bool EditShows(HWND edit, const std::string& text) {
        // 100 tries of 20 ms each give about 2 s.
        for (int i = 0; i < 100; ++i) {
            if (uia::WindowText(edit) == text) return true;
            Sleep(20);
        }
        return false;
    }

private:
    void Rescue() {
        // Bounded to 20 s, so an unanswered step cannot hold the test forever.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done_ && std::chrono::steady_clock::now() < end) {
            if (HWND box = uia::WaitForWindow(std::nullopt, "#32770", GetCurrentProcessId(), 100)) {
                // Clicks are posted for both IDYES and IDOK, so a yes/no box and an OK box are
                // both closed.
                for (int id : {IDYES, IDOK}) PostMessageW(GetDlgItem(box, id), BM_CLICK, 0, 0);
            } else if (HWND dialog = uia::WaitForWindow(kCaption, "", GetCurrentProcessId(), 100);
                       dialog && dialog != main_) {
                // A dialog is only closed when no message box is open.
                PostMessageW(dialog, WM_CLOSE, 0, 0);
            }
            Sleep(100);
        }
    }
    HWND main_;
    std::atomic<bool> done_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// A package of three shortcuts to files under bin\: the program (name "nono"
// from its file, working in its folder), a text in a subfolder of the group,
// and the uninstaller.
class LinksStep : public testing::Test {
protected:
    // Purgex1.exe is written but not put into the file list; only the uninstall command points at
    // it.
    void SetUp() override {
        ASSERT_FALSE(programs_.empty());
        ASSERT_FALSE(desktop_.empty());
        ASSERT_TRUE(CreateDirectoryW(uia::Wide(temp_ / "bin").c_str(), nullptr));
        // "MZ" is enough content for each target to exist.
        for (const char* name : {"Jogo.exe", "Leia.txt", "Purgex.exe", "Purgex1.exe"})
            ASSERT_TRUE(wintest::WriteFileBytes(Bin(name), {'M', 'Z'}));

        std::vector<unsigned char> block;
        const struct {
            int file;
            const char* sub;
            const char* name;
            int startIn;
        } records[] = {{0, "nono", "nono", 1}, {1, "Extras", "Leia-me", 0}, {2, "", "Desinstalar", 0}};
        for (const auto& r : records) {
            PutI32(block, 0);
            PutI32(block, 1);
            PutI32(block, r.file);
            PutString(block, r.sub);
            PutString(block, r.name);
            block.push_back(static_cast<unsigned char>(r.startIn));
        }
        rec_.ExeFileName = temp_ / "pacote.bin";
        ASSERT_TRUE(wintest::WriteFileBytes(rec_.ExeFileName, block));
        // The link block spans the whole of pacote.bin from offset 0.
        rec_.LinkBlockStart = 0;
        rec_.LinkBlockEnd = static_cast<std::int64_t>(block.size());
        rec_.UninstallerName = "purgex.EXE";
        rec_.GroupName = group_;

        auto g = std::make_unique<zpkg::TZGrupo>();
        g->BaseFolder = temp_.Path() + "\\";
        // The folder "" becomes entry 0 and "bin\" entry 1, so the files go into FileLists[1].
        g->AddFolder("");
        g->AddFolder("bin\\");
        for (const char* name : {"Jogo.exe", "Leia.txt", "Purgex.exe"}) g->FileLists[1]->AddFile(name, 2, 0);
        groups_.push_back(std::move(g));
        // The group's uninstaller shortcut is checked against this command's program and its "/f:"
        // argument.
        made_.UninstallCommand = "\"" + Bin("Purgex1.exe") + "\" \"/f:" + temp_.Path() + "\\Jogo.und\"";
    }
    void TearDown() override {
        // Only desktop shortcuts this step recorded are deleted; the group tree is removed whole.
        wintest::RemoveTree(programs_ + "\\" + group_);
        if (made_.CreatedLinks)
            for (const auto& link : *made_.CreatedLinks)
                if (link.rfind(desktop_, 0) == 0) DeleteFileW(uia::Wide(link).c_str());
    }

    std::string Bin(const std::string& name) const { return temp_.Path() + "\\bin\\" + name; }

    void Run(std::function<void(TPerson&)> script) {
        // The forms and MakeShortcuts run on this thread, while TPerson works from its own thread.
        zforms::TApplication app(GetModuleHandleW(nullptr));
        zforms::TForm main(app, zforms::TFormArgs{kCaption, 200, 100});
        main.Show();
        TPerson person(main.Handle(), std::move(script));
        zinst::MakeShortcuts(app, main, 1.0, 1024, rec_, groups_, links_, made_, files_);
        EXPECT_FALSE(main.Visible()) << "the step hides the main window";
        // Finish pumps messages until the person thread ends, then joins it.
        person.Finish();
    }

    const std::string programs_ = zwin::GetSpecialFolder(0x02);
    const std::string desktop_ = zwin::GetSpecialFolder(0x10);
    // RunName keeps groups from different runs apart.
    const std::string group_ = "ZAtalhos " + RunName();
    wintest::TempFolder temp_{"links"};
    zpkg::TPackageRecord rec_;
    zpkg::TGroupList groups_;
    zpkg::TLinkList links_;
    zpkg::TInstallRecord made_;
    zwin::TWinInstallFiles files_;
};

TEST_F(LinksStep, NewTwoLevelGroupAfterAnEmptyAnOverlongAndARefusedName) {
    const std::string typed = group_ + "\\N\xEDvel 2";
    Run([&](TPerson& p) {
        HWND dialog = p.Dialog();
        if (!dialog) return;
        HWND edit = TPerson::Edit(dialog);
        EXPECT_TRUE(TPerson::EditShows(edit, group_));
        EXPECT_EQ(TPerson::ListLines(dialog), (std::vector<std::string>{"\\Jogo", "Extras\\Leia-me", "\\Desinstalar"}));
        auto desktopBox = uia::FindControl(dialog, "Button", "Criar um atalho para o programa principal na \xE1rea de trabalho");
        ASSERT_TRUE(desktopBox);
        EXPECT_FALSE(desktopBox->Visible);
        HWND next = TPerson::Control(dialog, "Button", "&Prosseguir");

        // Fixed size: a press on a sizing border does nothing, and the tracking
        // sizes are the window's own.
        RECT frame{};
        GetWindowRect(dialog, &frame);
        const LPARAM rightEdge = MAKELPARAM(frame.right - 1, (frame.top + frame.bottom) / 2);
        const LPARAM bottomRight = MAKELPARAM(frame.right - 1, frame.bottom - 1);
        // Border points give HTNOWHERE, while a point 60 pixels right and 8 down from the top-left
        // corner lies in the caption.
        EXPECT_EQ(SendMessageW(dialog, WM_NCHITTEST, 0, rightEdge), HTNOWHERE);
        EXPECT_EQ(SendMessageW(dialog, WM_NCHITTEST, 0, bottomRight), HTNOWHERE);
        EXPECT_EQ(SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(frame.left + 60, frame.top + 8)), HTCAPTION);
        MINMAXINFO limits{};
        SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        // Maximum track width equal to the width and minimum track height equal to the height mean
        // the dialog cannot be resized.
        EXPECT_EQ(limits.ptMaxTrackSize.x, frame.right - frame.left);
        EXPECT_EQ(limits.ptMinTrackSize.y, frame.bottom - frame.top);

        uia::TypeText(edit, "");
        uia::Press(next);
        const auto empty = p.Answer(IDOK);
        EXPECT_EQ(empty.Text, "O grupo de programas precisa ter um nome.");
        EXPECT_TRUE(TPerson::EditShows(edit, group_)) << "the proposed group is put back";

        // The uninstall log could not hold a group folder this long.
        uia::TypeText(edit, group_ + "\\" + std::string(250, 'x'));
        uia::Press(next);
        const auto tooLong = p.Answer(IDOK);
        EXPECT_EQ(tooLong.Text.rfind("O nome do arquivo cont\xE9m mais de 255 caracteres", 0), 0u) << tooLong.Text;

        // This attempt makes the first level and is refused at the second;
        // the accepted group still counts that first level as made here.
        uia::TypeText(edit, group_ + "\\Mau?Nome");
        uia::Press(next);
        EXPECT_EQ(p.Answer(IDOK).Text.rfind("A pasta \"" + programs_ + "\\" + group_ + "\\Mau?Nome\"", 0), 0u);

        uia::TypeText(edit, typed);
        uia::Press(next);
    });
    const std::string folder = programs_ + "\\" + typed + "\\";
    EXPECT_EQ(made_.GroupFolder, folder);
    // 2 counts group_ from the refused attempt plus "N\xEDvel 2".
    EXPECT_EQ(made_.GroupCreatedLevels, 2);
    ASSERT_TRUE(made_.CreatedLinks);
    EXPECT_EQ(*made_.CreatedLinks, (std::vector<std::string>{folder + "Jogo.lnk", folder + "Extras\\Leia-me.lnk",
                                                              folder + "Desinstalar.lnk"}));
    // The overlong name left no folder behind.
    EXPECT_EQ(Attributes(programs_ + "\\" + group_ + "\\" + std::string(250, 'x')), INVALID_FILE_ATTRIBUTES);

    const TLinkFields game = ReadBack(folder + "Jogo.lnk");
    EXPECT_EQ(game.Path, Bin("Jogo.exe"));
    EXPECT_EQ(game.WorkingFolder, temp_.Path() + "\\bin");
    EXPECT_EQ(game.Description, "Jogo");
    const TLinkFields text = ReadBack(folder + "Extras\\Leia-me.lnk");
    EXPECT_EQ(text.Path, Bin("Leia.txt"));
    EXPECT_EQ(text.WorkingFolder, "");
    // The group's uninstaller shortcut starts the shared copy with the log.
    const TLinkFields uninstall = ReadBack(folder + "Desinstalar.lnk");
    EXPECT_EQ(uninstall.Path, Bin("Purgex1.exe"));
    EXPECT_EQ(uninstall.Arguments, "\"/f:" + temp_.Path() + "\\Jogo.und\"");
}

TEST_F(LinksStep, ExistingGroupTakenNameAndTheDesktopShortcut) {
    const std::string folder = programs_ + "\\" + group_ + "\\";
    // A Jogo.lnk already in the folder forces the new shortcut to take the name Jogo1.lnk.
    ASSERT_TRUE(CreateDirectoryW(uia::Wide(folder).c_str(), nullptr));
    ASSERT_TRUE(wintest::WriteFileBytes(folder + "Jogo.lnk", {'x'}));
    rec_.OfferDesktopLink = 1;
    rec_.DesktopLinkIndex = 2;  // the uninstaller's record
    Run([&](TPerson& p) {
        HWND dialog = p.Dialog();
        if (!dialog) return;
        auto desktopBox = uia::FindControl(dialog, "Button", "Criar um atalho para o programa principal na \xE1rea de trabalho");
        ASSERT_TRUE(desktopBox);
        EXPECT_TRUE(desktopBox->Visible);
        EXPECT_EQ(SendMessageW(desktopBox->Hwnd, BM_GETCHECK, 0, 0), BST_CHECKED);
        bool thirdLine = false;
        for (const auto& c : uia::Controls(dialog))
            if (c.Text.find("\r\n\xB7" "Desmarque a caixa de checagem") != std::string::npos) thirdLine = true;
        EXPECT_TRUE(thirdLine);
        // A level the system refuses is named, and the dialog stays.
        HWND edit = TPerson::Edit(dialog);
        HWND next = TPerson::Control(dialog, "Button", "&Prosseguir");
        uia::TypeText(edit, group_ + "\\Mau?Nome");
        uia::Press(next);
        const auto refused = p.Answer(IDOK);
        EXPECT_EQ(refused.Text, "A pasta \"" + folder + "Mau?Nome\"\n\rn\xE3o pode ser criada.\n\r"
                                "Verifique se a sintaxe est\xE1 correta.");
        uia::TypeText(edit, group_);
        uia::Press(next);
    });
    EXPECT_EQ(made_.GroupFolder, folder);
    // The folder already existed, so no level counts as made.
    EXPECT_EQ(made_.GroupCreatedLevels, 0);
    ASSERT_TRUE(made_.CreatedLinks);
    // Three group shortcuts plus the desktop one.
    ASSERT_EQ(made_.CreatedLinks->size(), 4u);
    EXPECT_EQ((*made_.CreatedLinks)[0], folder + "Jogo1.lnk");
    EXPECT_EQ(ReadBack(folder + "Jogo1.lnk").Description, "Jogo1");
    // On the desktop the uninstaller's record starts the installed file itself.
    const std::string onDesktop = (*made_.CreatedLinks)[3];
    EXPECT_EQ(onDesktop.rfind(desktop_ + "\\Desinstalar", 0), 0u) << onDesktop;
    const TLinkFields desk = ReadBack(onDesktop);
    EXPECT_EQ(desk.Path, Bin("Purgex.exe"));
    // Unlike the group shortcut, the desktop one carries no log argument.
    EXPECT_EQ(desk.Arguments, "");
}

TEST_F(LinksStep, CancelAsksAndNoShowsTheDialogAgain) {
    rec_.OfferDesktopLink = 1;
    Run([&](TPerson& p) {
        HWND dialog = p.Dialog();
        if (!dialog) return;
        HWND edit = TPerson::Edit(dialog);
        uia::TypeText(edit, "Outro");
        uia::Press(TPerson::Control(dialog, "Button", "&Cancelar"));
        const auto onlyDesktop = p.Answer(IDNO);
        EXPECT_EQ(onlyDesktop.Caption, "Aten\xE7\xE3o");
        EXPECT_EQ(onlyDesktop.Text.rfind("Apenas o atalho para a \xE1rea de trabalho ser\xE1 criado.", 0), 0u);

        // Shown again with the proposal back and the box as it was left.
        dialog = p.Dialog();
        if (!dialog) return;
        edit = TPerson::Edit(dialog);
        EXPECT_TRUE(TPerson::EditShows(edit, group_));
        HWND box = TPerson::Control(dialog, "Button", "Criar um atalho para o programa principal na \xE1rea de trabalho");
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
        uia::Press(box);
        // Waits up to 50 x 20 ms for the press to clear the check.
        for (int i = 0; i < 50 && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; ++i) Sleep(20);
        // The window's close box cancels like the button.
        PostMessageW(dialog, WM_CLOSE, 0, 0);
        const auto noGroup = p.Answer(IDYES);
        EXPECT_EQ(noGroup.Text.rfind("Nenhum atalho ser\xE1 criado num grupo de programas.", 0), 0u) << noGroup.Text;
    });
    EXPECT_EQ(made_.GroupFolder, "");
    EXPECT_EQ(made_.GroupCreatedLevels, 0);
    ASSERT_TRUE(made_.CreatedLinks);
    // The desktop box was cleared before the second cancel, so no shortcut at all is made.
    EXPECT_TRUE(made_.CreatedLinks->empty());
    EXPECT_EQ(Attributes(programs_ + "\\Outro"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LinksStep, DesktopIndexOutsideTheRecordsEndsTheStepWithMessage38) {
    rec_.OfferDesktopLink = 1;
    // The three records have indexes 0 to 2, so index 3 matches none.
    rec_.DesktopLinkIndex = 3;
    std::string told;
    Run([&](TPerson& p) {
        HWND dialog = p.Dialog();
        if (!dialog) return;
        uia::Press(TPerson::Control(dialog, "Button", "&Prosseguir"));
        told = p.Answer(IDOK).Text;
    });
    EXPECT_EQ(told, "Ocorreu algum problema durante a cria\xE7\xE3o de atalhos.");
    // The group's shortcuts made before stay recorded.
    ASSERT_TRUE(made_.CreatedLinks);
    EXPECT_EQ(made_.CreatedLinks->size(), 3u);
}

} // namespace
