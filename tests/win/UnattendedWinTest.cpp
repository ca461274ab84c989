// Unattended installations and removals as administrators run them from
// scripts: "/SILENT" and "/VERYSILENT" with their default answers, "/DIR",
// "/GROUP", "/NOICONS", "/NODESKTOP", "/RUN", "/LOG" and the exit codes,
// watched from outside: nothing waits for a person and no window is left.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "InstallerDriver.h"
#include "SystemState.h"

namespace {

using namespace wintest;

const char* const kName = "Teste Silencioso";

std::string Programs() { return SpecialFolder(CSIDL_PROGRAMS) + "\\"; }
std::string Desktop() { return SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\"; }
std::string Entry(const std::string& name = kName) { return std::string(kUninstallRoot) + name; }

std::string Text(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class Unattended : public TInstallerTest {
protected:
    void SetUp() override {
        TInstallerTest::SetUp();
        CleanUp();
        auto probe = ReadFileBytes(WinePath(Args().at(3)));
        disc = maker.Build(std::string("DisplayName=") + kName +
                               "\nProgramGroup=ZTeste\\Grupo\nUninstaller={dist}/Purgex.exe\nStartFile=sonda.exe\n"
                               "[Group]\nBaseFolder=C:\\ZTeste\\Padrao\nSource=stage\n"
                               "[Registry]\nKey=HKCU\\Software\\ZTesteMarca\\Novo\nValue=Editora|Marvolent\n"
                               "[Shortcut]\nTarget=sonda.exe\nName=Sonda\nDesktop=yes\n"
                               "[Shortcut]\nTarget=Purgex.exe\nName=Desinstalar\n",
                           {{"sonda.exe", std::string(probe.begin(), probe.end())},
                            {"leia.txt", "leia"},
                            {"dados\\a.dat", "aaaa"}});
        ASSERT_FALSE(disc.empty()) << maker.LastOutput;
    }
    void TearDown() override {
        if (HWND w = FindWindowW(L"ZSonda", nullptr)) PostMessageW(w, WM_CLOSE, 0, 0);
        TInstallerTest::TearDown();
        CleanUp();
    }
    void CleanUp() {
        for (const std::string& name : {std::string(kName), std::string(kName) + " 2"})
            DeleteKeyTree(HKEY_LOCAL_MACHINE, Entry(name));
        DeleteKeyTree(HKEY_CURRENT_USER, "Software\\ZTesteMarca");
        DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Marvolent\\Purgexs");
        DeleteValue(HKEY_LOCAL_MACHINE, kRunOnce, "ConfirmDeletion");
        DeleteFileW(uia::Wide(WindowsFolder() + "\\Purgex.exe").c_str());
        RemoveTree(Programs() + "ZTeste");
        DeleteFileW(uia::Wide(Desktop() + "Sonda.lnk").c_str());
    }
    TWatchedRun Install(const std::string& switches) {
        return RunWatched("\"" + disc + "\\Instalar.exe\" " + switches);
    }

    TDiscMaker maker{"zsilencio"};
    std::string disc;
};

TEST_F(Unattended, VerySilentInstallsWithTheDefaultsAndTheQuietCommandRemovesIt) {
    const std::string log = "C:\\ZTeste\\instala\xE7\xE3o.log";
    const TWatchedRun run = Install("/VERYSILENT \"/DIR=C:\\ZTeste\\Novo\\App\" \"/LOG=" + log + "\"");
    ASSERT_TRUE(run.Code) << "the installer did not end";
    EXPECT_EQ(*run.Code, 0u);
    EXPECT_EQ(run.MostWindows, 0) << "a window was shown";
    // The folder was made (message 12 answered Yes), the group proposed by
    // the package and the desktop shortcut made, the start file not run.
    for (const char* file : {"sonda.exe", "leia.txt", "dados\\a.dat", "Purgex.und"})
        EXPECT_TRUE(Exists(std::string("C:\\ZTeste\\Novo\\App\\") + file)) << file;
    EXPECT_TRUE(Exists(Programs() + "ZTeste\\Grupo\\Sonda.lnk"));
    EXPECT_TRUE(Exists(Desktop() + "Sonda.lnk"));
    EXPECT_FALSE(Exists("C:\\ZTeste\\sonda.txt"));
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, "Software\\ZTesteMarca\\Novo", "Editora"),
              std::optional<TValue>(String("Marvolent")));
    // Every action, in UTF-8, line by line.
    const std::string text = Text(log);
    for (const std::string& line :
         {std::string("pasta criada: C:\\ZTeste\\Novo\r\n"), std::string("copiado: C:\\ZTeste\\Novo\\App\\sonda.exe\r\n"),
          "atalho: " + Programs() + "ZTeste\\Grupo\\Sonda.lnk\r\n",
          std::string("registro: /1 \\Software\\ZTesteMarca\\Novo (n\xC3\xADveis criados: 2)\r\n"),
          std::string("entrada de desinstala\xC3\xA7\xC3\xA3o: ") + kName, std::string("instala\xC3\xA7\xC3\xA3o completa\r\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    const auto quiet = ReadValue(HKEY_LOCAL_MACHINE, Entry(), "QuietUninstallString");
    ASSERT_TRUE(quiet);
    const TWatchedRun removal = RunWatched(quiet->Text);
    ASSERT_TRUE(removal.Code);
    EXPECT_EQ(*removal.Code, 0u);
    EXPECT_EQ(removal.MostWindows, 0);
    EXPECT_FALSE(Exists("C:\\ZTeste\\Novo"));
    EXPECT_FALSE(Exists(Programs() + "ZTeste"));
    EXPECT_FALSE(Exists(Desktop() + "Sonda.lnk"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Entry()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\ZTesteMarca"));
}

TEST_F(Unattended, SilentGoesOnOverAnEarlierInstallationWithTheSwitchesChoices) {
    // An earlier version of one file, and an entry of the same name.
    CreateDirectoryW(L"C:\\ZTeste\\App", nullptr);
    ASSERT_TRUE(WriteFileBytes("C:\\ZTeste\\App\\leia.txt", {'v', 'e', 'l', 'h', 'o'}));
    WriteString(HKEY_LOCAL_MACHINE, Entry(), "UninstallString", "\"C:\\ZTeste\\nada.exe\"");
    const TWatchedRun run = Install("/SILENT /DIR=C:\\ZTeste\\App /GROUP=ZTeste\\Outro /NODESKTOP /RUN");
    ASSERT_TRUE(run.Code) << "the installer did not end";
    EXPECT_EQ(*run.Code, 0u);
    // Message 5 went on, the overwrite prompt took "Sim", message 30 took No.
    EXPECT_EQ(Text("C:\\ZTeste\\App\\leia.txt"), "leia");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, Entry(std::string(kName) + " 2")));
    EXPECT_TRUE(Exists(Programs() + "ZTeste\\Outro\\Sonda.lnk"));
    EXPECT_FALSE(Exists(Programs() + "ZTeste\\Grupo"));
    EXPECT_FALSE(Exists(Desktop() + "Sonda.lnk"));
    // "/RUN": the start file was started, and nobody waited for it.
    EXPECT_TRUE(uia::WaitForWindow("Sonda", "ZSonda", 0, 15000));
}

TEST_F(Unattended, FailuresEndWithTheirCodeAndLeaveNothingOfTheRun) {
    // A level that cannot be made: refused, code 3, nothing made.
    TWatchedRun run = Install("/VERYSILENT \"/DIR=C:\\ZTeste\\Um\\Tr|s\"");
    ASSERT_TRUE(run.Code);
    EXPECT_EQ(*run.Code, 3u);
    EXPECT_EQ(run.MostWindows, 0);
    EXPECT_FALSE(Exists("C:\\ZTeste\\Um"));

    // A folder in the way of a file: the copy fails, code 5, the run's files go.
    CreateDirectoryW(L"C:\\ZTeste\\Dois", nullptr);
    CreateDirectoryW(L"C:\\ZTeste\\Dois\\dados", nullptr);
    CreateDirectoryW(L"C:\\ZTeste\\Dois\\dados\\a.dat", nullptr);
    run = Install("/VERYSILENT /DIR=C:\\ZTeste\\Dois /LOG=C:\\ZTeste\\dois.log");
    ASSERT_TRUE(run.Code);
    EXPECT_EQ(*run.Code, 5u);
    EXPECT_EQ(run.MostWindows, 0);
    EXPECT_FALSE(Exists("C:\\ZTeste\\Dois\\leia.txt"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Entry()));
    EXPECT_NE(Text("C:\\ZTeste\\dois.log").find("falha 15: "), std::string::npos) << Text("C:\\ZTeste\\dois.log");

    // "/SILENT" tells the failure, and still ends with its code.
    TUninstaller shown;  // any program started from a command line
    ASSERT_TRUE(shown.Run("\"" + disc + "\\Instalar.exe\" /SILENT \"/DIR=C:\\ZTeste\\Um\\Tr|s\""));
    shown.Answer("Problemas",
                 "A pasta \"C:\\ZTeste\\Um\\Tr|s\"\n\rn\xE3o pode ser criada.\n\rVerifique se a sintaxe est\xE1 correta.",
                 IDOK);
    EXPECT_EQ(shown.WaitExit(), std::optional<DWORD>(3));

    // "/NOICONS": no program group; the desktop shortcut is still made.
    run = Install("/VERYSILENT /NOICONS /DIR=C:\\ZTeste\\Tres");
    ASSERT_TRUE(run.Code);
    EXPECT_EQ(*run.Code, 0u);
    EXPECT_FALSE(Exists(Programs() + "ZTeste"));
    EXPECT_TRUE(Exists(Desktop() + "Sonda.lnk"));
}

} // namespace
