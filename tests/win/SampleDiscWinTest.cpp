// The sample package made into a disc by Empacotar.exe, as an author makes it:
// the disc holds what the manifest says, its installer reads it, and a
// manifest error leaves the disc as it was.
#include <gtest/gtest.h>

#include "DosTime.h"
#include "Model.h"
#include "PackageFormat.h"
#include "InstallerDriver.h"
#include "SystemState.h"
#include "Uia.h"
#include "WinTestUtil.h"

namespace {

using wintest::Args;
using wintest::WinePath;

// Fixture for the sample-package tests: dist_ receives the tool and the two programs it looks for
// beside itself, and work_ receives each disc and the tool's output.
class SampleDisc : public testing::Test {
protected:
    void SetUp() override {
        // The tool finds the installer and the uninstaller beside itself ({dist}).
        for (const char* name : {"Empacotar.exe", "Instalar.exe", "Purgex.exe"}) {
            // The first letter picks the test argument: 'E' gives 0, 'I' gives 1, and any other
            // letter gives 2, so "Purgex.exe" is copied from Args().at(2); Args().at(3) is the
            // samples folder that Samples uses.
            const std::string from = WinePath(Args().at(name[0] == 'E' ? 0 : name[0] == 'I' ? 1 : 2));
            ASSERT_TRUE(CopyFileW(uia::Wide(from).c_str(), uia::Wide(dist_ / name).c_str(), FALSE)) << name;
        }
    }

    // Every call writes its output to the same saida.txt in work_, so a later call replaces an
    // earlier call's text. A run that does not end within 60 seconds fails the expectation and
    // returns 999, which matches no exit code these tests expect.
    DWORD Empacotar(const std::string& args, std::string* output = nullptr) {
        const std::string out = work_ / "saida.txt";
        uia::TProcess p;
        EXPECT_TRUE(p.Start(dist_ / "Empacotar.exe", args, "", out));
        auto code = p.Wait(60000);
        EXPECT_TRUE(code);
        if (output) {
            auto bytes = wintest::ReadFileBytes(out);
            output->assign(bytes.begin(), bytes.end());
        }
        return code.value_or(999);
    }

    std::string Samples(const std::string& name) const { return WinePath(Args().at(3)) + "\\" + name; }

    wintest::TempFolder dist_{"zdist"};
    wintest::TempFolder work_{"zwork"};
};

// Converts the last write time to local time and then to DOS date and time. It packs the date into
// the high 16 bits and the time into the low 16 bits, the layout compared against each file
// record's FileDate.
std::uint32_t DosDateOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(uia::Wide(path).c_str(), GetFileExInfoStandard, &data);
    FILETIME local;
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    WORD date = 0, time = 0;
    FileTimeToDosDateTime(&local, &date, &time);
    return (static_cast<std::uint32_t>(date) << 16) | time;
}

TEST_F(SampleDisc, DiscHoldsWhatTheManifestSays) {
    const std::string disc = work_ / "disco";
    ASSERT_EQ(Empacotar("build \"" + Samples("exemplo.manifest") + "\" \"" + disc + "\""), 0u);

    // Kept so that the end of the test can show that a refused build left this file untouched.
    const auto image = wintest::ReadFileBytes(disc + "\\Instalar.exe");
    zpkg::TDescription d;
    std::string error;
    ASSERT_TRUE(zpkg::ParseDescription(image, d, error)) << error;
    // The link block is parsed in a second pass over the same image into the same description; the
    // shortcut fields checked below come from this call.
    ASSERT_TRUE(zpkg::ParseLinkBlock(image, d, error)) << error;
    EXPECT_EQ(d.DisplayName, "Exemplo Marvolent");
    EXPECT_EQ(d.GroupName, "Marvolent\\Exemplo");
    EXPECT_EQ(d.DemoMode, 0);
    EXPECT_EQ(d.UninstallerName, "Purgex.exe");
    EXPECT_EQ(d.RegKeys, std::vector<std::string>{"/1 \\Software\\Marvolent\\Exemplo"});
    ASSERT_EQ(d.RegValues.size(), 6u);
    // The name is in code page 1252. The literal is split because "\xF5e" would read as a single
    // hex escape, since 'e' is a hex digit.
    EXPECT_EQ(d.RegValues[3].Name, "Execu\xE7\xF5" "es");
    EXPECT_EQ(d.RegValues[3].Data, "<int>0");
    ASSERT_EQ(d.Groups.size(), 1u);
    EXPECT_EQ(d.Groups[0].BaseFolder, "<Arquiv>+Marvolent\\Exemplo");

    // Every file record names a file of the disc of that size and date;
    // the required bytes are their sum.
    zpkg::TGroupList groups;
    std::int64_t sum = 0;
    // Rebuilds a group from the parsed folders in their parsed order, so the indices in a file
    // reference resolve against this copy just as they do against the description. AddFolder's
    // result selects the file list that the next files go into.
    auto g = std::make_unique<zpkg::TZGrupo>();
    for (const auto& folder : d.Groups[0].Folders) {
        const int f = g->AddFolder(folder.Text);
        for (const auto& file : folder.Files) {
            g->FileLists[static_cast<std::size_t>(f)]->AddFile(file.Name, file.Size, file.FileDate);
            // The folder text is joined to the name with no separator; the root's text is empty,
            // so its files sit directly under disc.
            const std::string onDisc = disc + "\\" + folder.Text + file.Name;
            EXPECT_EQ(static_cast<std::int64_t>(wintest::ReadFileBytes(onDisc).size()), file.Size) << onDisc;
            EXPECT_EQ(file.FileDate, DosDateOf(onDisc)) << onDisc;
            sum += file.Size;
        }
    }
    groups.push_back(std::move(g));
    EXPECT_EQ(d.RequiredBytes, sum);
    EXPECT_EQ(d.Groups[0].Folders[0].Text, "");
    ASSERT_GE(d.Groups[0].Folders.size(), 3u);  // root, dados, dados\imagens

    // An unparsable reference and a reference that resolves to no file both give "?", so either
    // case shows up as a mismatched name rather than a null dereference.
    auto nameOf = [&](const std::string& ref) {
        zpkg::TFileRef r;
        if (!zpkg::ParseFileRef(ref, r)) return std::string("?");
        const zpkg::TZData* file = zpkg::ResolveFileRef(groups, r);
        return file ? file->Name : std::string("?");
    };
    EXPECT_EQ(nameOf(d.StartFileRef), "Exemplo.exe");
    ASSERT_EQ(d.Links.size(), 3u);
    // A link stores its three indices, and FormatFileRef turns them into reference text so that
    // links go through the same parse-and-resolve path as StartFileRef.
    EXPECT_EQ(nameOf(zpkg::FormatFileRef({d.Links[0].GroupIndex, d.Links[0].FolderIndex, d.Links[0].FileIndex})),
              "Exemplo.exe");
    EXPECT_EQ(d.Links[0].LinkName, "Exemplo Marvolent");
    EXPECT_EQ(d.Links[0].StartInFolder, 1);
    EXPECT_EQ(d.Links[1].SubFolder, "Documenta\xE7\xE3o");
    EXPECT_EQ(nameOf(zpkg::FormatFileRef({d.Links[1].GroupIndex, d.Links[1].FolderIndex, d.Links[1].FileIndex})),
              "Leia-me.txt");
    // The uninstaller's shortcut names the uninstaller among the files.
    EXPECT_EQ(nameOf(zpkg::FormatFileRef({d.Links[2].GroupIndex, d.Links[2].FolderIndex, d.Links[2].FileIndex})),
              "Purgex.exe");
    EXPECT_EQ(d.OfferDesktopLink, 1);
    EXPECT_EQ(d.DesktopLinkIndex, 0);
    bool uninstallerInRoot = false;
    // |= keeps the flag true once any file in the root folder has the uninstaller's name.
    for (const auto& f : d.Groups[0].Folders[0].Files) uninstallerInRoot |= f.Name == "Purgex.exe";
    EXPECT_TRUE(uninstallerInRoot);

    // The dump speaks UTF-8 JSON with the model's field names.
    std::string json;
    // The dump's JSON reaches the test through saida.txt, which the Empacotar helper reads back
    // into json.
    ASSERT_EQ(Empacotar("dump \"" + disc + "\\Instalar.exe\"", &json), 0u);
    EXPECT_NE(json.find("\"DisplayName\": \"Exemplo Marvolent\""), std::string::npos) << json;
    // The same name as the 1252 literal above, here in its UTF-8 bytes.
    EXPECT_NE(json.find("\"Name\": \"Execu\xC3\xA7\xC3\xB5" "es\""), std::string::npos);
    // JSON escapes the backslash, so the expected text holds two backslashes, written as four in
    // the C++ literal.
    EXPECT_NE(json.find("\"GroupName\": \"Marvolent\\\\Exemplo\""), std::string::npos);

    // The disc's installer reads its description and shows the package.
    uia::TProcess installer;
    ASSERT_TRUE(installer.Start(disc + "\\Instalar.exe"));
    HWND main = uia::WaitForWindow("Instalador - Marvolent", "ZFormWindow", installer.Pid(), 20000);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(uia::FindControl(main, "Static", "Quero instalar \" Exemplo Marvolent\""));
    // Cancel is pressed only if the button is found; otherwise the wait below times out.
    if (auto cancel = uia::FindControl(main, "Button", "&Cancelar")) uia::Press(cancel->Hwnd);
    const auto code = installer.Wait(20000);
    // A run still going after 20 seconds is killed, and its empty code then fails the comparison
    // with 0.
    if (!code) installer.Kill();
    EXPECT_EQ(code, std::optional<DWORD>(0));

    // A manifest error refuses the build and leaves the disc as it was.
    const std::string bad = Samples("exemplo-erro.manifest");
    std::string manifest;
    {
        auto bytes = wintest::ReadFileBytes(Samples("exemplo.manifest"));
        manifest.assign(bytes.begin(), bytes.end());
    }
    // Adds a shortcut whose target is no file of the package.
    manifest += "\n[Shortcut]\nTarget=naoexiste.exe\n";
    ASSERT_TRUE(wintest::WriteFileBytes(bad, std::vector<unsigned char>(manifest.begin(), manifest.end())));
    std::string message;
    // This build points at the same disc folder that the good build filled.
    EXPECT_EQ(Empacotar("build \"" + bad + "\" \"" + disc + "\"", &message), 1u);
    DeleteFileW(uia::Wide(bad).c_str());
    EXPECT_NE(message.find("exemplo-erro.manifest:"), std::string::npos) << message;
    EXPECT_EQ(wintest::ReadFileBytes(disc + "\\Instalar.exe"), image);
}

// Only the description block is parsed here, because the demonstration flag is all the test
// checks.
TEST_F(SampleDisc, DemonstrationVariant) {
    const std::string disc = work_ / "demo";
    ASSERT_EQ(Empacotar("build \"" + Samples("exemplo-demo.manifest") + "\" \"" + disc + "\""), 0u);
    zpkg::TDescription d;
    std::string error;
    ASSERT_TRUE(zpkg::ParseDescription(wintest::ReadFileBytes(disc + "\\Instalar.exe"), d, error)) << error;
    EXPECT_NE(d.DemoMode, 0);
}

// The sample installed and removed as an administrator's script does: no
// window, the logs, exit code 0, and nothing left after the quiet removal.
TEST_F(SampleDisc, UnattendedInstallAndRemoval) {
    const std::string disc = work_ / "disco";
    ASSERT_EQ(Empacotar("build \"" + Samples("exemplo.manifest") + "\" \"" + disc + "\""), 0u);
    const std::string destination = work_ / "Exemplo";
    const std::string installLog = work_ / "instalar.log", removalLog = work_ / "remover.log";
    const wintest::TWatchedRun install = wintest::RunWatched("\"" + disc + "\\Instalar.exe\" /VERYSILENT \"/DIR=" +
                                                             destination + "\" \"/LOG=" + installLog + "\"");
    ASSERT_TRUE(install.Code);
    EXPECT_EQ(*install.Code, 0u);
    EXPECT_EQ(install.MostWindows, 0);
    for (const char* file : {"Exemplo.exe", "Leia-me.txt", "dados\\notas.txt", "Purgex.und"})
        EXPECT_TRUE(wintest::Exists(destination + "\\" + file)) << file;
    const auto logged = wintest::ReadFileBytes(installLog);
    EXPECT_NE(std::string(logged.begin(), logged.end()).find("instala\xC3\xA7\xC3\xA3o completa"), std::string::npos);

    const auto quiet = wintest::ReadValue(
        HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Exemplo Marvolent",
        "QuietUninstallString");
    ASSERT_TRUE(quiet);
    // The quiet removal command comes from the uninstall entry named after the display name, with
    // a log option appended.
    const wintest::TWatchedRun removal = wintest::RunWatched(quiet->Text + " \"/LOG=" + removalLog + "\"");
    ASSERT_TRUE(removal.Code);
    EXPECT_EQ(*removal.Code, 0u);
    EXPECT_EQ(removal.MostWindows, 0);
    EXPECT_FALSE(wintest::Exists(destination));
    EXPECT_FALSE(wintest::KeyExists(HKEY_CURRENT_USER, "Software\\Marvolent\\Exemplo"));
    const auto removed = wintest::ReadFileBytes(removalLog);
    EXPECT_NE(std::string(removed.begin(), removed.end()).find("terminado: c\xC3\xB3" "digo 0"), std::string::npos);
    // Removes machine-wide leftovers of the run. An ASSERT that fails earlier returns from the
    // test and skips this cleanup.
    wintest::DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Marvolent\\Purgexs");
    wintest::DeleteValue(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                         "ConfirmDeletion");
}

} // namespace
