// Screenshots of the installer's windows for people to look at: the main
// window with its tree, the overwrite prompt over the progress window, the
// progress window during a copy, the failure summary, the shortcut dialog,
// the completion form and the offer to delete a demonstration; the
// uninstaller's confirmation, its main window at the end of a removal and its
// failure summary with rows. Each picture is
// read from the screen and written as a BMP into the folder given last on
// the command line; scripts/screens turns them into PNG files.
#include <gtest/gtest.h>

#include "InstallerDriver.h"
#include "Screenshot.h"

namespace {

using namespace wintest;

std::string g_outFolder;

bool SaveWindow(HWND hwnd, const std::string& name) { return wintest::SaveWindow(hwnd, g_outFolder, name); }

void Settle() { Sleep(700); }

TEST(Screens, InstallerWindows) {
    g_outFolder = WinePath(Args().at(3));
    RemoveTree("C:\\ZTelas");
    TDiscMaker maker("ztelas");
    const std::map<std::string, std::string> files = {{"Leia-me.txt", "leia"},
                                                      {"m_grande.bin", std::string(64 << 20, 'g')},
                                                      {"dados\\a.dat", "aaaa"},
                                                      {"dados\\imagens\\b.dat", "bbbb"}};
    const std::string disc = maker.Build(
        "DisplayName=Exemplo Marvolent\n[Group]\nBaseFolder=<Arquiv>+Marvolent\\Exemplo\nSource=stage\n", files);
    ASSERT_FALSE(disc.empty()) << maker.LastOutput;
    // The last file of the package is there already: its prompt comes over
    // a progress window that shows nearly all the bytes done.
    CreateDirectoryW(L"C:\\ZTelas", nullptr);
    CreateDirectoryW(L"C:\\ZTelas\\dados", nullptr);
    CreateDirectoryW(L"C:\\ZTelas\\dados\\imagens", nullptr);
    WriteFileBytes("C:\\ZTelas\\dados\\imagens\\b.dat", {'v'});

    TInstaller installer;
    ASSERT_TRUE(installer.Start(disc));
    Settle();
    EXPECT_TRUE(SaveWindow(installer.Main(), "instalar-principal"));

    installer.TypeDestination("C:\\ZTelas");
    installer.PressButton("&Instalar");
    installer.Answer("Aten\xE7\xE3o", ExistingFolderText("C:\\ZTelas"), IDYES);
    HWND prompt = uia::WaitForWindow("Sobrescrever?", "ZFormWindow", installer.Pid(), 60000);
    ASSERT_NE(prompt, nullptr);
    HWND progress = uia::WaitForWindow("Andamento da Instala\xE7\xE3o", "ZFormWindow", installer.Pid());
    ASSERT_NE(progress, nullptr);
    Settle();
    EXPECT_TRUE(SaveWindow(prompt, "instalar-sobrescrever"));
    // The prompt stays on top: moved aside for the progress window's picture.
    SetWindowPos(prompt, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    EXPECT_TRUE(SaveWindow(progress, "instalar-andamento"));
    ASSERT_TRUE(installer.AnswerOverwrite(0));
    installer.Answer("Sucesso", SuccessText("Exemplo Marvolent"), IDOK);
    EXPECT_TRUE(installer.Finish());
    installer.WaitExit();

    // A source missing from the disc, and No: the summary lists what stayed.
    DeleteFileW(uia::Wide(disc + "\\dados\\a.dat").c_str());
    RemoveTree("C:\\ZTelas");
    TInstaller second;
    ASSERT_TRUE(second.Start(disc));
    second.TypeDestination("C:\\ZTelas\\Nova");
    second.PressButton("&Instalar");
    second.Answer("Aten\xE7\xE3o!", MissingFolderText("C:\\ZTelas\\Nova"), IDYES);
    second.Answer("Problemas", CopyFailedText("C:\\ZTelas\\Nova\\dados\\a.dat"), IDNO);
    HWND summary = uia::WaitForWindow("Sum\xE1rio de impossibilidades", "ZFormWindow", second.Pid(), 60000);
    ASSERT_NE(summary, nullptr);
    Settle();
    EXPECT_TRUE(SaveWindow(summary, "instalar-sumario"));
    second.PressButton("&OK", summary);
    second.Kill();
    RemoveTree("C:\\ZTelas");
}

TEST(Screens, CompletionWindows) {
    g_outFolder = WinePath(Args().at(3));
    const auto probe = ReadFileBytes(WinePath(Args().at(4)));
    TDiscMaker maker("ztelas-final");
    const std::string disc = maker.Build(
        "DisplayName=Exemplo Marvolent\nDemo=yes\nProgramGroup=Marvolent\\Exemplo\nUninstaller={dist}/Purgex.exe\n"
        "StartFile=Exemplo.exe\n[Group]\nBaseFolder=C:\\ZTelas\nSource=stage\n"
        "[Shortcut]\nTarget=Exemplo.exe\nName=Exemplo Marvolent\nDesktop=yes\n"
        "[Shortcut]\nTarget=Leia-me.txt\nSubFolder=Documenta\xC3\xA7\xC3\xA3o\nName=Leia-me\n"
        "[Shortcut]\nTarget=Purgex.exe\nName=Desinstalar\n",
        {{"Exemplo.exe", std::string(probe.begin(), probe.end())}, {"Leia-me.txt", "leia"}});
    ASSERT_FALSE(disc.empty()) << maker.LastOutput;
    wchar_t tempW[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tempW);
    std::string temp = uia::Cp1252(tempW);
    temp.pop_back();

    TInstaller installer;
    ASSERT_TRUE(installer.Start(disc));
    installer.PressButton("&Instalar");
    installer.Answer("Aten\xE7\xE3o", ExistingFolderText(temp), IDYES);
    installer.Answer("Sucesso", SuccessText("Exemplo Marvolent"), IDOK);
    HWND links = installer.WaitFormWith("&Prosseguir");
    ASSERT_NE(links, nullptr);
    Settle();
    EXPECT_TRUE(SaveWindow(links, "instalar-atalhos"));
    installer.PressButton("&Prosseguir", links);
    HWND final = installer.WaitFinal();
    ASSERT_NE(final, nullptr);
    Settle();
    EXPECT_TRUE(SaveWindow(final, "instalar-final"));
    installer.PressButton("&Finalizar", final);
    // The demonstration program runs; when it is closed the installer offers
    // to delete what it unpacked.
    HWND program = uia::WaitForWindow("Sonda", "ZSonda", 0, 15000);
    ASSERT_NE(program, nullptr);
    PostMessageW(program, WM_CLOSE, 0, 0);
    HWND offer = uia::WaitForWindow("Apagar arquivos", "#32770", installer.Pid(), 15000);
    ASSERT_NE(offer, nullptr);
    Settle();
    EXPECT_TRUE(SaveWindow(offer, "instalar-apagar"));
    if (auto box = uia::ReadMessageBox(offer)) uia::PressMessageBoxButton(*box, IDYES);
    installer.WaitExit();
}

TEST(Screens, UninstallerWindows) {
    g_outFolder = WinePath(Args().at(3));
    RemoveTree("C:\\ZTelas");
    TDiscMaker maker("ztelas-remover");
    const std::string disc = maker.Build(
        "DisplayName=Exemplo Marvolent\nUninstaller={dist}/Purgex.exe\n[Group]\nBaseFolder=C:\\ZTelas\\Exemplo\n"
        "Source=stage\n",
        {{"Leia-me.txt", "leia"}, {"Notas.txt", "notas"}, {"dados\\a.dat", std::string(300000, 'a')}});
    ASSERT_FALSE(disc.empty()) << maker.LastOutput;
    TInstaller installer;
    ASSERT_TRUE(installer.Start(disc));
    installer.CopyInto("C:\\ZTelas\\Exemplo", "Exemplo Marvolent");
    ASSERT_TRUE(installer.Finish());
    installer.WaitExit();
    // Two files changed since and a foreign one: the summary has rows to show.
    WriteFileBytes("C:\\ZTelas\\Exemplo\\Notas.txt", {'n', 'o', 'v', 'a', 's'});
    WriteFileBytes("C:\\ZTelas\\Exemplo\\dados\\meu.txt", {'m'});
    HANDLE h = CreateFileW(L"C:\\ZTelas\\Exemplo\\Notas.txt", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME old{0x10000000, 0x01C00000};
    SetFileTime(h, nullptr, nullptr, &old);
    CloseHandle(h);

    const auto command = UninstallCommand("Exemplo Marvolent");
    ASSERT_TRUE(command);
    TUninstaller uninstaller;
    ASSERT_TRUE(uninstaller.Run(*command));
    HWND ask = uia::WaitForWindow("Continuar?", "#32770", uninstaller.Pid(), 15000);
    ASSERT_NE(ask, nullptr);
    Settle();
    EXPECT_TRUE(SaveWindow(ask, "purgex-confirmar"));
    if (auto box = uia::ReadMessageBox(ask)) uia::PressMessageBoxButton(*box, IDYES);
    HWND summary = uninstaller.Summary();
    ASSERT_NE(summary, nullptr);
    HWND main = uninstaller.Main();
    ASSERT_NE(main, nullptr);
    Settle();
    EXPECT_TRUE(SaveWindow(summary, "purgex-sumario"));
    // The main window behind it shows the run's last phase and its progress.
    RECT r{};
    GetWindowRect(summary, &r);
    SetWindowPos(summary, nullptr, GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left),
                 GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    EXPECT_TRUE(SaveWindow(main, "purgex-principal"));
    if (auto leave = uia::FindControl(summary, "Button", "&Deixar como est\xE1")) uia::Press(leave->Hwnd);
    uninstaller.Answer("T\xE9rmino", "Processo terminado.", IDOK);
    uninstaller.WaitExit();
    RemoveTree("C:\\ZTelas");
}

} // namespace
