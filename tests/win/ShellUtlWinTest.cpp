// Shortcut files made through the shell's link object and read back through
// the same object, and the special folders the shortcut step asks for.
#include <gtest/gtest.h>

#include "LinkFile.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "ShellUtl.h"
#include "Uia.h"
#include "WinTestUtil.h"

namespace {

using wintest::TLinkFields;

TLinkFields ReadBack(const std::string& linkFile) {
    TLinkFields out = wintest::ReadLinkFile(linkFile);
    if (!out.Loaded) ADD_FAILURE() << "cannot load " << linkFile;
    return out;
}

class ShellLinks : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com_.Ok());
        ASSERT_TRUE(CreateDirectoryW(uia::Wide(bin_).c_str(), nullptr));
        ASSERT_TRUE(wintest::WriteFileBytes(target_, {'M', 'Z'}));
    }
    zwin::TComInit com_;
    wintest::TempFolder temp_{"shellutl"};
    // "Documentação" and "Aplicação" in code page 1252.
    const std::string bin_ = temp_ / "Aplica\xE7\xE3o";
    const std::string target_ = bin_ + "\\Programa.exe";
};

TEST_F(ShellLinks, MadeShortcutReadsBackWithEveryField) {
    const std::string link = temp_ / "Documenta\xE7\xE3o.lnk";
    const std::string arguments = "\"/f:" + bin_ + "\\Registro.und\"";
    ASSERT_EQ(zwin::CreateShellLink(target_, arguments, link, "Documenta\xE7\xE3o 2", bin_), S_OK);
    ASSERT_NE(GetFileAttributesW(uia::Wide(link).c_str()), INVALID_FILE_ATTRIBUTES);

    const TLinkFields f = ReadBack(link);
    EXPECT_EQ(f.Path, target_);
    EXPECT_EQ(f.Arguments, arguments);
    EXPECT_EQ(f.Description, "Documenta\xE7\xE3o 2");
    EXPECT_EQ(f.WorkingFolder, bin_);

    // The step's own check: loadable, and the description after the bar.
    const std::string read = zwin::ReadShellLink(nullptr, link);
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.substr(read.find('|')), "|Documenta\xE7\xE3o 2") << read;
}

TEST_F(ShellLinks, EmptyArgumentsAndWorkingFolderStayUnset) {
    const std::string link = temp_ / "Simples.lnk";
    ASSERT_EQ(zwin::CreateShellLink(target_, "", link, "Simples", ""), S_OK);
    const TLinkFields f = ReadBack(link);
    EXPECT_EQ(f.Path, target_);
    EXPECT_EQ(f.Arguments, "");
    EXPECT_EQ(f.WorkingFolder, "");
}

TEST_F(ShellLinks, FailuresGiveFailingResultsAndEmptyReadings) {
    // A shortcut in a folder that does not exist cannot be saved.
    const std::string nowhere = temp_ / "Falta\\Atalho.lnk";
    EXPECT_TRUE(FAILED(zwin::CreateShellLink(target_, "", nowhere, "x", "")));
    EXPECT_EQ(GetFileAttributesW(uia::Wide(nowhere).c_str()), INVALID_FILE_ATTRIBUTES);

    // Neither a missing file nor a file that is no shortcut loads.
    EXPECT_EQ(zwin::ReadShellLink(nullptr, temp_ / "Nenhum.lnk"), "");
    const std::string text = temp_ / "Texto.lnk";
    ASSERT_TRUE(wintest::WriteFileBytes(text, {'n', 'a', 'o', ' ', 'e', ' ', 'a', 't', 'a', 'l', 'h', 'o'}));
    EXPECT_EQ(zwin::ReadShellLink(nullptr, text), "");
}

TEST(SpecialFolders, ProgramsAndDesktopExist) {
    for (int csidl : {0x02, 0x10}) {
        const std::string folder = zwin::GetSpecialFolder(csidl);
        ASSERT_FALSE(folder.empty()) << csidl;
        EXPECT_NE(folder.back(), '\\') << folder;
        const DWORD attributes = GetFileAttributesW(uia::Wide(folder).c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << folder;
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY) << folder;
    }
    // A folder id the system does not know.
    EXPECT_EQ(zwin::GetSpecialFolder(0x7F), "");
}

} // namespace
