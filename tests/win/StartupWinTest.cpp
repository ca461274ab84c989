// The installer and the uninstaller started as a person starts them: a bare
// or damaged installer shows message 6 naming itself and ends; the uninstaller
// checks its command line and its log.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>

#include "ByteWriter.h"
#include "PackageFormat.h"
#include "SystemState.h"
#include "UninstallLog.h"
#include "Uia.h"
#include "WinTestUtil.h"

namespace {

// The runner passes the installer's path as the first test argument and the uninstaller's as the
// second; at() throws when either is missing.
std::string Installer() { return wintest::WinePath(wintest::Args().at(0)); }
std::string Uninstaller() { return wintest::WinePath(wintest::Args().at(1)); }

// Starts the program and expects one message box with this caption and text;
// presses OK and expects the program to end with `exitCode`.
void ExpectBoxThenEnd(const std::string& program, const std::string& args, const std::string& caption,
                      const std::string& text, DWORD exitCode) {
    uia::TProcess p;
    ASSERT_TRUE(p.Start(program, args));
    // A message box is found by the standard dialog class #32770, its caption and the started
    // process's id, waiting up to 15 seconds; a failed ASSERT returns from this helper only, so
    // the calling test goes on.
    HWND hwnd = uia::WaitForWindow(caption, "#32770", p.Pid(), 15000);
    ASSERT_NE(hwnd, nullptr) << "no box \"" << caption << "\"";
    auto box = uia::ReadMessageBox(hwnd);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text, text);
    // OK must be the box's only button, so a box that asks a question fails here.
    EXPECT_EQ(box->ButtonIds, std::vector<int>{IDOK});
    uia::PressMessageBoxButton(*box, IDOK);
    // Empty when the program has not ended within 15 seconds after OK was pressed.
    auto code = p.Wait(15000);
    ASSERT_TRUE(code) << "the program did not end";
    EXPECT_EQ(*code, exitCode);
}

// The text of message 6 for a path: the path in quotes, then the two characters \n\r before the
// rest, exactly as the programs show it.
std::string Message6(const std::string& path) {
    return "O arquivo \"" + path + "\"\n\rapresentou problemas.";
}

// One group installing "leia.txt" (and `extra`, 3 bytes each) into
// <Arquiv>+Marvolent\`name`.
std::vector<unsigned char> SmallDescription(std::int64_t imageSize, const std::string& name = "Exemplo",
                                            const std::vector<std::string>& extra = {}) {
    zpkg::TDescription d;
    d.DisplayName = name;
    d.GroupName = "nono";
    zpkg::TRawGroup g;
    g.BaseFolder = "<Arquiv>+Marvolent\\" + name;
    g.Folders.push_back({"", {{"leia.txt", 3, 0x5A8C6000}}});
    for (const auto& file : extra) g.Folders[0].Files.push_back({file, 3, 0x5A8C6000});
    // Three bytes per file: leia.txt alone gives 3, with one extra name 6.
    d.RequiredBytes = 3 * static_cast<std::int32_t>(g.Folders[0].Files.size());
    d.Groups.push_back(g);
    std::string error;
    // The description is built for an image of imageSize bytes; a failed build gives an empty
    // vector, which every caller asserts against.
    auto bytes = zpkg::BuildDescription(d, imageSize, error);
    return bytes ? *bytes : std::vector<unsigned char>{};
}

// Both programs ask for administrator rights and the version 6 common controls.
TEST(StartupWin, ProgramManifests) {
    for (const std::string& program : {Installer(), Uninstaller()}) {
        SCOPED_TRACE(program);
        // Loaded as a data file, so the program's resources can be read without running any of its
        // code.
        HMODULE image = LoadLibraryExW(uia::Wide(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(image, nullptr);
        // Resource type 24 is RT_MANIFEST, and id 1 is the manifest Windows applies when the
        // program starts.
        HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(found, nullptr);
        const char* text = static_cast<const char*>(LockResource(LoadResource(image, found)));
        // The manifest need not end in a null, so its length comes from SizeofResource.
        const std::string manifest(text, SizeofResource(image, found));
        EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
        EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
        FreeLibrary(image);
    }
}

TEST(StartupWin, BareInstallerShowsMessage6NamingItself) {
    ExpectBoxThenEnd(Installer(), "", "Problemas", Message6(Installer()), 1);
}

TEST(StartupWin, InstallerReadsItsDescriptionOrRefusesADamagedOne) {
    wintest::TempFolder folder("zstartup");
    const auto image = wintest::ReadFileBytes(Installer());
    ASSERT_FALSE(image.empty());
    // Built for this image's size because the description is appended right after the image's last
    // byte below.
    const auto description = SmallDescription(static_cast<std::int64_t>(image.size()));
    ASSERT_FALSE(description.empty());

    std::vector<unsigned char> disc = image;
    disc.insert(disc.end(), description.begin(), description.end());
    const std::string good = folder / "Instalar.exe";
    ASSERT_TRUE(wintest::WriteFileBytes(good, disc));
    {
        // A sound description: the main window shows the package.
        uia::TProcess p;
        ASSERT_TRUE(p.Start(good));
        HWND main = uia::WaitForWindow("Instalador - Marvolent", "ZFormWindow", p.Pid(), 15000);
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(uia::FindControl(main, "Static", "Quero instalar \" Exemplo\""));
        auto cancel = uia::FindControl(main, "Button", "&Cancelar");
        ASSERT_TRUE(cancel);
        uia::Press(cancel->Hwnd);
        auto code = p.Wait(15000);
        // A program that did not end is killed so it does not outlive the test; the ASSERT then
        // fails it.
        if (!code) p.Kill();
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 0u);
    }

    // Cut inside the description, and a flipped records-end field.
    std::vector<unsigned char> cut(disc.begin(), disc.end() - 9);
    const std::string cutPath = folder / "Cortado.exe";
    ASSERT_TRUE(wintest::WriteFileBytes(cutPath, cut));
    ExpectBoxThenEnd(cutPath, "", "Problemas", Message6(cutPath), 1);

    std::vector<unsigned char> flipped = disc;
    // Index image.size() is the first byte after the image, which is the description's first byte.
    flipped[image.size()] ^= 0x01;
    const std::string flippedPath = folder / "Danificado.exe";
    ASSERT_TRUE(wintest::WriteFileBytes(flippedPath, flipped));
    ExpectBoxThenEnd(flippedPath, "", "Problemas", Message6(flippedPath), 1);
}

// The names of the files directly in a folder.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // Only the folder's direct entries, in the order the search returns them, without . and ..; a
    // folder that cannot be searched gives an empty list, so callers sort before comparing.
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

TEST(StartupWin, InstallerRefusesADeviceNameInItsDescription) {
    // A file the disc would copy as "aux.txt" opens the AUX device on Windows:
    // the description is refused like a damaged one, before anything is made.
    wintest::TempFolder folder("zdevice");
    const auto image = wintest::ReadFileBytes(Installer());
    ASSERT_FALSE(image.empty());
    const auto description =
        SmallDescription(static_cast<std::int64_t>(image.size()), "ExemploDispositivo", {"aux.txt"});
    ASSERT_FALSE(description.empty());
    std::vector<unsigned char> disc = image;
    disc.insert(disc.end(), description.begin(), description.end());
    const std::string path = folder / "Instalar.exe";
    ASSERT_TRUE(wintest::WriteFileBytes(path, disc));
    // leia.txt is present beside the disc, so the refusal cannot rest on a missing file.
    ASSERT_TRUE(wintest::WriteFileBytes(folder / "leia.txt", {'o', 'i', '\n'}));

    ExpectBoxThenEnd(path, "", "Problemas", Message6(path), 1);

    const std::string programFiles = wintest::SpecialFolder(CSIDL_PROGRAM_FILES);
    ASSERT_FALSE(programFiles.empty());
    // No installation folder and no uninstall entry under the package's name: nothing was made
    // before the refusal.
    EXPECT_EQ(GetFileAttributesA((programFiles + "\\Marvolent\\ExemploDispositivo").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(wintest::KeyExists(HKEY_LOCAL_MACHINE, std::string(wintest::kUninstallRoot) + "ExemploDispositivo"));
    // Only the two files this test wrote remain, so the installer made nothing beside itself
    // either.
    auto left = FilesIn(folder.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Instalar.exe", "leia.txt"}));
}

TEST(StartupWin, UninstallerChecksItsCommandLineAndLog) {
    wintest::TempFolder folder("zpurgex");
    // With no argument at all, and with the upper-case /F:x.und, the uninstaller shows the same
    // message about a missing log parameter.
    ExpectBoxThenEnd(Uninstaller(), "", "Problemas", "N\xE3o h\xE1 par\xE2metro de desinstala\xE7\xE3o (arquivo /f:?.und)",
                     1);
    ExpectBoxThenEnd(Uninstaller(), "/F:x.und", "Problemas",
                     "N\xE3o h\xE1 par\xE2metro de desinstala\xE7\xE3o (arquivo /f:?.und)", 1);

    const std::string missing = folder / "Purgex.und";
    // The whole argument is quoted, "/f:<path>", so a path with spaces stays one argument; this
    // log does not exist.
    ExpectBoxThenEnd(Uninstaller(), "\"/f:" + missing + "\"", "Problemas",
                     "O arquivo \"" + missing + "\"\n\rparece n\xE3o existir.", 1);

    zpkg::TLogSource source;
    source.DisplayName = "Exemplo";
    auto log = zpkg::BuildUninstallLog(source);
    ASSERT_TRUE(log);
    const std::string damaged = folder / "Purgex1.und";
    // A sound log less its last two bytes is refused with message 6's wording, like a damaged
    // installer.
    std::vector<unsigned char> cut(log->begin(), log->end() - 2);
    ASSERT_TRUE(wintest::WriteFileBytes(damaged, cut));
    ExpectBoxThenEnd(Uninstaller(), "\"/f:" + damaged + "\"", "Problemas",
                     "O arquivo \"" + damaged + "\"\n\rapresentou problemas.", 1);

    const std::string good = folder / "Purgex2.und";
    ASSERT_TRUE(wintest::WriteFileBytes(good, *log));
    // A sound log is loaded and the person is asked; No leaves it in place.
    uia::TProcess p;
    ASSERT_TRUE(p.Start(Uninstaller(), "\"/f:" + good + "\""));
    HWND hwnd = uia::WaitForWindow("Continuar?", "#32770", p.Pid(), 15000);
    ASSERT_NE(hwnd, nullptr);
    auto box = uia::ReadMessageBox(hwnd);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text, "Voc\xEA est\xE1 prestes a desinstalar \"Exemplo\".\n\rContinuar?");
    // No is pressed: exit code 0 and the log file still on disk show the log was left in place.
    uia::PressMessageBoxButton(*box, IDNO);
    auto code = p.Wait(15000);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
    EXPECT_FALSE(wintest::ReadFileBytes(good).empty());
}

} // namespace
