// Removing an installation as the system's list of programs does: a package
// is installed with the real installer through its windows, then its
// "UninstallString" is run and the uninstaller is driven through its windows
// (the confirmation, the phases and the progress line, the failure summary
// with its retry, the end), and what stays is checked from outside.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Catalogue.h"
#include "InstallerDriver.h"
#include "SystemState.h"
#include "UninstallLog.h"

namespace {

using namespace wintest;

const char* const kVersionKey = "Software\\Marvolent\\Purgexs\\1.2.0.6";
const char* const kName = "Teste Remo\xE7\xE3o";
const char* const kOtherName = "Teste Outro";
const char* const kNameInManifest = "Teste Remo\xC3\xA7\xC3\xA3o";  // the manifest is UTF-8
// Made by the installation, two levels: "ZTesteMarca" and "Novo".
const char* const kNewKey = "Software\\ZTesteMarca\\Novo";
// A key of another program that the package writes one value into.
const char* const kOldKey = "Software\\ZTesteExistente";
// C:\ZTeste exists; "Novo" and "App" are made by the installation.
const std::string kBase = "C:\\ZTeste\\Novo\\App";

std::string Probe() { return WinePath(Args().at(3)); }

std::string Message(unsigned number, const std::string& arg) { return zpkg::UninstallerMessage(number, arg).Text; }

std::string Manifest(const std::string& extra = "") {
    return std::string("DisplayName=") + kNameInManifest + "\nProgramGroup=ZTeste\\Grupo\nUninstaller={dist}/Purgex.exe\n" +
           extra + "[Group]\nBaseFolder=" + kBase +
           "\nSource=stage\n"
           "[Registry]\nKey=HKCU\\" + kNewKey + "\nValue=Editora|Marvolent\n"
           "Key=HKCU\\" + kOldKey + "\nValue=Instalado|sim\n"
           "[Shortcut]\nTarget=sonda.exe\nName=Sonda\nDesktop=yes\n"
           "[Shortcut]\nTarget=docs\\leia.txt\nSubFolder=Documentos\nName=Leia\n"
           "[Shortcut]\nTarget=Purgex.exe\nName=Desinstalar\n";
}

// The locale's grouping of a whole number, as the progress line shows it.
std::string Grouped(long long value) {
    wchar_t sep[8] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, 8);
    std::string digits = std::to_string(value), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += uia::Cp1252(sep);
        out += digits[i];
    }
    return out;
}

void SetDate(const std::string& path, WORD year) {
    HANDLE h = CreateFileW(uia::Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    SYSTEMTIME st{year, 3, 0, 14, 10, 20, 30, 0};
    FILETIME local{}, utc{};
    SystemTimeToFileTime(&st, &local);
    LocalFileTimeToFileTime(&local, &utc);
    SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
}

// The rows of a list box, read as a person reads them.
std::vector<std::string> Rows(HWND list) {
    std::vector<std::string> rows;
    const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        wchar_t buffer[1024] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        rows.push_back(uia::Cp1252(buffer));
    }
    return rows;
}

// A click on a row (with Ctrl held when `add`).
void ClickRow(HWND list, int row, bool add = false) {
    const int height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    const int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    const LPARAM at = MAKELPARAM(20, (row - top) * height + height / 2);
    const WPARAM keys = add ? MK_CONTROL : 0;
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    PostMessageW(list, WM_LBUTTONUP, keys, at);
}

bool Selected(HWND list, int row) { return SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0; }

void PressKey(HWND window, WORD key) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

// Waits until `done` holds, up to `timeoutMs`.
template <typename F>
bool Eventually(F done, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (done()) return true;
        Sleep(20);
    }
    return done();
}

// The context menu of a window, opened as the menu key opens it; returns the
// menu's window.
HWND OpenContextMenu(HWND control, DWORD pid) {
    PostMessageW(control, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), -1);
    return uia::WaitForWindow(std::nullopt, "#32768", pid, 5000);
}

// Pixels inside a menu window, as the screen shows them, in the menu's text
// colour and in the grey of disabled items.
std::pair<int, int> MenuInk(HWND menu) {
    RECT r{};
    GetWindowRect(menu, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    const COLORREF text = GetSysColor(COLOR_MENUTEXT), grey = GetSysColor(COLOR_GRAYTEXT);
    std::pair<int, int> inks{0, 0};
    for (int y = 4; y < height - 4; ++y)
        for (int x = 4; x < width - 4; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            if (c == text) ++inks.first;
            if (c == grey) ++inks.second;
        }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return inks;
}

class Removal : public TInstallerTest {
protected:
    void SetUp() override {
        TInstallerTest::SetUp();
        CleanUp();
        WriteString(HKEY_CURRENT_USER, kOldKey, "Outro", "valor");
        WriteString(HKEY_CURRENT_USER, std::string(kOldKey) + "\\Filho", "", "x");
    }
    void TearDown() override {
        uninstaller.Kill();
        if (HWND w = FindWindowW(L"ZSonda", nullptr)) PostMessageW(w, WM_CLOSE, 0, 0);
        TInstallerTest::TearDown();
        CleanUp();
    }
    void CleanUp() {
        DeleteKeyTree(HKEY_LOCAL_MACHINE, std::string(kUninstallRoot) + kName);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, std::string(kUninstallRoot) + kOtherName);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Marvolent\\Purgexs");
        DeleteKeyTree(HKEY_CURRENT_USER, "Software\\ZTesteMarca");
        DeleteKeyTree(HKEY_CURRENT_USER, kOldKey);
        // What the next logon would run must not run at the prefix's next start.
        for (const char* name : {"ConfirmDeletion", "ConfirmDeletion0", "ConfirmDeletion1", "Delete"})
            DeleteValue(HKEY_LOCAL_MACHINE, kRunOnce, name);
        DeleteFileW(uia::Wide(Shared()).c_str());
        RemoveTree(Programs() + "ZTeste");
        DeleteFileW(uia::Wide(Desktop() + "Sonda.lnk").c_str());
    }
    static std::string Programs() { return SpecialFolder(CSIDL_PROGRAMS) + "\\"; }
    static std::string Desktop() { return SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\"; }
    static std::string Shared() { return WindowsFolder() + "\\Purgex.exe"; }
    static std::string Entry() { return std::string(kUninstallRoot) + kName; }
    static std::string LogPath() { return kBase + "\\Purgex.und"; }

    // Installs the package through the installer's windows, its group and
    // shortcuts as proposed, the start file not run.
    void Install(const std::string& extra = "") {
        auto probe = ReadFileBytes(Probe());
        // Stamped in a summer of daylight-saving time (the tests' time zone
        // had it then, and has none now): it must still count as unchanged.
        maker.Dates["verao.txt"] = SYSTEMTIME{2018, 1, 1, 15, 14, 0, 0, 0};
        const std::string disc = maker.Build(Manifest(extra), {{"sonda.exe", std::string(probe.begin(), probe.end())},
                                                               {"docs\\leia.txt", "leia-me"},
                                                               {"dados\\a.dat", "aaaa"},
                                                               {"dados\\b.dat", "bbbb"},
                                                               {"grande.bin", std::string(4000, 'g')},
                                                               {"mudado.txt", "original"},
                                                               {"mudado2.txt", "original"},
                                                               {"somente.txt", "somente leitura"},
                                                               {"verao.txt", "ver\xE3o"}});
        ASSERT_FALSE(disc.empty()) << maker.LastOutput;
        ASSERT_TRUE(installer.Start(disc));
        installer.CopyInto(kBase, kName);
        HWND links = installer.WaitFormWith("&Prosseguir");
        ASSERT_TRUE(links);
        installer.PressButton("&Prosseguir", links);
        ASSERT_TRUE(installer.Finish(false));
        ASSERT_EQ(installer.WaitExit(), std::optional<DWORD>(0));
        ASSERT_TRUE(Exists(LogPath()));
        auto bytes = ReadFileBytes(LogPath());
        ASSERT_TRUE(zpkg::ParseUninstallLog(bytes, log));
    }

    // A second package with the same uninstaller, without shortcuts.
    void InstallOther() {
        TDiscMaker other("zremove-outro");
        const std::string disc = other.Build(std::string("DisplayName=") + kOtherName +
                                                 "\nUninstaller={dist}/Purgex.exe\n[Group]\nBaseFolder=C:\\ZTeste\\Outro\n"
                                                 "Source=stage\n",
                                             {{"outro.txt", "outro"}});
        ASSERT_FALSE(disc.empty()) << other.LastOutput;
        TInstaller run;
        ASSERT_TRUE(run.Start(disc));
        run.CopyInto("C:\\ZTeste\\Outro", kOtherName);
        ASSERT_TRUE(run.Finish());
        ASSERT_EQ(run.WaitExit(), std::optional<DWORD>(0));
    }

    // Runs the registered command and answers the confirmation.
    void StartRemoval(int answer) {
        const auto command = UninstallCommand(kName);
        ASSERT_TRUE(command);
        ASSERT_TRUE(uninstaller.Run(*command)) << *command;
        auto box = uninstaller.WaitBox("Continuar?");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->Text, "Voc\xEA est\xE1 prestes a desinstalar \"" + std::string(kName) + "\".\n\rContinuar?");
        EXPECT_EQ(box->ButtonIds, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(box->DefaultId, IDNO);
        uia::PressMessageBoxButton(*box, answer);
    }

    // A file of the package, as installed.
    static std::string File(const std::string& name) { return kBase + "\\" + name; }

    // Everything the installation made is still in place.
    void ExpectInstalled() {
        for (const char* f : {"sonda.exe", "docs\\leia.txt", "dados\\a.dat", "grande.bin", "Purgex.und"})
            EXPECT_TRUE(Exists(File(f))) << f;
        EXPECT_TRUE(Exists(Programs() + "ZTeste\\Grupo\\Sonda.lnk"));
        EXPECT_TRUE(Exists(Desktop() + "Sonda.lnk"));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, Entry()));
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kNewKey));
    }

    TDiscMaker maker{"zremove"};
    TUninstaller uninstaller;
    zpkg::TLoadedLog log;
};

TEST_F(Removal, NoLeavesEverythingYesRemovesTheWholeInstallation) {
    ASSERT_NO_FATAL_FAILURE(Install());
    ExpectInstalled();
    // Two removals of earlier installations still wait for the next logon.
    WriteString(HKEY_LOCAL_MACHINE, kRunOnce, "ConfirmDeletion", "antigo");
    WriteString(HKEY_LOCAL_MACHINE, kRunOnce, "ConfirmDeletion0", "antigo");

    ASSERT_NO_FATAL_FAILURE(StartRemoval(IDNO));
    EXPECT_EQ(uninstaller.WaitExit(), std::optional<DWORD>(0));
    ExpectInstalled();
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kVersionKey, "AppsServed"), std::optional<TValue>(Dword(1)));

    ASSERT_NO_FATAL_FAILURE(StartRemoval(IDYES));
    HWND main = uninstaller.Main();
    ASSERT_TRUE(main);
    // The phase line, as often as it can be read while the run goes on: the
    // texts come in their order.
    const std::vector<std::string> phases = {"Inicializando...",        "Destruindo arquivos...",
                                             "Destruindo pastas...",    "Destruindo pastas hospedeiras...",
                                             "Destruindo atalhos...",   "Destruindo pastas de atalhos...",
                                             "Destruindo registros..."};
    std::vector<std::string> seen;
    HWND end = nullptr;
    for (int waited = 0; !end && waited < 30000; ++waited) {
        const auto controls = uia::Controls(main);
        if (controls.size() > 1 && (seen.empty() || seen.back() != controls[1].Text) && !controls[1].Text.empty())
            seen.push_back(controls[1].Text);
        end = FindWindowW(L"#32770", L"T\xE9rmino");
        if (!end) Sleep(1);
    }
    ASSERT_TRUE(end) << "no end box";
    std::size_t at = 0;
    for (const auto& text : seen) {
        auto it = std::find(phases.begin() + static_cast<long>(at), phases.end(), text);
        ASSERT_NE(it, phases.end()) << "out of order or unknown: " << text;
        at = static_cast<std::size_t>(it - phases.begin());
    }
    // At the end the window shows the last phase and every byte processed.
    const auto controls = uia::Controls(main);
    ASSERT_GE(controls.size(), 5u);
    EXPECT_EQ(controls[0].Text, "Desinstalando " + std::string(kName));
    EXPECT_EQ(controls[1].Text, "Destruindo registros...");
    const std::string total = Grouped(log.Header.TotalBytes);
    EXPECT_GT(log.Header.TotalBytes, 4000);
    EXPECT_EQ(controls[3].Text, total + " bytes processados de " + total + " bytes a processar");
    EXPECT_EQ(SendMessageW(controls[4].Hwnd, PBM_GETPOS, 0, 0), 100);
    auto box = uia::ReadMessageBox(end);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text, "Processo terminado.");
    uia::PressMessageBoxButton(*box, IDOK);
    EXPECT_EQ(uninstaller.WaitExit(), std::optional<DWORD>(0));

    // Nothing of the installation is left: files, folders and the levels
    // made for them, shortcuts and the group, the entry, the new keys.
    EXPECT_FALSE(Exists("C:\\ZTeste\\Novo"));
    EXPECT_TRUE(Exists("C:\\ZTeste"));
    EXPECT_FALSE(Exists(Programs() + "ZTeste"));
    EXPECT_TRUE(Exists(Programs()));
    EXPECT_FALSE(Exists(Desktop() + "Sonda.lnk"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Entry()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\ZTesteMarca"));
    // What existed before stays, with the values other programs wrote.
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kOldKey, "Outro"), std::optional<TValue>(String("valor")));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string(kOldKey) + "\\Filho"));

    // The shared copy served its last installation: the next logon starts it with "/u".
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kVersionKey, "AppsServed"), std::optional<TValue>(Dword(0)));
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kRunOnce, "ConfirmDeletion1"),
              std::optional<TValue>(String("\"" + Shared() + "\" /u")));
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kRunOnce, "ConfirmDeletion"), std::optional<TValue>(String("antigo")));

    // That run removes the copy's key and asks the logon after to delete the file.
    TUninstaller cleanup;
    ASSERT_TRUE(cleanup.Run("\"" + Shared() + "\" /u"));
    EXPECT_EQ(cleanup.WaitExit(), std::optional<DWORD>(0));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Marvolent\\Purgexs"));
    wchar_t comSpec[MAX_PATH] = {};
    std::string interpreter;
    if (GetEnvironmentVariableW(L"ComSpec", comSpec, MAX_PATH) > 0) {
        interpreter = uia::Cp1252(comSpec);
    } else {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        interpreter = uia::Cp1252(system) + "\\cmd.exe";
    }
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kRunOnce, "Delete"),
              std::optional<TValue>(String(interpreter + " /c del \"" + Shared() + "\"")));
}

TEST_F(Removal, WhatStaysIsListedAndTheSummaryDeletesItOnRequest) {
    ASSERT_NO_FATAL_FAILURE(Install());
    // Changed after installation: other dates. Read-only with its own date.
    SetDate(File("mudado.txt"), 2001);
    SetDate(File("mudado2.txt"), 2002);
    SetFileAttributesW(uia::Wide(File("somente.txt")).c_str(), FILE_ATTRIBUTE_READONLY);
    // Another program's file and folder in a package folder, its subkey under a new key.
    ASSERT_TRUE(WriteFileBytes(File("dados\\estranho.txt"), {'e'}));
    ASSERT_TRUE(CreateDirectoryW(uia::Wide(File("dados\\extra")).c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(File("dados\\extra\\b.txt"), {'b'}));
    WriteString(HKEY_CURRENT_USER, std::string(kNewKey) + "\\Alheio", "", "x");

    ASSERT_NO_FATAL_FAILURE(StartRemoval(IDYES));
    HWND summary = uninstaller.Summary();
    ASSERT_TRUE(summary) << "no summary";
    HWND list = nullptr;
    for (const auto& c : uia::Controls(summary))
        if (c.ClassName == "ListBox") list = c.Hwnd;
    ASSERT_TRUE(list);

    // The rows, in the log's order: changed files, then the folders that
    // still hold something, the deepest first, then the levels made for them.
    std::vector<std::string> expected = {"Arquivos que n\xE3o puderam ser apagados:"};
    const zpkg::TZGrupo& group = *log.Groups[0];
    for (std::size_t f = 0; f < group.Folders.size(); ++f)
        for (const auto& file : group.FileLists[f]->Items)
            if (file->Name.rfind("mudado", 0) == 0) expected.push_back("    " + File(group.Folders[f].Text + file->Name));
    expected.push_back("Pastas que n\xE3o puderam ser apagadas:");
    for (std::size_t f = group.Folders.size() - 1; f >= 1; --f)
        if (group.Folders[f].Text == "dados\\") expected.push_back("    " + File("dados"));
    expected.push_back("    " + kBase);
    expected.push_back("    C:\\ZTeste\\Novo");
    ASSERT_EQ(Rows(list), expected);
    EXPECT_FALSE(Exists(File("somente.txt")));
    EXPECT_FALSE(Exists(File("grande.bin")));
    EXPECT_FALSE(Exists(File("verao.txt")));

    // "&Apagar" as the context menu shows it: a disabled item is drawn grey,
    // without the menu's text colour. An enabled one is chosen with the keyboard.
    auto menuDelete = [&](bool expectEnabled) {
        HWND menu = OpenContextMenu(list, uninstaller.Pid());
        ASSERT_TRUE(menu) << "no context menu";
        std::pair<int, int> inks{0, 0};
        ASSERT_TRUE(Eventually([&] {
            inks = MenuInk(menu);
            return inks.first + inks.second > 0;
        }, 5000)) << "the menu shows nothing";
        EXPECT_EQ(inks.first > 0, expectEnabled) << inks.first << " text, " << inks.second << " grey";
        if (expectEnabled) {
            PressKey(menu, VK_DOWN);
            PressKey(menu, VK_RETURN);
        } else {
            PressKey(menu, VK_ESCAPE);
        }
        EXPECT_TRUE(uia::WaitForWindowGone(menu, 5000));
    };
    const int first = 1;  // the first changed file
    // Nothing selected: "&Apagar" is disabled and the Delete key does nothing.
    ASSERT_NO_FATAL_FAILURE(menuDelete(false));
    PressKey(list, VK_DELETE);
    Sleep(300);
    EXPECT_EQ(Rows(list), expected);

    // One file through the menu, the other with the Delete key: their rows become empty.
    ClickRow(list, first);
    ASSERT_TRUE(Eventually([&] { return Selected(list, first); }));
    ASSERT_NO_FATAL_FAILURE(menuDelete(true));
    ASSERT_TRUE(Eventually([&] { return Rows(list)[first].empty(); })) << Rows(list)[first];
    EXPECT_FALSE(Exists(expected[first].substr(4)));
    EXPECT_FALSE(Selected(list, first + 1));
    ClickRow(list, first + 1);
    ASSERT_TRUE(Eventually([&] { return Selected(list, first + 1); }));
    PressKey(list, VK_DELETE);
    ASSERT_TRUE(Eventually([&] { return Rows(list)[first + 1].empty(); })) << Rows(list)[first + 1];
    EXPECT_FALSE(Exists(expected[first + 1].substr(4)));

    // A folder asks about each entry; No to one file keeps the folder and its row.
    const int dados = first + 3;
    ASSERT_EQ(expected[dados], "    " + File("dados"));
    ClickRow(list, dados);
    ASSERT_TRUE(Eventually([&] { return Selected(list, dados); }));
    PressKey(list, VK_DELETE);
    std::set<std::string> asked;
    for (int i = 0; i < 3; ++i) {
        auto box = uninstaller.WaitBox("Aten\xE7\xE3o", 10000);
        ASSERT_TRUE(box) << "question " << i;
        asked.insert(box->Text);
        const bool keep = box->Text.find("estranho.txt") != std::string::npos;
        uia::PressMessageBoxButton(*box, keep ? IDNO : IDYES);
        uia::WaitForWindowGone(box->Hwnd, 5000);
    }
    EXPECT_EQ(asked, (std::set<std::string>{Message(42, File("dados\\extra")), Message(43, File("dados\\extra\\b.txt")),
                                            Message(43, File("dados\\estranho.txt"))}));
    ASSERT_TRUE(Eventually([&] { return !Exists(File("dados\\extra")); }));
    Sleep(300);
    EXPECT_EQ(Rows(list)[dados], expected[dados]);
    EXPECT_TRUE(Exists(File("dados\\estranho.txt")));
    // Again, with Yes: the folder goes and its row becomes empty.
    ClickRow(list, dados);
    ASSERT_TRUE(Eventually([&] { return Selected(list, dados); }));
    PressKey(list, VK_DELETE);
    uninstaller.Answer("Aten\xE7\xE3o", Message(43, File("dados\\estranho.txt")), IDYES);
    ASSERT_TRUE(Eventually([&] { return Rows(list)[dados].empty(); }));
    EXPECT_FALSE(Exists(File("dados")));

    uia::Press(uia::FindControl(summary, "Button", "&Deixar como est\xE1")->Hwnd);
    uninstaller.Answer("T\xE9rmino", "Processo terminado.", IDOK);
    EXPECT_EQ(uninstaller.WaitExit(), std::optional<DWORD>(0));
    // The key with another program's subkey stays, with its parent; the entry is gone.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string(kNewKey) + "\\Alheio"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Entry()));
}

TEST_F(Removal, TwoPackagesShareTheCopyAndOnlyTheRegisteredCopyKeepsItsBooks) {
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(InstallOther());
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kVersionKey, "AppsServed"), std::optional<TValue>(Dword(2)));

    // The registered copy removes the first package: one claim less, the copy stays.
    ASSERT_NO_FATAL_FAILURE(StartRemoval(IDYES));
    uninstaller.Answer("T\xE9rmino", "Processo terminado.", IDOK);
    EXPECT_EQ(uninstaller.WaitExit(), std::optional<DWORD>(0));
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kVersionKey, "AppsServed"), std::optional<TValue>(Dword(1)));
    EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kRunOnce, "ConfirmDeletion"));

    // Another copy of the program removes the second package: its books are not touched.
    const auto command = UninstallCommand(kOtherName);
    ASSERT_TRUE(command);
    const std::string arguments = command->substr(command->find("\" ") + 2);
    TUninstaller another;
    ASSERT_TRUE(another.Run("\"" + WinePath(Args().at(2)) + "\" " + arguments));
    another.Answer("Continuar?", Message(36, kOtherName), IDYES);
    another.Answer("T\xE9rmino", "Processo terminado.", IDOK);
    EXPECT_EQ(another.WaitExit(), std::optional<DWORD>(0));
    EXPECT_FALSE(Exists("C:\\ZTeste\\Outro"));
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kVersionKey, "AppsServed"), std::optional<TValue>(Dword(1)));
    EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, kRunOnce, "ConfirmDeletion"));
    EXPECT_TRUE(Exists(Shared()));
}

TEST_F(Removal, TheBeforeRemovalProgramRunsFirstAndIsWaitedForWithoutSpinning) {
    ASSERT_NO_FATAL_FAILURE(Install("BeforeRemoval=sonda.exe\n"));
    DeleteFileW(L"C:\\ZTeste\\sonda.txt");
    ASSERT_NO_FATAL_FAILURE(StartRemoval(IDYES));
    HWND probe = uia::WaitForWindow("Sonda", "ZSonda", 0, 15000);
    ASSERT_TRUE(probe) << "the before-removal program did not start";
    HWND main = uninstaller.Main();
    ASSERT_TRUE(main);
    // It was started in its own folder; nothing is removed while it runs,
    // and the window does not close meanwhile.
    ASSERT_TRUE(Eventually([] { return Exists("C:\\ZTeste\\sonda.txt"); }));
    const auto bytes = ReadFileBytes("C:\\ZTeste\\sonda.txt");
    const std::string started(bytes.begin(), bytes.end());
    EXPECT_NE(started.find("\n" + kBase + "\n"), std::string::npos) << started;
    ExpectInstalled();
    EXPECT_EQ(uia::Controls(main)[1].Text, "Inicializando...");
    PostMessageW(main, WM_CLOSE, 0, 0);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, uninstaller.Pid());
    ASSERT_TRUE(process);
    auto cpuMs = [&] {
        FILETIME created, exited, kernel, user;
        GetProcessTimes(process, &created, &exited, &kernel, &user);
        auto ms = [](FILETIME t) { return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e4; };
        return ms(kernel) + ms(user);
    };
    const double before = cpuMs();
    Sleep(2000);
    const double used = cpuMs() - before;
    CloseHandle(process);
    EXPECT_LT(used, 500.0) << "the wait used the processor";
    EXPECT_TRUE(IsWindow(main));

    PostMessageW(probe, WM_CLOSE, 0, 0);
    uninstaller.Answer("T\xE9rmino", "Processo terminado.", IDOK);
    EXPECT_EQ(uninstaller.WaitExit(), std::optional<DWORD>(0));
    EXPECT_FALSE(Exists("C:\\ZTeste\\Novo"));
}

TEST_F(Removal, TheQuietCommandAsksNothingShowsNothingAndLogsWhatStayed) {
    ASSERT_NO_FATAL_FAILURE(Install());
    SetDate(File("mudado.txt"), 2001);
    const auto quiet = ReadValue(HKEY_LOCAL_MACHINE, Entry(), "QuietUninstallString");
    ASSERT_TRUE(quiet);
    const std::string logFile = "C:\\ZTeste\\remo\xE7\xE3o.log";
    const TWatchedRun run = RunWatched(quiet->Text + " \"/LOG=" + logFile + "\"");
    ASSERT_TRUE(run.Code) << "the quiet removal did not end";
    EXPECT_EQ(run.MostWindows, 0) << "a window was shown";
    // Something stayed: the code says so and the log names it.
    EXPECT_EQ(*run.Code, 1u);
    EXPECT_TRUE(Exists(File("mudado.txt")));
    EXPECT_FALSE(Exists(File("grande.bin")));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Entry()));
    const auto bytes = ReadFileBytes(logFile);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("ficou:     " + File("mudado.txt") + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Destruindo registros...\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("terminado: c\xC3\xB3" "digo 1\r\n"), std::string::npos) << text;
}

TEST_F(Removal, ABeforeRemovalReferenceTheLogLacksRemovesNothing) {
    TempFolder folder("zprevia");
    const std::string kept = folder / "guardado.txt";
    ASSERT_TRUE(WriteFileBytes(kept, {'g'}));
    zpkg::TGroupList groups;
    auto group = std::make_unique<zpkg::TZGrupo>();
    group->BaseFolder = folder.Path() + "\\";
    group->AddFolder("");
    group->FileLists[0]->AddFile("guardado.txt", 1, DosDateOf(kept));
    groups.push_back(std::move(group));
    for (const char* ref : {"0,1,0", "0,0,1", "x"}) {
        SCOPED_TRACE(ref);
        zpkg::TLogSource source;
        source.DisplayName = "Exemplo";
        source.PreRemovalRef = ref;
        source.Groups = &groups;
        auto bytes = zpkg::BuildUninstallLog(source);
        ASSERT_TRUE(bytes);
        const std::string logPath = folder / "Purgex.und";
        ASSERT_TRUE(WriteFileBytes(logPath, *bytes));
        TUninstaller run;
        ASSERT_TRUE(run.Run("\"" + WinePath(Args().at(2)) + "\" \"/f:" + logPath + "\""));
        run.Answer("Continuar?", Message(36, "Exemplo"), IDYES);
        run.Answer("Problemas", Message(6, ref), IDOK);
        EXPECT_EQ(run.WaitExit(), std::optional<DWORD>(1));
        EXPECT_TRUE(Exists(logPath));
        EXPECT_TRUE(Exists(kept));
    }
}

} // namespace
