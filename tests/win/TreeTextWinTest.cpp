// Folders whose names reach beyond code page 1252. Picked in the installer's
// tree as a person picks them, the edit box shows the real name and the
// installation refuses such a destination before it makes anything; holding
// the disc, the installer still reads and installs it.
#include <gtest/gtest.h>

#include <algorithm>

#include "InstallerDriver.h"
#include "UiaTree.h"

namespace {

using namespace wintest;

const char kRefused[] = "A sele\xE7\xE3o n\xE3o \xE9 permitida.\n\rVerifique se h\xE1 caracteres ilegais.";
const char kFreePrefix[] = "Espa\xE7o dispon\xEDvel no HD selecionado: ";

class TreeText : public TInstallerTest {
protected:

    // The child of `parent` whose caption is exactly `caption`.
    static HTREEITEM Child(HWND tree, HTREEITEM parent, const std::wstring& caption) {
        uia::ExpandTreeItem(tree, parent);
        for (HTREEITEM c : uia::TreeChildren(tree, parent))
            if (uia::TreeItemTextW(tree, c) == caption) return c;
        return nullptr;
    }

    std::wstring Destination() const {
        auto edit = installer.Control("Edit");
        return edit ? uia::WindowTextW(edit->Hwnd) : std::wstring();
    }

    // The next message box of the installer, answered with its last button
    // (OK, or No where it asks), so that a wrong question makes nothing either.
    std::optional<uia::TMessageBox> NextBox() {
        HWND box = uia::WaitForWindow(std::nullopt, "#32770", installer.Pid(), 15000);
        if (!box) return std::nullopt;
        auto read = uia::ReadMessageBox(box);
        if (read && !read->ButtonIds.empty()) {
            uia::PressMessageBoxButton(*read, read->ButtonIds.back());
            uia::WaitForWindowGone(box, 5000);
        }
        return read;
    }

    static std::vector<std::wstring> Entries(const std::wstring& folder) {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data{};
        HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &data);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring n = data.cFileName;
            if (n != L"." && n != L"..") names.push_back(n);
        } while (FindNextFileW(h, &data));
        FindClose(h);
        std::sort(names.begin(), names.end());
        return names;
    }

    TDiscMaker maker{"ztree"};
};

TEST_F(TreeText, AFolderTheCodePageCannotNameIsRefusedAfterATreeClick) {
    struct TCase {
        const wchar_t* folder;
        bool representable;
    } cases[] = {
        {L"\x0395\x03BB\x03BB\x03AC\x03B4\x03B1", false},  // Greek
        {L"\x65E5\x672C\x8A9E", false},                    // CJK
        // Accented letters the code page has, and one it has not.
        {L"A\x00E7\x0061\x00ED \x03A9", false},
        // Every letter in the code page.
        {L"P\x00EA\x0073\x0073\x0065\x0067\x006F", true},
    };
    std::vector<std::wstring> made;
    for (const TCase& c : cases) {
        ASSERT_TRUE(CreateDirectoryW((std::wstring(L"C:\\ZTeste\\") + c.folder).c_str(), nullptr));
        made.push_back(c.folder);
    }
    std::sort(made.begin(), made.end());

    // A default destination on a drive that is not there: the free-space
    // figure starts at 0 and shows the clicked drive's afterwards.
    const std::string disc =
        maker.Build("DisplayName=Teste\n[Group]\nBaseFolder=Q:\\ZTeste\\Padrao\nSource=stage\n", {{"leia.txt", "x"}});
    ASSERT_FALSE(disc.empty()) << maker.LastOutput;
    ASSERT_TRUE(installer.Start(disc));
    EXPECT_EQ(installer.LabelStartingWith(kFreePrefix), std::string(kFreePrefix) + "0.0 MB");
    HWND tree = installer.Control("SysTreeView32")->Hwnd;
    HTREEITEM parent = uia::FindTreeItem(tree, {"Computador", "c: []", "ZTeste"});
    ASSERT_NE(parent, nullptr);

    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.folder)));
        const std::wstring path = std::wstring(L"c:\\ZTeste\\") + c.folder + L"\\";
        HTREEITEM item = Child(tree, parent, c.folder);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(uia::ClickTreeItem(tree, item));
        for (int i = 0; i < 40 && Destination() != path; ++i) Sleep(50);
        // The name as it is on disk, not a stand-in character per letter.
        EXPECT_EQ(Destination(), path);
        const std::string free = installer.LabelStartingWith(kFreePrefix);
        EXPECT_NE(free, std::string(kFreePrefix) + "0.0 MB");

        installer.PressButton("&Instalar");
        auto box = NextBox();
        ASSERT_TRUE(box);
        if (c.representable) {
            EXPECT_EQ(box->Caption, "Aten\xE7\xE3o");
            EXPECT_EQ(box->Text, ExistingFolderText(uia::Cp1252(path.substr(0, path.size() - 1))));
        } else {
            EXPECT_EQ(box->Caption, "Problemas");
            EXPECT_EQ(box->Text, kRefused);
        }
        // Nothing else is asked, and nothing was made.
        EXPECT_EQ(uia::WaitForWindow(std::nullopt, "#32770", installer.Pid(), 300), nullptr);
        EXPECT_TRUE(IsWindowVisible(installer.Main()));
        EXPECT_EQ(Entries(L"C:\\ZTeste"), made);
        for (const auto& folder : made) EXPECT_TRUE(Entries(L"C:\\ZTeste\\" + folder).empty());
    }

    // With such a folder selected, a name typed without a drive still goes on
    // the selected folder's drive.
    HTREEITEM greek = Child(tree, parent, cases[0].folder);
    ASSERT_TRUE(uia::ClickTreeItem(tree, greek));
    for (int i = 0; i < 40 && Destination().find(cases[0].folder) == std::wstring::npos; ++i) Sleep(50);
    installer.TypeDestination("ZPasta");
    installer.PressButton("&Instalar");
    installer.Answer("Aten\xE7\xE3o", "Por favor, confirme a pasta de instala\xE7\xE3o.\n\rProsseguir?", IDNO);
    EXPECT_EQ(installer.Destination(), "c:\\ZPasta");
    EXPECT_FALSE(Exists("C:\\ZPasta"));

    installer.PressButton("&Cancelar");
    EXPECT_EQ(installer.WaitExit(10000), std::optional<DWORD>(0));
}

TEST_F(TreeText, AnInstallerInAFolderTheCodePageCannotNameInstallsFromItsDisc) {
    const std::map<std::string, std::string> files = {{"leia.txt", "leia-me"}, {"dados\\a.dat", "aaaa"}};
    const std::string built =
        maker.Build("DisplayName=Teste\n[Group]\nBaseFolder=C:\\ZTeste\\Padrao\nSource=stage\n", files);
    ASSERT_FALSE(built.empty()) << maker.LastOutput;
    const std::wstring disc = L"C:\\ZTeste\\Disco \x0394\x03AF\x03C3\x03BA\x03BF\x03C2";
    ASSERT_TRUE(MoveFileW(uia::Wide(built).c_str(), disc.c_str()));

    // The description is read from the program's own file, and the files from beside it.
    ASSERT_TRUE(installer.Start(disc)) << "no main window; message 6 instead?";
    EXPECT_EQ(installer.LabelStartingWith("Quero"), "Quero instalar \" Teste\"");
    installer.TypeDestination("C:\\ZTeste\\Instalado");
    installer.PressButton("&Instalar");
    installer.Answer("Aten\xE7\xE3o!", MissingFolderText("C:\\ZTeste\\Instalado"), IDYES);
    installer.Answer("Sucesso", SuccessText("Teste"), IDOK);
    EXPECT_TRUE(installer.Finish());
    EXPECT_EQ(installer.WaitExit(), std::optional<DWORD>(0));
    for (const auto& [name, content] : files) EXPECT_EQ(Content("C:\\ZTeste\\Instalado\\" + name), content) << name;
}

} // namespace
