// A folder of real programs made into a disc with the author's two commands,
// "Empacotar.exe scan" and "Empacotar.exe build", checked with "verify", and
// installed unattended: the files in the destination, a shortcut for every
// program and for the uninstaller in the program group, and the quiet
// removal leaving nothing behind.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "InstallerDriver.h"
#include "LinkFile.h"
#include "PackageFormat.h"
#include "SystemState.h"

namespace {

using namespace wintest;

// Code page 1252 for the system, UTF-8 as the tool prints it.
const std::string kName = "Varredura A\xE7\xE3o";
const std::string kNameUtf8 = "Varredura A\xC3\xA7\xC3\xA3o";
const std::string kBase = "C:\\ZTeste\\Varrido";
const std::string kSubfolder = "Documenta\xE7\xE3o";

// The test's arguments: start_probe.exe, Lumisetter.exe, Exemplo.exe, staged
// under names of our own (here in the order of their names).
const std::vector<std::pair<std::size_t, std::string>> kPrograms = {
    {4, "Configurar Tela"}, {5, "exemplo"}, {3, "Sonda"}};

std::string Group() { return SpecialFolder(CSIDL_PROGRAMS) + "\\" + kName; }

class ScannedDisc : public TInstallerTest {
protected:
    void SetUp() override {
        TInstallerTest::SetUp();
        CleanUp();
        // The tool finds the installer and the uninstaller beside itself ({dist}).
        const char* tools[] = {"Empacotar.exe", "Instalar.exe", "Purgex.exe"};
        for (std::size_t i = 0; i < 3; ++i)
            ASSERT_TRUE(CopyFileW(uia::Wide(WinePath(Args().at(i))).c_str(), uia::Wide(dist_ / tools[i]).c_str(),
                                  FALSE))
                << tools[i];
        // The staged folder: three programs under names of our own, a readme
        // and a subfolder.
        const std::string app = work_ / "app";
        ASSERT_TRUE(CreateDirectoryW(uia::Wide(app).c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(uia::Wide(app + "\\" + kSubfolder).c_str(), nullptr));
        for (const auto& [arg, name] : kPrograms)
            ASSERT_TRUE(CopyFileW(uia::Wide(WinePath(Args().at(arg))).c_str(),
                                  uia::Wide(app + "\\" + name + ".exe").c_str(), FALSE))
                << name;
        ASSERT_TRUE(WriteFileBytes(app + "\\Leia-me.txt", {'l', 'e', 'i', 'a'}));
        ASSERT_TRUE(WriteFileBytes(app + "\\" + kSubfolder + "\\guia.txt", {'g', 'u', 'i', 'a', '!'}));
    }
    void TearDown() override {
        TInstallerTest::TearDown();
        CleanUp();
    }
    void CleanUp() {
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallRoot + kName);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Marvolent\\Purgexs");
        DeleteValue(HKEY_LOCAL_MACHINE, kRunOnce, "ConfirmDeletion");
        DeleteFileW(uia::Wide(WindowsFolder() + "\\Purgex.exe").c_str());
        RemoveTree(Group());
    }

    // Runs Empacotar.exe in the work folder, its output into `outputFile`.
    DWORD Empacotar(const std::string& args, const std::string& outputFile, std::string& output) {
        uia::TProcess p;
        EXPECT_TRUE(p.Start(dist_ / "Empacotar.exe", args, work_.Path(), outputFile));
        const auto code = p.Wait(60000);
        if (!code) p.Kill();
        const auto bytes = ReadFileBytes(outputFile);
        output.assign(bytes.begin(), bytes.end());
        return code.value_or(999);
    }

    std::uint64_t SizeOf(const std::string& path) { return ReadFileBytes(path).size(); }

    TempFolder dist_{"zvarre-dist"};
    TempFolder work_{"zvarre"};
};

TEST_F(ScannedDisc, ScannedBuiltVerifiedInstalledAndRemoved) {
    std::string manifest;
    ASSERT_EQ(Empacotar("scan app --name \"" + kName + "\" --base " + kBase, work_ / "app.manifest", manifest), 0u)
        << manifest;
    // A shortcut for each program in the order of their names, then the uninstaller's.
    std::size_t at = 0;
    for (const auto& [arg, name] : kPrograms) {
        at = manifest.find("[Shortcut]\nTarget=" + name + ".exe\nName=" + name + "\n", at);
        ASSERT_NE(at, std::string::npos) << name << "\n" << manifest;
    }
    EXPECT_NE(manifest.find("[Shortcut]\nTarget=Purgex.exe\nName=Desinstalar " + kNameUtf8 + "\n", at),
              std::string::npos)
        << manifest;

    std::string output;
    ASSERT_EQ(Empacotar("build app.manifest disco --strict", work_ / "build.txt", output), 0u) << output;
    const std::string disc = work_ / "disco";
    zpkg::TDescription d;
    std::string error;
    ASSERT_TRUE(zpkg::ParseDescription(ReadFileBytes(disc + "\\Instalar.exe"), d, error)) << error;
    EXPECT_EQ(d.DisplayName, kName);
    ASSERT_EQ(d.Groups.size(), 1u);
    EXPECT_EQ(d.Groups[0].BaseFolder, kBase);

    std::uint64_t bytes = SizeOf(dist_ / "Purgex.exe") + 4 + 5;
    for (const auto& [arg, name] : kPrograms) bytes += SizeOf(WinePath(Args().at(arg)));
    ASSERT_EQ(Empacotar("verify disco", work_ / "verify.txt", output), 0u) << output;
    EXPECT_EQ(output, "disc disco verified: 6 files, " + std::to_string(bytes) + " bytes\n");

    const std::string destination = "C:\\ZTeste\\Instalado";
    const TWatchedRun install =
        RunWatched("\"" + disc + "\\Instalar.exe\" /VERYSILENT \"/DIR=" + destination + "\"");
    ASSERT_TRUE(install.Code) << "the installer did not end";
    EXPECT_EQ(*install.Code, 0u);
    EXPECT_EQ(install.MostWindows, 0);
    for (const auto& [arg, name] : kPrograms)
        EXPECT_EQ(ReadFileBytes(destination + "\\" + name + ".exe"), ReadFileBytes(WinePath(Args().at(arg)))) << name;
    EXPECT_EQ(Content(destination + "\\Leia-me.txt"), "leia");
    EXPECT_EQ(Content(destination + "\\" + kSubfolder + "\\guia.txt"), "guia!");
    EXPECT_TRUE(Exists(destination + "\\Purgex.und"));
    for (const auto& [arg, name] : kPrograms) {
        const TLinkFields link = ReadLinkFile(Group() + "\\" + name + ".lnk");
        EXPECT_TRUE(link.Loaded) << name;
        EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, link.Path.c_str(), -1,
                                 (destination + "\\" + name + ".exe").c_str(), -1),
                  CSTR_EQUAL)
            << link.Path;
    }
    EXPECT_TRUE(ReadLinkFile(Group() + "\\Desinstalar " + kName + ".lnk").Loaded);

    // A disc changed after the build: every difference, and the exit code 1.
    SYSTEMTIME later{2021, 6, 3, 2, 15, 13, 20, 0};
    FILETIME when{};
    SystemTimeToFileTime(&later, &when);
    HANDLE h = CreateFileW(uia::Wide(disc + "\\Leia-me.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, nullptr, nullptr, &when);
    CloseHandle(h);
    ASSERT_TRUE(DeleteFileW(uia::Wide(disc + "\\" + kSubfolder + "\\guia.txt").c_str()));
    EXPECT_EQ(Empacotar("verify disco", work_ / "verify.txt", output), 1u);
    EXPECT_NE(output.find("date differs: Leia-me.txt (description "), std::string::npos) << output;
    EXPECT_NE(output.find("missing: Documenta\xC3\xA7\xC3\xA3o\\guia.txt\n"), std::string::npos) << output;
    EXPECT_NE(output.find("disc disco differs from its description: 2 differences\n"), std::string::npos) << output;

    const auto quiet = ReadValue(HKEY_LOCAL_MACHINE, kUninstallRoot + kName, "QuietUninstallString");
    ASSERT_TRUE(quiet);
    const TWatchedRun removal = RunWatched(quiet->Text);
    ASSERT_TRUE(removal.Code) << "the uninstaller did not end";
    EXPECT_EQ(*removal.Code, 0u);
    EXPECT_EQ(removal.MostWindows, 0);
    EXPECT_FALSE(Exists(destination));
    EXPECT_FALSE(Exists(Group()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallRoot + kName));
}

} // namespace
