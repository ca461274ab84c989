// What an installation leaves behind once its copy is complete: the
// registry values, the uninstall entry with the shared uninstaller and the
// log, the program group and its shortcuts, the start file, and the
// demonstration that removes itself again. Everything is driven through the
// installer's windows and checked from outside.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include "Catalogue.h"
#include "InstallerDriver.h"
#include "LinkFile.h"
#include "SystemState.h"
#include "UninstallLog.h"

namespace {

using namespace wintest;

const char* const kName = "Teste Registro";
const char* const kNewKey = "Software\\ZTesteMarca\\Novo";
const char* const kOldKey = "Software\\ZTesteExistente";

std::string Probe() { return WinePath(Args().at(3)); }

std::string Text(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string MessageText(unsigned number, const std::string& arg) {
    return zpkg::InstallerMessage(number, arg).Text;
}

// The package of these tests: a start program, a text in a subfolder, the
// uninstaller, one new key two levels deep with a value of each kind of
// data, one key that exists already, and three shortcuts.
std::string Manifest(const std::string& base, const std::string& extra = "") {
    return std::string("DisplayName=") + kName + "\nProgramGroup=ZTeste\\Grupo\nUninstaller=" +
           "{dist}/Purgex.exe\nStartFile=sonda.exe\n" + extra + "[Group]\nBaseFolder=" + base +
           "\nSource=stage\n"
           "[Registry]\nKey=HKCU\\" + kNewKey + "\nValue=Unidade|<HostDrive>\nValue=Pasta|<DstPath>\n"
           "Value=Dados|<DstPath>+dados\nValue=Execu\xC3\xA7\xC3\xB5" "es|<int>42\nValue=Ativo|<bol>true\n"
           "Value=Inativo|<bol>false\nValue=Editora|Marvolent\n"
           "Key=HKCU\\" + kOldKey + "\nValue=Instalado|sim\n"
           "[Shortcut]\nTarget=sonda.exe\nName=Sonda\nStartIn=yes\nDesktop=yes\n"
           "[Shortcut]\nTarget=docs\\leia.txt\nSubFolder=Documenta\xC3\xA7\xC3\xA3o\nName=Leia\n"
           "[Shortcut]\nTarget=Purgex.exe\nName=Desinstalar\n";
}

class Completion : public TInstallerTest {
protected:
    void SetUp() override {
        TInstallerTest::SetUp();
        CleanUp();
        // A key of another program that the package writes one value into.
        WriteString(HKEY_CURRENT_USER, kOldKey, "Outro", "valor");
        WriteString(HKEY_CURRENT_USER, std::string(kOldKey) + "\\Filho", "", "x");
    }
    void TearDown() override {
        CloseProbe();
        TInstallerTest::TearDown();
        CleanUp();
    }
    void CleanUp() {
        for (const char* name : {"Teste Registro", "Teste Registro 2", "Teste Registro 3"})
            DeleteKeyTree(HKEY_LOCAL_MACHINE, std::string(kUninstallRoot) + name);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Marvolent\\Purgexs");
        DeleteKeyTree(HKEY_CURRENT_USER, "Software\\ZTesteMarca");
        DeleteKeyTree(HKEY_CURRENT_USER, kOldKey);
        for (const char* copy : {"Purgex.exe", "Purgex0.exe", "Purgex1.exe"})
            DeleteFileW(uia::Wide(WindowsFolder() + "\\" + copy).c_str());
        RemoveTree(Programs() + "ZTeste");
        DeleteFileW(uia::Wide(Desktop() + "Sonda.lnk").c_str());
        DeleteFileW(uia::Wide(Desktop() + "Sonda1.lnk").c_str());
        // What a demonstration left in the temporary folder.
        const std::string temp = Temp();
        RemoveTree(temp + "docs");
        RemoveTree(temp + "dados");
        for (const char* f : {"sonda.exe", "Purgex.und", "Purgex.exe"}) DeleteFileW(uia::Wide(temp + f).c_str());
    }
    static std::string Temp() { return TempFolderPath(); }
    static std::string Programs() { return SpecialFolder(CSIDL_PROGRAMS) + "\\"; }
    static std::string Desktop() { return SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\"; }

    std::string Disc(const std::string& manifest) {
        auto probe = ReadFileBytes(Probe());
        const std::string disc =
            maker.Build(manifest, {{"sonda.exe", std::string(probe.begin(), probe.end())},
                                   {"docs\\leia.txt", "leia-me"},
                                   {"dados\\a.dat", "aaaa"}});
        EXPECT_FALSE(disc.empty()) << maker.LastOutput;
        return disc;
    }

    // Types the destination, presses "&Instalar" and answers the questions
    // up to the shortcut dialog, which it returns.
    HWND CopyTo(TInstaller& run, const std::string& destination, bool exists = false) {
        run.TypeDestination(destination);
        run.PressButton("&Instalar");
        if (exists) {
            run.Answer("Aten\xE7\xE3o", ExistingFolderText(destination), IDYES);
            // Every file again: "Sim até o fim".
            EXPECT_TRUE(run.AnswerOverwrite(4));
        } else {
            run.Answer("Aten\xE7\xE3o!", MissingFolderText(destination), IDYES);
        }
        run.Answer("Sucesso", SuccessText(kName), IDOK);
        return run.WaitFormWith("&Prosseguir");
    }
    static std::string GroupText(HWND dialog) {
        for (const auto& c : uia::Controls(dialog))
            if (c.ClassName == "Edit") return c.Text;
        return "(none)";
    }
    static void SetGroupText(HWND dialog, const std::string& text) {
        for (const auto& c : uia::Controls(dialog))
            if (c.ClassName == "Edit") SetWindowTextW(c.Hwnd, uia::Wide(text).c_str());
    }
    // The probe's window, once it runs.
    static HWND ProbeWindow(int timeoutMs = 15000) { return uia::WaitForWindow("Sonda", "ZSonda", 0, timeoutMs); }
    static void CloseProbe() {
        if (HWND w = FindWindowW(L"ZSonda", nullptr)) {
            PostMessageW(w, WM_CLOSE, 0, 0);
            uia::WaitForWindowGone(w, 5000);
        }
    }
    static zpkg::TLoadedLog Log(const std::string& path) {
        zpkg::TLoadedLog log;
        auto bytes = ReadFileBytes(path);
        EXPECT_TRUE(zpkg::ParseUninstallLog(bytes, log)) << path;
        return log;
    }
    // The user-mode and kernel time the process used so far, in milliseconds.
    static double CpuMs(DWORD pid) {
        HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
        if (!h) return -1;
        FILETIME created, exited, kernel, user;
        GetProcessTimes(h, &created, &exited, &kernel, &user);
        CloseHandle(h);
        auto ms = [](FILETIME t) { return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e4; };
        return ms(kernel) + ms(user);
    }

    // Installs the demonstration variant into the temporary folder it
    // proposes, with its shortcuts, and starts its program.
    bool StartDemonstration() {
        const std::string disc = Disc(Manifest("C:\\ZTeste\\Demo", "Demo=yes\n"));
        const std::string temp = Temp();
        if (!installer.Start(disc)) return false;
        EXPECT_EQ(installer.Destination(), temp);
        installer.PressButton("&Instalar");
        installer.Answer("Aten\xE7\xE3o", ExistingFolderText(temp.substr(0, temp.size() - 1)), IDYES);
        installer.Answer("Sucesso", SuccessText(kName), IDOK);
        HWND links = installer.WaitFormWith("&Prosseguir");
        if (!links) return false;
        installer.PressButton("&Prosseguir", links);
        return installer.Finish(true) && ProbeWindow() != nullptr;
    }

    TDiscMaker maker{"zcompl"};
};

TEST_F(Completion, AnInstallationIsRegisteredLoggedLinkedAndStartsItsStartFile) {
    const std::string disc = Disc(Manifest("C:\\ZTeste\\App"));
    ASSERT_TRUE(installer.Start(disc));
    HWND links = CopyTo(installer, "C:\\ZTeste\\App");
    ASSERT_TRUE(links);
    // The dialog proposes the package's group and lists what it will make.
    EXPECT_EQ(GroupText(links), "ZTeste\\Grupo");
    EXPECT_FALSE(IsWindowVisible(installer.Main()));
    // An empty name is refused and the proposal comes back.
    SetGroupText(links, "");
    installer.PressButton("&Prosseguir", links);
    installer.Answer("Problemas", MessageText(41, ""), IDOK);
    EXPECT_EQ(GroupText(links), "ZTeste\\Grupo");
    // A name already taken gives the next free one.
    WriteFileBytes(Desktop() + "Sonda.lnk", {'x'});
    installer.PressButton("&Prosseguir", links);
    ASSERT_TRUE(installer.Finish(false));
    EXPECT_EQ(installer.WaitExit(), std::optional<DWORD>(0));

    // Registry: every value with its kind and data.
    const std::string dest = "C:\\ZTeste\\App";
    const std::string drive = disc.substr(0, 2) + "\\";
    const std::vector<std::pair<std::string, TValue>> values = {
        {"Unidade", String(drive)},       {"Pasta", String(dest + "\\")}, {"Dados", String(dest + "\\dados")},
        {"Execu\xE7\xF5" "es", Dword(42)}, {"Ativo", Dword(1)},            {"Inativo", Dword(0)},
        {"Editora", String("Marvolent")}};
    for (const auto& [name, value] : values)
        EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kNewKey, name), std::optional<TValue>(value)) << name;
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kOldKey, "Instalado"), std::optional<TValue>(String("sim")));

    // The shared uninstaller and the entry that runs it with this log.
    const std::string shared = WindowsFolder() + "\\Purgex.exe";
    const std::string logPath = dest + "\\Purgex.und";
    EXPECT_TRUE(Exists(shared));
    EXPECT_FALSE(Exists(dest + "\\Purgex.exe"));
    const std::string versionKey = "Software\\Marvolent\\Purgexs\\1.2.0.6";
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, versionKey, "AppPath"), std::optional<TValue>(String(shared)));
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, versionKey, "AppsServed"), std::optional<TValue>(Dword(1)));
    const std::string entry = std::string(kUninstallRoot) + kName;
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, entry, "DisplayName"), std::optional<TValue>(String(kName)));
    const std::string command = "\"" + shared + "\" \"/f:" + logPath + "\"";
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, entry, "UninstallString"), std::optional<TValue>(String(command)));
    // What the list of programs and management tools read.
    SYSTEMTIME today{};
    GetLocalTime(&today);
    char date[16];
    snprintf(date, sizeof date, "%04d%02d%02d", today.wYear, today.wMonth, today.wDay);
    const std::int32_t totalBytes = Log(dest + "\\Purgex.und").Header.TotalBytes;
    const std::vector<std::pair<std::string, TValue>> shown = {
        {"QuietUninstallString", String(command + " /VERYSILENT")},
        {"InstallLocation", String(dest)},
        {"DisplayIcon", String(dest + "\\sonda.exe")},
        {"EstimatedSize", Dword(static_cast<DWORD>((totalBytes + 1023) / 1024))},
        {"InstallDate", String(date)},
        {"Publisher", String("Marvolent")},
        {"NoModify", Dword(1)},
        {"NoRepair", Dword(1)}};
    for (const auto& [name, value] : shown)
        EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, entry, name), std::optional<TValue>(value)) << name;

    // The log names everything, as empacotar reads it too.
    const zpkg::TLoadedLog log = Log(logPath);
    EXPECT_EQ(log.Header.FantaName, kName);
    EXPECT_EQ(log.Header.UninstallKey, kName);
    const std::string group = Programs() + "ZTeste\\Grupo\\";
    EXPECT_EQ(log.Header.GroupFolder, group);
    EXPECT_EQ(log.Header.GroupLevels, 2);
    EXPECT_EQ(log.KeySpecs, (std::vector<std::string>{"/1 \\Software\\ZTesteMarca\\Novo", "/1 \\Software\\ZTesteExistente"}));
    EXPECT_EQ(log.KeyLevels, (std::vector<int>{2, 0}));
    ASSERT_TRUE(log.LinkList);
    EXPECT_EQ(*log.LinkList, (std::vector<std::string>{group + "Sonda.lnk", group + "Documenta\xE7\xE3o\\Leia.lnk",
                                                       group + "Desinstalar.lnk", Desktop() + "Sonda1.lnk"}));
    ASSERT_EQ(log.Groups.size(), 1u);
    EXPECT_EQ(log.Groups[0]->BaseFolder, dest + "\\");
    EXPECT_EQ(log.Groups[0]->CreatedLevels, 1);
    for (const auto& list : log.Groups[0]->FileLists)
        for (const auto& file : list->Items) {
            EXPECT_EQ(file->Copied, 1) << file->Name;
            EXPECT_NE(file->FileDate, 0u) << file->Name;
        }
    TempFolder out("zdump");
    uia::TProcess dump;
    ASSERT_TRUE(dump.Start(WinePath(Args().at(0)), "dump-log \"" + logPath + "\"", "", out / "log.json"));
    EXPECT_EQ(dump.Wait(30000), std::optional<DWORD>(0));
    EXPECT_NE(Text(out / "log.json").find("\"GroupLevels\": 2"), std::string::npos) << Text(out / "log.json");

    // The shortcuts load as links and point where they should.
    const TLinkFields main = ReadLinkFile(group + "Sonda.lnk");
    EXPECT_TRUE(main.Loaded);
    EXPECT_EQ(main.Path, dest + "\\sonda.exe");
    EXPECT_EQ(main.WorkingFolder, dest);
    EXPECT_EQ(main.Description, "Sonda");
    const TLinkFields readme = ReadLinkFile(group + "Documenta\xE7\xE3o\\Leia.lnk");
    EXPECT_EQ(readme.Path, dest + "\\docs\\leia.txt");
    EXPECT_EQ(readme.Arguments, "");
    const TLinkFields remove = ReadLinkFile(group + "Desinstalar.lnk");
    EXPECT_EQ(remove.Path, shared);
    EXPECT_EQ(remove.Arguments, "\"/f:" + logPath + "\"");
    const TLinkFields desktop = ReadLinkFile(Desktop() + "Sonda1.lnk");
    EXPECT_EQ(desktop.Path, dest + "\\sonda.exe");
    EXPECT_EQ(desktop.Arguments, "");
    EXPECT_EQ(desktop.Description, "Sonda1");
    // The start file was left unchecked: nothing ran.
    EXPECT_FALSE(Exists("C:\\ZTeste\\sonda.txt"));
}

TEST_F(Completion, SecondInstallationsShareTheUninstallerAndNumberTheirEntries) {
    const std::string disc = Disc(Manifest("C:\\ZTeste\\App"));
    const std::string versionKey = "Software\\Marvolent\\Purgexs\\1.2.0.6";
    const std::string shared = WindowsFolder() + "\\Purgex.exe";
    {
        ASSERT_TRUE(installer.Start(disc));
        HWND links = CopyTo(installer, "C:\\ZTeste\\App");
        ASSERT_TRUE(links);
        installer.PressButton("&Prosseguir", links);
        // The start file runs and the installer ends while it runs.
        ASSERT_TRUE(installer.Finish(true));
        EXPECT_EQ(installer.WaitExit(), std::optional<DWORD>(0));
        ASSERT_TRUE(ProbeWindow());
        const std::string note = Text("C:\\ZTeste\\sonda.txt");
        EXPECT_NE(note.find("\nC:\\ZTeste\\App\n\"C:\\ZTeste\\App\\sonda.exe\" \n"), std::string::npos) << note;
        CloseProbe();
    }
    {
        // The same name again, into the same folder: No to message 30 keeps
        // the earlier installation; this one gets "name 2" and its own log.
        TInstaller second;
        ASSERT_TRUE(second.Launch(disc));
        second.Answer("Registro id\xEAntico encontrado", MessageText(30, kName), IDNO);
        ASSERT_TRUE(second.WaitMain());
        HWND links = CopyTo(second, "C:\\ZTeste\\App", true);
        ASSERT_TRUE(links);
        second.PressButton("&Prosseguir", links);
        ASSERT_TRUE(second.Finish(false));
        second.WaitExit();
        const std::string entry2 = std::string(kUninstallRoot) + kName + " 2";
        EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, entry2, "UninstallString"),
                  std::optional<TValue>(String("\"" + shared + "\" \"/f:C:\\ZTeste\\App\\Purgex1.und\"")));
        EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, versionKey, "AppsServed"), std::optional<TValue>(Dword(2)));
        // The package's own copy stays where it was installed.
        EXPECT_TRUE(Exists("C:\\ZTeste\\App\\Purgex.exe"));
        EXPECT_EQ(Log("C:\\ZTeste\\App\\Purgex1.und").Header.UninstallKey, std::string(kName) + " 2");
        EXPECT_TRUE(Exists("C:\\ZTeste\\App\\Purgex.und"));
    }
    {
        // A shared copy whose file is gone: a fresh copy, numbered since a
        // file of the plain name is in the way, counted from 1 again.
        WriteString(HKEY_LOCAL_MACHINE, versionKey, "AppPath", WindowsFolder() + "\\Sumiu.exe");
        TInstaller third;
        ASSERT_TRUE(third.Launch(disc));
        third.Answer("Registro id\xEAntico encontrado", MessageText(30, kName), IDCANCEL);
        ASSERT_TRUE(third.WaitMain());
        HWND links = CopyTo(third, "C:\\ZTeste\\Outra");
        ASSERT_TRUE(links);
        third.PressButton("&Prosseguir", links);
        ASSERT_TRUE(third.Finish(false));
        third.WaitExit();
        const std::string fresh = WindowsFolder() + "\\Purgex0.exe";
        EXPECT_TRUE(Exists(fresh));
        EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, versionKey, "AppPath"), std::optional<TValue>(String(fresh)));
        EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, versionKey, "AppsServed"), std::optional<TValue>(Dword(1)));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallRoot) + kName + " 3"));
    }
}

TEST_F(Completion, YesToAnEarlierInstallationRunsItsUninstallerAndWaits) {
    const std::string disc = Disc(Manifest("C:\\ZTeste\\App"));
    // An earlier installation whose uninstaller is the probe.
    const std::string command = "\"" + Probe() + "\" \"/f:C:\\ZTeste\\velho.und\"";
    WriteString(HKEY_LOCAL_MACHINE, std::string(kUninstallRoot) + kName, "UninstallString", command);
    uia::TProcess process;
    ASSERT_TRUE(process.Start(disc + "\\Instalar.exe"));
    HWND box = uia::WaitForWindow("Registro id\xEAntico encontrado", "#32770", process.Pid(), 15000);
    ASSERT_TRUE(box);
    auto read = uia::ReadMessageBox(box);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Text, MessageText(30, kName));
    uia::PressMessageBoxButton(*read, IDYES);
    ASSERT_TRUE(ProbeWindow());
    const std::string note = Text("C:\\ZTeste\\sonda.txt");
    EXPECT_NE(note.find("\n" + command + " \n"), std::string::npos) << note;
    // The installer waits for it, its window not shown yet, without keeping
    // a processor busy.
    const double before = CpuMs(process.Pid());
    Sleep(2000);
    const double used = CpuMs(process.Pid()) - before;
    EXPECT_LT(used, 400.0);
    EXPECT_FALSE(uia::WaitForWindow("Instalador - Marvolent", "ZFormWindow", process.Pid(), 300));
    CloseProbe();
    EXPECT_TRUE(uia::WaitForWindow("Instalador - Marvolent", "ZFormWindow", process.Pid(), 15000));
    process.Kill();
}

TEST_F(Completion, CancelledShortcutDialogAndAMissingStartFile) {
    const std::string disc = Disc(Manifest("C:\\ZTeste\\App"));
    ASSERT_TRUE(installer.Start(disc));
    HWND links = CopyTo(installer, "C:\\ZTeste\\App");
    ASSERT_TRUE(links);
    // The system's folder browser, cancelled, puts the proposal back.
    SetGroupText(links, "Outro");
    installer.PressButton("P&rocurar", links);
    HWND browser = nullptr;
    for (int i = 0; i < 200 && !browser; ++i, Sleep(50))
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == installer.Pid() && IsWindowVisible(w) && uia::ClassOf(w) == "#32770") browser = w;
        }
    ASSERT_TRUE(browser);
    PostMessageW(browser, WM_COMMAND, IDCANCEL, 0);
    uia::WaitForWindowGone(browser, 5000);
    EXPECT_EQ(GroupText(links), "ZTeste\\Grupo");
    // Cancel with the desktop box checked: only the desktop shortcut is
    // offered; No shows the dialog again with the proposal back.
    SetGroupText(links, "Outro");
    installer.PressButton("&Cancelar", links);
    installer.Answer("Aten\xE7\xE3o", MessageText(9, ""), IDNO);
    links = installer.WaitFormWith("&Prosseguir");
    ASSERT_TRUE(links);
    EXPECT_EQ(GroupText(links), "ZTeste\\Grupo");
    installer.PressButton("&Cancelar", links);
    installer.Answer("Aten\xE7\xE3o", MessageText(9, ""), IDYES);
    // The start file is taken away before "&Finalizar": message 19 names
    // it and the installer stays.
    HWND final = installer.WaitFinal();
    ASSERT_TRUE(final);
    DeleteFileW(L"C:\\ZTeste\\App\\sonda.exe");
    installer.PressButton("&Finalizar", final);
    installer.Answer("Problemas", MessageText(19, "C:\\ZTeste\\App\\sonda.exe"), IDOK);
    EXPECT_FALSE(installer.WaitExit(1000));
    EXPECT_TRUE(IsWindowVisible(installer.Main()));
    EXPECT_FALSE(Exists(Programs() + "ZTeste"));
    EXPECT_TRUE(Exists(Desktop() + "Sonda.lnk"));
    const zpkg::TLoadedLog log = Log("C:\\ZTeste\\App\\Purgex.und");
    EXPECT_EQ(log.Header.GroupFolder, "");
    EXPECT_EQ(log.LinkList, std::optional<std::vector<std::string>>({Desktop() + "Sonda.lnk"}));
    installer.PressButton("&Cancelar");
    EXPECT_EQ(installer.WaitExit(), std::optional<DWORD>(0));
}

TEST_F(Completion, ADemonstrationWaitsForItsProgramAndRemovesWhatItMade) {
    const std::string temp = Temp();
    ASSERT_TRUE(StartDemonstration());
    EXPECT_TRUE(Exists(temp + "sonda.exe"));
    // The installer waits without keeping a processor busy, its window usable.
    const double before = CpuMs(installer.Pid());
    Sleep(3000);
    EXPECT_LT(CpuMs(installer.Pid()) - before, 600.0);
    EXPECT_TRUE(IsWindowVisible(installer.Main()));
    // Closing it now asks first; No keeps it waiting.
    PostMessageW(installer.Main(), WM_CLOSE, 0, 0);
    installer.Answer("Continuar?", MessageText(34, ""), IDNO);
    EXPECT_FALSE(installer.WaitExit(500));
    // The program ends: the installer offers to delete; Cancel keeps it
    // open, and a later close asks again.
    CloseProbe();
    installer.Answer("Apagar arquivos", MessageText(35, kName), IDCANCEL);
    EXPECT_FALSE(installer.WaitExit(500));
    PostMessageW(installer.Main(), WM_CLOSE, 0, 0);
    installer.Answer("Apagar arquivos", MessageText(35, kName), IDYES);
    EXPECT_EQ(installer.WaitExit(), std::optional<DWORD>(0));
    // Everything this run made is gone, with no summary shown ...
    EXPECT_FALSE(Exists(temp + "sonda.exe"));
    EXPECT_FALSE(Exists(temp + "docs"));
    EXPECT_FALSE(Exists(temp + "Purgex.und"));
    EXPECT_FALSE(Exists(Programs() + "ZTeste"));
    EXPECT_FALSE(Exists(Desktop() + "Sonda.lnk"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\ZTesteMarca"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallRoot) + kName));
    // ... while the key that was there before keeps its values and subkey.
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kOldKey, "Outro"), std::optional<TValue>(String("valor")));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string(kOldKey) + "\\Filho"));
}

TEST_F(Completion, ClosingWhileTheDemonstrationRunsKeepsItsFiles) {
    const std::string temp = Temp();
    ASSERT_TRUE(StartDemonstration());
    PostMessageW(installer.Main(), WM_CLOSE, 0, 0);
    installer.Answer("Continuar?", MessageText(34, ""), IDYES);
    EXPECT_EQ(installer.WaitExit(), std::optional<DWORD>(0));
    EXPECT_TRUE(ProbeWindow(1000));
    EXPECT_TRUE(Exists(temp + "sonda.exe"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallRoot) + kName));
}

} // namespace
